#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "link/KordexComm.h"
#include "link/KordexSock.h"
#include "link/LinkSession.h"
#include "link/LinkTiming.h"
#include "protocol/KordexFunc.h"

// Where and how kordexctl talks: the controller's address or serial port, the streams, and
// whether progress is drawn.
struct stCTLCONTEXT
{
    std::string strHost;
    std::string strSerial; // a path, or "auto"
    std::chrono::milliseconds connectTimeout{30000};
    std::ostream* pOut = nullptr;
    std::ostream* pErr = nullptr;
    bool bTerminal = false;
    bool bQuiet = false;
    bool bJson = false;
    std::string strFile; // get, set, diff: the configuration file that stands in for a link
    std::string strGit;  // backup, history, diff: the backup repository (--git)
    // Over the network, connect exchanges before the controller counts as not found: one lost
    // datagram must not end a backup.
    int nConnectTries = 3;
    int nTries = 10; // import: tries per write before the link counts as lost
    // Network only: identity and live status, no read-all (fleet info, fleet status).
    bool bIdentityOnly = false;
    // The waits of the link itself (the protocol's unless a test gives others).
    stLinkTiming timing;
};

// One controller connection of the command-line client: the protocol object, both links and
// the event loop that stands in for the main window. Every notification is handled on the
// thread that runs the loop (the caller's).
class CCtlConnection
{
public:
    explicit CCtlConnection(const stCTLCONTEXT& ctx);
    ~CCtlConnection();
    CCtlConnection(const CCtlConnection&) = delete;
    CCtlConnection& operator=(const CCtlConnection&) = delete;

    // Connects and waits until the controller is ready (configuration read) or identified with
    // a firmware that has no configuration. Returns a CLinkSession RESULT_ code; pError gets a
    // one-line reason on failure.
    int Open(std::string* pError);
    bool IsFirmwareOnly() const { return m_nOpenResult == CLinkSession::RESULT_FIRMWARE_ONLY; }
    void Close();

    CKordexFunc& Func() { return m_func; }
    CLinkSession& Session() { return m_session; }

    // Answers seen since the connection was made, in order (message number, result value).
    struct stRX
    {
        int nMsg;
        int32_t nResult;
    };
    size_t RxCount() const { return m_vRx.size(); }
    const stRX& Rx(size_t i) const { return m_vRx[i]; }
    // Handles events until pred() holds, the link is lost, or the time is up; false unless
    // pred() held. pError gets the reason on failure.
    bool Wait(const std::function<bool()>& pred, std::chrono::milliseconds timeout,
              std::string* pError);
    // Waits for the next answer with message number nMsg (after the ones seen so far).
    bool WaitAnswer(int nMsg, std::chrono::milliseconds timeout, int32_t* pnResult,
                    std::string* pError);
    bool IsLost() const { return m_bLost; }

    // Extra observers (after the built-in handling).
    void OnData(std::function<void(int, int32_t)> fn) { m_fnData = std::move(fn); }
    void OnTimeout(std::function<void(int)> fn) { m_fnTimeout = std::move(fn); }

    // Handlers that run on the link's own threads, before anything is queued for the loop:
    // for exchanges whose every answer starts the next request (the firmware upload), so that
    // the answer does not take a detour through the loop's thread. fnData returns true when it
    // took the answer, which then is not queued. Both must be thread-safe and must not wait
    // for the loop. Pass nullptr to remove them; after that they are no longer running.
    void SetDirect(std::function<bool(int nMsg, int32_t nResult)> fnData,
                   std::function<void(int nReason)> fnTimeout);

    std::string Describe() const;

private:
    stCTLCONTEXT m_ctx;
    CKordexFunc m_func;
    CKordexSock m_sock;
    CKordexComm m_comm;
    CLinkSession m_session;
    int m_nOpenResult = 0;
    bool m_bLost = false;
    std::vector<stRX> m_vRx;
    std::function<void(int, int32_t)> m_fnOpenData; // read progress while opening
    std::function<void(int, int32_t)> m_fnData;
    std::function<void(int)> m_fnTimeout;
};
