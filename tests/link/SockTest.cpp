#include "link/KordexSock.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/DebugTrace.h"
#include "tests/link/LinkTestUtil.h"

namespace
{
using namespace LinkTest;

TEST(LinkNetworkTransport, AddressTextGivesHostAndPort)
{
    const struct
    {
        const char* pszText;
        bool bValid;
        const char* pszHost;
        int nPort;
    } aCases[] = {
        {"192.168.0.10", true, "192.168.0.10", 65535},
        {"192.168.0.10:5000", true, "192.168.0.10", 5000},
        {"controller.local:0", true, "controller.local", 0},
        {"a:b:7", true, "a:b", 7},
        {"", false, "", 0},
        {":5000", false, "", 0},
        {"10.0.0.5:", false, "", 0},
        {"10.0.0.5:65536", false, "", 0},
        {"10.0.0.5:50a", false, "", 0},
        {"10.0.0.5:-1", false, "", 0},
        // Only four decimal parts make an address; the resolver's short forms are refused.
        {"10.0.0", false, "", 0},
        {"192.0.2:5000", false, "", 0},
        {"10", false, "", 0},
        {"0x7f.1", false, "", 0},
        {"999.1.2.3", false, "", 0},
        {"10.0.0.1.", false, "", 0},
        {"010.0.0.1", false, "", 0},
        {"1.2.3.4.5", false, "", 0},
        {"room204.school.lan", true, "room204.school.lan", 65535},
        {"10-0-0-1", true, "10-0-0-1", 65535},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszText);
        std::string strHost;
        int nPort = -1;
        ASSERT_EQ(CKordexSock::ParseAddress(c.pszText, strHost, nPort), c.bValid);
        if (c.bValid)
        {
            EXPECT_EQ(strHost, c.pszHost);
            EXPECT_EQ(nPort, c.nPort);
        }
    }
}

TEST(LinkNetworkTransport, OpenFailsWithoutLeavingASocket)
{
    for (const char* pszText : {"", "127.0.0.1:70000", "127.0.0.1:x"})
    {
        SCOPED_TRACE(pszText);
        CKordexSock sock;
        EXPECT_EQ(sock.Open(pszText), 0);
        EXPECT_EQ(sock.GetState(), CWinSockWrapper::SOCKSTATE_NONE);
        EXPECT_EQ(sock.GetLastError(), CWinSockWrapper::s_nErrInvalid);
        const std::vector<uint8_t> vFrame = Frame(0x42);
        EXPECT_EQ(sock.TxD(0x02, 5, vFrame.data(), 1000), 0) << "a closed link queues nothing";
    }
}

