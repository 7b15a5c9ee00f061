#include "utility/shell/LinkNotify.h"

#include "utility/shell/MainForm.h"

void CLinkNotify::SetTarget(CMainForm* pForm)
{
    m_pForm = pForm;
}

void CLinkNotify::OnRxData(int nMsg, int32_t nResult)
{
    QMetaObject::invokeMethod(
        this,
        [this, nMsg, nResult]
        {
            if (m_pForm)
                m_pForm->OnKordexRxData(nMsg, nResult);
        },
        Qt::QueuedConnection);
}

void CLinkNotify::OnRxTimeout(int nReason)
{
    QMetaObject::invokeMethod(
        this,
        [this, nReason]
        {
            if (m_pForm)
                m_pForm->OnKordexRxTimeout(nReason);
        },
        Qt::QueuedConnection);
}

void CLinkNotify::OnSearchContinue(int nDelayMs)
{
    QMetaObject::invokeMethod(
        this,
        [this, nDelayMs]
        {
            if (m_pForm)
                m_pForm->OnSearchContinue(nDelayMs);
        },
        Qt::QueuedConnection);
}

void CLinkNotify::OnPortLost()
{
    QMetaObject::invokeMethod(
        this,
        [this]
        {
            if (m_pForm)
                m_pForm->OnPortLost();
        },
        Qt::QueuedConnection);
}
