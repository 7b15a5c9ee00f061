#include "protocol/KordexFunc.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/DebugTrace.h"
#include "tests/protocol/FakeLink.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using RxList = std::vector<std::pair<int, int32_t>>;

const uint8_t s_abyFw250[4] = {0x02, 0x05, 0x0B, 0x00};

std::string s_sTrace;
void CaptureTrace(std::string_view sv)
{
    s_sTrace += sv;
}

// A text of the packed record, copied out: its members may sit at odd addresses, so they are
// never read through a char16_t reference. The copy always ends with a terminator.
std::array<char16_t, 21> RecordText(const void* pText)
{
    std::array<char16_t, 21> a{};
    std::memcpy(a.data(), pText, 20 * sizeof(char16_t));
    return a;
}

// The program side of a connection: the protocol object on a fake link, answers fed in as a
// controller would send them, and the read-all step called for every read answer as the main
// window does.
class CKordexHandshakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_func.AttachNetwork(&m_link);
        m_func.SetNotify(&m_notify);
    }
    void TearDown() override
    {
        Trace::SetEnabled(false);
        Trace::SetSink(nullptr);
    }

    RxList Feed(const Bytes& v)
    {
        m_notify.m_vRx.clear();
        m_rx.Append(v.data(), v.size());
        m_func.RxLoop(m_link, m_rx);
        for (const auto& [nMsg, nResult] : m_notify.m_vRx)
            if (nMsg == KMSG_READ)
                m_func.ReadAllStep(nResult, false);
        return m_notify.m_vRx;
    }
    std::vector<CFakeLink::stSent> Sent() { return m_link.TakeSent(); }
    std::vector<std::string> SentFrames()
    {
        std::vector<std::string> v;
        for (const auto& sent : Sent())
            v.push_back(HexText(sent.vFrame));
        return v;
    }
    // A read answer for a read-block request: the register bytes are their own address's low
    // byte, so that the record shows where each answer went.
    static Bytes AnswerRead(const CFakeLink::stSent& sent)
    {
        const uint32_t dwAddress = sent.vFrame[3] | sent.vFrame[4] << 8;
        const int nCount = sent.vFrame[7] | sent.vFrame[8] << 8;
        Bytes vData(static_cast<size_t>(nCount));
        for (int i = 0; i < nCount; ++i)
            vData[i] = static_cast<uint8_t>(dwAddress + i);
        return FakeAnswer::ReadBlock(dwAddress, vData);
    }
    // Connect and identify with the given firmware; returns the identity answer's report.
    RxList ConnectAndIdentify(const uint8_t abyVersion[4])
    {
        m_func.Connect(true);
        EXPECT_EQ(SentFrames(), std::vector<std::string>{"FA 13 50 01 64 FB"});
        EXPECT_EQ(Feed(KordexFrame::Build(0x90, {0x01})), (RxList{{0x10, 1}}));
        EXPECT_EQ(SentFrames(), std::vector<std::string>{"FA 13 45 58 FB"});
        const uint8_t abyExtra[4] = {9, 8, 7, 6};
        return Feed(FakeAnswer::Identity("KORDEX-7", abyVersion, "TQ.220", abyExtra));
    }
    // Answers every read until the sequence stops asking; returns the addresses read.
    std::vector<uint32_t> AnswerReads(std::vector<CFakeLink::stSent>& vSent)
    {
        std::vector<uint32_t> vAddresses;
        while (vSent.size() == 1 && vSent[0].nMsg == KMSG_READ)
        {
            vAddresses.push_back(vSent[0].vFrame[3] | vSent[0].vFrame[4] << 8);
            EXPECT_EQ(Feed(AnswerRead(vSent[0])).size(), 1u);
            vSent = Sent();
        }
        return vAddresses;
    }
    stKORDEXIDENT& Ident() { return m_link.m_info.stIdent; }

    CFakeLink m_link;
    CFakeNotify m_notify;
    CKordexFunc m_func;
    CSafeBuffer m_rx;
};

