/*
 * Controller answers go through the receive loop of CKordexFunc, and the tests check what each one
 * stores, reports and sends back. The fixture joins the protocol object to a recording link and a
 * recording notifier. Answer() clears the old notifications, frames the data, appends it to the
 * receive buffer, runs RxLoop and returns the new notifications as pairs of message and result.
 * The message is the answer code less 0x80, so 0x8A is reported as 0x0A. The link's info block
 * lives through a whole test, so later answers in it build on what earlier ones stored.
 */
#include "protocol/KordexFunc.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/DebugTrace.h"
#include "protocol/PortDataQueue.h"
#include "tests/protocol/FakeLink.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using RxList = std::vector<std::pair<int, int32_t>>;

std::string s_sTrace;
// The sink is a plain function with no object to write to, so the text collects in a file-level
// string. It appends, so a test clears the string before it starts.
void CaptureTrace(std::string_view sv)
{
    s_sTrace += sv;
}

class CKordexDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_func.AttachNetwork(&m_link);
        m_func.SetNotify(&m_notify);
    }
    // The trace switch and sink are not part of the fixture. Resetting them here, which also
    // happens after a failed assertion, keeps one test's capture from running on into the next.
    void TearDown() override
    {
        Trace::SetEnabled(false);
        Trace::SetSink(nullptr);
    }

    // The buffer belongs to the fixture, so anything RxLoop leaves in it is still there at the
    // next call.
    int Feed(const Bytes& v)
    {
        m_rx.Append(v.data(), v.size());
        return m_func.RxLoop(m_link, m_rx);
    }
    // Feeds one answer and returns what the program was told.
    RxList Answer(uint8_t byCode, const Bytes& vData)
    {
        m_notify.m_vRx.clear();
        Feed(KordexFrame::Build(byCode, vData));
        return m_notify.m_vRx;
    }
    // Taking the frames empties the link's record, so each call gives just those sent since the
    // one before.
    std::vector<std::string> SentFrames()
    {
        std::vector<std::string> v;
        for (const auto& sent : m_link.TakeSent())
            v.push_back(HexText(sent.vFrame));
        return v;
    }
    // Both helpers refer into the link's own info block, where decoded answers are stored, so a
    // test can also preset a value there. They take no lock, as these tests run on a single
    // thread.
    stKORDEXIDENT& Ident() { return m_link.m_info.stIdent; }
    stKORDEXCONFIG& Config() { return m_link.m_info.stConfig; }

    CFakeLink m_link;
    CFakeNotify m_notify;
    CKordexFunc m_func;
    CSafeBuffer m_rx;
};

// Consecutive values show where each byte landed: Counting(49, 0x40) runs from 0x40 to 0x70, so
// index 47 holds 0x6F. Values wrap after 0xFF.
Bytes Counting(size_t nCount, uint8_t byFirst = 1)
{
    Bytes v(nCount);
    for (size_t i = 0; i < nCount; ++i)
        v[i] = static_cast<uint8_t>(byFirst + i);
    return v;
}

