/*
 * Turns calls made on worker threads into calls on the main form in the interface thread. Received
 * data and timeouts are first offered to a direct handler; what it does not take, and the other
 * notices, go through Post into one queue, which Deliver empties one by one. One mutex guards the
 * handlers, another the queue and its wake-up flag, and the first is released before Post takes
 * the second.
 */
#include "utility/shell/LinkNotify.h"

#include "utility/shell/MainForm.h"

void CLinkNotify::SetTarget(CMainForm* pForm)
{
    m_pForm = pForm;
}

void CLinkNotify::SetDirect(std::function<bool(int, int32_t)> fnData,
                            std::function<bool(int)> fnTimeout)
{
    // Handlers run under this same mutex, so taking it waits for a running one to return; a
    // handler that called SetDirect itself would deadlock.
    std::lock_guard<std::mutex> lock(m_mtxDirect);
    m_fnDirectData = std::move(fnData);
    m_fnDirectTimeout = std::move(fnTimeout);
}

void CLinkNotify::OnRxData(int nMsg, int32_t nResult)
{
    {
        std::lock_guard<std::mutex> lock(m_mtxDirect);
        if (m_fnDirectData && m_fnDirectData(nMsg, nResult))
            return;
    }
    Post({ENotice::RxData, nMsg, nResult});
}

void CLinkNotify::OnRxTimeout(int nReason)
{
    {
        std::lock_guard<std::mutex> lock(m_mtxDirect);
        if (m_fnDirectTimeout && m_fnDirectTimeout(nReason))
            return;
    }
    Post({ENotice::RxTimeout, nReason, 0});
}

void CLinkNotify::OnSearchContinue(int nDelayMs)
{
    Post({ENotice::SearchContinue, nDelayMs, 0});
}

void CLinkNotify::OnPortLost()
{
    Post({ENotice::PortLost, 0, 0});
}

void CLinkNotify::Post(const stNOTICE& notice)
{
    bool bWake = false;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_vNotices.push_back(notice);
        // The flag means a wake-up is already on its way, so only a notice that finds it false
        // posts one.
        bWake = !m_bPosted;
        m_bPosted = true;
    }
    // Nothing captured crosses the threads: the wake-up is a call by name.
    if (bWake)
        QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
}

void CLinkNotify::Deliver()
{
    // One notice per wake-up, the oldest first; the next wake-up is posted before the notice is
    // handled, so a message box that a notice opens does not hold up the ones after it.
    stNOTICE notice;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        if (m_vNotices.empty())
        {
            m_bPosted = false;
            return;
        }
        notice = m_vNotices.front();
        m_vNotices.pop_front();
        // With two notices queued, the first run takes one and posts again with the flag still
        // true; the second empties the queue and clears it, so the next Post wakes the thread
        // anew.
        m_bPosted = !m_vNotices.empty();
        if (m_bPosted)
            QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
    }
    if (!m_pForm)
        return;
    switch (notice.eNotice)
    {
    case ENotice::RxData:
        m_pForm->OnKordexRxData(notice.nFirst, notice.nSecond);
        // Asked again because the QPointer turns null if the call before destroyed the form.
        if (m_pForm)
            m_pForm->UpdateLinkState(notice.nFirst, notice.nSecond);
        break;
    case ENotice::RxTimeout:
        m_pForm->OnKordexRxTimeout(notice.nFirst);
        break;
    case ENotice::SearchContinue:
        m_pForm->OnSearchContinue(notice.nFirst);
        break;
    case ENotice::PortLost:
        m_pForm->OnPortLost();
        break;
    }
}
