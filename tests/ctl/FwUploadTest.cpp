#include "protocol/firmware/FwUpload.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/KordexFunc.h"
#include "tests/support/TestZip.h"

namespace
{
// A link that keeps every frame handed to it, for the upload to talk to.
class CRecordingLink : public IKordexLink
{
public:
    int TxD(int nMsg, int nLength, const uint8_t* pFrame, uint32_t) override
    {
        std::unique_lock<std::mutex> lock(m_mtx);
        m_vFrames.push_back({nMsg, std::vector<uint8_t>(pFrame, pFrame + nLength)});
        m_cv.notify_all();
        // A held block stays in the send, as on a link that is slow to take it.
        m_cv.wait(lock, [&] { return nMsg != KMSG_FW_DATA || !m_bHold; });
        return 1;
    }
    void Hold(bool bHold)
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_bHold = bHold;
        m_cv.notify_all();
    }
    stKORDEXINFO& Info() override { return m_info; }
    std::recursive_mutex& InfoLock() override { return m_mtxInfo; }
    void MatchAnswer(int) override {}
    int RetryCount() override { return 0; }
    void SetTimeoutResult(int, bool) override {}

    struct stSENT
    {
        int nMsg;
        std::vector<uint8_t> vFrame;
    };
    // Waits until n frames were sent; false when they do not come within two seconds.
    bool WaitFrames(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, std::chrono::seconds(2), [&] { return m_vFrames.size() >= n; });
    }
    std::vector<stSENT> Frames()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vFrames;
    }

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::vector<stSENT> m_vFrames;
    bool m_bHold = false;
    stKORDEXINFO m_info{};
    std::recursive_mutex m_mtxInfo;
};

uint32_t Le32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

struct CUploadFixture
{
    CRecordingLink link;
    CKordexFunc func;
    CFwUpload upload{func};
    CSTM32Fw fw;
    // States arrive on whichever thread changed them (the worker, for the silence rule).
    std::mutex mtxStates;
    std::condition_variable cvStates;
    std::vector<CFwUpload::eSTATE> vStates;
    uint32_t dwLastPosition = 0;

    explicit CUploadFixture(size_t nSize, bool bSendOnReply = false)
    {
        func.AttachNetwork(&link);
        upload.SetSendOnReply(bSendOnReply);
        fw.LoadBytes(PatternBytes(nSize, static_cast<uint32_t>(nSize)));
        upload.SetStateChanged(
            [this](CFwUpload::eSTATE e, int)
            {
                std::lock_guard<std::mutex> lock(mtxStates);
                vStates.push_back(e);
                cvStates.notify_all();
            });
        upload.SetProgress([this](uint32_t dwPos, uint32_t) { dwLastPosition = dwPos; });
    }
    bool WaitState(CFwUpload::eSTATE e)
    {
        std::unique_lock<std::mutex> lock(mtxStates);
        return cvStates.wait_for(lock, std::chrono::seconds(2),
                                 [&] { return !vStates.empty() && vStates.back() == e; });
    }
    // The block frame number i: offset, length and data against the image.
    void ExpectBlock(size_t i, uint32_t dwOffset, uint32_t dwLength)
    {
        ASSERT_TRUE(link.WaitFrames(i + 1)) << "block " << i;
        const auto sent = link.Frames()[i];
        ASSERT_EQ(sent.nMsg, KMSG_FW_DATA);
        ASSERT_EQ(sent.vFrame.size(), dwLength + 11);
        EXPECT_EQ(sent.vFrame[1], 0x13);
        EXPECT_EQ(sent.vFrame[2], 0x0E);
        EXPECT_EQ(Le32(&sent.vFrame[3]), dwOffset);
        EXPECT_EQ(sent.vFrame[7] | sent.vFrame[8] << 8, static_cast<int>(dwLength));
        EXPECT_EQ(std::memcmp(&sent.vFrame[9], fw.Image() + dwOffset, dwLength), 0);
    }
};
} // namespace

