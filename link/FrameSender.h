#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/SafeBuffer.h"
#include "link/ReplyTimer.h"

// The send queue of a link with its send thread and reply-timeout thread, shared by the serial
// and the network link. One frame is in flight at a time: the entry at the head of the queue is
// written and, when it expects an answer, the timeout thread watches its reply time. The entry
// leaves the queue as soon as the answer is matched (on the receiving thread), or when the
// timeout rules drop it; otherwise the send thread writes it again. Workers wait on conditions,
// so the next frame goes out as soon as the previous one was answered.
//
// With inline writes (the network link, whose datagram send never waits for the wire), a frame
// queued while nothing is in flight is written by the queueing thread itself, which saves a
// thread hand-over per exchange; the serial link leaves every write to its send thread.
//
// Reply timeouts are the entries' own (the serial link, whose answers take their wire time),
// unless the link sets a reply timing (the network link): the timeout then follows the measured
// round trip (CReplyTimer), capped by the entry's own, and the link can ask whether the
// controller has fallen silent. An answer that does not name its request (all but register
// reads) cannot be told from a late answer to an earlier copy: after such a frame was written
// more than once and answered, the next frame with its message number waits until the last
// copy's reply time is over, so that a second answer finds nothing pending instead of
// releasing that frame.
//
// Queue entries are stored back to back: a header prefix of the link's own (the serial link's
// line settings), frame length, reply timeout and message number (32 bits each), then the frame.
class CFrameSender
{
public:
    struct stHooks
    {
        // Writes one frame (send thread); returns the number of bytes written.
        std::function<int(const uint8_t* pFrame, int nLength)> pfnWrite;
        // The answer to message nMsg did not come in time (timeout thread).
        std::function<void(int nMsg)> pfnTimeout;
        // Nothing was written for the idle limit (send thread).
        std::function<void()> pfnIdle;
    };
    struct stEntry
    {
        int nMsg = 0;
        uint32_t dwTimeoutMs = 0;
        std::vector<uint8_t> vFrame;
    };

    CFrameSender(size_t nPrefix, stHooks hooks, bool bInlineWrite = false);
    ~CFrameSender();
    CFrameSender(const CFrameSender&) = delete;
    CFrameSender& operator=(const CFrameSender&) = delete;

    // Starts the two workers unless they run. Returns 1, or 0 when a thread cannot be created.
    int Start();
    // Ends and joins the workers (not from a worker itself).
    void Stop();
    bool IsStarted() const;

    // The link opened: entries are taken and written.
    void Activate();
    // The link closed: the queue is emptied, the pending state reset, and a timeout handler that
    // is running is waited for, so that nothing it queues survives into the next open.
    void Deactivate();
    bool IsActive() const;

    // Appends an entry; pPrefix supplies the header prefix (zeros when nullptr). Returns the
    // entry's sequence number (> 0), or 0 while the sender is inactive.
    uint64_t Queue(int nMsg, const uint8_t* pFrame, int nLength, uint32_t dwTimeoutMs,
                   const uint8_t* pPrefix = nullptr);
    // Waits until entry nSeq has been written at least once (or the sender became inactive,
    // or the time ran out). True when it was written.
    bool WaitWritten(uint64_t nSeq, std::chrono::milliseconds timeout);
    // Callers inside WaitWritten now (lets a test close the link under a waiting caller).
    size_t WaitingCallers() const;
    // Entries waiting (the one in flight included).
    size_t QueuedEntries() const;

    // A write happened outside the queue: restarts the idle time.
    void NoteWrite();
    // Idle limit in ms, 0 = no idle callback.
    void SetIdleLimit(uint32_t dwLimitMs);
    uint32_t IdleLimit() const;

    // Pending-answer state. MatchAnswer is true when nMsg was the pending message number and,
    // for an answer that carries an address, that address is the one the frame asked for.
    bool MatchAnswer(int nMsg, std::optional<uint32_t> answerAddress = std::nullopt);
    int RetryCount() const;
    void SetTimeoutResult(int nRetry, bool bDrop);
    int PendingMsg() const;
    bool IsAnswered() const;

