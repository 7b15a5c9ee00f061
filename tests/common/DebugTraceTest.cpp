/*
 * Checks the trace output by replacing its sink with a function that collects every written piece
 * in a global vector. The fixture switches tracing on directly for the tests of formatting, length
 * limits and threads. The test of the command line switch works differently: it runs each case in
 * a child process, because the decision is made once per process.
 */
#include "common/DebugTrace.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
std::mutex s_mtx;
std::vector<std::string> s_vPieces;

void Capture(std::string_view sv)
{
    // The sink can be called from several tracing threads, and the vector must not be changed by
    // two of them at once.
    std::lock_guard<std::mutex> lock(s_mtx);
    s_vPieces.emplace_back(sv);
}

// "<hh:mm:ss.mmm>" at the start of a piece.
bool HasTimeStamp(const std::string& s)
{
    // Each digit here is the highest one allowed at its place, and other characters must match
    // exactly. "<12:59:07.120>" passes, while "<12:60:00.000>" fails because '6' is above '5'. The
    // form is 14 characters long, which is why the tests cut pieces at 14.
    static const char s_szForm[] = "<99:59:59.999>";
    if (s.size() < 14)
        return false;
    for (size_t i = 0; i < 14; ++i)
    {
        const char chForm = s_szForm[i];
        if (chForm >= '0' && chForm <= '9' ? s[i] < '0' || s[i] > chForm : s[i] != chForm)
            return false;
    }
    return true;
}

std::string Joined()
{
    std::string s;
    for (const auto& sPiece : s_vPieces)
        s += sPiece;
    return s;
}

class CDebugTraceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The vector is global, so pieces from an earlier test would otherwise still be in it.
        s_vPieces.clear();
        Trace::SetSink(&Capture);
        Trace::SetEnabled(true);
    }
    void TearDown() override
    {
        Trace::SetEnabled(false);
        Trace::SetSink(nullptr);
    }
};

TEST_F(CDebugTraceTest, OffWritesNothing)
{
    Trace::SetEnabled(false);
    EXPECT_FALSE(DebugTrace(true, "x %d\n", 1));
    const unsigned char aby[2] = {1, 2};
    DebugTraceBytes("head", aby, 2);
    EXPECT_TRUE(s_vPieces.empty());
}

TEST_F(CDebugTraceTest, LinesWithAndWithoutTimeStamp)
{
    EXPECT_TRUE(DebugTrace(false, "OnRxTimeout = 0x%.2X\n", 0));
    EXPECT_TRUE(DebugTrace(true, "GetBoardType() == %d\n", -1));
    ASSERT_EQ(s_vPieces.size(), 2u);
    EXPECT_EQ(s_vPieces[0], "OnRxTimeout = 0x00\n");
    EXPECT_TRUE(HasTimeStamp(s_vPieces[1])) << s_vPieces[1];
    EXPECT_EQ(s_vPieces[1].substr(14), "GetBoardType() == -1\n") << s_vPieces[1];
}

TEST_F(CDebugTraceTest, LinesAreCutAt8192Characters)
{
    const std::string sLong(10000, 'x');
    // The stamp counts towards the limit: with it, 14 of the 8192 characters are the stamp and
    // 8178 are left for the text.
    for (bool bStamp : {false, true})
    {
        s_vPieces.clear();
        DebugTrace(bStamp, "%s", sLong.c_str());
        ASSERT_EQ(s_vPieces.size(), 1u);
        EXPECT_EQ(s_vPieces[0].size(), 8192u);
    }
    s_vPieces.clear();
    // A line of exactly the limit must come through uncut.
    const std::string sExact(8192, 'y');
    DebugTrace(false, "%s", sExact.c_str());
    EXPECT_EQ(s_vPieces[0], sExact);
}

