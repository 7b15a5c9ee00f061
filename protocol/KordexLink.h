#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "protocol/KordexInfo.h"

// What the protocol object needs of a link (the serial transport or the network transport):
// sending a frame with the message number of its answer, the pending-answer state that the
// dispatcher and the timeout rules update, and the device information record the link owns.
class IKordexLink
{
public:
    virtual ~IKordexLink() = default;

    // Sends (timeout 0) or queues (timeout > 0) one frame whose answer has message number nMsg.
    // Returns 1 when queued or sent, 0 otherwise.
    virtual int TxD(int nMsg, int nLength, const uint8_t* pFrame, uint32_t dwTimeoutMs) = 0;

    // The record of this link and the lock that serialises every access to it.
    virtual stKORDEXINFO& Info() = 0;
    virtual std::recursive_mutex& InfoLock() = 0;

    // Answer matching: when nMsg is the pending message number, mark the frame answered,
    // reset the retry counter, clear the pending number and wake the waiting worker.
    virtual void MatchAnswer(int nMsg) = 0;
    // The receive loop's report of one accepted frame, with the register address a read answer
    // carries. Register reads are answered with the address they asked for (a firmware chunk's
    // answer carries the next offset the controller wants, so chunks are matched by number):
    // matching by number alone would take a late or duplicated answer to the previous read for
    // the answer to the read in flight, drop that read from the queue and, should its own
    // answer then be lost, stall the read-all sequence with nothing left to time out. Links
    // that queue reads match them by address; the others by number.
    virtual void OnAnswer(int nMsg, std::optional<uint32_t> answeredAddress)
    {
        (void)answeredAddress;
        MatchAnswer(nMsg);
    }
    // The retry counter shared by all commands of the link.
    virtual int RetryCount() = 0;
    // Stores the timeout decision: the new counter, and whether the pending frame is dropped
    // (marked answered) or stays queued to be written again.
    virtual void SetTimeoutResult(int nRetry, bool bDrop) = 0;

    // How unanswered frames end the link. A link that counts (the serial one) gives each
    // command a fixed number of tries. A link that watches for silence (the network one) tries
    // a frame again for as long as the controller still sends valid frames, and reports
    // IsSilent() once nothing valid came for its limit.
    virtual bool WatchesSilence() { return false; }
    virtual bool IsSilent() { return false; }

    // Called when the read-all sequence finished; the network link starts its keep-alive.
    virtual void OnReadAllDone() {}
    // Frames queued and not yet answered or dropped (the one in flight included): a caller
    // waiting for answers stops waiting when none of its requests is left.
    virtual size_t QueuedFrames() { return 0; }
};

// Notifications from the protocol layer to the program (the main window in the utility).
class IKordexNotify
{
public:
    virtual ~IKordexNotify() = default;
    // An accepted frame: message number and result value. Posted; never blocks the caller.
    virtual void OnRxData(int nMsg, int32_t nResult) = 0;
    // An unanswered command ended: 0 = link lost, 0x0E = firmware chunk, 0x10 = not found.
    virtual void OnRxTimeout(int nReason) = 0;
};
