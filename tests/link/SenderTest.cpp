#include "link/FrameSender.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;

// A sender whose writes, timeouts and idle calls are recorded; each hook can be given extra
// behaviour by the test.
class CLinkSenderTest : public ::testing::Test
{
protected:
    CLinkSenderTest()
        : m_sender(0,
                   CFrameSender::stHooks{
                       [this](const uint8_t* p, int n)
                       {
                           Add(m_vWrites, std::vector<uint8_t>(p, p + n));
                           return n;
                       },
                       [this](int nMsg)
                       {
                           Add(m_vTimeouts, nMsg);
                           if (m_fnOnTimeout)
                               m_fnOnTimeout(nMsg);
                       },
                       [this] { Add(m_vIdle, 1); },
                   })
    {
    }
    void SetUp() override
    {
        ASSERT_EQ(m_sender.Start(), 1);
        m_sender.Activate();
    }
    void TearDown() override { m_sender.Stop(); }

    template <typename T> void Add(std::vector<T>& v, T value)
    {
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            v.push_back(std::move(value));
        }
        m_cv.notify_all();
    }
    template <typename T>
    bool WaitCount(const std::vector<T>& v, size_t n, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, timeout, [&] { return v.size() >= n; });
    }
    template <typename T> size_t CountOf(const std::vector<T>& v)
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return v.size();
    }
    std::vector<std::vector<uint8_t>> Writes()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vWrites;
    }
    uint64_t Queue(int nMsg, uint8_t byTag, uint32_t dwTimeoutMs)
    {
        const uint8_t abyFrame[2] = {static_cast<uint8_t>(nMsg), byTag};
        return m_sender.Queue(nMsg, abyFrame, 2, dwTimeoutMs);
    }

    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::vector<std::vector<uint8_t>> m_vWrites;
    std::vector<int> m_vTimeouts;
    std::vector<int> m_vIdle;
    std::function<void(int)> m_fnOnTimeout;
    CFrameSender m_sender;
};

TEST_F(CLinkSenderTest, OneFrameInFlightAndTheNextLeavesWhenItIsAnswered)
{
    // Timeouts far longer than the test waits: only the answer can release the first frame.
    ASSERT_NE(Queue(0x0A, 1, 60000), 0u);
    ASSERT_NE(Queue(0x0B, 2, 60000), 0u);
    ASSERT_TRUE(WaitCount(m_vWrites, 1, 2s));
    EXPECT_FALSE(WaitCount(m_vWrites, 2, 100ms)) << "the second frame waits for the first";
    EXPECT_EQ(m_sender.PendingMsg(), 0x0A);

    EXPECT_FALSE(m_sender.MatchAnswer(0x0B)) << "an answer to another message releases nothing";
    EXPECT_TRUE(m_sender.MatchAnswer(0x0A));
    ASSERT_TRUE(WaitCount(m_vWrites, 2, 5s));
    EXPECT_EQ(Writes()[1], (std::vector<uint8_t>{0x0B, 2}));
    EXPECT_EQ(CountOf(m_vTimeouts), 0u);
}

TEST_F(CLinkSenderTest, UnansweredFrameIsWrittenAgainUntilTheTimeoutRulesDropIt)
{
    std::atomic<int> nTimeouts{0};
    m_fnOnTimeout = [&](int)
    {
        // Two retries, then drop, as the protocol does with an ordinary command.
        const int n = ++nTimeouts;
        m_sender.SetTimeoutResult(n % 3, n == 3);
    };
    ASSERT_NE(Queue(0x11, 1, 30), 0u);
    ASSERT_NE(Queue(0x12, 2, 60000), 0u);
    ASSERT_TRUE(WaitCount(m_vWrites, 4, 5s));
    const auto vWrites = Writes();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vWrites[i], (std::vector<uint8_t>{0x11, 1})) << "attempt " << i + 1;
    EXPECT_EQ(vWrites[3], (std::vector<uint8_t>{0x12, 2}));
    EXPECT_EQ(nTimeouts.load(), 3);
    EXPECT_EQ(m_sender.RetryCount(), 0);
}

TEST_F(CLinkSenderTest, AnswerThatComesWhileTheTimeoutIsDecidedIsNotWrittenAgain)
{
    // The answer arrives on the receiving thread just as the reply time ran out; the timeout
    // rules, not knowing it, ask for another try.
    m_fnOnTimeout = [&](int nMsg)
    {
        EXPECT_TRUE(m_sender.MatchAnswer(nMsg));
        m_sender.SetTimeoutResult(1, false);
    };
    ASSERT_NE(Queue(0x11, 1, 30), 0u);
    ASSERT_NE(Queue(0x12, 2, 60000), 0u);
    ASSERT_TRUE(WaitCount(m_vWrites, 2, 5s));
    EXPECT_EQ(Writes()[1], (std::vector<uint8_t>{0x12, 2})) << "the answered frame went again";
    EXPECT_EQ(m_sender.RetryCount(), 0);
}

TEST_F(CLinkSenderTest, FrameWithoutReplyTimeoutIsWrittenOnce)
{
    ASSERT_NE(Queue(0x00, 1, 0), 0u);
    ASSERT_NE(Queue(0x00, 2, 0), 0u);
    ASSERT_TRUE(WaitCount(m_vWrites, 2, 2s));
    EXPECT_FALSE(WaitCount(m_vWrites, 3, 100ms));
    EXPECT_EQ(m_sender.QueuedEntries(), 0u);
    EXPECT_EQ(CountOf(m_vTimeouts), 0u);
}

