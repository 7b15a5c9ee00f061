#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

#include <QObject>
#include <QTimer>

#include "link/LinkFlow.h"

// The connection flow's loop on the interface thread: the links' worker threads only append
// their work to a locked queue and post a wake-up, so they are never held up by the window;
// the interface thread takes the work in its order, each piece once its delay has passed.
// The object outlives the links, so a worker can always reach it.
class CGuiLinkLoop : public QObject, public ILinkLoop
{
    Q_OBJECT

public:
    CGuiLinkLoop();

    // Any thread.
    void Post(std::function<void()> fn, std::chrono::milliseconds delay) override;

private slots:
    void Deliver();

private:
    using Clock = std::chrono::steady_clock;
    struct stWORK
    {
        Clock::time_point tpDue;
        std::function<void()> fn;
    };

    std::mutex m_mtx;
    std::deque<stWORK> m_vWork;
    bool m_bPosted = false; // a wake-up is on its way
    QTimer m_timerDue;      // interface thread: wakes for work that is not due yet
};