TEST_F(CKordexHandshakeTest, FromConnectToReady)
{
    EXPECT_EQ(ConnectAndIdentify(s_abyFw250), (RxList{{0x05, 1}}));
    EXPECT_EQ(std::u16string(RecordText(Ident().szDeviceName).data()), u"KORDEX-7");
    EXPECT_EQ(std::u16string(RecordText(Ident().stHdmiInfo.szModelName).data()), u"TQ.220");
    EXPECT_EQ(Ident().byFwVersion[1], 5);
    EXPECT_EQ(Ident().byIdentExtra[3], 6);
    // Identified, then cleared again while the configuration is read.
    EXPECT_EQ(Ident().byAddress, 0);
    EXPECT_FALSE(m_func.IsReady());

    auto vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(HexText(vSent[0].vFrame), "FA 13 0A 00 00 00 00 12 00 2F FB");
    const std::vector<uint32_t> vRead = AnswerReads(vSent);
    ASSERT_EQ(vRead.size(), 54u);
    for (int i = 0; i < 54; ++i)
        EXPECT_EQ(vRead[i], GetReadAllEntry(i).wAddress) << i;

    // The end marker's answer: clock and status requests, keep-alive switched on.
    ASSERT_EQ(vSent.size(), 2u);
    EXPECT_EQ(HexText(vSent[0].vFrame), "FA 13 4C 5F FB");
    EXPECT_EQ(HexText(vSent[1].vFrame), "FA 13 42 55 FB");
    EXPECT_EQ(int(Ident().bReadDone), 1);
    EXPECT_EQ(int(Ident().nReadIndex), 0);
    EXPECT_EQ(m_link.m_nReadAllDone, 1);

    Feed(KordexFrame::Build(0x8C, {0x18, 3, 5, 3, 14, 7, 9}));
    EXPECT_EQ(m_func.GetClock().nYear, 2024);
    // The status answer finds the link unidentified and asks who is there once more.
    EXPECT_EQ(Feed(KordexFrame::Build(0x82, Bytes(49, 0))), (RxList{{0x02, 0}}));
    EXPECT_EQ(SentFrames(), std::vector<std::string>{"FA 13 45 58 FB"});
    EXPECT_EQ(Feed(FakeAnswer::Identity("KORDEX-7", s_abyFw250)), (RxList{{0x05, 1}}));
    EXPECT_TRUE(SentFrames().empty());
    EXPECT_TRUE(m_func.IsReady());

    // Every block landed at its place.
    const stKORDEXCONFIG& config = m_link.m_info.stConfig;
    EXPECT_EQ(config.byReg0000[17], 0x11);
    EXPECT_EQ(config.byReg0020[0], 0x20);
    EXPECT_EQ(config.byReg0780[29], 0x9D);
    EXPECT_EQ(config.byArea1000[0x0FF], 0xFF);
    EXPECT_EQ(config.byArea3400[0x3FF], 0xFF);
    EXPECT_EQ(config.bySpare[0], 0);

    // A further identity answer on a ready link changes nothing.
    EXPECT_EQ(Feed(FakeAnswer::Identity("OTHER", s_abyFw250)), (RxList{{0x05, 0}}));
    EXPECT_EQ(std::u16string(RecordText(Ident().szDeviceName).data()), u"KORDEX-7");
    EXPECT_TRUE(SentFrames().empty());
}

TEST_F(CKordexHandshakeTest, FirmwareBelow200StopsIdentified)
{
    const uint8_t aaVersions[][4] = {{0x01, 0x09, 0x00, 0x00}, {0x01, 0xFF, 0xFF, 0xFF}};
    for (const auto& abyVersion : aaVersions)
    {
        std::memset(&m_link.m_info, 0, sizeof(m_link.m_info));
        EXPECT_EQ(ConnectAndIdentify(abyVersion), (RxList{{0x05, -1}}));
        EXPECT_TRUE(SentFrames().empty());
        EXPECT_EQ(Ident().byAddress, 0x13);
        EXPECT_TRUE(m_func.IsReady());
        EXPECT_EQ(int(Ident().bReadDone), 0);
    }
    // The same link with current firmware goes on to read.
    std::memset(&m_link.m_info, 0, sizeof(m_link.m_info));
    EXPECT_EQ(ConnectAndIdentify(s_abyFw250), (RxList{{0x05, 1}}));
    EXPECT_EQ(SentFrames(), std::vector<std::string>{"FA 13 0A 00 00 00 00 12 00 2F FB"});
}

