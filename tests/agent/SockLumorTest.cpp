#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent/SockLumor.h"
#include "protocol/LumorFrame.h"
#include "tests/agent/UdpPeer.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

const uint8_t s_abyController[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr uint32_t s_dwLoopback = 0x7F000001u;

// Records what the link reports, from its threads.
class CRecorder : public ILumorNotify
{
public:
    void OnLumorRxData(uint64_t, const uint8_t* pFrame, int nLength, uint32_t dwSender,
                       int) override
    {
        std::lock_guard<std::mutex> lk(m_mtx);
        m_vFrames.emplace_back(pFrame, pFrame + nLength);
        m_vSenders.push_back(dwSender);
        m_cv.notify_all();
    }
    void OnLumorRxTimeout(uint64_t, int nPending) override
    {
        std::lock_guard<std::mutex> lk(m_mtx);
        m_vTimeouts.push_back(nPending);
        m_cv.notify_all();
    }
    template <class Pred> bool Wait(Pred pred, std::chrono::milliseconds timeout = 2000ms)
    {
        std::unique_lock<std::mutex> lk(m_mtx);
        return m_cv.wait_for(lk, timeout, [&] { return pred(*this); });
    }
    std::vector<int> Timeouts()
    {
        std::lock_guard<std::mutex> lk(m_mtx);
        return m_vTimeouts;
    }
    std::vector<Bytes> m_vFrames;
    std::vector<uint32_t> m_vSenders;
    std::vector<int> m_vTimeouts;
    std::mutex m_mtx;
    std::condition_variable m_cv;
};

// For states that nothing signals (the miss count): look again every few milliseconds.
template <class Pred> bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = 2000ms)
{
    const auto tEnd = std::chrono::steady_clock::now() + timeout;
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > tEnd)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

Bytes PollReply(uint8_t byRequest)
{
    return LumorFrame::Build(LumorFrame::s_byReplyPoll, {byRequest});
}

Bytes Concat(std::initializer_list<Bytes> lst)
{
    Bytes v;
    for (const Bytes& b : lst)
        v.insert(v.end(), b.begin(), b.end());
    return v;
}

// A link on loopback whose controller is a plain socket the test speaks through.
class SockLumorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_controller.IsOpen());
        const stLumorTiming timing = Timing();
        m_pLink = std::make_unique<CSockLumor>(&m_rec, 1, s_abyController, s_dwLoopback,
                                               m_controller.Port(), timing);
        ASSERT_EQ(m_pLink->Open(), 1);
        // The first search goes out at once and opens the agent's receiving side.
        ASSERT_EQ(m_controller.Receive(1000), LumorFrame::BuildSearch());
        m_nAgentPort = m_pLink->LocalPort();
        ASSERT_NE(m_nAgentPort, 0);
    }

    // Quick polls whose answers are missed after 50 ms.
    virtual stLumorTiming Timing() const
    {
        stLumorTiming timing;
        timing.nPeriodMs = 100;
        timing.nReplyTimeoutMs = 50;
        timing.nStepMs = 20;
        return timing;
    }

    // Linked to the test controller; polls follow.
    void Link() { m_pLink->SetLinked(true, s_dwLoopback, m_controller.Port()); }

    // Waits for the next poll, skipping searches; false when none comes.
    bool NextPoll()
    {
        for (int i = 0; i < 20; ++i)
        {
            const Bytes v = m_controller.Receive(500);
            if (v.empty())
                return false;
            if (v.size() > 1 && v[1] == LumorFrame::s_byCmdPoll)
            {
                EXPECT_EQ(v, LumorFrame::BuildPoll(s_abyController));
                return true;
            }
        }
        return false;
    }

    CRecorder m_rec;
    CUdpPeer m_controller;
    std::unique_ptr<CSockLumor> m_pLink;
    int m_nAgentPort = 0;
};

TEST_F(SockLumorTest, ParserOverSplitGluedAndDirtyDatagrams)
{
    Link();
    const Bytes vReply = PollReply(0);
    const Bytes vSearchReply = LumorFrame::Build(LumorFrame::s_byReplySearch, Bytes(14, 0x01));
    const struct
    {
        const char* pszName;
        std::vector<Bytes> vDatagrams;
        std::vector<Bytes> vExpected;
    } aCases[] = {
        {"garbage then a reply",
         {Concat({{0x00, 0xFC, 0x51, 0xFC, 0x13, 0xFD}, vReply})},
         {vReply}},
        {"reply split over two datagrams",
         {Bytes(vReply.begin(), vReply.begin() + 2), Bytes(vReply.begin() + 2, vReply.end())},
         {vReply}},
        {"two replies glued", {Concat({vSearchReply, vReply})}, {vSearchReply, vReply}},
        {"bad checksum dropped", {Bytes{0xFC, 0x51, 0x00, 0x52, 0xFD}}, {}},
    };
    for (const auto& c : aCases)
    {
        {
            std::lock_guard<std::mutex> lk(m_rec.m_mtx);
            m_rec.m_vFrames.clear();
        }
        for (const Bytes& v : c.vDatagrams)
            ASSERT_TRUE(m_controller.SendTo(m_nAgentPort, v));
        // A marker reply behind each case shows that everything before it was parsed.
        const Bytes vMarker = PollReply(0x77);
        ASSERT_TRUE(m_controller.SendTo(m_nAgentPort, vMarker));
        ASSERT_TRUE(m_rec.Wait([&](CRecorder& r)
                               { return !r.m_vFrames.empty() && r.m_vFrames.back() == vMarker; }))
            << c.pszName;
        std::lock_guard<std::mutex> lk(m_rec.m_mtx);
        std::vector<Bytes> vGot(m_rec.m_vFrames.begin(), m_rec.m_vFrames.end() - 1);
        EXPECT_EQ(vGot, c.vExpected) << c.pszName;
    }
}

