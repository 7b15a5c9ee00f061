/*
 * Checks how received bytes are cut into frames, without a link or a running simulator. The two
 * CheckRequest functions judge the start of a buffer, one for controller requests (0xFA to 0xFB)
 * and one for agent frames (0xFC to 0xFD). Scan decides between the two kinds, and Cut walks a
 * whole stream, reporting frames, consumed bytes and discarded bytes. The tests are tables of byte
 * strings with the result expected for each.
 */
#include <gtest/gtest.h>

#include <vector>

#include "protocol/KordexFrame.h"
#include "protocol/LumorFrame.h"
#include "tests/sim/SimTestUtil.h"
#include "tools/kordex-sim/SimFrame.h"

namespace
{
// nExpected is the frame's length when it is whole and 0 when more bytes are needed. A rejection
// is 1 from KordexFrame and -1 from LumorFrame; 1 cannot be mistaken for a length, as a request
// takes at least five bytes.
struct stCHECKCASE
{
    const char* pszName;
    std::vector<uint8_t> vBytes;
    int nExpected;
};

TEST(SimFrame, RequestCheckCutsValidRequestsAndRejectsTheRest)
{
    // The last two bytes are the data count, low byte first. With 0xFFFF the frame would take 11 +
    // 65535 bytes, so these nine must give "wait" and not "reject".
    std::vector<uint8_t> vLongWrite = {0xFA, 0x13, 0x0B, 0x00, 0x10, 0x00, 0x00, 0xFF, 0xFF};
    // The checksum is the sum of the bytes between the start byte and itself, cut to seven bits.
    // In the write case the sum is 0x1A8, which leaves 0x28. The wrong address, answer code and
    // unknown command cases carry correct checksums, so each is rejected for the one reason it
    // names.
    const std::vector<stCHECKCASE> aCases = {
        {"connect", {0xFA, 0x13, 0x50, 0x01, 0x64, 0xFB}, 6},
        {"identity", {0xFA, 0x13, 0x45, 0x58, 0xFB}, 5},
        {"read 18 at 0", {0xFA, 0x13, 0x0A, 0, 0, 0, 0, 0x12, 0, 0x2F, 0xFB}, 11},
        {"write with a sum above 0x7F",
         {0xFA, 0x13, 0x0B, 0x20, 0, 0, 0, 0x02, 0, 0xC0, 0xA8, 0x28, 0xFB},
         13},
        {"write of nothing", SimTest::WriteRequest(0x0020, {}), 11},
        {"connect, first four bytes", {0xFA, 0x13, 0x50, 0x01}, 0},
        {"start byte alone", {0xFA}, 0},
        {"write waiting for 65535 data bytes", vLongWrite, 0},
        {"other address byte", {0xFA, 0x14, 0x50, 0x01, 0x65, 0xFB}, 1},
        {"answer code instead of a command", {0xFA, 0x13, 0x90, 0x01, 0x24, 0xFB}, 1},
        {"unknown command", {0xFA, 0x13, 0x43, 0x56, 0xFB}, 1},
        {"bad checksum", {0xFA, 0x13, 0x50, 0x01, 0x65, 0xFB}, 1},
        {"bad end byte", {0xFA, 0x13, 0x50, 0x01, 0x64, 0xFA}, 1},
        {"garbage byte", {0x00, 0xFA, 0x13, 0x50, 0x01, 0x64, 0xFB}, 1},
    };
    for (const stCHECKCASE& c : aCases)
        EXPECT_EQ(KordexFrame::CheckRequest(c.vBytes.data(), c.vBytes.size()), c.nExpected)
            << c.pszName;
}

TEST(SimFrame, AgentCheckCutsTheThreeAgentFrames)
{
    // An agent frame has four bytes besides its payload: six payload bytes give 10, one gives 5.
    // The poll reply is well formed and is refused for its code alone.
    const std::vector<stCHECKCASE> aCases = {
        {"search", {0xFC, 0x10, 0x10, 0xFD}, 4},
        {"poll", LumorFrame::Build(0x11, {1, 2, 3, 4, 5, 6}), 10},
        {"shutdown notice", LumorFrame::Build(0x12, {10}), 5},
        {"search, three bytes", {0xFC, 0x10, 0x10}, 0},
        {"poll reply is not for the controller", LumorFrame::Build(0x51, {1}), -1},
        {"bad checksum", {0xFC, 0x10, 0x11, 0xFD}, -1},
        {"bad end byte", {0xFC, 0x10, 0x10, 0xFB}, -1},
    };
    for (const stCHECKCASE& c : aCases)
        EXPECT_EQ(LumorFrame::CheckRequest(c.vBytes.data(), c.vBytes.size()), c.nExpected)
            << c.pszName;
}

TEST(SimFrame, ScanTakesAgentFramesOnlyWhereTheyAreServed)
{
    const std::vector<uint8_t> vSearch = {0xFC, 0x10, 0x10, 0xFD};
    EXPECT_EQ(SimFrame::Scan(vSearch.data(), vSearch.size(), true).nKind, SimFrame::SCAN_AGENT);
    // The same four bytes become garbage once the last argument says that agent frames are not
    // served on this link.
    EXPECT_EQ(SimFrame::Scan(vSearch.data(), vSearch.size(), false).nKind, SimFrame::SCAN_DISCARD);
    const std::vector<uint8_t> vConnect = SimTest::Request(0x50, {0x01});
    const SimFrame::stSCAN scan = SimFrame::Scan(vConnect.data(), vConnect.size(), false);
    EXPECT_EQ(scan.nKind, SimFrame::SCAN_REQUEST);
    EXPECT_EQ(scan.nLength, vConnect.size());
}
} // namespace

