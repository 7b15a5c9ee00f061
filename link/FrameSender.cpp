#include "link/FrameSender.h"

#include <cstring>
#include <system_error>

#include "protocol/KordexFunc.h"

namespace
{
constexpr size_t s_nCommonHeader = 12; // frame length, reply timeout, message number

// A firmware block is answered once the controller has stored it, which takes its own time
// rather than a round trip: it keeps its full timeout.
bool HasFixedTimeout(int nMsg)
{
    return nMsg == KMSG_FW_DATA;
}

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

CFrameSender::CFrameSender(size_t nPrefix, stHooks hooks, bool bInlineWrite)
    : m_nPrefix(nPrefix), m_hooks(std::move(hooks)), m_bInlineWrite(bInlineWrite)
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
    NotifyAll();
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
    m_bInFlight = false;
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
        m_replyTimer.Reset();
        m_nSeqActive = m_nSeqNext + 1;
        m_tpHold = Clock::time_point{};
        m_nCopies = 0;
        m_bMeasure = false;
    }
    NotifyAll();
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
    m_bInFlight = false;
    NotifyAll();
    // A timeout handler may still be queueing a retry; once it returned, the queue is emptied
    // again. The handler never waits for the owner, so this wait is short.
    if (std::this_thread::get_id() != m_thTimeout.get_id())
    {
        m_cvState.wait(lock, [this] { return !m_bInTimeoutHook; });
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

    std::unique_lock<std::mutex> lock(m_mtx);
    if (!m_bActive)
        return 0;
    if (m_queue.Append(vEntry.data(), vEntry.size()) == 0)
        return 0;
    const uint64_t nSeq = m_nSeqNext++;
    if (m_bInlineWrite)
        WriteHead(lock);
    else
        m_cvSend.notify_one();
    return nSeq;
}

bool CFrameSender::WaitWritten(uint64_t nSeq, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mtx);
    ++m_nWaiting;
    m_cvState.wait_for(lock, timeout,
                       [&] { return m_nSeqWritten >= nSeq || !m_bActive || m_nSeqHead > nSeq; });
    --m_nWaiting;
    return m_nSeqWritten >= nSeq;
}

size_t CFrameSender::WaitingCallers() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nWaiting;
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
    m_cvSend.notify_one();
}

uint32_t CFrameSender::IdleLimit() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_dwIdleLimit;
}

void CFrameSender::SetReplyTiming(const stLinkTiming& timing)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bAdaptive = true;
    m_replyTimer = CReplyTimer(timing);
}

bool CFrameSender::IsAdaptive() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_bAdaptive;
}

bool CFrameSender::IsSilent() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_bAdaptive && m_replyTimer.IsSilent(Clock::now());
}

CReplyTimer CFrameSender::ReplyTimer() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_replyTimer;
}

std::chrono::microseconds CFrameSender::PendingTimeout() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_pendingTimeout;
}

bool CFrameSender::MatchAnswer(int nMsg, std::optional<uint32_t> answerAddress)
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        // Every valid frame shows that the controller is still there, matched or not.
        const auto tpNow = Clock::now();
        if (m_bAdaptive)
            m_replyTimer.OnHeard(tpNow);
        if (nMsg != m_nPendingMsg)
            return false;
        if (answerAddress && m_pendingAddress && *answerAddress != *m_pendingAddress)
            return false;
        if (m_bAdaptive)
        {
            std::optional<std::chrono::microseconds> rtt;
            if (m_bMeasure)
                rtt = std::chrono::duration_cast<std::chrono::microseconds>(tpNow - m_tpWriteStart);
            m_replyTimer.OnAnswer(rtt);
            m_bMeasure = false;
            if (m_nCopies > 1 && !m_pendingAddress)
            {
                m_tpHold = m_tpWriteStart + m_pendingTimeout;
                m_nHoldMsg = nMsg;
            }
        }
        m_bAnswered = true;
        m_nRetry = 0;
        m_nPendingMsg = 0;
        m_bAnswerArrived = true;
        // The answered entry leaves at once, unless the timeout handler is deciding about it
        // right now; the send thread then takes over when the decision is made. The timeout
        // thread finds the answer when the next write or its deadline wakes it.
        if (!m_bInFlight || m_bInTimeoutHook)
            return true;
        RemoveHead();
        m_bInFlight = false;
        m_tpIdleSince = Clock::now();
        // The send thread writes the next entry, or starts timing the idle period.
        if (m_nSeqHead == m_nSeqNext && m_dwIdleLimit == 0)
            return true;
    }
    m_cvSend.notify_one();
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
    // The answer may have come while the timeout rules were deciding: the frame is answered,
    // and writing it again would draw a second answer that a later frame could be taken for.
    if (m_bInTimeoutHook && m_bAnswerArrived)
        return;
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

