#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "link/KordexComm.h"
#include "protocol/KordexFunc.h"
#include "protocol/KordexLink.h"

// Where the connection flow runs its work: a loop on one thread that runs what any thread
// posts, in the order posted, each piece once its delay has passed. The command-line loop
// (CLinkSession) and the utility's interface thread (CGuiLinkLoop) are the two.
class ILinkLoop
{
public:
    virtual void Post(std::function<void()> fn, std::chrono::milliseconds delay) = 0;

protected:
    ~ILinkLoop() = default;
};

// The connection flow of a controller link, shared by every program that connects: the
// handshake (the serial search and its retries, or the connect on a network link), the
// read-all, the identity answer that makes the record ready (or firmware-only), and the end of
// a connection when the link is lost, the controller is not found or its port goes away.
//
// It receives the notices of the protocol object and of the serial link on any thread and
// hands them to its loop; the flow's decisions and the observers run there. Read-all steps
// are taken at once on the receiving thread: the next read goes out without a thread hand-over
// per block. A notice still queued when its connection is detached is dropped, so a late
// answer to a disconnect frame cannot end the search of the next connection.
//
// Opening and closing the links is the owner's work (closing may have to wait for the
// disconnect frame, which a window must not do on its own thread): the flow attaches an open
// link, and Detach() lets go of it.
class CLinkFlow : public IKordexNotify, public IKordexCommEvents
{
public:
    // How a connection ended (GetEndReason), or what a connect that is waited for gave.
    enum : int
    {
        RESULT_READY = 1,
        RESULT_FIRMWARE_ONLY = 2, // identified, firmware below 2.0.0.0: no configuration read
        RESULT_NOT_FOUND = -1,
        RESULT_LOST = -2,
        RESULT_TIMED_OUT = -3,
        RESULT_OPEN_FAILED = -4,
    };
    enum class eState
    {
        Idle,
        Connecting, // search running or connect sent
        Reading,
        FirmwareOnly,
        Ready,
    };

    // Registers itself as the notification target of func and comm.
    CLinkFlow(CKordexFunc& func, CKordexComm* pComm, ILinkLoop& loop);
    ~CLinkFlow() override;
    CLinkFlow(const CLinkFlow&) = delete;
    CLinkFlow& operator=(const CLinkFlow&) = delete;

    // Attaches an open network-kind link (a socket, or a controller model inside the program)
    // and sends the connect. bIdentityOnly: the open for monitoring, which stops after the
    // identity answer and the status block (no read-all). False when the connect cannot go out.
    bool StartNetwork(IKordexLink& link, bool bIdentityOnly = false);
    // Attaches the serial link and searches a fixed port (path) or every port (empty).
    bool StartSerial(const std::string& strPort);
    // Lets go of the connection: the search stopped, the links detached (so nothing more is
    // written into them), its queued notices dropped, the state Idle. The end reason stays.
    void Detach();
    // Drops what is queued for the connection that was detached (what the links reported while
    // they closed belongs to it as well).
    void DropQueued();

    eState GetState() const { return m_state.load(); }
    // The last end of a connection: RESULT_LOST, RESULT_NOT_FOUND, or 0.
    int GetEndReason() const { return m_nEndReason.load(); }
    bool IsIdentityOnly() const { return m_bIdentityOnly.load(); }
    bool IsSerial() const { return m_bSerial; }

    // Observers, called on the loop's thread after the flow's own handling.
    void SetRxDataHandler(std::function<void(int nMsg, int32_t nResult)> fn);
    void SetRxTimeoutHandler(std::function<void(int nReason)> fn);
    // The identity answer made the record ready (false) or found a firmware-only controller
    // (true); after a read-again as well.
    void SetReadyHandler(std::function<void(bool bFirmwareOnly)> fn);
    // The connection ended (RESULT_LOST or RESULT_NOT_FOUND): the owner closes its links. The
    // flow detaches after the handler if the handler did not.
    void SetEndHandler(std::function<void(int nReason)> fn);
    // Handlers that run on the link's own threads before a notice is queued, for exchanges
    // whose every answer starts the next request (the firmware upload). A handler returns true
    // when it took the notice, which is then not queued. They must be thread-safe and must not
    // wait for the loop's thread. Once replaced or removed they no longer run.
    void SetDirect(std::function<bool(int nMsg, int32_t nResult)> fnData,
                   std::function<bool(int nReason)> fnTimeout);

    // IKordexNotify (any thread)
    void OnRxData(int nMsg, int32_t nResult) override;
    void OnRxTimeout(int nReason) override;
    // IKordexCommEvents (any thread)
    void OnSearchContinue(int nDelayMs) override;
    void OnPortLost() override;

private:
    // What the flow decides on, taken when an answer arrives.
    struct stRECORD
    {
        bool bReadDone = false;
        bool bReady = false;
    };

    void Begin(bool bSerial, bool bIdentityOnly);
    void HandleRxData(int nMsg, int32_t nResult, stRECORD record);
    void HandleRxTimeout(int nReason);
    void EndConnection(int nReason);
    // Posts work of the current connection; dropped when it has not run by the time the
    // connection is detached.
    void PostForConnection(std::function<void()> fn,
                           std::chrono::milliseconds delay = std::chrono::milliseconds(0));

    CKordexFunc& m_func;
    CKordexComm* m_pComm;
    ILinkLoop& m_loop;

    std::atomic<uint64_t> m_nGeneration{1};
    std::atomic<eState> m_state{eState::Idle};
    std::atomic<int> m_nEndReason{0};
    std::atomic<bool> m_bIdentityOnly{false};

    std::mutex m_mtxDirect;
    std::function<bool(int, int32_t)> m_fnDirectData;
    std::function<bool(int)> m_fnDirectTimeout;

    // Owned by the loop's thread.
    bool m_bSerial = false;
    std::function<void(int, int32_t)> m_fnRxData;
    std::function<void(int)> m_fnRxTimeout;
    std::function<void(bool)> m_fnReady;
    std::function<void(int)> m_fnEnd;
};