namespace
{
std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& vParts)
{
    std::vector<uint8_t> v;
    for (const auto& vPart : vParts)
        v.insert(v.end(), vPart.begin(), vPart.end());
    return v;
}

TEST(SimFrame, CutTakesFramesSkipsGarbageAndGivesUpStaleFramesOnlyWhenAsked)
{
    const std::vector<uint8_t> vConnect = SimTest::Request(0x50, {0x01});
    const std::vector<uint8_t> vSearch = {0xFC, 0x10, 0x10, 0xFD};
    // Declares 16 data bytes but carries two: 11 bytes of a frame that needs 27.
    const std::vector<uint8_t> vTruncated = {0xFA, 0x13, 0x0B, 0, 4, 0, 0, 0x10, 0, 1, 2};
    // nConsumed counts frames and garbage together. In "garbage between", two stray bytes, a
    // connect of six, two stray bytes and another connect make 16, of which 4 are discarded. In
    // the last two cases the connect behind the cut write could still be its data, since 17 bytes
    // are fewer than 27. So nothing is taken until bStale gives the write up, which discards 11
    // bytes and frees the connect.
    const struct
    {
        const char* pszName;
        std::vector<uint8_t> vStream;
        bool bAgent;
        bool bStale;
        size_t nFrames;
        size_t nConsumed;
        uint64_t nDiscarded;
    } aCases[] = {
        {"two requests", Join({vConnect, vConnect}), false, false, 2, 12, 0},
        {"garbage between", Join({{0x00, 0xFB}, vConnect, {0xFA, 0x13}, vConnect}), false, false, 2,
         16, 4},
        {"agent frame served", Join({vSearch, vConnect}), true, false, 2, 10, 0},
        {"agent frame on the terminal", Join({vSearch, vConnect}), false, false, 1, 10, 4},
        {"partial frame waits", Join({vConnect, vTruncated}), false, false, 1, 6, 0},
        {"partial frame given up", Join({vTruncated, vConnect}), false, true, 1, 17, 11},
        {"partial frame holds back the rest", Join({vTruncated, vConnect}), false, false, 0, 0, 0},
    };
    for (const auto& c : aCases)
    {
        size_t nFrames = 0;
        uint64_t nDiscarded = 0;
        // Bytes after nConsumed are a frame still in progress: "partial frame waits" takes 6 of
        // its 17 bytes and leaves the other 11.
        const size_t nConsumed = SimFrame::Cut(
            c.vStream.data(), c.vStream.size(), c.bAgent, c.bStale,
            [&](bool, const uint8_t*, size_t) { ++nFrames; }, &nDiscarded);
        EXPECT_EQ(nFrames, c.nFrames) << c.pszName;
        EXPECT_EQ(nConsumed, c.nConsumed) << c.pszName;
        EXPECT_EQ(nDiscarded, c.nDiscarded) << c.pszName;
    }
}
} // namespace