TEST_F(CLinkSenderTest, IdleCallbackOnlyWhileNothingIsInFlight)
{
    ASSERT_NE(Queue(0x0A, 1, 60000), 0u);
    ASSERT_TRUE(WaitCount(m_vWrites, 1, 2s));
    m_sender.SetIdleLimit(20);
    EXPECT_FALSE(WaitCount(m_vIdle, 1, 200ms)) << "a frame waiting for its answer is not idle";
    m_sender.MatchAnswer(0x0A);
    EXPECT_TRUE(WaitCount(m_vIdle, 1, 2s));
    m_sender.SetIdleLimit(0);
}

TEST_F(CLinkSenderTest, DeactivateEmptiesTheQueueAndRefusesNewEntries)
{
    const uint64_t nFirst = Queue(0x0A, 1, 60000);
    const uint64_t nSecond = Queue(0x0B, 2, 60000);
    ASSERT_TRUE(m_sender.WaitWritten(nFirst, 2s));
    // The close comes while the waiter waits.
    std::thread thClose(
        [&]
        {
            while (m_sender.WaitingCallers() == 0)
                std::this_thread::yield();
            m_sender.Deactivate();
        });
    // A waiter for a frame that never goes out is released by the close.
    EXPECT_FALSE(m_sender.WaitWritten(nSecond, 10s));
    thClose.join();
    EXPECT_EQ(m_sender.QueuedEntries(), 0u);
    EXPECT_EQ(Queue(0x0C, 3, 1000), 0u);
    m_sender.Activate();
    EXPECT_FALSE(WaitCount(m_vWrites, 2, 100ms)) << "nothing of the old queue is written";
}

// A timeout handler that queues a retry while the link closes must not leave that retry for
// the next open.
TEST_F(CLinkSenderTest, RetryQueuedByARunningTimeoutHandlerDoesNotSurviveClose)
{
    std::mutex mtxHook;
    std::condition_variable cvHook;
    bool bInHook = false;
    m_fnOnTimeout = [&](int nMsg)
    {
        {
            std::lock_guard<std::mutex> lock(mtxHook);
            bInHook = true;
        }
        cvHook.notify_all();
        // The retry is queued while the close is under way (it waits for this handler).
        while (m_sender.IsActive())
            std::this_thread::yield();
        m_sender.SetTimeoutResult(0, true);
        const uint8_t abyRetry[2] = {static_cast<uint8_t>(nMsg), 9};
        m_sender.Queue(nMsg, abyRetry, 2, 60000);
    };
    ASSERT_NE(Queue(0x0A, 1, 10), 0u);
    {
        std::unique_lock<std::mutex> lock(mtxHook);
        ASSERT_TRUE(cvHook.wait_for(lock, 2s, [&] { return bInHook; }));
    }
    m_sender.Deactivate();
    EXPECT_EQ(m_sender.QueuedEntries(), 0u);
    m_fnOnTimeout = nullptr;
    m_sender.Activate();
    EXPECT_FALSE(WaitCount(m_vWrites, 2, 200ms));
}

TEST(LinkSender, StopEndsWaitingWorkers)
{
    CFrameSender sender(
        0, CFrameSender::stHooks{[](const uint8_t*, int n) { return n; }, [](int) {}, [] {}});
    ASSERT_EQ(sender.Start(), 1);
    sender.Activate();
    const uint8_t abyFrame[1] = {1};
    ASSERT_NE(sender.Queue(1, abyFrame, 1, 60000), 0u);
    ASSERT_TRUE(sender.WaitWritten(1, 2s));
    sender.Stop();
    EXPECT_FALSE(sender.IsStarted());
    EXPECT_EQ(sender.QueuedEntries(), 0u);
}
} // namespace

namespace
{
// A write is acknowledged without naming its request: once a repeated write is answered, a
// second answer (to the other copy) may still be on its way. The next frame waits until the
// last copy's reply time is over, so that such an answer finds nothing pending instead of
// acknowledging a write that may have been lost.
TEST_F(CLinkSenderTest, AfterARepeatedWriteIsAnsweredTheNextFrameWaitsOutTheCopysReplyTime)
{
    m_sender.Deactivate();
    stLinkTiming timing;
    timing.dwReplyFloorMs = 1;
    timing.dwFirstReplyMs = 300;
    timing.dwRetryGapMs = 300;
    m_sender.SetReplyTiming(timing);
    m_sender.Activate();
    m_fnOnTimeout = [this](int) { m_sender.SetTimeoutResult(1, false); };
    Queue(0x0B, 1, 1000);
    const uint64_t nSecond = Queue(0x0B, 2, 1000);
    ASSERT_TRUE(WaitCount(m_vWrites, 2, 5s)) << "the first write and its copy";
    EXPECT_EQ(Writes()[1], Writes()[0]);
    EXPECT_TRUE(m_sender.MatchAnswer(0x0B));
    EXPECT_FALSE(m_sender.WaitWritten(nSecond, 100ms)) << "held while the copy may be answered";
    EXPECT_FALSE(m_sender.MatchAnswer(0x0B)) << "the copy's answer acknowledges nothing";
    EXPECT_TRUE(m_sender.WaitWritten(nSecond, 5s));
    EXPECT_EQ(Writes().back(), (std::vector<uint8_t>{0x0B, 2}));
}
} // namespace