TEST(FwUpload, BlocksOfAnImage)
{
    const struct
    {
        size_t nSize;
        std::vector<std::pair<uint32_t, uint32_t>> vBlocks;
    } aCases[] = {
        {1000, {{0, 256}, {256, 256}, {512, 256}, {768, 232}}},
        {512, {{0, 256}, {256, 256}}},
        {100, {{0, 100}}},
    };
    for (bool bSendOnReply : {false, true})
        for (const auto& c : aCases)
        {
            CUploadFixture f(c.nSize, bSendOnReply);
            ASSERT_EQ(f.upload.Start(f.fw), 1);
            EXPECT_EQ(f.upload.Blocks(), c.vBlocks.size());
            for (size_t i = 0; i < c.vBlocks.size(); ++i)
            {
                f.ExpectBlock(i, c.vBlocks[i].first, c.vBlocks[i].second);
                const uint32_t dwNext = c.vBlocks[i].first + c.vBlocks[i].second;
                f.upload.OnBlockReply(dwNext);
            }
            EXPECT_EQ(f.upload.State(), CFwUpload::FWU_FINISHING);
            EXPECT_EQ(f.dwLastPosition, c.vBlocks.size());
            // The finish command carries the image size; nothing else follows it.
            ASSERT_TRUE(f.link.WaitFrames(c.vBlocks.size() + 1));
            const auto vFrames = f.link.Frames();
            ASSERT_EQ(vFrames.size(), c.vBlocks.size() + 1);
            EXPECT_EQ(vFrames.back().vFrame[2], 0x0F);
            EXPECT_EQ(Le32(&vFrames.back().vFrame[3]), c.nSize);
            f.upload.OnFinishReply(0);
            EXPECT_EQ(f.upload.State(), CFwUpload::FWU_DONE);
        }
}

TEST(FwUpload, RetryRules)
{
    enum eFAULT
    {
        REPEAT,
        TIMEOUT,
    };
    const struct
    {
        const char* pszWhat;
        std::vector<eFAULT> vFaults;
        bool bReset;
    } aCases[] = {
        {"five repeated offsets, then progress", {REPEAT, REPEAT, REPEAT, REPEAT, REPEAT}, false},
        {"six repeated offsets", {REPEAT, REPEAT, REPEAT, REPEAT, REPEAT, REPEAT}, true},
        {"five lost answers, then progress", {TIMEOUT, TIMEOUT, TIMEOUT, TIMEOUT, TIMEOUT}, false},
        {"six lost answers", {TIMEOUT, TIMEOUT, TIMEOUT, TIMEOUT, TIMEOUT, TIMEOUT}, true},
        {"mixed failures add up", {TIMEOUT, REPEAT, TIMEOUT, REPEAT, TIMEOUT, REPEAT}, true},
    };
    for (bool bSendOnReply : {false, true})
        for (const auto& c : aCases)
        {
            CUploadFixture f(1000, bSendOnReply);
            ASSERT_EQ(f.upload.Start(f.fw), 1);
            f.ExpectBlock(0, 0, 256);
            f.upload.OnBlockReply(256);
            f.ExpectBlock(1, 256, 256);
            size_t nSent = 2;
            for (size_t i = 0; i < c.vFaults.size(); ++i)
            {
                if (c.vFaults[i] == REPEAT)
                    f.upload.OnBlockReply(256);
                else
                    f.upload.OnBlockTimeout();
                if (c.bReset && i + 1 == c.vFaults.size())
                    break;
                // Every failure but the last one sends the same block again.
                f.ExpectBlock(nSent++, 256, 256);
            }
            if (c.bReset)
            {
                EXPECT_EQ(f.upload.State(), CFwUpload::FWU_RESET) << c.pszWhat;
                EXPECT_EQ(f.link.Frames().size(), nSent) << c.pszWhat;
                // Answers after the reset change nothing; a new start begins at 0 with no failures.
                f.upload.OnBlockReply(512);
                EXPECT_EQ(f.upload.State(), CFwUpload::FWU_RESET);
                ASSERT_EQ(f.upload.Start(f.fw), 1);
                f.ExpectBlock(nSent, 0, 256);
                EXPECT_EQ(f.upload.RetryCount(), 0);
            }
            else
            {
                EXPECT_EQ(f.upload.RetryCount(), 5) << c.pszWhat;
                f.upload.OnBlockReply(512);
                f.ExpectBlock(nSent, 512, 256);
                EXPECT_EQ(f.upload.RetryCount(), 0) << c.pszWhat;
                EXPECT_EQ(f.upload.State(), CFwUpload::FWU_SENDING);
            }
        }
}