// The link against a scripted controller on loopback.
class CLinkSockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_peer.IsBound());
        m_func.SetNotify(&m_recorder);
        m_func.AttachNetwork(&m_sock);
        // Scripted exchanges take their time: each frame waits its own reply timeout.
        m_sock.SetTiming(Patient());
        ASSERT_EQ(m_sock.Open(m_peer.Address()), 1);
        EXPECT_TRUE(m_sock.IsOpen());
        EXPECT_FALSE(m_sock.IsBroadcast());
    }
    void TearDown() override
    {
        m_sock.Close();
        m_func.AttachNetwork(nullptr);
        m_func.SetNotify(nullptr);
    }
    static stLinkTiming Patient()
    {
        stLinkTiming timing;
        timing.dwReplyFloorMs = timing.dwReplyCeilingMs = 60000;
        timing.dwFirstReplyMs = timing.dwRetryGapMs = 60000;
        timing.dwFindMs = timing.dwSilenceMs = 60000;
        return timing;
    }
    // Small timings for lost frames and silent controllers; the find and silence limits are
    // long unless a test is about them, so that no outcome depends on the machine's speed.
    static stLinkTiming Quick(uint32_t dwFindMs = 60000, uint32_t dwSilenceMs = 60000)
    {
        stLinkTiming timing;
        timing.dwReplyFloorMs = 1;
        timing.dwFirstReplyMs = 5;
        timing.dwRetryGapMs = 10;
        timing.dwFindMs = dwFindMs;
        timing.dwSilenceMs = dwSilenceMs;
        return timing;
    }
    void Reopen(const stLinkTiming& timing)
    {
        m_sock.Close();
        m_sock.SetTiming(timing);
        ASSERT_EQ(m_sock.Open(m_peer.Address()), 1);
    }
    // One exchange answered: the controller has been heard. On a slow machine (a sanitizer
    // build) the short first reply time may run out before the peer answers, so every copy
    // that arrives is answered, as a controller does, and none is left for the test's next
    // frame.
    void Heard()
    {
        ASSERT_EQ(Send(0x00, Frame(0x40, {0x00}), 1000), 1);
        ASSERT_EQ(m_peer.Receive(2s), Frame(0x40, {0x00}));
        ASSERT_TRUE(m_peer.Reply(Frame(0x80, {0x00})));
        const auto tpEnd = std::chrono::steady_clock::now() + 5s;
        while (!m_recorder.WaitFor('D', 0x00, 1, 20ms) && std::chrono::steady_clock::now() < tpEnd)
            while (m_peer.Receive(1ms) == Frame(0x40, {0x00}))
                ASSERT_TRUE(m_peer.Reply(Frame(0x80, {0x00})));
        ASSERT_TRUE(m_recorder.WaitFor('D', 0x00, 1, 2s));
        while (m_peer.Receive(50ms) == Frame(0x40, {0x00}))
        {
        }
    }
    int Send(int nMsg, const std::vector<uint8_t>& vFrame, uint32_t dwTimeoutMs)
    {
        return m_sock.TxD(nMsg, static_cast<int>(vFrame.size()), vFrame.data(), dwTimeoutMs);
    }
    sockaddr_in SockAddress() const
    {
        sockaddr_in addr = m_sock.GetLocalAddress();
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return addr;
    }

    CUdpPeer m_peer;
    CRecorder m_recorder;
    CKordexFunc m_func;
    CKordexSock m_sock{&m_func};
};

TEST_F(CLinkSockTest, QueuedFramesGoOutOneByOneAsAnswersArrive)
{
    const std::vector<uint8_t> vStatus = Frame(0x42);
    const std::vector<uint8_t> vIdentity = Frame(0x45);
    ASSERT_EQ(Send(0x02, vStatus, 60000), 1);
    ASSERT_EQ(Send(0x05, vIdentity, 60000), 1);
    EXPECT_EQ(m_peer.Receive(2s), vStatus);
    EXPECT_FALSE(m_peer.Receive(100ms).has_value()) << "one frame in flight";
    // Two answers in one datagram: the first releases the queue, the second is just posted.
    std::vector<uint8_t> vAnswers = Frame(0x80, {0x00});
    const std::vector<uint8_t> vAnswer82 = Frame(0x82, std::vector<uint8_t>(49, 0));
    vAnswers.insert(vAnswers.end(), vAnswer82.begin(), vAnswer82.end());
    ASSERT_TRUE(m_peer.Reply(vAnswers));
    EXPECT_EQ(m_peer.Receive(5s), vIdentity);
    EXPECT_TRUE(m_recorder.WaitFor('D', 0x02, 1, 2s));
    EXPECT_EQ(m_recorder.Count('D', 0x00), 1u);
}

// A read is answered with its address: a late or duplicated answer to the previous read does
// not release the read in flight (it would be dropped, and with its own answer lost the
// read-all would stall with nothing left to time out).
TEST_F(CLinkSockTest, RepeatedAnswerToAnEarlierReadDoesNotReleaseTheReadInFlight)
{
    auto Read = [](uint16_t wAddress)
    {
        return Frame(0x0A, {static_cast<uint8_t>(wAddress), static_cast<uint8_t>(wAddress >> 8), 0,
                            0, 2, 0});
    };
    auto Answer = [](uint16_t wAddress)
    {
        return Frame(0x8A, {static_cast<uint8_t>(wAddress), static_cast<uint8_t>(wAddress >> 8), 0,
                            0, 2, 0, 0x11, 0x22});
    };
    ASSERT_EQ(Send(KMSG_READ, Read(0x0000), 60000), 1);
    EXPECT_EQ(m_peer.Receive(2s), Read(0x0000));
    ASSERT_TRUE(m_peer.Reply(Answer(0x0000)));
    ASSERT_TRUE(m_recorder.WaitFor('D', KMSG_READ, 1, 2s));
    ASSERT_EQ(Send(KMSG_READ, Read(0x0060), 60000), 1);
    EXPECT_EQ(m_peer.Receive(2s), Read(0x0060));
    ASSERT_EQ(Send(0x02, Frame(0x42), 60000), 1);

    ASSERT_TRUE(m_peer.Reply(Answer(0x0000)));
    ASSERT_TRUE(m_recorder.WaitFor('D', KMSG_READ, 2, 2s));
    EXPECT_EQ(m_sock.Sender().PendingMsg(), KMSG_READ) << "still waiting for 0x0060";
    EXPECT_FALSE(m_peer.Receive(100ms).has_value());

    ASSERT_TRUE(m_peer.Reply(Answer(0x0060)));
    EXPECT_EQ(m_peer.Receive(2s), Frame(0x42)) << "the real answer releases the queue";
}