TEST_F(CDebugTraceTest, ByteListsFollowTheirHead)
{
    const unsigned char aby[3] = {0xFA, 0x13, 0x0B};
    DebugTraceBytes("CKordexComm::TxD [0x0B][003] >>", aby, 3);
    const std::string s = Joined();
    EXPECT_EQ(s.substr(14), "CKordexComm::TxD [0x0B][003] >> FA 13 0B\n");

    // Long lists are written in pieces of at most one line, nothing lost.
    s_vPieces.clear();
    // Stamp, head, 5000 times three characters and the line break make 14 + 1 + 15000 + 1 = 15016
    // characters, so at least two pieces are needed. Cutting 14 characters from the joined text
    // must leave the plain list, which also shows that continuation pieces carry no stamp of their
    // own.
    std::vector<unsigned char> vMany(5000, 0xAB);
    DebugTraceBytes("h", vMany.data(), static_cast<int>(vMany.size()));
    for (const auto& sPiece : s_vPieces)
        EXPECT_LE(sPiece.size(), 8192u);
    std::string sExpected = "h";
    for (size_t i = 0; i < vMany.size(); ++i)
        sExpected += " AB";
    sExpected += "\n";
    EXPECT_EQ(Joined().substr(14), sExpected);
}

TEST_F(CDebugTraceTest, CallsFromManyThreadsStayWhole)
{
    std::vector<std::thread> vThreads;
    for (int t = 0; t < 4; ++t)
        vThreads.emplace_back(
            [t]
            {
                for (int i = 0; i < 200; ++i)
                    DebugTrace(true, "thread %d line %d\n", t, i);
            });
    for (auto& th : vThreads)
        th.join();
    ASSERT_EQ(s_vPieces.size(), 800u);
    // Holds the next line number expected from each thread. Lines of different threads may mix
    // freely, but a lost, doubled or swapped line within one thread breaks the count.
    std::vector<int> vNext(4, 0);
    for (const auto& sPiece : s_vPieces)
    {
        ASSERT_TRUE(HasTimeStamp(sPiece)) << sPiece;
        int nThread = -1;
        int nLine = -1;
        ASSERT_EQ(std::sscanf(sPiece.c_str() + 14, "thread %d line %d\n", &nThread, &nLine), 2);
        ASSERT_TRUE(nThread >= 0 && nThread < 4);
        // Each thread's lines arrive whole and in its own order.
        EXPECT_EQ(nLine, vNext[nThread]++);
        EXPECT_EQ(sPiece.back(), '\n');
    }
}

// The switch is looked up from the program's arguments at the first trace call; each case
// runs in a fresh process so that no earlier call has decided it already.
struct stSwitchCase
{
    std::vector<const char*> vArgs;
    bool bSetLater; // "/debug" given only after the first call
    bool bOn;
};

// Exit code 10 when the trace came on, 11 when it stayed off, 1 when the two calls disagree.
int RunSwitchCase(const stSwitchCase& c)
{
    Trace::SetSink(&Capture);
    Trace::SetArguments(static_cast<int>(c.vArgs.size()), c.vArgs.data());
    bool bOn = DebugTrace(false, "first\n");
    if (c.bSetLater)
    {
        const char* aszLater[] = {"kordex", "/debug"};
        // These arguments would switch tracing on if they were looked at, so a second call that
        // stays off proves that the first decision was kept.
        Trace::SetArguments(2, aszLater);
        bOn = DebugTrace(false, "second\n");
    }
    // The returned state must match IsEnabled, and something must have been captured exactly when
    // tracing is on.
    if (bOn != Trace::IsEnabled() || s_vPieces.empty() == bOn)
        return 1;
    return bOn ? 10 : 11;
}

TEST(DebugTraceSwitch, DecidedOnceFromTheArguments)
{
    // In this style the child starts the test program anew instead of merely forking, so it does
    // not inherit a switch decision made by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const stSwitchCase aCases[] = {
        {{"kordex", "/debug"}, false, true},  {{"kordex", "/DEBUG"}, false, true},
        {{"kordex", "--debug"}, false, true}, {{"kordex", "/debugx"}, false, false},
        {{"/debug"}, false, false},           {{"kordex"}, true, false},
    };
    // The child leaves through _exit, which skips exit handlers and static destructors, and its
    // exit code carries the outcome back to the parent.
    for (const auto& c : aCases)
        EXPECT_EXIT(_exit(RunSwitchCase(c)), ::testing::ExitedWithCode(c.bOn ? 10 : 11), "")
            << c.vArgs.back();
}
} // namespace
