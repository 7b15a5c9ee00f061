#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "link/KordexComm.h"
#include "link/KordexSock.h"
#include "protocol/KordexFunc.h"
#include "protocol/KordexLink.h"

// A plain event loop for programs without a GUI (the command-line client, tests, benchmarks):
// it receives the notifications of the protocol object and of the serial link on any thread,
// queues them, and handles them on the thread that runs it, the way the main form does:
// search continuation and its 500 ms retry, lost link and not found. Read-all steps are taken
// at once on the receiving thread, as there is no progress to show before them.
//
// Typical use:
//     CKordexFunc func; CKordexSock sock(&func); CKordexComm comm(&func);
//     CLinkSession session(func, &comm, &sock);
//     if (session.ConnectNetwork("127.0.0.1:5000", 5s) == CLinkSession::RESULT_READY) ...
//     session.Close();
class CLinkSession : public IKordexNotify, public IKordexCommEvents
{
public:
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
    CLinkSession(CKordexFunc& func, CKordexComm* pComm, CKordexSock* pSock);
    ~CLinkSession() override;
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
    bool IsIdentityOnly() const { return m_bIdentityOnly.load(); }
    // Closes whichever link is attached and detaches it.
    void Close();

    // Handles queued events until pred() holds (checked after each event) or the time is up.
    // True when pred() held.
    bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
    // Handles events for the given time.
    void RunFor(std::chrono::milliseconds duration);
    // Runs fn on the loop's thread at its next turn (any thread may call it).
    void Post(std::function<void()> fn);

    eState GetState() const;
    // The last end of a connection: RESULT_LOST, RESULT_NOT_FOUND, or 0.
    int GetEndReason() const;

    // Observers, called on the loop's thread after the built-in handling.
    void SetRxDataHandler(std::function<void(int nMsg, int32_t nResult)> fn);
    void SetRxTimeoutHandler(std::function<void(int nReason)> fn);

    // IKordexNotify (any thread)
    void OnRxData(int nMsg, int32_t nResult) override;
    void OnRxTimeout(int nReason) override;
    // IKordexCommEvents (any thread)
    void OnSearchContinue(int nDelayMs) override;
    void OnPortLost() override;

private:
    using Clock = std::chrono::steady_clock;
    struct stEvent
    {
        Clock::time_point tpDue;
        uint64_t nTimerGen = 0; // non-zero: a search retry, void once the generation moved on
        std::function<void()> fn;
    };

    int StartNetworkAs(const std::string& strAddress, bool bIdentityOnly);
    void HandleRxData(int nMsg, int32_t nResult);
    void HandleRxTimeout(int nReason);
    void EndConnection(int nReason);
    int WaitResult(std::chrono::milliseconds timeout);
    void PostAt(Clock::time_point tpDue, uint64_t nTimerGen, std::function<void()> fn);
    // Posts an event of the current connection; Close drops it when it has not run by then.
    void PostForConnection(std::function<void()> fn,
                           std::chrono::milliseconds delay = std::chrono::milliseconds(0));

    CKordexFunc& m_func;
    CKordexComm* m_pComm;
    CKordexSock* m_pSock;

    mutable std::mutex m_mtx;
    std::condition_variable m_cv;
    std::deque<stEvent> m_events;
    uint64_t m_nTimerGen = 1;

    std::atomic<eState> m_state{eState::Idle};
    std::atomic<int> m_nEndReason{0};
    std::atomic<bool> m_bIdentityOnly{false};
    // Owned by the loop's thread.
    bool m_bSerial = false;
    std::function<void(int, int32_t)> m_fnRxData;
    std::function<void(int)> m_fnRxTimeout;
};
