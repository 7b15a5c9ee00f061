#include "link/FrameSender.h"

#include <cstring>
#include <system_error>

namespace
{
constexpr size_t s_nCommonHeader = 12; // frame length, reply timeout, message number

void PutU32(uint8_t* p, uint32_t dw)
{
    std::memcpy(p, &dw, 4);
}

uint32_t GetU32(const uint8_t* p)
{
    uint32_t dw = 0;
    std::memcpy(&dw, p, 4);
    return dw;
}
} // namespace

CFrameSender::CFrameSender(size_t nPrefix, stHooks hooks)
    : m_nPrefix(nPrefix), m_hooks(std::move(hooks))
{
}

CFrameSender::~CFrameSender()
{
    Stop();
}

int CFrameSender::Start()
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        if (m_thSend.joinable())
            return 1;
        m_bStop = false;
    }
    try
    {
        m_thSend = std::thread(&CFrameSender::SendLoop, this);
        m_thTimeout = std::thread(&CFrameSender::TimeoutLoop, this);
    }
    catch (const std::system_error&)
    {
        Stop();
        return 0;
    }
    return 1;
}

void CFrameSender::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_bStop = true;
        m_bActive = false;
    }
    m_cv.notify_all();
    const auto idSelf = std::this_thread::get_id();
    if (m_thSend.joinable() && m_thSend.get_id() != idSelf)
        m_thSend.join();
    if (m_thTimeout.joinable() && m_thTimeout.get_id() != idSelf)
        m_thTimeout.join();
    std::lock_guard<std::mutex> lock(m_mtx);
    m_queue.Clear();
    m_nSeqHead = m_nSeqNext;
    m_nPendingMsg = 0;
    m_bAnswered = false;
    m_nRetry = 0;
    m_bWaitStarted = false;
    m_bWaitOver = false;
}

bool CFrameSender::IsStarted() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_thSend.joinable() && !m_bStop;
}

void CFrameSender::Activate()
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_bActive = true;
        m_tpIdleSince = Clock::now();
    }
    m_cv.notify_all();
}

void CFrameSender::Deactivate()
{
    std::unique_lock<std::mutex> lock(m_mtx);
    m_bActive = false;
    m_queue.Clear();
    m_nSeqHead = m_nSeqNext;
    m_nPendingMsg = 0;
    m_bAnswered = false;
    m_nRetry = 0;
    m_cv.notify_all();
    // A timeout handler may still be queueing a retry; once it returned, the queue is emptied
    // again. The handler never waits for the owner, so this wait is short.
    if (std::this_thread::get_id() != m_thTimeout.get_id())
    {
        m_cv.wait(lock, [this] { return !m_bInTimeoutHook; });
        m_queue.Clear();
        m_nSeqHead = m_nSeqNext;
    }
}

bool CFrameSender::IsActive() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_bActive;
}

uint64_t CFrameSender::Queue(int nMsg, const uint8_t* pFrame, int nLength, uint32_t dwTimeoutMs,
                             const uint8_t* pPrefix)
{
    if (pFrame == nullptr || nLength <= 0)
        return 0;
    std::vector<uint8_t> vEntry(m_nPrefix + s_nCommonHeader + static_cast<size_t>(nLength));
    if (pPrefix != nullptr && m_nPrefix != 0)
        std::memcpy(vEntry.data(), pPrefix, m_nPrefix);
    uint8_t* pHead = vEntry.data() + m_nPrefix;
    PutU32(pHead, static_cast<uint32_t>(nLength));
    PutU32(pHead + 4, dwTimeoutMs);
    PutU32(pHead + 8, static_cast<uint32_t>(nMsg));
    std::memcpy(pHead + s_nCommonHeader, pFrame, static_cast<size_t>(nLength));

    uint64_t nSeq = 0;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        if (!m_bActive)
            return 0;
        if (m_queue.Append(vEntry.data(), vEntry.size()) == 0)
            return 0;
        nSeq = m_nSeqNext++;
    }
    m_cv.notify_all();
    return nSeq;
}

bool CFrameSender::WaitWritten(uint64_t nSeq, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mtx);
    m_cv.wait_for(lock, timeout,
                  [&] { return m_nSeqWritten >= nSeq || !m_bActive || m_nSeqHead > nSeq; });
    return m_nSeqWritten >= nSeq;
}

size_t CFrameSender::QueuedEntries() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return static_cast<size_t>(m_nSeqNext - m_nSeqHead);
}

void CFrameSender::NoteWrite()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_tpIdleSince = Clock::now();
}

void CFrameSender::SetIdleLimit(uint32_t dwLimitMs)
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_dwIdleLimit = dwLimitMs;
        m_tpIdleSince = Clock::now();
    }
    m_cv.notify_all();
}

uint32_t CFrameSender::IdleLimit() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_dwIdleLimit;
}

bool CFrameSender::MatchAnswer(int nMsg)
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        if (nMsg != m_nPendingMsg)
            return false;
        m_bAnswered = true;
        m_nRetry = 0;
        m_nPendingMsg = 0;
        m_bAnswerArrived = true;
    }
    m_cv.notify_all();
    return true;
}

