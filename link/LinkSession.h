#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "link/KordexComm.h"
#include "link/KordexSock.h"
#include "link/LinkFlow.h"
#include "protocol/KordexFunc.h"

// The connection flow (CLinkFlow) on a plain event loop, for programs without a GUI (the
// command-line client, tests, benchmarks): the loop runs on the thread that calls Run*() or
// Connect*(), until what it waits for holds.
//
// Typical use:
//     CKordexFunc func; CKordexSock sock(&func); CKordexComm comm(&func);
//     CLinkSession session(func, &comm, &sock);
//     if (session.ConnectNetwork("127.0.0.1:5000", 5s) == CLinkSession::RESULT_READY) ...
//     session.Close();
class CLinkSession : private ILinkLoop
{
public:
    enum : int
    {
        RESULT_READY = CLinkFlow::RESULT_READY,
        RESULT_FIRMWARE_ONLY = CLinkFlow::RESULT_FIRMWARE_ONLY,
        RESULT_NOT_FOUND = CLinkFlow::RESULT_NOT_FOUND,
        RESULT_LOST = CLinkFlow::RESULT_LOST,
        RESULT_TIMED_OUT = CLinkFlow::RESULT_TIMED_OUT,
        RESULT_OPEN_FAILED = CLinkFlow::RESULT_OPEN_FAILED,
    };
    using eState = CLinkFlow::eState;

    // The flow registers itself as the notification target of func and comm.
    CLinkSession(CKordexFunc& func, CKordexComm* pComm, CKordexSock* pSock);
    ~CLinkSession();
    CLinkSession(const CLinkSession&) = delete;
    CLinkSession& operator=(const CLinkSession&) = delete;

    // Opens the network link, sends the connect command and runs until the controller is ready
    // (or firmware-only), lost, not found, or the time is up. Returns a RESULT_ code.
    int ConnectNetwork(const std::string& strAddress, std::chrono::milliseconds timeout);
    // Searches a fixed port (path) or every port (empty) and runs as ConnectNetwork.
    int ConnectSerial(const std::string& strPort, std::chrono::milliseconds timeout);
    // Starts the same connections without waiting; drive them with Run*().
    int StartNetwork(const std::string& strAddress);
    int StartSerial(const std::string& strPort);
    // The identity-only open, for monitoring: connect, the identity answer and the status
    // block (three exchanges), no read-all. Ready then means that the identity and the live
    // status are held; the configuration part of the record stays zero. Every other start
    // clears the mode.
    int StartNetworkIdentity(const std::string& strAddress);
    int ConnectNetworkIdentity(const std::string& strAddress, std::chrono::milliseconds timeout);
    bool IsIdentityOnly() const { return m_flow.IsIdentityOnly(); }
    // Closes whichever link is attached and detaches it.
    void Close();

    // Handles queued events until pred() holds (checked after each event) or the time is up.
    // True when pred() held.
    bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
    // Handles events for the given time.
    void RunFor(std::chrono::milliseconds duration);
    // Runs fn on the loop's thread at its next turn (any thread may call it).
    void Post(std::function<void()> fn);

    eState GetState() const { return m_flow.GetState(); }
    // The last end of a connection: RESULT_LOST, RESULT_NOT_FOUND, or 0.
    int GetEndReason() const { return m_flow.GetEndReason(); }
    CLinkFlow& Flow() { return m_flow; }

    // Observers, called on the loop's thread after the flow's handling.
    void SetRxDataHandler(std::function<void(int nMsg, int32_t nResult)> fn);
    void SetRxTimeoutHandler(std::function<void(int nReason)> fn);

private:
    using Clock = std::chrono::steady_clock;
    struct stEvent
    {
        Clock::time_point tpDue;
        std::function<void()> fn;
    };

    // ILinkLoop (any thread)
    void Post(std::function<void()> fn, std::chrono::milliseconds delay) override;
    int StartNetworkAs(const std::string& strAddress, bool bIdentityOnly);
    int WaitResult(std::chrono::milliseconds timeout);

    CKordexFunc& m_func;
    CKordexComm* m_pComm;
    CKordexSock* m_pSock;

    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::deque<stEvent> m_events;

    CLinkFlow m_flow;
};
