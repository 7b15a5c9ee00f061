/*
 * Checks the datagram socket wrapper with real sockets on the loopback interface: return values
 * and error codes, state changes, the broadcast switch, and the receive thread. Tests that need
 * incoming data use a subclass that moves each arrival out of the receive buffer into a list,
 * which the test thread waits on and then compares. The order of calls matters throughout: create,
 * set the peer, then send, since the first send is what starts receiving. Closing stops the thread
 * and returns the socket to its initial state.
 */
#include "common/WinSockWrapper.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "tests/link/LinkTestUtil.h"

namespace
{
using namespace LinkTest;

// Keeps every datagram that reached the receive buffer.
class CCaptureSock : public CWinSockWrapper
{
public:
    // Close must run here and not be left to the base destructor: by then the mutex, condition
    // variable and list below would be gone while the receive thread could still be using them.
    ~CCaptureSock() override { Close(); }

    // Counts everything since construction, because chunks are never removed. A test waiting for a
    // second arrival must therefore pass 2, not 1. Returns false on timeout.
    bool WaitChunks(size_t nCount, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, timeout, [&] { return m_vChunks.size() >= nCount; });
    }
    // Returns a copy made under the lock, so the caller can index it while the receive thread goes
    // on appending.
    std::vector<std::vector<uint8_t>> Chunks()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vChunks;
    }

protected:
    // Emptying the buffer after each copy keeps arrivals apart; without it the second chunk would
    // begin with the bytes of the first. The buffer lock is released before the list mutex is
    // taken, so the two are never held together.
    void OnDataAppended() override
    {
        std::vector<uint8_t> vBytes;
        {
            auto lock = Lock();
            vBytes.assign(Head(), Head() + Size());
            CSafeBuffer::Clear();
        }
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_vChunks.push_back(std::move(vBytes));
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::vector<std::vector<uint8_t>> m_vChunks;
};