TEST_F(SockLumorTest, PollRepliesCountOnlyFromTheLinkedController)
{
    CUdpPeer other("127.0.0.2");
    ASSERT_TRUE(other.IsOpen());
    // Search replies are taken from anyone.
    const Bytes vSearchReply = LumorFrame::Build(LumorFrame::s_byReplySearch, Bytes(14, 0x02));
    ASSERT_TRUE(other.SendTo(m_nAgentPort, vSearchReply));
    ASSERT_TRUE(m_rec.Wait([](CRecorder& r) { return r.m_vFrames.size() == 1; }));
    EXPECT_EQ(m_rec.m_vSenders[0], 0x7F000002u);

    Link();
    ASSERT_TRUE(other.SendTo(m_nAgentPort, PollReply(1)));
    ASSERT_TRUE(m_controller.SendTo(m_nAgentPort, PollReply(0)));
    // Datagrams are handled in order: once a last reply of the controller is in, the other
    // sender's reply has been handled (and dropped) too.
    ASSERT_TRUE(m_controller.SendTo(m_nAgentPort, PollReply(1)));
    ASSERT_TRUE(m_rec.Wait([](CRecorder& r) { return r.m_vFrames.size() >= 3; }));
    std::lock_guard<std::mutex> lk(m_rec.m_mtx);
    ASSERT_EQ(m_rec.m_vFrames.size(), 3u);
    EXPECT_EQ(m_rec.m_vFrames[1], PollReply(0));
    EXPECT_EQ(m_rec.m_vSenders[1], s_dwLoopback);
    EXPECT_EQ(m_rec.m_vFrames[2], PollReply(1));
}

TEST_F(SockLumorTest, OversizedDatagramDoesNotSilenceTheLink)
{
    Link();
    ASSERT_TRUE(m_controller.SendTo(m_nAgentPort, Bytes(3000, 0xFC)));
    ASSERT_TRUE(m_controller.SendTo(m_nAgentPort, PollReply(1)));
    ASSERT_TRUE(m_rec.Wait([](CRecorder& r) { return r.m_vFrames.size() == 1; }));
    EXPECT_EQ(m_rec.m_vFrames[0], PollReply(1));
    // And it still sends.
    EXPECT_TRUE(NextPoll());
}

// Replies are missed only when the test says so: an answer may take as long as a stalled test
// needs, and a miss comes at the test's word (the reply time is long, the test expires it).
class SockLumorCued : public SockLumorTest
{
protected:
    stLumorTiming Timing() const override
    {
        stLumorTiming timing = SockLumorTest::Timing();
        timing.nReplyTimeoutMs = 60000;
        return timing;
    }
};

TEST_F(SockLumorCued, FourthMissedPollLosesTheLink)
{
    Link();
    // Three misses change nothing.
    for (int i = 1; i <= 3; ++i)
    {
        ASSERT_TRUE(NextPoll());
        m_pLink->ExpireReply();
        ASSERT_TRUE(WaitUntil([&] { return m_pLink->MissCount() == i; }));
        EXPECT_TRUE(m_pLink->IsLinked());
    }
    EXPECT_TRUE(m_rec.Timeouts().empty());
    // Any valid frame resets the count: answer the next poll.
    ASSERT_TRUE(NextPoll());
    ASSERT_TRUE(m_controller.SendTo(m_nAgentPort, PollReply(0)));
    ASSERT_TRUE(WaitUntil([&] { return m_pLink->MissCount() == 0; }));
    EXPECT_TRUE(m_pLink->IsLinked());

    // Four misses in a row: lost, reported once, and searching again.
    for (int i = 1; i <= 4; ++i)
    {
        ASSERT_TRUE(NextPoll());
        m_pLink->ExpireReply();
        if (i < 4)
        {
            ASSERT_TRUE(WaitUntil([&] { return m_pLink->MissCount() == i; }));
        }
    }
    ASSERT_TRUE(m_rec.Wait([](CRecorder& r) { return !r.m_vTimeouts.empty(); }, 3000ms));
    EXPECT_EQ(m_rec.Timeouts(), std::vector<int>{0x11});
    EXPECT_FALSE(m_pLink->IsLinked());
    EXPECT_EQ(m_pLink->MissCount(), 0);
    Bytes v;
    for (int i = 0; i < 10 && v != LumorFrame::BuildSearch(); ++i)
        v = m_controller.Receive(500);
    EXPECT_EQ(v, LumorFrame::BuildSearch());
}

