#include "utility/shell/GuiLinkLoop.h"

#include <algorithm>

CGuiLinkLoop::CGuiLinkLoop()
{
    m_timerDue.setSingleShot(true);
    connect(&m_timerDue, &QTimer::timeout, this, &CGuiLinkLoop::Deliver);
}

void CGuiLinkLoop::Post(std::function<void()> fn, std::chrono::milliseconds delay)
{
    bool bWake = false;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_vWork.push_back(stWORK{Clock::now() + delay, std::move(fn)});
        bWake = !m_bPosted;
        m_bPosted = true;
    }
    // Nothing captured crosses the threads: the wake-up is a call by name.
    if (bWake)
        QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
}

void CGuiLinkLoop::Deliver()
{
    // One piece per wake-up, the oldest due first; the next wake-up is posted before the piece
    // runs, so a message box that it opens does not hold up the ones after it.
    std::function<void()> fn;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        const auto tpNow = Clock::now();
        const auto itDue = std::find_if(m_vWork.begin(), m_vWork.end(),
                                        [tpNow](const stWORK& work) { return work.tpDue <= tpNow; });
        if (itDue != m_vWork.end())
        {
            fn = std::move(itDue->fn);
            m_vWork.erase(itDue);
        }
        const bool bMoreDue = std::any_of(m_vWork.begin(), m_vWork.end(),
                                          [tpNow](const stWORK& work) { return work.tpDue <= tpNow; });
        m_bPosted = bMoreDue;
        if (bMoreDue)
            QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
        else if (!m_vWork.empty())
        {
            const auto itFirst = std::min_element(m_vWork.begin(), m_vWork.end(),
                                                  [](const stWORK& a, const stWORK& b)
                                                  { return a.tpDue < b.tpDue; });
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(itFirst->tpDue - tpNow);
            m_timerDue.start(static_cast<int>(std::max<int64_t>(wait.count(), 1)));
        }
    }
    if (fn)
        fn();
}
