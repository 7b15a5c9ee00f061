#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include <QObject>
#include <QPointer>

#include "link/KordexComm.h"
#include "protocol/KordexLink.h"

class CMainForm;

// Carries the notices of the protocol object and the serial link from their worker threads to
// the main form on the interface thread. A worker only appends the notice to a locked queue and
// posts a wake-up, so it is never held up by the window; the interface thread takes the queue
// and hands the notices on in their order. Notices that arrive while no form is set are
// dropped. The object outlives the links, so a worker can always reach it.
class CLinkNotify : public QObject, public IKordexNotify, public IKordexCommEvents
{
    Q_OBJECT

public:
    CLinkNotify() = default;

    // Interface thread only.
    void SetTarget(CMainForm* pForm);
    // Handlers that run on the link's own threads before a notice is queued, for exchanges
    // whose every answer starts the next request (the firmware upload): the answer takes no
    // detour through the interface thread. A handler returns true when it took the notice,
    // which is then not queued. They must be thread-safe and must not wait for the interface
    // thread. Pass empty ones to remove them; after that they are no longer running.
    void SetDirect(std::function<bool(int nMsg, int32_t nResult)> fnData,
                   std::function<bool(int nReason)> fnTimeout);

    // IKordexNotify (any thread)
    void OnRxData(int nMsg, int32_t nResult) override;
    void OnRxTimeout(int nReason) override;
    // IKordexCommEvents (any thread)
    void OnSearchContinue(int nDelayMs) override;
    void OnPortLost() override;

private slots:
    void Deliver();

private:
    enum class ENotice
    {
        RxData,
        RxTimeout,
        SearchContinue,
        PortLost,
    };
    struct stNOTICE
    {
        ENotice eNotice = ENotice::RxData;
        int nFirst = 0;
        int32_t nSecond = 0;
    };

    void Post(const stNOTICE& notice);

    QPointer<CMainForm> m_pForm;
    std::mutex m_mtxDirect;
    std::function<bool(int, int32_t)> m_fnDirectData;
    std::function<bool(int)> m_fnDirectTimeout;
    std::mutex m_mtx;
    std::deque<stNOTICE> m_vNotices;
    bool m_bPosted = false;
};