TEST_F(SockLumorCued, AnsweredPollsAreNoMisses)
{
    // Replies that come back before the poll thread runs on are still matched.
    Link();
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(NextPoll());
        ASSERT_TRUE(m_controller.SendTo(m_nAgentPort, PollReply(0)));
    }
    EXPECT_EQ(m_pLink->MissCount(), 0);
    EXPECT_TRUE(m_pLink->IsLinked());
    EXPECT_TRUE(m_rec.Timeouts().empty());
}

TEST_F(SockLumorTest, NoticeAndClosedLink)
{
    EXPECT_EQ(m_pLink->SendNotice(300), 1);
    Bytes v;
    for (int i = 0; i < 5 && (v.size() < 2 || v[1] != LumorFrame::s_byCmdNotice); ++i)
        v = m_controller.Receive(500);
    EXPECT_EQ(v, LumorFrame::BuildNotice(300));
    // A closed link sends nothing.
    m_pLink->CloseLink();
    EXPECT_LE(m_pLink->SendNotice(10), 0);
}
// Bytes of another host never complete the controller's frame: a partial frame from elsewhere
// does not hold up the controller's power request.
TEST_F(SockLumorTest, PartialFrameFromAnotherSenderDoesNotDelayTheController)
{
    CUdpPeer other("127.0.0.2");
    ASSERT_TRUE(other.IsOpen());
    const Bytes vOtherReply = LumorFrame::Build(LumorFrame::s_byReplySearch, Bytes(14, 0x02));
    const Bytes vOwnReply = LumorFrame::Build(LumorFrame::s_byReplySearch, Bytes(14, 0x01));
    // While searching every sender counts, each with bytes of its own: the other host's
    // 13 bytes wait for their rest, the controller's reply is taken whole.
    ASSERT_TRUE(other.SendTo(m_nAgentPort, Bytes(vOtherReply.begin(), vOtherReply.begin() + 13)));
    ASSERT_TRUE(m_controller.SendTo(m_nAgentPort, vOwnReply));
    ASSERT_TRUE(m_rec.Wait([](CRecorder& r) { return r.m_vFrames.size() == 1; }));
    {
        std::lock_guard<std::mutex> lk(m_rec.m_mtx);
        EXPECT_EQ(m_rec.m_vFrames[0], vOwnReply);
        EXPECT_EQ(m_rec.m_vSenders[0], s_dwLoopback);
    }
    ASSERT_TRUE(other.SendTo(m_nAgentPort, Bytes(vOtherReply.begin() + 13, vOtherReply.end())));
    ASSERT_TRUE(m_rec.Wait([](CRecorder& r) { return r.m_vFrames.size() == 2; }));
    {
        std::lock_guard<std::mutex> lk(m_rec.m_mtx);
        EXPECT_EQ(m_rec.m_vFrames[1], vOtherReply);
        EXPECT_EQ(m_rec.m_vSenders[1], 0x7F000002u);
    }
    // Linked: a partial frame from elsewhere does not hold up the power request.
    Link();
    const Bytes vRequest = PollReply(1);
    ASSERT_TRUE(other.SendTo(m_nAgentPort, Bytes(vRequest.begin(), vRequest.begin() + 3)));
    ASSERT_TRUE(m_controller.SendTo(m_nAgentPort, vRequest));
    ASSERT_TRUE(m_rec.Wait([](CRecorder& r) { return r.m_vFrames.size() == 3; }));
    std::lock_guard<std::mutex> lk(m_rec.m_mtx);
    EXPECT_EQ(m_rec.m_vFrames[2], vRequest);
}

// Once linked, only the linked controller's address and port count; search replies from
// anyone else change nothing until the link is lost.
TEST_F(SockLumorTest, WhileLinkedOtherSendersAreIgnored)
{
    Link();
    CUdpPeer other("127.0.0.2");
    CUdpPeer samehost("127.0.0.1"); // the controller's address, another port
    ASSERT_TRUE(other.IsOpen() && samehost.IsOpen());
    const Bytes vSearchReply = LumorFrame::Build(LumorFrame::s_byReplySearch, Bytes(14, 0x02));
    ASSERT_TRUE(other.SendTo(m_nAgentPort, vSearchReply));
    ASSERT_TRUE(samehost.SendTo(m_nAgentPort, vSearchReply));
    ASSERT_TRUE(samehost.SendTo(m_nAgentPort, PollReply(1)));
    const Bytes vMarker = PollReply(0x77);
    ASSERT_TRUE(m_controller.SendTo(m_nAgentPort, vMarker));
    ASSERT_TRUE(m_rec.Wait([&](CRecorder& r) { return !r.m_vFrames.empty(); }));
    std::lock_guard<std::mutex> lk(m_rec.m_mtx);
    EXPECT_EQ(m_rec.m_vFrames, std::vector<Bytes>{vMarker});
    EXPECT_EQ(m_pLink->LinkedController(), s_dwLoopback);
    EXPECT_EQ(m_pLink->LinkedPort(), m_controller.Port());
}
} // namespace