int CFrameSender::RetryCount() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nRetry;
}

void CFrameSender::SetTimeoutResult(int nRetry, bool bDrop)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_nRetry = nRetry;
    m_bAnswered = bDrop;
}

int CFrameSender::PendingMsg() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nPendingMsg;
}

bool CFrameSender::IsAnswered() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_bAnswered;
}

bool CFrameSender::IsWorkerThread() const
{
    const auto idSelf = std::this_thread::get_id();
    return idSelf == m_thSend.get_id() || idSelf == m_thTimeout.get_id();
}

bool CFrameSender::PeekEntry(const uint8_t* pHead, size_t nSize, size_t nPrefix, stEntry& entry,
                             size_t* pnEntrySize)
{
    const size_t nHeader = nPrefix + s_nCommonHeader;
    if (pHead == nullptr || nSize <= nHeader)
        return false;
    const uint8_t* p = pHead + nPrefix;
    const size_t nLength = GetU32(p);
    if (nSize - nHeader < nLength)
        return false;
    entry.dwTimeoutMs = GetU32(p + 4);
    entry.nMsg = static_cast<int>(GetU32(p + 8));
    entry.vFrame.assign(pHead + nHeader, pHead + nHeader + nLength);
    if (pnEntrySize != nullptr)
        *pnEntrySize = nHeader + nLength;
    return true;
}

// Called with m_mtx held.
bool CFrameSender::TakeHead(stEntry& entry)
{
    auto lockQueue = m_queue.Lock();
    return PeekEntry(m_queue.Head(), m_queue.Size(), m_nPrefix, entry, nullptr);
}

// Called with m_mtx held.
void CFrameSender::RemoveHead()
{
    auto lockQueue = m_queue.Lock();
    stEntry entry;
    size_t nEntry = 0;
    if (PeekEntry(m_queue.Head(), m_queue.Size(), m_nPrefix, entry, &nEntry))
    {
        m_queue.Remove(nEntry);
        ++m_nSeqHead;
    }
}

void CFrameSender::SendLoop()
{
    std::unique_lock<std::mutex> lock(m_mtx);
    stEntry entry;
    while (!m_bStop)
    {
        if (!m_bActive)
        {
            m_cv.wait(lock);
            continue;
        }
        if (TakeHead(entry))
        {
            const uint64_t nSeq = m_nSeqHead;
            m_nPendingMsg = entry.nMsg;
            m_dwPendingTimeout = entry.dwTimeoutMs;
            m_bAnswered = false;
            m_bAnswerArrived = false;
            lock.unlock();
            if (m_hooks.pfnWrite)
                m_hooks.pfnWrite(entry.vFrame.data(), static_cast<int>(entry.vFrame.size()));
            lock.lock();
            m_tpWritten = Clock::now();
            m_tpIdleSince = m_tpWritten;
            if (nSeq > m_nSeqWritten)
                m_nSeqWritten = nSeq;
            if (entry.dwTimeoutMs != 0)
            {
                m_bWaitOver = false;
                m_bWaitStarted = true;
                m_cv.notify_all();
                m_cv.wait(lock, [this] { return m_bWaitOver || m_bStop || !m_bActive; });
            }
            else
            {
                m_cv.notify_all();
            }
            // Close may have emptied the queue meanwhile; the head is then another entry.
            if (m_bActive && nSeq == m_nSeqHead && (m_bAnswered || entry.dwTimeoutMs == 0))
            {
                RemoveHead();
                m_tpIdleSince = Clock::now();
            }
            continue;
        }
        if (m_dwIdleLimit != 0 && m_hooks.pfnIdle)
        {
            const auto tpDue = m_tpIdleSince + std::chrono::milliseconds(m_dwIdleLimit);
            if (Clock::now() >= tpDue)
            {
                m_tpIdleSince = Clock::now();
                lock.unlock();
                m_hooks.pfnIdle();
                lock.lock();
                continue;
            }
            m_cv.wait_until(lock, tpDue);
            continue;
        }
        m_cv.wait(lock);
    }
}

void CFrameSender::TimeoutLoop()
{
    std::unique_lock<std::mutex> lock(m_mtx);
    while (!m_bStop)
    {
        m_cv.wait(lock, [this] { return m_bStop || m_bWaitStarted; });
        if (m_bStop)
            break;
        m_bWaitStarted = false;
        const auto tpDue = m_tpWritten + std::chrono::milliseconds(m_dwPendingTimeout);
        const bool bOver = m_cv.wait_until(
            lock, tpDue, [this] { return m_bAnswerArrived || m_bStop || !m_bActive; });
        if (!bOver)
        {
            const int nMsg = m_nPendingMsg;
            m_bInTimeoutHook = true;
            lock.unlock();
            if (m_hooks.pfnTimeout)
                m_hooks.pfnTimeout(nMsg);
            lock.lock();
            m_bInTimeoutHook = false;
        }
        m_bWaitOver = true;
        m_cv.notify_all();
    }
}
