/*
 * Drives a connection from the calling thread. The flow posts its work from any thread into
 * m_events, and that work runs only while someone is inside RunUntil or RunFor. The Connect
 * methods start a link and run this loop until there is a result, whereas after a Start method the
 * caller has to run it. Close is both the cleanup and the first step of each start.
 */
#include "link/LinkSession.h"

CLinkSession::CLinkSession(CKordexFunc& func, CKordexComm* pComm, CKordexSock* pSock)
    : m_func(func), m_pComm(pComm), m_pSock(pSock), m_flow(func, pComm, *this)
{
    if (m_pSock != nullptr)
        m_pSock->SetFunc(&m_func);
    // Runs on the loop's thread. Close detaches the flow itself, so the flow finds itself Idle
    // afterwards and does not detach twice.
    m_flow.SetEndHandler([this](int) { Close(); });
}

CLinkSession::~CLinkSession()
{
    Close();
}

int CLinkSession::StartNetwork(const std::string& strAddress)
{
    return StartNetworkAs(strAddress, false);
}

int CLinkSession::StartNetworkIdentity(const std::string& strAddress)
{
    return StartNetworkAs(strAddress, true);
}

int CLinkSession::StartNetworkAs(const std::string& strAddress, bool bIdentityOnly)
{
    Close();
    if (m_pSock == nullptr || m_pSock->Open(strAddress) == 0)
        return 0;
    if (m_flow.StartNetwork(*m_pSock, bIdentityOnly))
        return 1;
    // The socket is already open here, so a connect that could not go out must close it again.
    Close();
    return 0;
}

int CLinkSession::ConnectNetworkIdentity(const std::string& strAddress,
                                         std::chrono::milliseconds timeout)
{
    if (StartNetworkIdentity(strAddress) == 0)
        return RESULT_OPEN_FAILED;
    return WaitResult(timeout);
}

int CLinkSession::StartSerial(const std::string& strPort)
{
    Close();
    if (m_flow.StartSerial(strPort))
        return 1;
    Close();
    return 0;
}

int CLinkSession::ConnectNetwork(const std::string& strAddress, std::chrono::milliseconds timeout)
{
    if (StartNetwork(strAddress) == 0)
        return RESULT_OPEN_FAILED;
    return WaitResult(timeout);
}

int CLinkSession::ConnectSerial(const std::string& strPort, std::chrono::milliseconds timeout)
{
    if (StartSerial(strPort) == 0)
        return RESULT_OPEN_FAILED;
    return WaitResult(timeout);
}

int CLinkSession::WaitResult(std::chrono::milliseconds timeout)
{
    const bool bDone = RunUntil(
        [this]
        {
            // Idle counts as an end only with a reason. For a lost link the flow stores -2, then
            // the end handler closes and sets Idle, and the switch below returns -2.
            const eState state = GetState();
            return state == eState::Ready || state == eState::FirmwareOnly ||
                   (state == eState::Idle && GetEndReason() != 0);
        },
        timeout);
    if (!bDone)
    {
        Close();
        return RESULT_TIMED_OUT;
    }
    switch (GetState())
    {
    case eState::Ready:
        return RESULT_READY;
    case eState::FirmwareOnly:
        return RESULT_FIRMWARE_ONLY;
    default:
        return GetEndReason();
    }
}

void CLinkSession::Close()
{
    // Detaching first stops the search and voids queued notices before the links go. Closing them
    // can queue more, which DropQueued then voids.
    m_flow.Detach();
    if (m_pComm != nullptr)
        m_pComm->Close();
    if (m_pSock != nullptr)
        m_pSock->Close();
    m_flow.DropQueued();
    m_func.PortData().Clear();
}

bool CLinkSession::RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto tpDeadline = Clock::now() + timeout;
    for (;;)
    {
        // Tested before each event, so a condition that already holds returns without running
        // anything.
        if (pred())
            return true;
        stEvent event;
        {
            std::unique_lock<std::mutex> lock(m_mtx);
            for (;;)
            {
                const auto tpNow = Clock::now();
                auto itDue = m_events.end();
                auto tpNext = tpDeadline;
                for (auto it = m_events.begin(); it != m_events.end(); ++it)
                {
                    // The first due entry in posting order wins, not the one due longest. Due work
                    // also goes before the deadline test, so a timeout of 0 still runs what is
                    // due.
                    if (it->tpDue <= tpNow)
                    {
                        itDue = it;
                        break;
                    }
                    if (it->tpDue < tpNext)
                        tpNext = it->tpDue;
                }
                if (itDue != m_events.end())
                {
                    event = std::move(*itDue);
                    m_events.erase(itDue);
                    break;
                }
                if (tpNow >= tpDeadline)
                    return false;
                // Sleeps until the earlier of deadline and next event: with 500 ms left and an
                // event due in 120 ms, it waits 120 ms. Each wake-up rescans the list, so a
                // spurious one does no harm.
                m_cv.wait_until(lock, tpNext);
            }
        }
        // Called with m_mtx released, because the work may call Post, which locks it again.
        if (event.fn)
            event.fn();
    }
}

void CLinkSession::RunFor(std::chrono::milliseconds duration)
{
    RunUntil([] { return false; }, duration);
}

void CLinkSession::Post(std::function<void()> fn)
{
    Post(std::move(fn), std::chrono::milliseconds(0));
}

void CLinkSession::Post(std::function<void()> fn, std::chrono::milliseconds delay)
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_events.push_back(stEvent{Clock::now() + delay, std::move(fn)});
    }
    // Wakes a sleeping RunUntil, as the new event may be due sooner than the time it waits for.
    m_cv.notify_all();
}

void CLinkSession::SetRxDataHandler(std::function<void(int, int32_t)> fn)
{
    m_flow.SetRxDataHandler(std::move(fn));
}

void CLinkSession::SetRxTimeoutHandler(std::function<void(int)> fn)
{
    m_flow.SetRxTimeoutHandler(std::move(fn));
}