TEST_F(CLinkSockTest, FramesFromOtherSendersAndOversizedDatagramsAreIgnored)
{
    ASSERT_EQ(Send(0x00, Frame(0x40, {0x00}), 0), 1);
    ASSERT_TRUE(m_peer.Receive(2s).has_value());
    const std::vector<uint8_t> vAnswer = Frame(0x80, {0x00});
    CUdpPeer otherPort("127.0.0.1");
    CUdpPeer otherHost("127.0.0.2");
    ASSERT_TRUE(otherPort.SendTo(SockAddress(), vAnswer));
    if (otherHost.IsBound())
    {
        ASSERT_TRUE(otherHost.SendTo(SockAddress(), vAnswer));
    }
    std::vector<uint8_t> vHuge(4096, 0xEE);
    std::copy(vAnswer.begin(), vAnswer.end(), vHuge.begin());
    ASSERT_TRUE(m_peer.Reply(vHuge));
    ASSERT_TRUE(m_peer.Reply({}));
    ASSERT_TRUE(m_peer.Reply(vAnswer));
    // Datagrams are handled in order: once a last answer of another kind has been handled,
    // everything sent before it has been too.
    ASSERT_TRUE(m_peer.Reply(Frame(0x90, {0x00})));
    ASSERT_TRUE(m_recorder.WaitFor('D', KMSG_CONNECT, 1, 2s));
    EXPECT_EQ(m_recorder.Count('D', 0x00), 1u) << "only the peer's last datagram counted";
    EXPECT_EQ(m_sock.GetRecvLoopState(), CWinSockWrapper::RECVLOOP_RUNNING);
}

// Misses are not counted: a frame whose copies are lost goes on being written while the
// controller may still answer, and its answer then lets the queue go on.
TEST_F(CLinkSockTest, LostCopiesAreWrittenAgainUntilOneIsAnswered)
{
    Reopen(Quick());
    Heard();
    const std::vector<uint8_t> vWrite = Frame(0x0B, {0x00, 0x04, 0, 0, 1, 0, 7});
    ASSERT_EQ(Send(0x0B, vWrite, 1000), 1);
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(m_peer.Receive(2s), vWrite) << "copy " << i + 1;
    ASSERT_TRUE(m_peer.Reply(Frame(0x8B, {0x00})));
    ASSERT_TRUE(m_recorder.WaitFor('D', 0x0B, 1, 2s));
    EXPECT_EQ(m_recorder.Count('T', 0), 0u) << "six lost copies do not end the link";
}

// A controller that stops answering ends the link once nothing valid came for the silence
// limit.
TEST_F(CLinkSockTest, SilentControllerEndsTheLinkAfterTheSilenceLimit)
{
    Reopen(Quick(60000, 100));
    Heard();
    const std::vector<uint8_t> vWrite = Frame(0x0B, {0x00, 0x04, 0, 0, 1, 0, 7});
    ASSERT_EQ(Send(0x0B, vWrite, 1000), 1);
    EXPECT_EQ(m_peer.Receive(2s), vWrite);
    ASSERT_TRUE(m_recorder.WaitFor('T', 0, 1, 5s)) << "the lost-link notice";
    EXPECT_GE(m_sock.Sender().ReplyTimer().SilentFor(std::chrono::steady_clock::now()), 100ms);
    EXPECT_EQ(m_recorder.Count('D', 0x0B), 0u);
    while (m_peer.Receive(100ms).has_value())
    {
    }
    EXPECT_EQ(m_sock.QueuedFrames(), 0u) << "the frame was dropped";
}

