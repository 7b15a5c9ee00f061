#pragma once

#include <cstdint>

#include <QObject>
#include <QPointer>

#include "link/KordexComm.h"
#include "protocol/KordexLink.h"

class CMainForm;

// Carries the notices of the protocol object and the serial link from their worker threads to
// the main form on the interface thread. Every notice is queued and never waited for, so a
// worker is never held up by the window; notices that arrive while no form is set are dropped.
// The object outlives the links, so a worker can always reach it.
class CLinkNotify : public QObject, public IKordexNotify, public IKordexCommEvents
{
    Q_OBJECT

public:
    CLinkNotify() = default;

    // Interface thread only.
    void SetTarget(CMainForm* pForm);

    // IKordexNotify (any thread)
    void OnRxData(int nMsg, int32_t nResult) override;
    void OnRxTimeout(int nReason) override;
    // IKordexCommEvents (any thread)
    void OnSearchContinue(int nDelayMs) override;
    void OnPortLost() override;

private:
    QPointer<CMainForm> m_pForm;
};