TEST_F(CKordexDispatchTest, StatusAnswersLandInTheStatusBlock)
{
    // The 16 bytes go to two places, the live status and the start of the full status.
    EXPECT_EQ(Answer(0x81, Counting(16)), (RxList{{0x01, 0}}));
    EXPECT_EQ(Config().byLiveStatus[0], 1);
    EXPECT_EQ(Config().byLiveStatus[15], 16);
    EXPECT_EQ(Config().byStatus[15], 16);

    Ident().byAddress = 0x13; // identified: the status answer asks nothing more
    // Of the 49 bytes the first 48 fill byStatus and the last, 0x70, goes to byStatusTail. The
    // first 16 refresh the live status too, hence 0x4F at its index 15.
    EXPECT_EQ(Answer(0x82, Counting(49, 0x40)), (RxList{{0x02, 0}}));
    EXPECT_EQ(Config().byStatus[0], 0x40);
    EXPECT_EQ(Config().byStatus[47], 0x6F);
    EXPECT_EQ(Config().byStatusTail, 0x70);
    EXPECT_EQ(Config().byLiveStatus[15], 0x4F);
    EXPECT_TRUE(SentFrames().empty());

    // Eight bytes replace byStatus[16] to [23]. The neighbours on both sides must keep the values
    // of the previous answer, 0x4F at 15 and 0x58 at 24.
    EXPECT_EQ(Answer(0x83, Counting(8, 0xA0)), (RxList{{0x03, 0}}));
    EXPECT_EQ(Config().byStatus[15], 0x4F);
    EXPECT_EQ(Config().byStatus[16], 0xA0);
    EXPECT_EQ(Config().byStatus[23], 0xA7);
    EXPECT_EQ(Config().byStatus[24], 0x58);

    EXPECT_EQ(Answer(0x84, {0x99}), (RxList{{0x04, 0}}));
    EXPECT_EQ(Config().byStatus[24], 0x99);

    // Audio levels: channels 0..6 only.
    EXPECT_EQ(Answer(0x97, {0x06, 0x00, 0x85}), (RxList{{0x17, 0}}));
    // The data holds the channel first and the level last; channel 6 is stored at index 23, the
    // last one before the byte set by answer 0x84.
    EXPECT_EQ(Config().byStatus[23], 0x85);
    const stKORDEXCONFIG before = Config();
    // Channel 7 is out of range: it is still reported, but the whole configuration must stay as it
    // was.
    EXPECT_EQ(Answer(0x97, {0x07, 0x00, 0x33}), (RxList{{0x17, 0}}));
    EXPECT_EQ(std::memcmp(&before, &Config(), sizeof(before)), 0);
}

TEST_F(CKordexDispatchTest, ResultValuesOfTheAnswers)
{
    const struct
    {
        const char* pszName;
        uint8_t byCode;
        Bytes vData;
        // The chunk acknowledgement carries its result in the first four bytes, low byte first: 78
        // 56 34 12 gives 0x12345678. The two bytes after them do not count.
        int32_t nResult;
    } aCases[] = {
        {"system status byte", 0x80, {0x07}, 7},
        {"write done", 0x8B, {0x00}, 0},
        {"firmware chunk acknowledged", 0x8E, {0x78, 0x56, 0x34, 0x12, 0, 0}, 0x12345678},
        {"firmware end result", 0x8F, {0x02}, 2},
        {"disconnected", 0x90, {0x00}, 0},
        {"power", 0x91, {0x01, 0x01}, 0},
        {"HDMI route", 0xAA, {}, 0},
        {"unsolicited 0x9E", 0x9E, {1, 2, 3, 4, 5}, 0},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(Answer(c.byCode, c.vData), (RxList{{c.byCode - 0x80, c.nResult}}));
        EXPECT_TRUE(SentFrames().empty());
    }
}

TEST_F(CKordexDispatchTest, ReadAnswerStoresRegistersAndReportsTheAddress)
{
    m_notify.m_vRx.clear();
    // The 112 bytes start at register 0x0400, so they fill byReg0400 from index 0 to 111. The
    // result is the start address, which is what the read-all step is given to go on from.
    Feed(FakeAnswer::ReadBlock(0x0400, Counting(112)));
    EXPECT_EQ(m_notify.m_vRx, (RxList{{0x0A, 0x0400}}));
    EXPECT_EQ(Config().byReg0400[0], 1);
    EXPECT_EQ(Config().byReg0400[111], 112);
    // The end marker's data is not stored but still reported.
    const stKORDEXCONFIG before = Config();
    m_notify.m_vRx.clear();
    Feed(FakeAnswer::ReadBlock(0xA000, Counting(16)));
    EXPECT_EQ(m_notify.m_vRx, (RxList{{0x0A, 0xA000}}));
    EXPECT_EQ(std::memcmp(&before, &Config(), sizeof(before)), 0);
}

