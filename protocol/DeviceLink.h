#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "common/SafeBuffer.h"
#include "protocol/KordexDevice.h"
#include "protocol/KordexFunc.h"
#include "protocol/KordexLink.h"

// A link to a controller model inside the program (a configuration file edited with no
// controller): each frame is served by the model at once, and its answers reach the protocol
// object on the owner's next turn, through the post function (the utility posts to its event
// loop). Nothing is lost on the way, so nothing is timed, repeated or kept alive, and no socket
// or port is involved. Every call, and every posted task, runs on the owner's thread.
class CDeviceLink : public IKordexLink
{
public:
    // Runs a task later on the owner's thread (never inside the call).
    using Post = std::function<void(std::function<void()>)>;

    CDeviceLink(CKordexDevice& device, CKordexFunc& func, Post fnPost);
    ~CDeviceLink() override;
    CDeviceLink(const CDeviceLink&) = delete;
    CDeviceLink& operator=(const CDeviceLink&) = delete;

    // Frames are carried between Open and Close; Close drops the answers still on their way
    // and zeroes the record, as closing any link does.
    void Open();
    void Close();
    bool IsOpen() const { return m_bOpen; }

    // IKordexLink
    int TxD(int nMsg, int nLength, const uint8_t* pFrame, uint32_t dwTimeoutMs) override;
    stKORDEXINFO& Info() override { return m_info; }
    std::recursive_mutex& InfoLock() override { return m_mtxInfo; }
    // Every answer comes: there is no pending state to keep.
    void MatchAnswer(int) override {}
    int RetryCount() override { return 0; }
    void SetTimeoutResult(int, bool) override {}
    // Requests whose answers have not been delivered yet.
    size_t QueuedFrames() override { return m_nInFlight; }

private:
    void Deliver(uint64_t nOpen, const std::vector<std::vector<uint8_t>>& vAnswers);

    CKordexDevice& m_device;
    CKordexFunc& m_func;
    const Post m_fnPost;
    // Posted tasks hold it weakly: a task that runs after the link is gone does nothing.
    const std::shared_ptr<CDeviceLink*> m_pSelf;
    bool m_bOpen = false;
    uint64_t m_nOpen = 0; // counts the opens: answers of an earlier open are dropped
    size_t m_nInFlight = 0;
    CSafeBuffer m_rx;
    std::recursive_mutex m_mtxInfo;
    stKORDEXINFO m_info{};
};
