#include "link/LinkFlow.h"

CLinkFlow::CLinkFlow(CKordexFunc& func, CKordexComm* pComm, ILinkLoop& loop)
    : m_func(func), m_pComm(pComm), m_loop(loop)
{
    m_func.SetNotify(this);
    if (m_pComm != nullptr)
    {
        m_pComm->SetFunc(&m_func);
        m_pComm->SetEvents(this);
    }
}

CLinkFlow::~CLinkFlow()
{
    SetDirect({}, {});
    if (m_pComm != nullptr)
        m_pComm->SetEvents(nullptr);
    m_func.SetNotify(nullptr);
}

void CLinkFlow::Begin(bool bSerial, bool bIdentityOnly)
{
    m_nEndReason = 0;
    // Set before the connect goes out: the identity answer decides on it.
    m_bIdentityOnly = bIdentityOnly;
    m_func.SetIdentityOnly(bIdentityOnly);
    m_bSerial = bSerial;
    m_state = eState::Connecting;
}

bool CLinkFlow::StartNetwork(IKordexLink& link, bool bIdentityOnly)
{
    Detach();
    Begin(false, bIdentityOnly);
    m_func.AttachNetwork(&link);
    if (m_func.Connect(true) == 1)
        return true;
    Detach();
    return false;
}

bool CLinkFlow::StartSerial(const std::string& strPort)
{
    Detach();
    if (m_pComm == nullptr)
        return false;
    Begin(true, false);
    m_func.AttachSerial(m_pComm);
    if (m_pComm->StartSearch(strPort) == 1)
        return true;
    Detach();
    return false;
}

void CLinkFlow::Detach()
{
    // Search retries and notices still queued belong to the connection being let go.
    ++m_nGeneration;
    if (m_pComm != nullptr)
        m_pComm->StopSearch();
    m_func.AttachSerial(nullptr);
    m_func.AttachNetwork(nullptr);
    m_state = eState::Idle;
}

void CLinkFlow::DropQueued()
{
    ++m_nGeneration;
}

void CLinkFlow::SetRxDataHandler(std::function<void(int, int32_t)> fn)
{
    m_fnRxData = std::move(fn);
}

void CLinkFlow::SetRxTimeoutHandler(std::function<void(int)> fn)
{
    m_fnRxTimeout = std::move(fn);
}

void CLinkFlow::SetReadyHandler(std::function<void(bool)> fn)
{
    m_fnReady = std::move(fn);
}

void CLinkFlow::SetEndHandler(std::function<void(int)> fn)
{
    m_fnEnd = std::move(fn);
}

void CLinkFlow::SetDirect(std::function<bool(int, int32_t)> fnData, std::function<bool(int)> fnTimeout)
{
    // Taking the lock also waits for a handler that is running right now.
    std::lock_guard<std::mutex> lock(m_mtxDirect);
    m_fnDirectData = std::move(fnData);
    m_fnDirectTimeout = std::move(fnTimeout);
}

void CLinkFlow::OnRxData(int nMsg, int32_t nResult)
{
    {
        std::lock_guard<std::mutex> lock(m_mtxDirect);
        if (m_fnDirectData && m_fnDirectData(nMsg, nResult))
            return;
    }
    // ReadAllStep ignores an answer that is not the one being waited for, and does nothing
    // once the read is done.
    if (nMsg == KMSG_READ && m_state.load() != eState::Idle)
        m_func.ReadAllStep(nResult, false);
    // The record as this answer left it: the read-all runs ahead of the loop, so by the time
    // the loop takes the identity answer that precedes the read, the read may be done.
    stRECORD record;
    {
        auto lock = m_func.LockInfo();
        const stKORDEXIDENT* pIdent = m_func.GetIdentity();
        record.bReadDone = pIdent != nullptr && pIdent->bReadDone == 1;
    }
    record.bReady = m_func.IsReady();
    PostForConnection([this, nMsg, nResult, record] { HandleRxData(nMsg, nResult, record); });
}

void CLinkFlow::OnRxTimeout(int nReason)
{
    {
        std::lock_guard<std::mutex> lock(m_mtxDirect);
        if (m_fnDirectTimeout && m_fnDirectTimeout(nReason))
            return;
    }
    PostForConnection([this, nReason] { HandleRxTimeout(nReason); });
}

void CLinkFlow::OnSearchContinue(int nDelayMs)
{
    PostForConnection(
        [this]
        {
            if (m_pComm != nullptr && m_pComm->IsSearching())
                m_pComm->OnConnectTimeout();
        },
        std::chrono::milliseconds(nDelayMs > 0 ? nDelayMs : 0));
}

void CLinkFlow::OnPortLost()
{
    PostForConnection(
        [this]
        {
            // While searching, the unanswered connect moves the search on by itself.
            if (m_pComm != nullptr && m_pComm->IsSearching())
                return;
            if (m_bSerial && m_state.load() != eState::Idle)
                EndConnection(RESULT_LOST);
        });
}

void CLinkFlow::PostForConnection(std::function<void()> fn, std::chrono::milliseconds delay)
{
    const uint64_t nGeneration = m_nGeneration.load();
    m_loop.Post(
        [this, nGeneration, fn = std::move(fn)]
        {
            if (nGeneration == m_nGeneration.load())
                fn();
        },
        delay);
}

void CLinkFlow::HandleRxData(int nMsg, int32_t nResult, stRECORD record)
{
    if (m_state.load() != eState::Idle)
    {
        const bool bReadDone = record.bReadDone;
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
            if (m_bIdentityOnly.load() && nResult == 1 && record.bReady)
                m_func.RequestStatus();
            else if (nResult == -1)
            {
                m_state = eState::FirmwareOnly;
                if (m_fnReady)
                    m_fnReady(true);
            }
            else if (nResult == 1 && bReadDone && record.bReady)
            {
                m_state = eState::Ready;
                if (m_fnReady)
                    m_fnReady(false);
            }
            break;
        case KMSG_STATUS:
            if (m_bIdentityOnly.load() && record.bReady)
                m_state = eState::Ready;
            break;
        default:
            break;
        }
    }
    if (m_fnRxData)
        m_fnRxData(nMsg, nResult);
}

void CLinkFlow::HandleRxTimeout(int nReason)
{
    if (nReason == 0 && m_state.load() != eState::Idle)
        EndConnection(RESULT_LOST);
    else if (nReason == KMSG_CONNECT && m_state.load() != eState::Idle)
        EndConnection(RESULT_NOT_FOUND);
    if (m_fnRxTimeout)
        m_fnRxTimeout(nReason);
}

void CLinkFlow::EndConnection(int nReason)
{
    m_nEndReason = nReason;
    if (m_fnEnd)
        m_fnEnd(nReason);
    if (m_state.load() != eState::Idle)
        Detach();
}