TEST(FwUpload, DuplicatedAnswersCostOneBlock)
{
    for (bool bSendOnReply : {false, true})
    {
        CUploadFixture f(2048, bSendOnReply);
        ASSERT_EQ(f.upload.Start(f.fw), 1);
        f.ExpectBlock(0, 0, 256);
        // The answer to block 0 arrives twice: the copy looks like a request for 256 again.
        f.upload.OnBlockReply(256);
        f.ExpectBlock(1, 256, 256);
        f.upload.OnBlockReply(256);
        f.ExpectBlock(2, 256, 256);
        // Both copies of block 256 are answered; the second answer is taken without a resend,
        // so the next frame is block 768 and not block 512 once more.
        f.upload.OnBlockReply(512);
        f.ExpectBlock(3, 512, 256);
        f.upload.OnBlockReply(512);
        EXPECT_EQ(f.upload.RetryCount(), 0);
        f.upload.OnBlockReply(768);
        f.ExpectBlock(4, 768, 256);
        EXPECT_EQ(f.link.Frames().size(), 5u);
    }
}

TEST(FwUpload, SilenceResendsAndEndsTheUpload)
{
    CUploadFixture f(1000);
    f.upload.SetSilenceMs(20);
    ASSERT_EQ(f.upload.Start(f.fw), 1);
    // Neither answers nor timeout reports: the block goes out again each time, and the sixth
    // failure resets the upload.
    for (size_t i = 0; i < 6; ++i)
        f.ExpectBlock(i, 0, 256);
    EXPECT_TRUE(f.WaitState(CFwUpload::FWU_RESET));
    EXPECT_EQ(f.upload.State(), CFwUpload::FWU_RESET);
    EXPECT_EQ(f.link.Frames().size(), 6u);
}

TEST(FwUpload, OffsetsTheControllerAsksFor)
{
    CUploadFixture f(1000);
    ASSERT_EQ(f.upload.Start(f.fw), 1);
    f.ExpectBlock(0, 0, 256);
    // Back to the start after the short last block: full blocks again.
    f.upload.OnBlockReply(768);
    f.ExpectBlock(1, 768, 232);
    f.upload.OnBlockReply(256);
    f.ExpectBlock(2, 256, 256);
    // An offset off the 256-byte grid never sends past the end of the image.
    f.upload.OnBlockReply(900);
    f.ExpectBlock(3, 900, 100);
    f.upload.OnBlockReply(5000);
    EXPECT_EQ(f.upload.State(), CFwUpload::FWU_FINISHING);
    f.upload.OnFinishReply(3);
    EXPECT_EQ(f.upload.State(), CFwUpload::FWU_FAILED);
    EXPECT_TRUE(f.WaitState(CFwUpload::FWU_FAILED));
}

TEST(FwUpload, StopAndStartConditions)
{
    CUploadFixture f(1000);
    CSTM32Fw empty;
    EXPECT_EQ(f.upload.Start(empty), 0);
    ASSERT_EQ(f.upload.Start(f.fw), 1);
    f.ExpectBlock(0, 0, 256);
    // Stopping joins the waiting worker; later answers are ignored.
    f.upload.Stop();
    EXPECT_EQ(f.upload.State(), CFwUpload::FWU_IDLE);
    f.upload.OnBlockReply(256);
    f.upload.OnBlockTimeout();
    EXPECT_EQ(f.link.Frames().size(), 1u);

    CKordexFunc unlinked;
    CFwUpload noLink(unlinked);
    EXPECT_EQ(noLink.Start(f.fw), 0);
}

// Six failures end the upload on the thread that delivers the answers, while the worker may
// still be in a send: the answer ends the upload there and then, and the worker follows once
// its send returns.
TEST(FwUpload, SixFailuresDoNotWaitForTheWorkersSend)
{
    CUploadFixture f(100);
    f.link.Hold(true);
    ASSERT_EQ(f.upload.Start(f.fw), 1);
    f.ExpectBlock(0, 0, 100);
    auto answers = std::async(std::launch::async,
                              [&]
                              {
                                  for (int i = 0; i < CFwUpload::s_nMaxFailures; ++i)
                                      f.upload.OnBlockReply(0);
                              });
    const bool bAnswered = answers.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    f.link.Hold(false);
    answers.wait();
    EXPECT_TRUE(bAnswered) << "the answer waited for the held send";
    EXPECT_EQ(f.upload.State(), CFwUpload::FWU_RESET);
    EXPECT_TRUE(f.WaitState(CFwUpload::FWU_RESET));
    f.upload.Stop();
    EXPECT_EQ(f.upload.State(), CFwUpload::FWU_RESET) << "stopping keeps the reset";
    EXPECT_EQ(f.link.Frames().size(), 1u) << "the worker sent nothing more";
}