TEST_F(CKordexDispatchTest, ClockAnswers)
{
    const struct
    {
        const char* pszName;
        uint8_t byCode;
        Bytes vData;
        // The answer holds year, month, day, weekday, hour, minute and second. The year counts
        // from 2000 and the weekday from 1, so 0x18 and 3 become 2024 and 2. An empty entry means
        // a clock cleared to zeros.
        stKORDEXCLOCK expected;
    } aCases[] = {
        {"valid", 0x8C, {0x18, 3, 5, 3, 14, 7, 9}, {2024, 3, 2, 5, 14, 7, 9, 0}},
        {"valid set answer", 0x8D, {0x00, 12, 31, 1, 23, 59, 58}, {2000, 12, 0, 31, 23, 59, 58, 0}},
        {"no clock marks", 0x8C, {0xC1, 0xC2, 0xC3, 1, 1, 1, 1}, {}},
        {"year mark alone", 0x8C, {0xC1, 3, 5, 3, 14, 7, 9}, {}},
        {"day mark alone", 0x8C, {0x18, 3, 0xC3, 3, 14, 7, 9}, {}},
        {"month 0", 0x8C, {0x18, 0, 5, 3, 14, 7, 9}, {}},
        {"day 0", 0x8D, {0x18, 3, 0, 3, 14, 7, 9}, {}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // Start from a known valid clock so that clearing shows.
        Answer(0x8C, {0x17, 1, 1, 1, 1, 1, 1});
        // A refused clock is reported just like a valid one, with result 0; the program can tell
        // them apart by the cleared fields.
        EXPECT_EQ(Answer(c.byCode, c.vData), (RxList{{c.byCode - 0x80, 0}}));
        const stKORDEXCLOCK clock = m_func.GetClock();
        EXPECT_EQ(clock.nYear, c.expected.nYear);
        EXPECT_EQ(clock.nMonth, c.expected.nMonth);
        EXPECT_EQ(clock.nDayOfWeek, c.expected.nDayOfWeek);
        EXPECT_EQ(clock.nDay, c.expected.nDay);
        EXPECT_EQ(clock.nHour, c.expected.nHour);
        EXPECT_EQ(clock.nMinute, c.expected.nMinute);
        EXPECT_EQ(clock.nSecond, c.expected.nSecond);
    }
}

TEST_F(CKordexDispatchTest, InfraredNoticeReadsTheLearnedCodes)
{
    const struct
    {
        Bytes vData;
        // Each read asks for 0x80 bytes, with address and count sent low byte first. In the first
        // frame 13 + 0A + 20 + 80 is 0xBD, which modulo 128 gives the checksum 3D. The notice 02
        // 13 needs two reads, at 0x2000 and 0x2080.
        std::vector<std::string> vReads;
    } aCases[] = {
        {{0x02, 0x13}, {"FA 13 0A 00 20 00 00 80 00 3D FB", "FA 13 0A 80 20 00 00 80 00 3D FB"}},
        {{0x41, 0x08}, {"FA 13 0A 80 1F 00 00 80 00 3C FB"}},
        {{0x02, 0xF0}, {}},
        {{0x03, 0x13}, {}},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(Answer(0xA0, c.vData), (RxList{{0x20, c.vData[0]}}));
        EXPECT_EQ(SentFrames(), c.vReads) << HexText(c.vData);
    }
}

TEST_F(CKordexDispatchTest, PortDataIsQueuedWithItsPortCode)
{
    const struct
    {
        uint8_t byPort;
        uint8_t byCode;
    } aCases[] = {{0x20, 0x20}, {0x40, 0x40}, {0x31, 0x00}};
    for (const auto& c : aCases)
    {
        // Records add up in the queue, so without this the second case would find 12 bytes instead
        // of 6.
        m_func.PortData().Clear();
        EXPECT_EQ(Answer(0xB0, {c.byPort, 0x00, 0x03, 0x00, 'a', 'b', 'c'}),
                  (RxList{{0x30, c.byCode}}));
        // A queued record is the port code, a two-byte length with the low byte first, then the
        // data. The unknown port 0x31 is queued under code 0x00 rather than dropped.
        const CSafeBuffer& queue = m_func.PortData();
        ASSERT_EQ(queue.Size(), 6u);
        EXPECT_EQ(HexText(Bytes(queue.Head(), queue.Head() + 6)),
                  HexText({c.byCode, 0x03, 0x00, 'a', 'b', 'c'}));
    }
}

// Records are taken in order by the port they came from; another port's record waits at the
// head until it is taken or dropped, and a record cut short gives what arrived.
TEST(PortDataQueue, EachRecordGoesToItsPortInOrder)
{
    CSafeBuffer queue;
    PortDataQueue::Append(queue, 0x40, Bytes{'O', 'N'});
    PortDataQueue::Append(queue, 0x20, Bytes{0x31});
    PortDataQueue::Append(queue, 0x55, Bytes{});
    EXPECT_EQ(PortDataQueue::FirstPort(queue), 0x40);
    EXPECT_FALSE(PortDataQueue::TakeFor(queue, 0x20)) << "projector #2's reply is first";
    const auto on = PortDataQueue::TakeFor(queue, 0x40);
    ASSERT_TRUE(on);
    EXPECT_EQ(on->vData, (Bytes{'O', 'N'}));
    EXPECT_EQ(PortDataQueue::TakeFor(queue, 0x20)->vData, Bytes{0x31});
    EXPECT_EQ(PortDataQueue::FirstPort(queue), 0x00) << "a port nobody follows";
    // A record with code 0x00 would hold up those behind it, so it has to be dropped explicitly.
    PortDataQueue::DropFirst(queue);
    EXPECT_FALSE(PortDataQueue::FirstPort(queue));

    // The length says five bytes but two follow: those two are returned and the queue ends up
    // empty.
    const uint8_t abyCut[] = {0x20, 5, 0, 'a', 'b'};
    queue.Append(abyCut, sizeof abyCut);
    EXPECT_EQ(PortDataQueue::TakeFor(queue, 0x20)->vData, (Bytes{'a', 'b'}));
    EXPECT_EQ(queue.Size(), 0u);
}

TEST_F(CKordexDispatchTest, AcceptedFramesAreTracedExceptTheSystemAnswer)
{
    Trace::SetEnabled(true);
    Trace::SetSink(&CaptureTrace);
    s_sTrace.clear();
    Answer(0x80, {0x00});
    EXPECT_EQ(s_sTrace, "");
    Answer(0x84, {0x01});
    // "<hh:mm:ss.mmm>" then the head and the bytes.
    ASSERT_GE(s_sTrace.size(), 14u);
    EXPECT_EQ(s_sTrace[0], '<');
    // The time stamp takes 14 characters, the two brackets included. After it come the message,
    // the frame length in decimal and the frame, whose checksum is 13 + 84 + 01 = 0x98, modulo 128
    // 0x18.
    EXPECT_EQ(s_sTrace.substr(14), "CKordexFunc::RxD [0x04][006] >> FA 13 84 01 18 FB | status byte report\n");
}

TEST_F(CKordexDispatchTest, MatchedAnswerReleasesThePendingCommand)
{
    m_func.SystemCommand(KSYS_KEEPALIVE);
    // Set by hand so that the reset on a matching answer shows. The pending message is 0 here, a
    // real message number, which is why -1 stands for none.
    m_link.m_nRetry = 2;
    Answer(0x96, {0x00, 0x00}); // not the pending one
    EXPECT_EQ(m_link.m_nPending, 0);
    EXPECT_EQ(m_link.m_nRetry, 2);
    Answer(0x80, {0x00});
    EXPECT_EQ(m_link.m_nPending, -1);
    EXPECT_TRUE(m_link.m_bAnswered);
    EXPECT_EQ(m_link.m_nRetry, 0);
}
} // namespace