TEST_F(CKordexHandshakeTest, ClockIsAskedOnlyFrom190)
{
    const struct
    {
        uint8_t abyVersion[4];
        std::vector<std::string> vFrames;
    } aCases[] = {
        {{1, 8, 255, 255}, {"FA 13 42 55 FB"}},
        {{1, 9, 0, 0}, {"FA 13 4C 5F FB", "FA 13 42 55 FB"}},
        {{2, 0, 0, 0}, {"FA 13 4C 5F FB", "FA 13 42 55 FB"}},
    };
    for (const auto& c : aCases)
    {
        std::memcpy(Ident().byFwVersion, c.abyVersion, 4);
        Ident().bReadDone = 0;
        Ident().nReadIndex = 53;
        m_func.ReadAllStep(0xA000, false);
        EXPECT_EQ(SentFrames(), c.vFrames) << int(c.abyVersion[0]) << "." << int(c.abyVersion[1]);
        EXPECT_EQ(int(Ident().bReadDone), 1);
    }
}

TEST_F(CKordexHandshakeTest, ReadAllMovesOnlyOnTheAnswerBeingWaitedFor)
{
    m_func.ReadAllStep(-1, false);
    EXPECT_EQ(SentFrames(), std::vector<std::string>{"FA 13 0A 00 00 00 00 12 00 2F FB"});
    m_func.ReadAllStep(0x0000, false);
    EXPECT_EQ(int(Ident().nReadIndex), 1);
    EXPECT_EQ(SentFrames(), std::vector<std::string>{"FA 13 0A 60 00 00 00 10 00 0D FB"});
    // A duplicated answer of the previous read, an answer of a later entry and an address that
    // is no entry at all start no second chain of reads.
    for (int nAddress : {0x0000, 0x0100, 0x0012, 0xA000})
    {
        m_func.ReadAllStep(nAddress, false);
        EXPECT_TRUE(SentFrames().empty()) << nAddress;
        EXPECT_EQ(int(Ident().nReadIndex), 1);
    }
    // Retry repeats the current read; a restart begins at entry 0.
    m_func.ReadAllStep(-1, true);
    EXPECT_EQ(SentFrames(), std::vector<std::string>{"FA 13 0A 60 00 00 00 10 00 0D FB"});
    m_func.ReadAllStep(-1, false);
    EXPECT_EQ(int(Ident().nReadIndex), 0);
    EXPECT_EQ(SentFrames(), std::vector<std::string>{"FA 13 0A 00 00 00 00 12 00 2F FB"});
    // Once the sequence is done, read answers (an infrared code read) are only stored.
    Ident().bReadDone = 1;
    m_func.ReadAllStep(0x0000, false);
    EXPECT_TRUE(SentFrames().empty());
}

TEST_F(CKordexHandshakeTest, TwentyCharacterNamesHaveNoTerminator)
{
    m_func.Connect(true);
    Feed(KordexFrame::Build(0x90, {0x01}));
    Feed(FakeAnswer::Identity("ABCDEFGHIJKLMNOPQRSTUVWXYZ", s_abyFw250, "\xC4\xE9"));
    EXPECT_EQ(std::u16string(RecordText(Ident().szDeviceName).data(), 20), u"ABCDEFGHIJKLMNOPQRST");
    // Bytes are widened one by one, not decoded.
    const auto aszModel = RecordText(Ident().stHdmiInfo.szModelName);
    EXPECT_EQ(aszModel[0], char16_t(0xC4));
    EXPECT_EQ(aszModel[1], char16_t(0xE9));
    EXPECT_EQ(aszModel[2], 0);
}