// Called with m_mtx held. Only a frame that the late answer could be taken for waits: one
// with the repeated frame's message number.
bool CFrameSender::IsHeld(const stEntry& entry, Clock::time_point tpNow) const
{
    return m_bAdaptive && tpNow < m_tpHold && entry.nMsg == m_nHoldMsg;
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

void CFrameSender::NotifyAll()
{
    m_cvSend.notify_all();
    m_cvTimeout.notify_all();
    m_cvState.notify_all();
}

// Called with m_mtx held; writes the head entry unless one is being written or in flight.
void CFrameSender::WriteHead(std::unique_lock<std::mutex>& lock)
{
    stEntry entry;
    if (!m_bActive || m_bWriting || m_bInFlight)
        return;
    if (!TakeHead(entry))
    {
        m_nSeqHead = m_nSeqNext;
        return;
    }
    const uint64_t nSeq = m_nSeqHead;
    const auto tpStart = Clock::now();
    if (IsHeld(entry, tpStart))
    {
        // The send thread writes it when the hold is over.
        m_cvSend.notify_one();
        return;
    }
    if (m_nCopiesSeq != nSeq)
    {
        m_nCopiesSeq = nSeq;
        m_nCopies = 0;
    }
    ++m_nCopies;
    m_bWriting = true;
    m_nPendingMsg = entry.nMsg;
    m_pendingAddress = KordexFrame::ReadRequestAddress(entry.vFrame.data(), entry.vFrame.size());
    m_pendingTimeout = std::chrono::milliseconds(entry.dwTimeoutMs);
    m_tpWriteStart = tpStart;
    m_bMeasure = false;
    if (m_bAdaptive && entry.dwTimeoutMs != 0 && !HasFixedTimeout(entry.nMsg))
    {
        // The first frame after an open also waits for the socket's receive thread, which
        // starts with the first send: its round trip says little about the line.
        m_bMeasure = m_replyTimer.OnWrite(tpStart, m_nCopies > 1) && nSeq >= m_nSeqActive;
        m_pendingTimeout = m_replyTimer.Timeout(entry.dwTimeoutMs);
    }
    m_bAnswered = false;
    m_bAnswerArrived = false;
    const uint64_t nGen = ++m_nFrameGen;
    lock.unlock();
    if (m_hooks.pfnWrite)
        m_hooks.pfnWrite(entry.vFrame.data(), static_cast<int>(entry.vFrame.size()));
    lock.lock();
    m_bWriting = false;
    m_tpWritten = Clock::now();
    m_tpIdleSince = m_tpWritten;
    if (nSeq > m_nSeqWritten)
        m_nSeqWritten = nSeq;
    m_cvState.notify_all();
    // Close may have emptied the queue meanwhile; the head is then another entry.
    if (!m_bActive || nSeq != m_nSeqHead)
    {
        m_cvSend.notify_one();
        return;
    }
    // No answer expected, or it came while the frame was still being written.
    if (entry.dwTimeoutMs == 0 || m_bAnswerArrived)
    {
        RemoveHead();
        if (m_nSeqHead != m_nSeqNext)
            m_cvSend.notify_one();
        return;
    }
    m_bInFlight = true;
    m_nInFlightGen = nGen;
    m_bWaitStarted = true;
    // A timeout thread that still watches an earlier frame wakes at that frame's deadline and
    // takes this frame then: no wake-up per frame, unless this deadline comes first.
    if (m_bTimeoutIdle || m_tpWritten + m_pendingTimeout < m_tpTimeoutDue)
        m_cvTimeout.notify_one();
}

void CFrameSender::SendLoop()
{
    std::unique_lock<std::mutex> lock(m_mtx);
    while (!m_bStop)
    {
        if (!m_bActive || m_bWriting)
        {
            m_cvSend.wait(lock);
            continue;
        }
        if (m_bInFlight)
        {
            // The timeout rules decided about the frame in flight: dropped (marked answered)
            // or to be written again.
            if (m_nWaitOverGen == m_nInFlightGen)
            {
                m_bInFlight = false;
                if (m_bAnswered)
                {
                    RemoveHead();
                    m_tpIdleSince = Clock::now();
                }
                continue;
            }
            m_cvSend.wait(lock);
            continue;
        }
        if (m_nSeqHead != m_nSeqNext)
        {
            const auto tpNow = Clock::now();
            stEntry head;
            if (m_bAdaptive && tpNow < m_tpHold && TakeHead(head) && IsHeld(head, tpNow))
            {
                m_cvSend.wait_until(lock, m_tpHold);
                continue;
            }
            WriteHead(lock);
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
            m_cvSend.wait_until(lock, tpDue);
            continue;
        }
        m_cvSend.wait(lock);
    }
}

void CFrameSender::TimeoutLoop()
{
    std::unique_lock<std::mutex> lock(m_mtx);
    while (!m_bStop)
    {
        m_bTimeoutIdle = true;
        m_cvTimeout.wait(lock, [this] { return m_bStop || m_bWaitStarted; });
        m_bTimeoutIdle = false;
        if (m_bStop)
            break;
        m_bWaitStarted = false;
        const uint64_t nGen = m_nFrameGen;
        const auto tpDue = m_tpWritten + m_pendingTimeout;
        m_tpTimeoutDue = tpDue;
        // Over when answered, when the link closed, or when the send thread already wrote the
        // next frame (it went on after the answer without waiting for this thread).
        const bool bOver = m_cvTimeout.wait_until(
            lock, tpDue,
            [&] { return m_bAnswerArrived || m_bStop || !m_bActive || m_nFrameGen != nGen; });
        if (!bOver && m_bInFlight && m_nInFlightGen == nGen)
        {
            const int nMsg = m_nPendingMsg;
            if (m_bAdaptive)
                m_replyTimer.OnMiss();
            m_bInTimeoutHook = true;
            lock.unlock();
            if (m_hooks.pfnTimeout)
                m_hooks.pfnTimeout(nMsg);
            lock.lock();
            m_bInTimeoutHook = false;
            m_cvState.notify_all();
        }
        m_nWaitOverGen = nGen;
        m_cvSend.notify_one();
    }
}