// The connect is written again within the find limit; a controller that answers a later copy
// is found.
TEST_F(CLinkSockTest, ConnectIsRepeatedUntilAnsweredOrTheFindLimitRunsOut)
{
    Reopen(Quick());
    const std::vector<uint8_t> vConnect = Frame(0x50, {0x01});
    ASSERT_EQ(Send(KMSG_CONNECT, vConnect, 1000), 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(m_peer.Receive(2s), vConnect) << "copy " << i + 1;
    ASSERT_TRUE(m_peer.Reply(Frame(0x90, {0x01})));
    ASSERT_TRUE(m_recorder.WaitFor('D', KMSG_CONNECT, 1, 2s));
    EXPECT_EQ(m_recorder.Count('T', KMSG_CONNECT), 0u);

    // Nobody answers: "not found" once the find limit is over.
    Reopen(Quick(100));
    ASSERT_EQ(Send(KMSG_CONNECT, vConnect, 1000), 1);
    // Copies of the identity request that the answer started may still be on their way.
    std::optional<std::vector<uint8_t>> vNext;
    do
        vNext = m_peer.Receive(2s);
    while (vNext && *vNext == Frame(0x45));
    EXPECT_EQ(vNext, vConnect);
    EXPECT_TRUE(m_recorder.WaitFor('T', KMSG_CONNECT, 1, 5s));
    EXPECT_EQ(m_recorder.Count('T', 0), 0u);
}

TEST_F(CLinkSockTest, UnansweredKeepAliveEndsTheLinkAfterTheSilenceLimit)
{
    stLinkTiming timing = Quick(60000, 100);
    timing.dwKeepAliveMs = 20;
    Reopen(timing);
    EXPECT_FALSE(m_sock.IsKeepAlive());
    Heard();
    m_sock.OnReadAllDone();
    EXPECT_TRUE(m_sock.IsKeepAlive());
    EXPECT_EQ(m_sock.Sender().IdleLimit(), 20u);
    EXPECT_EQ(stLinkTiming{}.dwKeepAliveMs, CKordexSock::s_dwKeepAliveMs) << "the default";
    const std::vector<uint8_t> vKeepAlive = {0xFA, 0x13, 0x40, 0x00, 0x53, 0xFB};
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(m_peer.Receive(3s), vKeepAlive) << "copy " << i + 1;
    EXPECT_TRUE(m_recorder.WaitFor('T', 0, 1, 5s));
}

TEST_F(CLinkSockTest, CloseOfAReadyLinkSendsTheDisconnectAndZeroesTheRecord)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_sock.InfoLock());
        m_sock.Info().stIdent.byAddress = 0x13;
        m_sock.Info().stConfig.byReg0400[0] = 0x55;
    }
    m_sock.OnReadAllDone();
    m_sock.Close();
    EXPECT_EQ(m_peer.Receive(2s), (std::vector<uint8_t>{0xFA, 0x13, 0x50, 0x00, 0x63, 0xFB}));
    EXPECT_FALSE(m_sock.IsOpen());
    EXPECT_FALSE(m_sock.IsKeepAlive());
    EXPECT_EQ(m_sock.Info().stIdent.byAddress, 0);
    EXPECT_EQ(m_sock.Info().stConfig.byReg0400[0], 0);

    // A link that is not ready closes silently.
    ASSERT_EQ(m_sock.Open(m_peer.Address()), 1);
    m_sock.Close();
    EXPECT_FALSE(m_peer.Receive(200ms).has_value());
}

std::mutex g_mtxTrace;
std::string g_strTrace;
void CollectTrace(std::string_view sv)
{
    std::lock_guard<std::mutex> lock(g_mtxTrace);
    g_strTrace += sv;
}

TEST_F(CLinkSockTest, EveryFrameIsTraced)
{
    Trace::SetSink(&CollectTrace);
    Trace::SetEnabled(true);
    Send(0x00, Frame(0x40, {0x00}), 0);
    Trace::SetEnabled(false);
    Trace::SetSink(nullptr);
    std::lock_guard<std::mutex> lock(g_mtxTrace);
    EXPECT_NE(g_strTrace.find("CKordexSock::TxD [0x00][006] >> FA 13 40 00 53 FB | system\n"),
              std::string::npos)
        << g_strTrace;
}
} // namespace
