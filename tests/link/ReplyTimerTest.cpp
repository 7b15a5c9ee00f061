// The network link's reply timeout and silence watch, on times the test passes in.
#include <chrono>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "link/ReplyTimer.h"

namespace
{
using namespace std::chrono_literals;
using Micros = CReplyTimer::Micros;
using TimePoint = CReplyTimer::Clock::time_point;

const TimePoint g_t0 = TimePoint{} + 1h;

struct stSAMPLECASE
{
    const char* pszName;
    std::vector<int64_t> vSamplesUs;
    int64_t nSrttUs;
    int64_t nRttVarUs;
    int64_t nTimeoutUs; // for a frame timeout of 1000 ms
};

// SRTT and RTTVAR as RFC 6298 updates them; the timeout is SRTT + 4 RTTVAR between the floor
// (2 ms) and the ceiling (1000 ms), or the first timeout before any sample.
TEST(LinkReplyTimer, EstimateFollowsTheSamples)
{
    const stSAMPLECASE aCases[] = {
        {"no sample: the first timeout", {}, 0, 0, 100000},
        {"first sample: RTTVAR is half of it", {100000}, 100000, 50000, 300000},
        {"a steady line narrows RTTVAR", {100000, 100000}, 100000, 37500, 250000},
        {"a slower answer", {100000, 200000}, 112500, 62500, 362500},
        {"a fast line stays on the floor", {100, 120, 90}, 100, 34, 2000},
        {"a slow line stops at the ceiling", {400000}, 400000, 200000, 1000000},
    };
    for (const stSAMPLECASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        CReplyTimer timer;
        for (int64_t nUs : c.vSamplesUs)
            timer.OnAnswer(Micros(nUs));
        EXPECT_EQ(timer.HasSample(), !c.vSamplesUs.empty());
        EXPECT_EQ(timer.Srtt().count(), c.nSrttUs);
        EXPECT_EQ(timer.RttVar().count(), c.nRttVarUs);
        EXPECT_EQ(timer.Timeout(1000).count(), c.nTimeoutUs);
    }
}

struct stBACKOFFCASE
{
    int64_t nSampleUs;
    int nMisses;
    uint32_t dwFrameMs;
    int64_t nTimeoutUs;
};

// Each miss in a row doubles the timeout up to the retry gap (250 ms), never below the estimate
// and never above the frame's own timeout.
TEST(LinkReplyTimer, MissesBackTheTimeoutOffUpToTheRetryGap)
{
    const stBACKOFFCASE aCases[] = {
        {10000, 0, 1000, 30000},   // estimate 10 + 4 * 5 ms
        {10000, 1, 1000, 60000},   //
        {10000, 3, 1000, 240000},  //
        {10000, 4, 1000, 250000},  // the retry gap
        {10000, 30, 1000, 250000}, //
        {10000, 1, 40, 40000},     // the frame's own timeout caps it
        {10000, 0, 1, 1000},       // even below the floor
        {200000, 2, 1000, 600000}, // an estimate above the gap does not grow
    };
    for (const stBACKOFFCASE& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nSampleUs << " us, " << c.nMisses << " misses, "
                                        << c.dwFrameMs << " ms frame");
        CReplyTimer timer;
        timer.OnAnswer(Micros(c.nSampleUs));
        for (int i = 0; i < c.nMisses; ++i)
            timer.OnMiss();
        EXPECT_EQ(timer.Timeout(c.dwFrameMs).count(), c.nTimeoutUs);
    }
}

TEST(LinkReplyTimer, AnyAnswerEndsTheBackoffButOnlyMeasuredOnesMoveTheEstimate)
{
    CReplyTimer timer;
    timer.OnAnswer(Micros(10000));
    timer.OnMiss();
    timer.OnMiss();
    EXPECT_EQ(timer.Timeout(1000), 120ms);
    timer.OnAnswer(std::nullopt); // the answer to a repeated frame
    EXPECT_EQ(timer.Backoff(), 0);
    EXPECT_EQ(timer.Timeout(1000), 30ms);
    EXPECT_EQ(timer.Srtt(), 10ms);
}

// Karn: a copy, or a frame written while a miss is outstanding (the read-all asks again with
// a new frame), may be answered by an earlier copy's late answer, so it is not measured.
TEST(LinkReplyTimer, OnlyFramesWrittenOnceWithNothingMissedAreMeasured)
{
    CReplyTimer timer;
    EXPECT_TRUE(timer.OnWrite(g_t0, false));
    EXPECT_FALSE(timer.OnWrite(g_t0, true)) << "a copy";
    timer.OnMiss();
    EXPECT_FALSE(timer.OnWrite(g_t0 + 5ms, false)) << "asked again after a miss";
    timer.OnHeard(g_t0 + 6ms);
    EXPECT_TRUE(timer.OnWrite(g_t0 + 7ms, false)) << "heard from the controller since";
}

TEST(LinkReplyTimer, SilenceCountsFromTheLastValidFrameOrTheWriteThatStartedWaiting)
{
    stLinkTiming timing;
    timing.dwFindMs = 1000;
    timing.dwSilenceMs = 5000;
    CReplyTimer timer(timing);

    // Nothing heard since the open: the find limit.
    timer.OnWrite(g_t0, false);
    timer.OnMiss();
    timer.OnWrite(g_t0 + 400ms, true);
    EXPECT_FALSE(timer.IsSilent(g_t0 + 999ms));
    EXPECT_TRUE(timer.IsSilent(g_t0 + 1000ms));

    // Heard: the silence limit, from the last valid frame.
    timer.OnHeard(g_t0 + 2s);
    EXPECT_TRUE(timer.HasHeard());
    EXPECT_FALSE(timer.IsSilent(g_t0 + 6999ms));
    EXPECT_TRUE(timer.IsSilent(g_t0 + 7s));

    // Idle for a minute, then a write: the wait starts with it, not with the last answer.
    timer.OnWrite(g_t0 + 62s, false);
    timer.OnMiss();
    EXPECT_FALSE(timer.IsSilent(g_t0 + 62s + 4999ms));
    // Copies after the miss do not start it again.
    timer.OnWrite(g_t0 + 63s, true);
    timer.OnMiss();
    timer.OnWrite(g_t0 + 64s, false);
    EXPECT_TRUE(timer.IsSilent(g_t0 + 67s));
    EXPECT_EQ(timer.SilentFor(g_t0 + 67s), 5s);

    timer.Reset();
    EXPECT_FALSE(timer.HasHeard());
    EXPECT_FALSE(timer.HasSample());
}
} // namespace
