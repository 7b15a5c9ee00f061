#include "link/LinkSession.h"

CLinkSession::CLinkSession(CKordexFunc& func, CKordexComm* pComm, CKordexSock* pSock)
    : m_func(func), m_pComm(pComm), m_pSock(pSock)
{
    m_func.SetNotify(this);
    if (m_pComm != nullptr)
    {
        m_pComm->SetFunc(&m_func);
        m_pComm->SetEvents(this);
    }
    if (m_pSock != nullptr)
        m_pSock->SetFunc(&m_func);
}

CLinkSession::~CLinkSession()
{
    Close();
    if (m_pComm != nullptr)
        m_pComm->SetEvents(nullptr);
    m_func.SetNotify(nullptr);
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
    m_nEndReason = 0;
    // Set before the connect goes out: the identity answer decides on it.
    m_bIdentityOnly = bIdentityOnly;
    m_func.SetIdentityOnly(bIdentityOnly);
    if (m_pSock == nullptr || m_pSock->Open(strAddress) == 0)
        return 0;
    m_bSerial = false;
    m_func.AttachSerial(nullptr);
    m_func.AttachNetwork(m_pSock);
    m_state = eState::Connecting;
    if (m_func.Connect(true) == 1)
        return 1;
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
    m_nEndReason = 0;
    m_bIdentityOnly = false;
    m_func.SetIdentityOnly(false);
    if (m_pComm == nullptr)
        return 0;
    m_bSerial = true;
    m_func.AttachNetwork(nullptr);
    m_func.AttachSerial(m_pComm);
    m_state = eState::Connecting;
    if (m_pComm->StartSearch(strPort) == 1)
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
            const eState state = m_state.load();
            return state == eState::Ready || state == eState::FirmwareOnly ||
                   (state == eState::Idle && m_nEndReason.load() != 0);
        },
        timeout);
    if (!bDone)
    {
        Close();
        return RESULT_TIMED_OUT;
    }
    switch (m_state.load())
    {
    case eState::Ready:
        return RESULT_READY;
    case eState::FirmwareOnly:
        return RESULT_FIRMWARE_ONLY;
    default:
        return m_nEndReason.load();
    }
}

void CLinkSession::Close()
{
    {
        // Search retries still queued belong to the attempt being closed.
        std::lock_guard<std::mutex> lock(m_mtx);
        ++m_nTimerGen;
    }
    if (m_pComm != nullptr)
    {
        m_pComm->StopSearch();
        m_pComm->Close();
    }
    if (m_pSock != nullptr)
        m_pSock->Close();
    m_func.AttachSerial(nullptr);
    m_func.AttachNetwork(nullptr);
    m_func.PortData().Clear();
    {
        // What the closing links reported while they closed belongs to them as well.
        std::lock_guard<std::mutex> lock(m_mtx);
        ++m_nTimerGen;
    }
    m_state = eState::Idle;
}

bool CLinkSession::RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto tpDeadline = Clock::now() + timeout;
    for (;;)
    {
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
                m_cv.wait_until(lock, tpNext);
            }
            if (event.nTimerGen != 0 && event.nTimerGen != m_nTimerGen)
                continue;
        }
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
    PostAt(Clock::now(), 0, std::move(fn));
}

void CLinkSession::PostAt(Clock::time_point tpDue, uint64_t nTimerGen, std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_events.push_back(stEvent{tpDue, nTimerGen, std::move(fn)});
    }
    m_cv.notify_all();
}

CLinkSession::eState CLinkSession::GetState() const
{
    return m_state.load();
}

int CLinkSession::GetEndReason() const
{
    return m_nEndReason.load();
}

void CLinkSession::SetRxDataHandler(std::function<void(int, int32_t)> fn)
{
    m_fnRxData = std::move(fn);
}

void CLinkSession::SetRxTimeoutHandler(std::function<void(int)> fn)
{
    m_fnRxTimeout = std::move(fn);
}

void CLinkSession::OnRxData(int nMsg, int32_t nResult)
{
    // With no progress to show first, the next read goes out from the receiving thread at
    // once: the read-all then costs no thread hand-over per block. ReadAllStep ignores an
    // answer that is not the one being waited for, and does nothing once the read is done.
    if (nMsg == KMSG_READ && m_state.load() != eState::Idle)
        m_func.ReadAllStep(nResult, false);
    PostForConnection([this, nMsg, nResult] { HandleRxData(nMsg, nResult); });
}

void CLinkSession::OnRxTimeout(int nReason)
{
    PostForConnection([this, nReason] { HandleRxTimeout(nReason); });
}

void CLinkSession::PostForConnection(std::function<void()> fn, std::chrono::milliseconds delay)
{
    // A notice that is still queued when its connection closes is dropped: a late answer to
    // the disconnect frame would otherwise end the search of the next connection.
    uint64_t nGen = 0;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        nGen = m_nTimerGen;
    }
    PostAt(Clock::now() + delay, nGen, std::move(fn));
}

void CLinkSession::OnSearchContinue(int nDelayMs)
{
    PostForConnection(
        [this]
        {
            if (m_pComm != nullptr && m_pComm->IsSearching())
                m_pComm->OnConnectTimeout();
        },
        std::chrono::milliseconds(nDelayMs));
}

void CLinkSession::OnPortLost()
{
    PostForConnection(
        [this]
        {
            // While searching, the unanswered connect moves the search on by itself.
            if (m_pComm != nullptr && m_pComm->IsSearching())
                return;
            if (m_state.load() != eState::Idle)
                EndConnection(RESULT_LOST);
        });
}

void CLinkSession::HandleRxData(int nMsg, int32_t nResult)
{
    if (m_state.load() != eState::Idle)
    {
        bool bReadDone = false;
        {
            auto lock = m_func.LockInfo();
            const stKORDEXIDENT* pIdent = m_func.GetIdentity();
            bReadDone = pIdent != nullptr && pIdent->bReadDone == 1;
        }
        switch (nMsg)
        {
        case KMSG_CONNECT:
            if (m_bSerial && m_pComm != nullptr)
                m_pComm->StopSearch();
            break;
        case KMSG_READ:
            if (!bReadDone)
                m_state = eState::Reading;
            break;
        case KMSG_IDENTITY:
            // Identity only: the status block follows, and its answer makes the link ready.
            if (m_bIdentityOnly.load() && nResult == 1 && m_func.IsReady())
                m_func.RequestStatus();
            else if (nResult == -1)
                m_state = eState::FirmwareOnly;
            else if (nResult == 1 && bReadDone && m_func.IsReady())
                m_state = eState::Ready;
            break;
        case KMSG_STATUS:
            if (m_bIdentityOnly.load() && m_func.IsReady())
                m_state = eState::Ready;
            break;
        default:
            break;
        }
    }
    if (m_fnRxData)
        m_fnRxData(nMsg, nResult);
}

void CLinkSession::HandleRxTimeout(int nReason)
{
    if (nReason == 0 && m_state.load() != eState::Idle)
        EndConnection(RESULT_LOST);
    else if (nReason == KMSG_CONNECT && m_state.load() != eState::Idle)
        EndConnection(RESULT_NOT_FOUND);
    if (m_fnRxTimeout)
        m_fnRxTimeout(nReason);
}

void CLinkSession::EndConnection(int nReason)
{
    Close();
    m_nEndReason = nReason;
}
