/*
 * Drives the simulator's fault injection and checks that losses, duplicates, corruption, splits
 * and delays hit a plausible share of the traffic and repeat exactly for a seed. Most tests pass
 * requests straight to OnFrame and record what its callback hands over, so no socket takes part.
 * The last test repeats the loss check over loopback UDP, where the statistics tell how many
 * answers to collect. Seeds are fixed, so a count that passes once passes on each run of the same
 * code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tests/sim/SimTestUtil.h"
#include "tools/kordex-sim/KordexSim.h"

namespace
{
using SimTest::ReadRequest;
using namespace std::chrono_literals;

// What came back for each request: the pieces handed to the link, in order.
using Outcome = std::vector<std::vector<std::vector<uint8_t>>>;

// Each call builds a fresh simulator, so its faults start again from the seed and two calls with
// equal arguments can be compared. Request i reads four registers at 0x0100 + 4 * i, for instance
// 0x010C for request 3.
Outcome RunRequests(uint64_t nSeed, const stSIMFAULTS& stFaults, int nRequests)
{
    stSIMOPTIONS stOptions;
    stOptions.nSeed = nSeed;
    stOptions.stFaults = stFaults;
    CKordexSim sim(stOptions);
    // Sized before the loop so that a lost request leaves an empty entry at its own index instead
    // of moving the later ones up.
    Outcome outcome(static_cast<size_t>(nRequests));
    for (int i = 0; i < nRequests; ++i)
    {
        const std::vector<uint8_t> vRequest = ReadRequest(0x0100 + 4 * static_cast<uint32_t>(i), 4);
        // The callback captures i by reference, so a piece is stored under the right request only
        // if the callback runs before OnFrame returns.
        sim.OnFrame(SIMLINK_UDP, false, vRequest.data(), vRequest.size(),
                    std::chrono::steady_clock::now(),
                    [&](std::vector<uint8_t>&& v, std::chrono::steady_clock::time_point)
                    { outcome[static_cast<size_t>(i)].push_back(std::move(v)); });
    }
    return outcome;
}

// The whole buffer must be exactly one frame: CheckFrame returns the frame's length, so bytes left
// over after a good frame also fail here.
bool IsValid(const std::vector<uint8_t>& v)
{
    return KordexFrame::CheckFrame(v.data(), v.size()) == static_cast<int>(v.size());
}

TEST(SimFaults, SameSeedSameFaultsOtherSeedOtherFaults)
{
    stSIMFAULTS stFaults;
    stFaults.fRxLoss = 0.1;
    stFaults.fTxLoss = 0.1;
    stFaults.fTxDup = 0.1;
    stFaults.fTxCorrupt = 0.1;
    stFaults.fSplit = 0.2;
    const Outcome a = RunRequests(42, stFaults, 300);
    EXPECT_EQ(a, RunRequests(42, stFaults, 300));
    // Guards against a seed that is ignored, which the comparison above would not notice.
    EXPECT_NE(a, RunRequests(43, stFaults, 300));
}

// Each fault alone, with the share of requests it touches and what it does to them.
TEST(SimFaults, EachFaultDoesWhatItSays)
{
    struct stCASE
    {
        const char* pszName;
        const char* pszSetting;
        // Is the outcome of one request touched by the fault? And is that outcome sound?
        bool (*pfnTouched)(const std::vector<std::vector<uint8_t>>&);
    };
    // A lost request and a lost answer look alike from outside, so both cases test for an empty
    // outcome. The same holds for the duplicates: a request served twice and an answer sent twice
    // both give two equal valid frames.
    const stCASE aCases[] = {
        {"rx loss", "rx-loss=0.3", [](const auto& v) { return v.empty(); }},
        {"tx loss", "tx-loss=0.3", [](const auto& v) { return v.empty(); }},
        {"rx duplicate", "rx-dup=0.3",
         [](const auto& v) { return v.size() == 2 && v[0] == v[1] && IsValid(v[0]); }},
        {"tx duplicate", "tx-dup=0.3",
         [](const auto& v) { return v.size() == 2 && v[0] == v[1] && IsValid(v[0]); }},
        {"tx corrupt", "tx-corrupt=0.3",
         [](const auto& v) { return v.size() == 1 && !IsValid(v[0]); }},
        {"split", "split=0.3",
         [](const auto& v)
         {
             // No piece of a split answer need be valid alone. Joined in the order of sending, the
             // two or three pieces must give the frame back.
             std::vector<uint8_t> vWhole;
             for (const auto& vPiece : v)
                 vWhole.insert(vWhole.end(), vPiece.begin(), vPiece.end());
             return v.size() >= 2 && v.size() <= 3 && IsValid(vWhole);
         }},
    };
    constexpr int s_nRequests = 400;
    for (const stCASE& c : aCases)
    {
        stSIMFAULTS stFaults;
        std::string strError;
        // One setting per case, so the other faults keep their defaults and an untouched request
        // must yield a single valid frame.
        ASSERT_TRUE(ParseFaults({c.pszSetting}, stFaults, strError)) << strError;
        const Outcome outcome = RunRequests(7, stFaults, s_nRequests);
        int nTouched = 0;
        for (const auto& v : outcome)
        {
            if (c.pfnTouched(v))
                ++nTouched;
            else
                EXPECT_TRUE(v.size() == 1 && IsValid(v[0])) << c.pszName << ": untouched answer";
        }
        // At a rate of 0.3 about 120 of the 400 requests should be touched. The limits of 60 and
        // 180 are wide enough for chance, yet catch a fault that is ignored or applied to
        // everything.
        EXPECT_GT(nTouched, s_nRequests * 15 / 100) << c.pszName;
        EXPECT_LT(nTouched, s_nRequests * 45 / 100) << c.pszName;
    }
}

TEST(SimFaults, CorruptRequestsAreServedOnlyWhenTheyStillPassTheirCheck)
{
    stSIMFAULTS stFaults;
    // A rate of 1 damages each request, so an answer here means that the damaged bytes still
    // passed the check.
    stFaults.fRxCorrupt = 1;
    const Outcome outcome = RunRequests(3, stFaults, 200);
    int nServed = 0;
    for (size_t i = 0; i < outcome.size(); ++i)
    {
        if (outcome[i].empty())
            continue;
        ++nServed;
        // A flipped top bit of a summed byte escapes the 7-bit checksum: then a request for
        // another address or count may be served, as a real controller would.
        ASSERT_TRUE(IsValid(outcome[i][0]));
    }
    EXPECT_LT(nServed, 100);
}

TEST(SimFaults, DelayHoldsTheAnswerBack)
{
    stSIMOPTIONS stOptions;
    stOptions.stFaults.dwDelayMs = 150;
    CKordexSim sim(stOptions);
    const std::vector<uint8_t> vRequest = SimTest::Request(0x45);
    const auto tpNow = std::chrono::steady_clock::now();
    // Starts at the clock's epoch, so if no answer comes the difference below is negative and the
    // test fails. The test does not sleep: it compares the due time given to the callback with the
    // time passed in.
    std::chrono::steady_clock::time_point tpDue{};
    sim.OnFrame(SIMLINK_UDP, false, vRequest.data(), vRequest.size(), tpNow,
                [&](std::vector<uint8_t>&&, std::chrono::steady_clock::time_point tp)
                { tpDue = tp; });
    EXPECT_GE(tpDue - tpNow, 150ms);
}

TEST(SimFaults, SettingsParseAndRejectNonsense)
{
    stSIMFAULTS stFaults;
    std::string strError;
    ASSERT_TRUE(
        ParseFaults({"loss=0.25", "dup=0.5", "delay=30", "tx-corrupt=1"}, stFaults, strError));
    // The plain name "loss" sets both directions, while "tx-corrupt" leaves the receiving side at
    // 0.
    EXPECT_DOUBLE_EQ(stFaults.fRxLoss, 0.25);
    EXPECT_DOUBLE_EQ(stFaults.fTxLoss, 0.25);
    EXPECT_DOUBLE_EQ(stFaults.fRxDup, 0.5);
    EXPECT_DOUBLE_EQ(stFaults.fTxCorrupt, 1);
    EXPECT_DOUBLE_EQ(stFaults.fRxCorrupt, 0);
    EXPECT_EQ(stFaults.dwDelayMs, 30u);
    // The list covers a missing or empty value, numbers outside 0 to 1, text, an exponent in a
    // whole number and an unknown name. "nan" needs its own case because it compares false with
    // both limits.
    for (const char* pszBad : {"loss", "loss=", "loss=1.5", "loss=-0.1", "loss=x", "delay=-1",
                               "delay=1e3", "jitter=0.1", "split=nan"})
    {
        // The good "dup=0" comes before the bad setting, so a parser that stored values as it went
        // would leave 0 here instead of 0.5.
        stSIMFAULTS st = stFaults;
        EXPECT_FALSE(ParseFaults({"dup=0", pszBad}, st, strError)) << pszBad;
        EXPECT_EQ(st.fRxDup, 0.5) << pszBad << " left the settings changed";
    }
}

// End to end over loopback: the same seed loses the same answers.
TEST(SimFaults, UdpLossIsReproducibleForASeed)
{
    auto Answered = [](uint64_t nSeed)
    {
        stSIMOPTIONS stOptions;
        stOptions.nSeed = nSeed;
        stOptions.stFaults.fTxLoss = 0.3;
        CKordexSim sim(stOptions);
        // Port 0 lets the system pick a free port, which StartUdp returns.
        const int nPort = sim.StartUdp("127.0.0.1", 0);
        SimTest::CUdpClient client(nPort);
        constexpr int s_nRequests = 40;
        for (int i = 0; i < s_nRequests; ++i)
            client.Send(ReadRequest(0x0100 + static_cast<uint32_t>(i), 1));
        // Every answer decided on, then exactly the sent ones are collected.
        EXPECT_TRUE(sim.WaitForStats(
            [](const stSIMSTATS& st) { return st.nTxFrames + st.nTxLost == s_nRequests; }, 5000ms));
        std::vector<bool> vAnswered(s_nRequests, false);
        // Receives as many frames as were sent, so the loop does not sit out a timeout for each
        // lost answer.
        for (uint64_t n = 0; n < sim.Stats().nTxFrames; ++n)
        {
            const std::vector<uint8_t> v = client.ReceiveFrame(2000);
            // One register makes a 12-byte answer, and v[3] is the low byte of its address. The
            // addresses run from 0x0100 to 0x0127, so that byte is the request's index: 0x0105
            // marks entry 5.
            if (v.size() == 12)
                vAnswered[v[3] - 0x00] = true;
        }
        return vAnswered;
    };
    const std::vector<bool> vFirst = Answered(11);
    EXPECT_EQ(vFirst, Answered(11));
    // Without a single loss the two runs would be equal whatever the seed did.
    EXPECT_NE(std::count(vFirst.begin(), vFirst.end(), false), 0);
}
} // namespace