// The timeout rules, fed one timeout after another.
TEST_F(CKordexHandshakeTest, TimeoutRules)
{
    enum eStep
    {
        TIMEOUT,
        MATCH,
    };
    const struct
    {
        const char* pszName;
        int nMsg;
        bool bIdentified;
        std::vector<eStep> vSteps;
        std::vector<int> vRetryAfter; // the counter after each step
        std::vector<bool> vDropAfter; // dropped after each step
        std::vector<int> vTimeouts;   // what the program was told, in all
    } aCases[] = {
        {"ordinary command gets three attempts",
         KMSG_SYSTEM,
         true,
         {TIMEOUT, TIMEOUT, TIMEOUT},
         {1, 2, 0},
         {false, false, true},
         {0}},
        {"a matched answer resets the shared counter",
         KMSG_WRITE,
         true,
         {TIMEOUT, TIMEOUT, MATCH, TIMEOUT, TIMEOUT, TIMEOUT},
         {1, 2, 0, 1, 2, 0},
         {false, false, true, false, false, true},
         {0}},
        {"identity while not identified is ordinary",
         KMSG_IDENTITY,
         false,
         {TIMEOUT, TIMEOUT, TIMEOUT},
         {1, 2, 0},
         {false, false, true},
         {0}},
        {"identity repeat gives up silently",
         KMSG_IDENTITY,
         true,
         {TIMEOUT, TIMEOUT},
         {2, 0},
         {false, true},
         {}},
        {"firmware chunk passes through", KMSG_FW_DATA, true, {TIMEOUT}, {0}, {true}, {0x0E}},
        {"connect passes through", KMSG_CONNECT, false, {TIMEOUT}, {0}, {true}, {0x10}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        m_link.m_nRetry = 0;
        m_notify.m_vTimeouts.clear();
        Ident().byAddress = c.bIdentified ? 0x13 : 0;
        for (size_t i = 0; i < c.vSteps.size(); ++i)
        {
            if (c.vSteps[i] == TIMEOUT)
            {
                m_link.m_bAnswered = false;
                m_func.OnRxTimeout(c.nMsg);
            }
            else
            {
                m_link.m_nPending = c.nMsg;
                m_link.MatchAnswer(c.nMsg);
            }
            EXPECT_EQ(m_link.m_nRetry, c.vRetryAfter[i]) << "step " << i;
            EXPECT_EQ(m_link.m_bAnswered, c.vDropAfter[i]) << "step " << i;
        }
        EXPECT_EQ(m_notify.m_vTimeouts, c.vTimeouts);
        EXPECT_TRUE(SentFrames().empty());
    }
}

// A link that watches for silence (the network link): no count of misses ends it; a frame is
// written again until the link reports that nothing valid came for its limit.
TEST_F(CKordexHandshakeTest, SilenceRule)
{
    const struct
    {
        const char* pszName;
        int nMsg;
        bool bIdentified;
        std::vector<bool> vSilent;    // what the link reports at each timeout
        std::vector<bool> vDropAfter; // dropped after each timeout
        std::vector<int> vTimeouts;   // what the program was told, in all
    } aCases[] = {
        {"a write is written again while answers may come",
         KMSG_WRITE,
         true,
         {false, false, false, false, false},
         {false, false, false, false, false},
         {}},
        {"a write ends the link once it is silent",
         KMSG_WRITE,
         true,
         {false, true},
         {false, true},
         {0}},
        {"an unanswered keep-alive as well",
         KMSG_SYSTEM,
         true,
         {false, false, false, true},
         {false, false, false, true},
         {0}},
        {"the connect is repeated, then not found",
         KMSG_CONNECT,
         false,
         {false, false, true},
         {false, false, true},
         {0x10}},
        {"identity repeat still gives up silently",
         KMSG_IDENTITY,
         true,
         {false, false},
         {false, true},
         {}},
        {"firmware chunk still passes through", KMSG_FW_DATA, true, {false}, {true}, {0x0E}},
    };
    m_link.m_bWatchesSilence = true;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        m_link.m_nRetry = 0;
        m_notify.m_vTimeouts.clear();
        Ident().byAddress = c.bIdentified ? 0x13 : 0;
        Ident().bReadDone = 1;
        for (size_t i = 0; i < c.vSilent.size(); ++i)
        {
            m_link.m_bSilent = c.vSilent[i];
            m_link.m_bAnswered = false;
            m_func.OnRxTimeout(c.nMsg);
            EXPECT_EQ(m_link.m_bAnswered, c.vDropAfter[i]) << "timeout " << i;
        }
        EXPECT_EQ(m_notify.m_vTimeouts, c.vTimeouts);
        EXPECT_TRUE(SentFrames().empty());
    }

    // A read of the read-all is asked again, as often as it takes, until the link is silent.
    Ident().byAddress = 0;
    m_link.m_bSilent = false;
    m_notify.m_vTimeouts.clear();
    m_func.ReadAllStep(-1, false);
    m_func.ReadAllStep(0x0000, false);
    SentFrames();
    for (int i = 0; i < 2 * CKordexFunc::s_nReadAttempts; ++i)
    {
        m_link.m_bAnswered = false;
        m_func.OnRxTimeout(KMSG_READ);
        EXPECT_EQ(SentFrames(), std::vector<std::string>{"FA 13 0A 60 00 00 00 10 00 0D FB"});
    }
    EXPECT_TRUE(m_notify.m_vTimeouts.empty());
    m_link.m_bSilent = true;
    m_func.OnRxTimeout(KMSG_READ);
    EXPECT_TRUE(SentFrames().empty());
    EXPECT_EQ(m_notify.m_vTimeouts, std::vector<int>{0});
}