    // Network link: reply timeouts follow the round trip within these timings (from the next
    // Activate on; the estimate starts afresh with every Activate).
    void SetReplyTiming(const stLinkTiming& timing);
    // True when the link uses measured reply timeouts.
    bool IsAdaptive() const;
    // With a reply timing: no valid frame came for the silence limit (the find limit before
    // anything was heard since Activate). Always false without one.
    bool IsSilent() const;
    // A copy of the reply timer's state, for traces and tests.
    CReplyTimer ReplyTimer() const;
    // The reply timeout of the frame in flight (or of the last one).
    std::chrono::microseconds PendingTimeout() const;

    // True on the send or the timeout thread.
    bool IsWorkerThread() const;

    // Parses the head of a queue: the entry, when one is complete.
    static bool PeekEntry(const uint8_t* pHead, size_t nSize, size_t nPrefix, stEntry& entry,
                          size_t* pnEntrySize);

private:
    using Clock = std::chrono::steady_clock;

    void SendLoop();
    void TimeoutLoop();
    void NotifyAll();
    bool TakeHead(stEntry& entry);
    void RemoveHead();
    bool IsHeld(const stEntry& entry, Clock::time_point tpNow) const;
    void WriteHead(std::unique_lock<std::mutex>& lock);

    const size_t m_nPrefix;
    const stHooks m_hooks;
    const bool m_bInlineWrite;

    mutable std::mutex m_mtx;
    // Separate conditions, so that a wake-up reaches only the thread that has work: the send
    // thread, the timeout thread, and callers waiting for a write or a close.
    std::condition_variable m_cvSend;
    std::condition_variable m_cvTimeout;
    std::condition_variable m_cvState;
    CSafeBuffer m_queue;
    bool m_bStop = false;
    bool m_bActive = false;
    uint64_t m_nSeqNext = 1;    // number of the next appended entry
    uint64_t m_nSeqHead = 1;    // number of the entry at the head
    uint64_t m_nSeqWritten = 0; // highest entry number written so far
    size_t m_nWaiting = 0;      // callers inside WaitWritten
    // Pending-answer state of the frame in flight.
    int m_nPendingMsg = 0;
    std::optional<uint32_t> m_pendingAddress;
    std::chrono::microseconds m_pendingTimeout{0};
    bool m_bAnswered = false;
    int m_nRetry = 0;
    bool m_bAnswerArrived = false;
    bool m_bWaitStarted = false;
    bool m_bInTimeoutHook = false;
    bool m_bTimeoutIdle = false; // the timeout thread waits for a frame to watch
    bool m_bWriting = false;     // a thread is writing the head entry
    bool m_bInFlight = false;    // the head entry was written and waits for its answer
    uint64_t m_nInFlightGen = 0; // the write that put it in flight
    uint64_t m_nFrameGen = 0;    // counts the writes of queued frames
    uint64_t m_nWaitOverGen = 0; // the write whose reply wait the timeout thread has ended
    Clock::time_point m_tpWritten;
    Clock::time_point m_tpTimeoutDue; // deadline the timeout thread waits for
    // Measured reply timeouts (network link).
    bool m_bAdaptive = false;
    CReplyTimer m_replyTimer;
    uint64_t m_nCopiesSeq = 0; // the entry whose copies are counted
    int m_nCopies = 0;         // times it was written
    bool m_bMeasure = false;   // its answer may be measured
    uint64_t m_nSeqActive = 0; // the second entry since Activate
    Clock::time_point m_tpWriteStart;
    // No frame with this message number before this time (stray answers of a repeated frame).
    Clock::time_point m_tpHold;
    int m_nHoldMsg = -1;
    // Idle keep-alive.
    uint32_t m_dwIdleLimit = 0;
    Clock::time_point m_tpIdleSince;

    std::thread m_thSend;
    std::thread m_thTimeout;
};