sockaddr_in AddressOf(const CWinSockWrapper& sock)
{
    sockaddr_in addr = sock.GetLocalAddress();
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

TEST(LinkSocket, OperationsFailWithTheirErrorCodes)
{
    // Static, so the lambdas below can use it without a capture.
    static const uint8_t abyData[1] = {0x55};
    const struct
    {
        const char* pszName;
        std::function<int(CWinSockWrapper&)> fnRun;
        int nResult;
        int nError;
    } aCases[] = {
        {"create while a socket exists",
         [](CWinSockWrapper& s)
         {
             s.Create();
             return s.Create();
         },
         0, CWinSockWrapper::s_nErrAccess},
        {"set peer without a socket", [](CWinSockWrapper& s) { return s.SetPeer("127.0.0.1", 1); },
         0, CWinSockWrapper::s_nErrNotSocket},
        {"port 65536",
         [](CWinSockWrapper& s)
         {
             // One above 65535, the largest value a 16-bit port can hold.
             s.Create();
             return s.SetPeer("127.0.0.1", 65536);
         },
         0, CWinSockWrapper::s_nErrInvalid},
        {"send before a peer is set",
         [](CWinSockWrapper& s)
         {
             s.Create();
             return s.Send(abyData, 1);
         },
         -1, CWinSockWrapper::s_nErrNotConnected},
        {"send without data",
         [](CWinSockWrapper& s)
         {
             s.Create();
             // The peer is set so that the zero length is the only thing left to fail on.
             s.SetPeer("127.0.0.1", 9);
             return s.Send(abyData, 0);
         },
         -1, CWinSockWrapper::s_nErrFault},
        {"send on a closed socket",
         [](CWinSockWrapper& s)
         {
             s.Create();
             s.SetPeer("127.0.0.1", 9);
             // A peer was set before closing, yet the expected error is the missing socket, not
             // the missing peer.
             s.Close();
             return s.Send(abyData, 1);
         },
         -1, CWinSockWrapper::s_nErrNotSocket},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        CWinSockWrapper sock;
        EXPECT_EQ(c.fnRun(sock), c.nResult);
        EXPECT_EQ(sock.GetLastError(), c.nError);
    }
}

TEST(LinkSocket, StatesFollowCreatePeerAndClose)
{
    CWinSockWrapper sock;
    EXPECT_EQ(sock.GetState(), CWinSockWrapper::SOCKSTATE_NONE);
    ASSERT_EQ(sock.Create(), 1);
    EXPECT_EQ(sock.GetState(), CWinSockWrapper::SOCKSTATE_CREATED);
    EXPECT_EQ(sock.GetKind(), CWinSockWrapper::SOCKKIND_DGRAM);
    ASSERT_EQ(sock.SetPeer("localhost", 5000), 1);
    EXPECT_EQ(sock.GetState(), CWinSockWrapper::SOCKSTATE_PEER);
    EXPECT_EQ(ntohl(sock.GetPeer().sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_EQ(ntohs(sock.GetPeer().sin_port), 5000);
    sock.Close();
    EXPECT_EQ(sock.GetState(), CWinSockWrapper::SOCKSTATE_NONE);
    EXPECT_EQ(sock.Create(), 1) << "a closed socket can be created again";
}

// Only the limited broadcast address may switch broadcast on. Nothing is sent here.
TEST(LinkSocket, BroadcastOnlyForTheLimitedBroadcastAddress)
{
    const struct
    {
        const char* pszHost;
        bool bBroadcast;
    } aCases[] = {
        {"255.255.255.255", true},
        {"127.0.0.1", false},
        {"127.255.255.255", false},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszHost);
        CWinSockWrapper sock;
        ASSERT_EQ(sock.Create(), 1);
        ASSERT_EQ(sock.SetPeer(c.pszHost, 5000), 1);
        EXPECT_EQ(sock.IsBroadcast(), c.bBroadcast);
        // Setting a peer alone does not start the receive loop.
        EXPECT_EQ(sock.GetRecvLoopState(), CWinSockWrapper::RECVLOOP_STOPPED);
    }
}

class CLinkSocketTraffic : public ::testing::Test
{
protected:
    // Leaves each test with a running receive loop and no chunks captured, as the peer has only
    // received so far.
    void SetUp() override
    {
        ASSERT_TRUE(m_peer.IsBound());
        ASSERT_EQ(m_sock.Create(), 1);
        ASSERT_EQ(m_sock.SetPeer("127.0.0.1", m_peer.Port()), 1);
        // The first send starts the receive thread.
        ASSERT_EQ(m_sock.Send(m_abyHello, sizeof(m_abyHello)), 3);
        auto vGot = m_peer.Receive(2s);
        ASSERT_TRUE(vGot.has_value());
        EXPECT_EQ(*vGot, std::vector<uint8_t>(m_abyHello, m_abyHello + 3));
        EXPECT_EQ(m_sock.GetRecvLoopState(), CWinSockWrapper::RECVLOOP_RUNNING);
    }

    const uint8_t m_abyHello[3] = {1, 2, 3};
    CUdpPeer m_peer;
    CCaptureSock m_sock;
};

TEST_F(CLinkSocketTraffic, PeerDatagramsReachTheBuffer)
{
    ASSERT_TRUE(m_peer.Reply({0xFA, 0x13}));
    ASSERT_TRUE(m_peer.Reply({0x80, 0x00}));
    // Both arrivals must be in before the list is indexed below.
    ASSERT_TRUE(m_sock.WaitChunks(2, 2s));
    EXPECT_EQ(m_sock.Chunks()[0], (std::vector<uint8_t>{0xFA, 0x13}));
    EXPECT_EQ(m_sock.Chunks()[1], (std::vector<uint8_t>{0x80, 0x00}));
    EXPECT_TRUE(m_sock.IsConnected());
    EXPECT_EQ(ntohs(m_sock.GetLastSender().sin_port), m_peer.Port());
}

// Datagrams from anyone but the peer, and datagrams that one sender can use to upset the
// receive loop, cost only themselves: the next datagram from the peer still arrives.
TEST_F(CLinkSocketTraffic, ForeignAndHostileDatagramsAreDroppedAndTheLoopGoesOn)
{
    const sockaddr_in addrSock = AddressOf(m_sock);
    CUdpPeer otherPort("127.0.0.1");
    CUdpPeer otherHost("127.0.0.2");
    const struct
    {
        const char* pszName;
        std::function<bool()> fnSend;
    } aCases[] = {
        {"same host, other port", [&] { return otherPort.SendTo(addrSock, {0xEE}); }},
        {"other host, peer's port number", [&] { return otherHost.SendTo(addrSock, {0xEE}); }},
        {"empty datagram", [&] { return m_peer.SendTo(addrSock, {}); }},
        {"datagram larger than the receive size",
         [&] { return m_peer.SendTo(addrSock, std::vector<uint8_t>(3000, 0xEE)); }},
    };
    // Serves as both the expected chunk count and the marker byte. The first case sends {0x42, 0}
    // and then expects one chunk ending in 0. A skipped case does not advance it.
    size_t nExpected = 0;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // The second loopback address cannot be bound on every system, so its case is left out
        // there.
        if (!otherHost.IsBound() && std::string(c.pszName).find("other host") == 0)
            continue;
        ASSERT_TRUE(c.fnSend());
        // This marker follows the unwanted datagram. Had that one been accepted too, the count
        // checked below would be one too high.
        ASSERT_TRUE(m_peer.SendTo(addrSock, {0x42, static_cast<uint8_t>(nExpected)}));
        ++nExpected;
        ASSERT_TRUE(m_sock.WaitChunks(nExpected, 2s));
        const auto vChunks = m_sock.Chunks();
        ASSERT_EQ(vChunks.size(), nExpected) << "only the peer's datagram is taken";
        EXPECT_EQ(vChunks.back(),
                  (std::vector<uint8_t>{0x42, static_cast<uint8_t>(nExpected - 1)}));
        EXPECT_EQ(m_sock.GetRecvLoopState(), CWinSockWrapper::RECVLOOP_RUNNING);
    }
}

TEST(LinkSocket, PortUnreachableAnswerDoesNotEndTheLoop)
{
    // Binding a temporary peer finds a free port; leaving the scope releases it, so nobody listens
    // there when the pings go out.
    int nDeadPort = 0;
    {
        CUdpPeer gone;
        nDeadPort = gone.Port();
    }
    CCaptureSock sock;
    ASSERT_EQ(sock.Create(), 1);
    ASSERT_EQ(sock.SetPeer("127.0.0.1", nDeadPort), 1);
    const uint8_t abyPing[1] = {0x11};
    // Each of these draws an ICMP port-unreachable from the loopback interface.
    for (int i = 0; i < 3; ++i)
        sock.Send(abyPing, 1);
    // Takes the same port again, because only a sender matching the configured peer is accepted.
    CUdpPeer revived("127.0.0.1", nDeadPort);
    if (!revived.IsBound())
        GTEST_SKIP() << "the port was taken by another program meanwhile";
    ASSERT_TRUE(revived.SendTo(AddressOf(sock), {0x42}));
    ASSERT_TRUE(sock.WaitChunks(1, 2s));
    EXPECT_EQ(sock.GetRecvLoopState(), CWinSockWrapper::RECVLOOP_RUNNING);
}

TEST_F(CLinkSocketTraffic, CloseEndsTheReceiveThread)
{
    m_sock.Close();
    // Checked without waiting: the loop must already have stopped when Close returns.
    EXPECT_EQ(m_sock.GetRecvLoopState(), CWinSockWrapper::RECVLOOP_STOPPED);
    EXPECT_EQ(m_sock.GetState(), CWinSockWrapper::SOCKSTATE_NONE);
    // Open again: a new receive thread serves the new socket.
    ASSERT_EQ(m_sock.Create(), 1);
    // The peer has to be set again for the new socket before it can send.
    ASSERT_EQ(m_sock.SetPeer("127.0.0.1", m_peer.Port()), 1);
    ASSERT_EQ(m_sock.Send(m_abyHello, 3), 3);
    ASSERT_TRUE(m_peer.Receive(2s).has_value());
    ASSERT_TRUE(m_peer.Reply({0x99}));
    // One chunk is enough, since nothing was sent to the socket before it was closed.
    EXPECT_TRUE(m_sock.WaitChunks(1, 2s));
}
} // namespace
