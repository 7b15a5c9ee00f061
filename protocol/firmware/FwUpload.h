#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "protocol/firmware/Stm32Fw.h"

class CKordexFunc;

// The block upload of a firmware image. A worker thread sends the block at the current offset
// (command 0x0E) and then waits; the owner of the protocol notifications feeds the controller's
// answers in: each 0x8E names the next offset the controller wants, a repeated offset or a lost
// answer retries the block, six failures in a row reset the upload. When the controller asks
// for an offset at or past the end, the finish command 0x0F goes out with the image size and
// its answer 0x8F carries the result.
//
// The worker never holds a lock while it sends. Its handle belongs to whoever starts and stops
// the upload (Start, Stop, the destructor), which joins it without holding the lock. An answer
// that ends the upload (the finish result, six failures) only tells the worker to end, on the
// thread that delivers it; the next Start or Stop joins it.
class CFwUpload
{
public:
    enum eSTATE : int
    {
        FWU_IDLE,
        FWU_SENDING,   // blocks going out
        FWU_FINISHING, // finish command sent, waiting for the result
        FWU_DONE,      // the controller accepted the image
        FWU_FAILED,    // the controller reported a failure after the last block
        FWU_RESET,     // six failures for one block; the upload can be started again
    };
    constexpr static int s_nMaxFailures = 6;
    // Reply timeout of a block; also how long a stale copy's answer is expected.
    constexpr static uint32_t s_dwReplyMs = 1000;
    // A block that got neither an answer nor a timeout report for this long is sent again
    // (counted as a failure), so that the upload can never wait forever.
    constexpr static uint32_t s_dwSilenceMs = 3000;

    // Progress in blocks (position, block count); called on the thread that feeds the answers,
    // and once from Start.
    using ProgressFn = std::function<void(uint32_t dwPosition, uint32_t dwBlocks)>;
    // Every change of state, on the thread that caused it.
    using StateFn = std::function<void(eSTATE eState, int nStatus)>;

    explicit CFwUpload(CKordexFunc& func);
    ~CFwUpload();
    CFwUpload(const CFwUpload&) = delete;
    CFwUpload& operator=(const CFwUpload&) = delete;

    void SetProgress(ProgressFn fnProgress) { m_fnProgress = std::move(fnProgress); }
    void SetStateChanged(StateFn fnState) { m_fnState = std::move(fnState); }
    // With this set, a block answer sends the next block at once on the thread that delivers
    // the answer, instead of waking the worker for it; the worker still sends the first block
    // and every repeat after a lost answer. For owners whose answers arrive on a thread that
    // may send (the command-line client takes them on the link's receive thread).
    void SetSendOnReply(bool bSendOnReply) { m_bSendOnReply = bSendOnReply; }
    // The silence limit (tests shorten it).
    void SetSilenceMs(uint32_t dwSilenceMs) { m_dwSilenceMs = dwSilenceMs; }

    // Starts sending the image from offset 0. The image must stay unchanged until the upload
    // ends or is stopped. Returns 0 when there is no image or no link.
    int Start(const CSTM32Fw& fw);
    // Stops the worker and returns to idle; no message goes out. Not on the thread that feeds
    // the answers while the worker may be sending on it.
    void Stop();

    // Answers, fed by the owner of the notifications (message 0x0E with the next offset, the
    // timeout of message 0x0E, message 0x0F with the status byte).
    void OnBlockReply(uint32_t dwNextOffset);
    void OnBlockTimeout();
    void OnFinishReply(int nStatus);

    eSTATE State() const;
    uint32_t Blocks() const;
    uint32_t CurrentOffset() const;
    int RetryCount() const;

private:
    void Worker();
    void Wake();
    // Tells the worker to end (the caller holds m_mtx); it is joined by the next Start or Stop.
    void EndWorker();
    void Fail();
    void SetState(eSTATE eState, int nStatus = 0);
    // Sends the block at the current offset; counts the copy. Called without m_mtx held.
    void SendBlock(const uint8_t* pImage, uint32_t dwOffset, uint32_t dwLength);

    CKordexFunc& m_func;
    bool m_bSendOnReply = false;
    uint32_t m_dwSilenceMs = s_dwSilenceMs;
    ProgressFn m_fnProgress;
    StateFn m_fnState;

    // Everything below is under m_mtx.
    mutable std::mutex m_mtx;
    std::condition_variable m_cvBlock;
    const CSTM32Fw* m_pFw = nullptr;
    uint32_t m_dwBlocks = 0;
    uint64_t m_nWake = 0; // counts wake-ups, so a wake before the wait is never lost
    bool m_bStop = false;
    eSTATE m_eState = FWU_IDLE;
    uint32_t m_dwOffset = 0;
    uint32_t m_dwLength = 0;
    int m_nRetry = 0;
    // Copies of the current block sent, and the answers and timeouts seen for them. When the
    // controller moves on, every further copy is stale: its answer may still come and would
    // name the offset now current, which looks like a request to send that block again. Stale
    // answers are taken without a resend while a copy of the current block is still due, so
    // one duplicated frame or answer costs one extra block instead of doubling every block
    // after it. Should a real repeat request be taken for a stale answer, the silence rule
    // sends the block again.
    int m_nCopies = 0;
    int m_nAnswered = 0;
    int m_nStale = 0;
    std::chrono::steady_clock::time_point m_tpLastSend;
    std::chrono::steady_clock::time_point m_tpStaleUntil;
    std::thread m_worker; // moved out under the lock, joined outside it
};