// Reads of the read-all are repeated, but several unanswered in a row mean the controller is
// gone: the link ends as for other commands, within a few reply timeouts.
TEST_F(CKordexHandshakeTest, UnansweredReadsAreRepeatedUntilTheLinkCountsAsLost)
{
    m_func.ReadAllStep(-1, false);
    m_func.ReadAllStep(0x0000, false);
    SentFrames();
    m_link.m_nRetry = 0;
    for (int i = 1; i < CKordexFunc::s_nReadAttempts; ++i)
    {
        m_link.m_bAnswered = false;
        m_func.OnRxTimeout(KMSG_READ);
        EXPECT_EQ(SentFrames(), std::vector<std::string>{"FA 13 0A 60 00 00 00 10 00 0D FB"});
        EXPECT_EQ(m_link.m_nRetry, i);
    }
    EXPECT_TRUE(m_notify.m_vTimeouts.empty());
    m_link.m_bAnswered = false;
    m_func.OnRxTimeout(KMSG_READ);
    EXPECT_TRUE(SentFrames().empty());
    EXPECT_TRUE(m_link.m_bAnswered);
    EXPECT_EQ(m_link.m_nRetry, 0);
    EXPECT_EQ(m_notify.m_vTimeouts, std::vector<int>{0});
}

// After the read-all a read of its own stays queued and is written again; it is not replaced
// by a read of the read-all table.
TEST_F(CKordexHandshakeTest, ReadAfterTheReadAllIsRepeatedInPlace)
{
    Ident().bReadDone = 1;
    m_link.m_nRetry = 0;
    m_link.m_bAnswered = false;
    m_func.OnRxTimeout(KMSG_READ);
    EXPECT_TRUE(SentFrames().empty());
    EXPECT_FALSE(m_link.m_bAnswered);
    EXPECT_EQ(m_link.m_nRetry, 1);
}

// A read after the read-all (a learned infrared code) stays queued, so the link repeats that
// very frame; the sequence's first read is not started again.
TEST_F(CKordexHandshakeTest, LateReadIsRepeatedAtItsOwnAddress)
{
    Ident().byAddress = 0x13;
    Ident().bReadDone = 1;
    m_link.m_nRetry = 0;
    for (int nRetry : {1, 2})
    {
        m_link.m_bAnswered = false;
        m_func.OnRxTimeout(KMSG_READ);
        EXPECT_EQ(m_link.m_nRetry, nRetry);
        EXPECT_FALSE(m_link.m_bAnswered) << "dropped";
        EXPECT_TRUE(SentFrames().empty()) << "the read-all was restarted";
    }
}

TEST_F(CKordexHandshakeTest, TimeoutIsTraced)
{
    Trace::SetEnabled(true);
    Trace::SetSink(&CaptureTrace);
    s_sTrace.clear();
    m_func.OnRxTimeout(KMSG_MOTOR);
    EXPECT_NE(s_sTrace.find("OnRxTimeout = 0x00\n"), std::string::npos);
}
} // namespace
