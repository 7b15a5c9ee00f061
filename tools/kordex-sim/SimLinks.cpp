/*
 * Moves frames between the simulator and its clients over UDP sockets and a pseudo-terminal.
 * Received bytes gather in a buffer per sender; frames cut out of it go to CKordexSim::OnFrame
 * with a reply function, and answers not sent at once wait in a queue ordered by due time for a
 * send thread. A fragment that gets no more bytes is handed on as stale after the resync wait. A
 * UDP link runs two threads of its own or is served by those of a pool, which must be started
 * first. Descriptors are closed only after the threads using them have ended or let go.
 */
#include "tools/kordex-sim/SimLinks.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/DebugTrace.h"
#include "tools/kordex-sim/KordexSim.h"
#include "tools/kordex-sim/SimFrame.h"

using Clock = std::chrono::steady_clock;

namespace
{
// Largest datagram the socket takes in at once (any UDP datagram fits).
constexpr size_t s_nRxDatagram = 65536;
// A pseudo-terminal write that cannot go on for this long drops the rest: nobody reads.
constexpr int s_nTxStallMs = 500;

// Packs a sender into one map key, the address in network order above the 16 bits of the port:
// address 0x0100007F and port 0x3930 give 0x0100007F3930. FlushStale takes the key apart again, so
// both must change together.
uint64_t PeerKey(const sockaddr_in& st)
{
    return static_cast<uint64_t>(st.sin_addr.s_addr) << 16 | st.sin_port;
}

// Cuts the frames out of a stream, drops what it consumed and counts the skipped bytes.
template <typename OnFrameFn>
void CutFrames(CKordexSim& sim, stSIMSTREAM& stream, bool bAgent, bool bStale, OnFrameFn fnFrame)
{
    uint64_t nDiscarded = 0;
    // fnFrame runs inside Cut while the buffer is in use, so it must not touch the stream; the
    // erase waits for Cut to return.
    const size_t nUsed =
        SimFrame::Cut(stream.vBuf.data(), stream.vBuf.size(), bAgent, bStale, fnFrame, &nDiscarded);
    stream.vBuf.erase(stream.vBuf.begin(), stream.vBuf.begin() + static_cast<ptrdiff_t>(nUsed));
    if (nDiscarded)
        sim.CountDiscarded(nDiscarded, false);
}

// How long a partial frame may wait for its next bytes; never 0, which would give up every
// frame that arrives in pieces.
int ResyncMs(const CKordexSim& sim)
{
    // The upper limit keeps this a valid poll timeout: 0xFFFFFFFF cast to int unclamped would be
    // -1, an endless wait. 0 becomes 1, 90000 becomes 60000.
    return static_cast<int>(std::clamp<uint32_t>(sim.Options().dwResyncMs, 1, 60000));
}

// The loops do not read the event back, so it stays readable until closed: a thread that reaches
// its wait only after the wake still returns at once.
void Wake(int fd)
{
    const uint64_t n = 1;
    if (fd >= 0)
        (void)!write(fd, &n, sizeof n);
}

// Ends a transport's receive and send threads: the receive thread waits on the wake event,
// the send thread on the output queue.
void StopWorkers(std::atomic<bool>& bRunning, int fdWake, CSimOutQueue& out, std::thread& rx,
                 std::thread& tx)
{
    bRunning = false;
    Wake(fdWake);
    out.Stop();
    if (rx.joinable())
        rx.join();
    if (tx.joinable())
        tx.join();
}

stTAPFRAME UdpTapHead(ETapDir eDir, const sockaddr_in& src, const sockaddr_in& dst)
{
    stTAPFRAME head;
    head.nTimeUs = CFrameTap::NowUs();
    head.eDir = eDir;
    head.eLink = ETapLink::Udp;
    head.dwSrcIp = ntohl(src.sin_addr.s_addr);
    head.wSrcPort = ntohs(src.sin_port);
    head.dwDstIp = ntohl(dst.sin_addr.s_addr);
    head.wDstPort = ntohs(dst.sin_port);
    // A socket bound to any address sends from the address of the route to its peer.
    if (eDir == ETapDir::Sent && head.dwSrcIp == INADDR_ANY)
        head.dwSrcIp = CFrameTap::SourceFor(head.dwDstIp);
    // The socket does not tell which local address was hit, so the one that routes back to the
    // sender is reported.
    if (eDir == ETapDir::Received && head.dwDstIp == INADDR_ANY)
        head.dwDstIp = CFrameTap::SourceFor(head.dwSrcIp);
    return head;
}

stTAPFRAME SerialTapHead(ETapDir eDir)
{
    stTAPFRAME head;
    head.nTimeUs = CFrameTap::NowUs();
    head.eDir = eDir;
    head.eLink = ETapLink::Serial;
    return head;
}
} // namespace

// --- send queue ---

void CSimOutQueue::Push(stSIMOUT&& out)
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        // upper_bound puts the item behind those due at the same time: with 10, 20, 20, 30
        // waiting, a new 20 goes in just before the 30.
        auto it = std::upper_bound(m_queue.begin(), m_queue.end(), out.tpDue,
                                   [](Clock::time_point tp, const stSIMOUT& item)
                                   { return tp < item.tpDue; });
        m_queue.insert(it, std::move(out));
    }
    m_cv.notify_all();
}

// Looks at the queue afresh after every wake-up, because an earlier item may have come in or Stop
// may have emptied it. The stop is checked first, so even items already due are not given out
// after it.
bool CSimOutQueue::Pop(stSIMOUT& out)
{
    std::unique_lock<std::mutex> lock(m_mtx);
    for (;;)
    {
        if (m_bStopped)
            return false;
        if (m_queue.empty())
        {
            m_cv.wait(lock);
            continue;
        }
        // A copy, because the wait releases the mutex and a Push or Stop may then move or destroy
        // the head.
        const Clock::time_point tpDue = m_queue.front().tpDue;
        if (Clock::now() >= tpDue)
            break;
        m_cv.wait_until(lock, tpDue);
    }
    out = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

// Only the stop ends this wait early; when a Push wakes it, the condition fails and it sleeps on.
bool CSimOutQueue::SleepUntil(Clock::time_point tp)
{
    std::unique_lock<std::mutex> lock(m_mtx);
    m_cv.wait_until(lock, tp, [&] { return m_bStopped; });
    return !m_bStopped;
}

void CSimOutQueue::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_bStopped = true;
        m_queue.clear();
    }
    m_cv.notify_all();
}

// Has to come before the sender thread starts, or its first Pop after an earlier Stop fails.
void CSimOutQueue::Restart()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bStopped = false;
    m_queue.clear();
}

// --- UDP ---

CSimUdp::~CSimUdp()
{
    Stop();
}

// Returns the bound port, or -1 with everything opened so far closed again. Port 0 takes a free
// port, which getsockname reads back. With a pool the link has no threads or wake event of its
// own, and Add fails unless the pool has its epoll descriptor.
int CSimUdp::Start(const std::string& strHost, int nPort, CSimUdpPool* pPool)
{
    if (m_bRunning || nPort < 0 || nPort > 65535)
        return -1;
    sockaddr_in stAddr{};
    stAddr.sin_family = AF_INET;
    stAddr.sin_port = htons(static_cast<uint16_t>(nPort));
    if (inet_pton(AF_INET, strHost.c_str(), &stAddr.sin_addr) != 1)
    {
        addrinfo stHints{};
        stHints.ai_family = AF_INET;
        stHints.ai_socktype = SOCK_DGRAM;
        addrinfo* pInfo = nullptr;
        if (getaddrinfo(strHost.c_str(), nullptr, &stHints, &pInfo) != 0 || !pInfo)
            return -1;
        stAddr.sin_addr = reinterpret_cast<sockaddr_in*>(pInfo->ai_addr)->sin_addr;
        freeaddrinfo(pInfo);
    }
    // A pooled socket does not block, because the pool's threads serve many links and one full
    // socket must not hold up the rest.
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | (pPool ? SOCK_NONBLOCK : 0), 0);
    if (pPool == nullptr)
        m_fdWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    socklen_t nLen = sizeof stAddr;
    if (m_fd < 0 || (pPool == nullptr && m_fdWake < 0) ||
        bind(m_fd, reinterpret_cast<sockaddr*>(&stAddr), nLen) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&stAddr), &nLen) != 0)
    {
        Stop();
        return -1;
    }
    m_nPort = ntohs(stAddr.sin_port);
    m_stLocal = stAddr;
    m_bRunning = true;
    if (pPool != nullptr)
    {
        // Stored before Add, since the pool may serve this link as soon as it is registered and
        // Queue picks its path by this pointer. Stop also needs it to undo a failed Add.
        m_pPool = pPool;
        if (!pPool->Add(this))
        {
            Stop();
            return -1;
        }
        return m_nPort;
    }
    m_out.Restart();
    m_rxThread = std::thread(&CSimUdp::RxLoop, this);
    m_txThread = std::thread(&CSimUdp::TxLoop, this);
    return m_nPort;
}

// Works after any stage of Start and may be repeated. It must not be called from a frame handler:
// the receive thread would wait for its own end or, in a pool, for a lock it already holds.
void CSimUdp::Stop()
{
    if (m_pPool != nullptr)
    {
        // Returns only when no pool thread is using the link, so the socket can be closed below.
        m_pPool->Remove(this);
        m_pPool = nullptr;
        m_bRunning = false;
    }
    StopWorkers(m_bRunning, m_fdWake, m_out, m_rxThread, m_txThread);
    if (m_fd >= 0)
        close(m_fd);
    if (m_fdWake >= 0)
        close(m_fdWake);
    m_fd = m_fdWake = -1;
    m_nPort = -1;
    m_streams.clear();
    std::lock_guard<std::mutex> lock(m_mtxClient);
    m_bHasClient = false;
}

// Bytes take one of three ways: the link's own queue, straight out on the calling thread, or the
// pool's queue when due later. pLink tells the pool's send thread whose socket to use.
void CSimUdp::Queue(stSIMOUT&& out)
{
    out.pLink = this;
    if (m_pPool == nullptr)
        m_out.Push(std::move(out));
    else if (out.tpDue <= Clock::now())
        Transmit(out); // the usual answer: sent from the receive thread, no hand-over
    else
        m_pPool->Queue(std::move(out));
}

bool CSimUdp::SendToClient(std::vector<uint8_t>&& vBytes, Clock::time_point tpDue)
{
    sockaddr_in stPeer{};
    {
        std::lock_guard<std::mutex> lock(m_mtxClient);
        if (!m_bHasClient)
            return false;
        stPeer = m_stClient;
    }
    Queue({tpDue, std::move(vBytes), stPeer});
    return true;
}

void CSimUdp::Feed(const sockaddr_in& stPeer, stSIMSTREAM& stream, bool bStale)
{
    // The peer is captured by value, so the answer goes to the sender of this request, whoever
    // becomes the client meanwhile.
    const CKordexSim::Reply fnReply = [this, stPeer](std::vector<uint8_t>&& vBytes,
                                                     Clock::time_point tpDue) {
        Queue({tpDue, std::move(vBytes), stPeer});
    };
    CutFrames(m_sim, stream, true, bStale,
              [&](bool bAgent, const uint8_t* p, size_t n)
              {
                  // Agent frames get the same reply function but do not change the client, so
                  // SendToClient keeps reaching the last sender of a controller request.
                  if (!bAgent)
                  {
                      std::lock_guard<std::mutex> lock(m_mtxClient);
                      m_stClient = stPeer;
                      m_bHasClient = true;
                  }
                  m_sim.OnFrame(SIMLINK_UDP, bAgent, p, n, Clock::now(), fnReply);
              });
}

// False means that nothing could be read. A datagram that is passed over still returns true, so
// that ReadReady goes on to the next.
bool CSimUdp::ReadOne(std::vector<uint8_t>& vDatagram)
{
    // Senders whose partial frames are kept; the least recently heard is forgotten first.
    constexpr size_t s_nMaxStreams = 64;
    sockaddr_in stPeer{};
    socklen_t nPeer = sizeof stPeer;
    const ssize_t nGot = recvfrom(m_fd, vDatagram.data(), vDatagram.size(), MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&stPeer), &nPeer);
    if (nGot < 0)
        return false;
    if (nGot == 0 || stPeer.sin_family != AF_INET)
        return true;
    if (m_sim.Tap().IsOn())
        m_sim.Tap().ReportBytes(UdpTapHead(ETapDir::Received, stPeer, m_stLocal), vDatagram.data(),
                                static_cast<size_t>(nGot));
    auto it = m_streams.find(PeerKey(stPeer));
    if (it == m_streams.end())
    {
        // Makes room before a 65th sender is added, so memory does not grow with the number of
        // senders. The fragment of the dropped one goes too.
        if (m_streams.size() >= s_nMaxStreams)
        {
            auto itOld = std::min_element(m_streams.begin(), m_streams.end(),
                                          [](const auto& a, const auto& b)
                                          { return a.second.tpLast < b.second.tpLast; });
            m_streams.erase(itOld);
        }
        it = m_streams.emplace(PeerKey(stPeer), stSIMSTREAM()).first;
    }
    stSIMSTREAM& stream = it->second;
    // A datagram that carries a whole frame from its first byte on starts afresh: the sender
    // gave up whatever partial frame it left before.
    if (!stream.vBuf.empty())
    {
        const SimFrame::stSCAN scan =
            SimFrame::Scan(vDatagram.data(), static_cast<size_t>(nGot), true);
        // Say 5 bytes of a broken-off frame are held: a datagram with a whole request gets them
        // counted as discarded and is cut from an empty buffer. Without a whole frame it is
        // appended to them.
        if (scan.nKind >= SimFrame::SCAN_REQUEST)
        {
            m_sim.CountDiscarded(stream.vBuf.size(), false);
            stream.vBuf.clear();
        }
    }
    stream.vBuf.insert(stream.vBuf.end(), vDatagram.begin(), vDatagram.begin() + nGot);
    stream.tpLast = Clock::now();
    Feed(stPeer, stream, false);
    return true;
}

// Datagrams beyond the sixteenth stay in the socket; the pool's epoll wait is level-triggered and
// reports them again on the next round.
void CSimUdp::ReadReady(std::vector<uint8_t>& vDatagram)
{
    // A burst is taken in a bounded number of reads, so that one busy unit does not starve the
    // others of the pool.
    for (int n = 0; n < 16 && ReadOne(vDatagram); ++n)
    {
    }
}

// Feeds each fragment that has had no new bytes for the resync wait with bStale set; the sender's
// address is rebuilt from the map key. The result says whether bytes are still held, and only then
// do the callers wait with a timeout.
bool CSimUdp::FlushStale(Clock::time_point tpNow)
{
    bool bPending = false;
    for (auto& [nKey, stream] : m_streams)
    {
        if (!stream.vBuf.empty() &&
            tpNow - stream.tpLast >= std::chrono::milliseconds(ResyncMs(m_sim)))
        {
            sockaddr_in stPeer{};
            stPeer.sin_family = AF_INET;
            stPeer.sin_addr.s_addr = static_cast<in_addr_t>(nKey >> 16);
            stPeer.sin_port = static_cast<in_port_t>(nKey & 0xFFFF);
            Feed(stPeer, stream, true);
        }
        bPending = bPending || !stream.vBuf.empty();
    }
    return bPending;
}

// The timeout starts anew with each wake-up. With a wait of 200 ms, a fragment from time 0 is
// looked at when another sender's datagram comes at 150, found too young, and handed on at 350 if
// nothing else arrives.
void CSimUdp::RxLoop()
{
    std::vector<uint8_t> vDatagram(s_nRxDatagram);
    bool bPending = false;
    while (m_bRunning)
    {
        pollfd aFds[2] = {{m_fd, POLLIN, 0}, {m_fdWake, POLLIN, 0}};
        const int nReady = poll(aFds, 2, bPending ? ResyncMs(m_sim) : -1);
        if (!m_bRunning)
            break;
        if (nReady < 0 && errno != EINTR)
            break;
        if (nReady > 0 && (aFds[0].revents & POLLIN))
            ReadOne(vDatagram);
        bPending = FlushStale(Clock::now());
    }
}

void CSimUdp::TxLoop()
{
    stSIMOUT out;
    while (m_out.Pop(out))
        Transmit(out);
}

// With nMaxDatagram at 40, 100 bytes leave as datagrams of 40, 40 and 20. A limit of 0 is raised
// to 1, or the loop would not advance. Send errors are ignored, and those bytes are lost.
void CSimUdp::Transmit(const stSIMOUT& out)
{
    const size_t nMax = std::max<size_t>(1, std::min<size_t>(m_sim.Options().nMaxDatagram, 65507));
    for (size_t nPos = 0; nPos < out.vBytes.size(); nPos += nMax)
    {
        const size_t nCount = std::min(nMax, out.vBytes.size() - nPos);
        // Reported before it leaves, so that no reply to it is seen first.
        if (m_sim.Tap().IsOn())
            m_sim.Tap().ReportBytes(UdpTapHead(ETapDir::Sent, m_stLocal, out.stPeer),
                                    out.vBytes.data() + nPos, nCount);
        (void)sendto(m_fd, out.vBytes.data() + nPos, nCount, 0,
                     reinterpret_cast<const sockaddr*>(&out.stPeer), sizeof out.stPeer);
    }
}

// --- many UDP links in one process ---

CSimUdpPool::CSimUdpPool() = default;

// Links keep a plain pointer to the pool and call Remove from their own Stop, so they must be
// stopped before it is destroyed.
CSimUdpPool::~CSimUdpPool()
{
    Stop();
}

bool CSimUdpPool::Start()
{
    if (m_bRunning)
        return false;
    m_fdEpoll = epoll_create1(EPOLL_CLOEXEC);
    m_fdWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event stEvent{};
    stEvent.events = EPOLLIN;
    stEvent.data.ptr = nullptr; // the wake event
    if (m_fdEpoll < 0 || m_fdWake < 0 ||
        epoll_ctl(m_fdEpoll, EPOLL_CTL_ADD, m_fdWake, &stEvent) != 0)
    {
        Stop();
        return false;
    }
    m_bRunning = true;
    m_out.Restart();
    m_rxThread = std::thread(&CSimUdpPool::RxLoop, this);
    m_txThread = std::thread(&CSimUdpPool::TxLoop, this);
    return true;
}

void CSimUdpPool::Stop()
{
    StopWorkers(m_bRunning, m_fdWake, m_out, m_rxThread, m_txThread);
    if (m_fdEpoll >= 0)
        close(m_fdEpoll);
    if (m_fdWake >= 0)
        close(m_fdWake);
    m_fdEpoll = m_fdWake = -1;
}

bool CSimUdpPool::Add(CSimUdp* pLink)
{
    std::lock_guard<std::mutex> lock(m_mtxLinks);
    epoll_event stEvent{};
    stEvent.events = EPOLLIN;
    stEvent.data.ptr = pLink;
    if (m_fdEpoll < 0 || epoll_ctl(m_fdEpoll, EPOLL_CTL_ADD, pLink->Fd(), &stEvent) != 0)
        return false;
    m_setLinks.insert(pLink);
    return true;
}

// Once this returns, neither pool thread is using the link or will find it in the sets. Call it
// while the link's socket is still open, as epoll needs the descriptor to drop it.
void CSimUdpPool::Remove(CSimUdp* pLink)
{
    std::lock_guard<std::mutex> lock(m_mtxLinks);
    if (m_fdEpoll >= 0)
        epoll_ctl(m_fdEpoll, EPOLL_CTL_DEL, pLink->Fd(), nullptr);
    m_setLinks.erase(pLink);
    m_setPartial.erase(pLink);
}

void CSimUdpPool::RxLoop()
{
    std::vector<uint8_t> vDatagram(s_nRxDatagram);
    std::array<epoll_event, 64> aEvents{};
    while (m_bRunning)
    {
        bool bPartial = false;
        {
            std::lock_guard<std::mutex> lock(m_mtxLinks);
            bPartial = !m_setPartial.empty();
        }
        // The lock is not held during the wait, or no link could join, leave or have a delayed
        // answer sent until traffic came.
        const int nReady = epoll_wait(m_fdEpoll, aEvents.data(), int(aEvents.size()),
                                      bPartial ? int(m_resync.count()) : -1);
        if (!m_bRunning)
            break;
        if (nReady < 0 && errno != EINTR)
            break;
        std::lock_guard<std::mutex> lock(m_mtxLinks);
        for (int i = 0; i < nReady; ++i)
        {
            auto* pLink = static_cast<CSimUdp*>(aEvents[size_t(i)].data.ptr);
            // Null is the wake event. A link may also have been removed between the wait and the
            // lock, so the pointer is looked up before it is followed.
            if (pLink == nullptr || !m_setLinks.contains(pLink))
                continue;
            pLink->ReadReady(vDatagram);
            if (pLink->FlushStale(Clock::now()))
                m_setPartial.insert(pLink);
        }
        const Clock::time_point tpNow = Clock::now();
        // Also reaches links that had no event this time, and drops those without a fragment.
        // m_resync sets how long the pool waits between looks; the link's own option decides what
        // is stale.
        for (auto it = m_setPartial.begin(); it != m_setPartial.end();)
            it = (*it)->FlushStale(tpNow) ? std::next(it) : m_setPartial.erase(it);
    }
}

void CSimUdpPool::TxLoop()
{
    stSIMOUT out;
    while (m_out.Pop(out))
    {
        // Bytes can outlast their link in the queue. The lookup does not follow the pointer, and
        // the lock keeps the link from leaving during the send.
        std::lock_guard<std::mutex> lock(m_mtxLinks);
        if (m_setLinks.contains(out.pLink))
            out.pLink->Transmit(out);
    }
}

// --- pseudo-terminal ---

int SimSpeedToBaud(unsigned int nSpeed)
{
    struct stSPEED
    {
        speed_t nSpeed;
        int nBaud;
    };
    // The speed constants are codes that need not equal the rate, hence the table. B9600 gives
    // 9600; B0 and unlisted speeds give 0.
    static const stSPEED s_aSpeeds[] = {
        {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
        {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
        {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    for (const stSPEED& st : s_aSpeeds)
        if (st.nSpeed == nSpeed)
            return st.nBaud;
    return 0;
}

CSimPty::~CSimPty()
{
    Stop();
}

std::string CSimPty::Start(const std::string& strLinkPath)
{
    if (m_bRunning)
        return "";
    m_fdMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_fdMaster < 0 || grantpt(m_fdMaster) != 0 || unlockpt(m_fdMaster) != 0)
    {
        Stop();
        return "";
    }
    char szName[128] = {};
    if (ptsname_r(m_fdMaster, szName, sizeof szName) != 0)
    {
        Stop();
        return "";
    }
    m_fdSlave = open(szName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    m_fdWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    termios stTio{};
    if (m_fdSlave < 0 || m_fdWake < 0 || tcgetattr(m_fdSlave, &stTio) != 0)
    {
        Stop();
        return "";
    }
    // Raw from the start: no echo of the client's bytes, no line editing, 8 data bits.
    cfmakeraw(&stTio);
    cfsetspeed(&stTio, B115200);
    tcsetattr(m_fdSlave, TCSANOW, &stTio);
    // A write to a full terminal returns at once, so WriteAll can wait for room with a time limit
    // and notice the stop.
    fcntl(m_fdMaster, F_SETFL, fcntl(m_fdMaster, F_GETFL) | O_NONBLOCK);
    if (!strLinkPath.empty())
    {
        struct stat st
        {
        };
        // lstat looks at the link itself, so a leftover one is replaced even when its target is
        // gone. Anything else at that path makes Start fail.
        if (lstat(strLinkPath.c_str(), &st) == 0)
        {
            if (!S_ISLNK(st.st_mode) || unlink(strLinkPath.c_str()) != 0)
            {
                Stop();
                return "";
            }
        }
        if (symlink(szName, strLinkPath.c_str()) != 0)
        {
            Stop();
            return "";
        }
        // Noted only once the link exists, so Stop after an earlier failure leaves that path
        // alone.
        m_strLink = strLinkPath;
    }
    m_strPath = szName;
    m_stream = stSIMSTREAM();
    m_tpRxLineFree = Clock::now();
    m_bRunning = true;
    m_out.Restart();
    m_rxThread = std::thread(&CSimPty::RxLoop, this);
    m_txThread = std::thread(&CSimPty::TxLoop, this);
    return m_strPath;
}

void CSimPty::Stop()
{
    StopWorkers(m_bRunning, m_fdWake, m_out, m_rxThread, m_txThread);
    if (!m_strLink.empty())
    {
        // Only our own link: something else may have been put there meanwhile.
        char szTarget[128] = {};
        const ssize_t n = readlink(m_strLink.c_str(), szTarget, sizeof szTarget - 1);
        if (n > 0 && m_strPath == std::string(szTarget, static_cast<size_t>(n)))
            unlink(m_strLink.c_str());
        m_strLink.clear();
    }
    for (int* pFd : {&m_fdSlave, &m_fdMaster, &m_fdWake})
    {
        if (*pFd >= 0)
            close(*pFd);
        *pFd = -1;
    }
    m_strPath.clear();
}

std::string CSimPty::Path() const
{
    return m_strPath;
}

int CSimPty::ClientBaud() const
{
    termios stTio{};
    if (m_fdMaster < 0 || tcgetattr(m_fdMaster, &stTio) != 0)
        return 0;
    return SimSpeedToBaud(cfgetospeed(&stTio));
}

void CSimPty::Send(std::vector<uint8_t>&& vBytes, Clock::time_point tpDue)
{
    if (m_bRunning)
        m_out.Push({tpDue, std::move(vBytes), {}});
}

// tpReady goes to OnFrame as the time the request arrived. The serial line is cut without agent
// frames, hence the fixed false.
void CSimPty::Feed(bool bStale, Clock::time_point tpReady)
{
    const CKordexSim::Reply fnReply = [this](std::vector<uint8_t>&& vBytes, Clock::time_point tpDue)
    {
        m_out.Push({tpDue, std::move(vBytes), {}});
    };
    CutFrames(m_sim, m_stream, false, bStale,
              [&](bool, const uint8_t* p, size_t n)
              { m_sim.OnFrame(SIMLINK_PTY, false, p, n, tpReady, fnReply); });
}

void CSimPty::RxLoop()
{
    const stSIMOPTIONS& stOptions = m_sim.Options();
    uint8_t abyChunk[4096];
    while (m_bRunning)
    {
        pollfd aFds[2] = {{m_fdMaster, POLLIN, 0}, {m_fdWake, POLLIN, 0}};
        const int nReady = poll(aFds, 2, m_stream.vBuf.empty() ? -1 : ResyncMs(m_sim));
        if (!m_bRunning)
            break;
        if (nReady < 0 && errno != EINTR)
            break;
        const Clock::time_point tpNow = Clock::now();
        if (nReady > 0 && (aFds[0].revents & POLLIN))
        {
            const ssize_t nGot = read(m_fdMaster, abyChunk, sizeof abyChunk);
            if (nGot <= 0)
                continue;
            // A UART set to another rate sees only noise.
            if (stOptions.nOnlyBaud > 0 && ClientBaud() != stOptions.nOnlyBaud)
            {
                m_sim.CountDiscarded(static_cast<uint64_t>(nGot), true);
                m_stream.vBuf.clear();
                continue;
            }
            // The request is complete only when its last byte has crossed the wire.
            if (stOptions.nBaud > 0)
                m_tpRxLineFree = std::max(m_tpRxLineFree, tpNow) +
                                 std::chrono::microseconds(nGot * 10'000'000LL / stOptions.nBaud);
            if (m_sim.Tap().IsOn())
                m_rxTap.Feed(m_sim.Tap(), SerialTapHead(ETapDir::Received), abyChunk,
                             static_cast<size_t>(nGot));
            m_stream.vBuf.insert(m_stream.vBuf.end(), abyChunk, abyChunk + nGot);
            m_stream.tpLast = tpNow;
            // At 9600 baud and 10 bits a byte, 12 bytes take 12.5 ms. If 12 more are read 5 ms
            // after the first, they are complete at 25 ms, not 17.5, as the line was still busy.
            Feed(false, std::max(tpNow, m_tpRxLineFree));
        }
        else if (!m_stream.vBuf.empty() &&
                 tpNow - m_stream.tpLast >= std::chrono::milliseconds(ResyncMs(m_sim)))
            Feed(true, tpNow);
    }
}

// Gives up on a write error, at the stop, or when there is no room for 500 ms; each bit of
// progress starts that time anew. What was not written is counted as overflow.
bool CSimPty::WriteAll(const uint8_t* pBytes, size_t nCount)
{
    // Reported before the bytes leave, so that no reply to them is seen first.
    if (m_sim.Tap().IsOn())
        m_txTap.Feed(m_sim.Tap(), SerialTapHead(ETapDir::Sent), pBytes, nCount);
    while (nCount > 0)
    {
        const ssize_t n = write(m_fdMaster, pBytes, nCount);
        if (n > 0)
        {
            pBytes += n;
            nCount -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        // The wake event is waited for as well, so Stop need not sit out the stall time.
        pollfd aFds[2] = {{m_fdMaster, POLLOUT, 0}, {m_fdWake, POLLIN, 0}};
        if (poll(aFds, 2, s_nTxStallMs) <= 0 || !m_bRunning || !(aFds[0].revents & POLLOUT))
            break;
    }
    if (nCount > 0)
        m_sim.CountOverflow(nCount);
    return nCount == 0;
}

// Without a line rate a frame is written whole once it is due. At 115200 baud a slice is 115200 /
// 5000 = 23 bytes, about 2 ms; at 9600 the minimum of 4 bytes applies, about 4.2 ms.
void CSimPty::TxLoop()
{
    const int nBaud = m_sim.Options().nBaud;
    // Paced output goes out in slices of about 2 ms of wire time (at least 4 bytes), each when
    // it would have finished crossing the wire. Within one frame the line time runs on from
    // the slice before, so a late wake-up is caught up rather than added.
    const size_t nSlice = nBaud > 0 ? std::max<size_t>(4, static_cast<size_t>(nBaud) / 5000) : 0;
    Clock::time_point tpLineFree = Clock::now();
    stSIMOUT out;
    while (m_out.Pop(out))
    {
        if (nSlice == 0)
        {
            WriteAll(out.vBytes.data(), out.vBytes.size());
            continue;
        }
        // After a pause the line counts as free from now on; a time left in the past would let
        // slices out in a burst.
        tpLineFree = std::max(tpLineFree, Clock::now());
        for (size_t nPos = 0; nPos < out.vBytes.size() && m_bRunning; nPos += nSlice)
        {
            const size_t nCount = std::min(nSlice, out.vBytes.size() - nPos);
            tpLineFree +=
                std::chrono::microseconds(static_cast<int64_t>(nCount) * 10'000'000LL / nBaud);
            if (!m_out.SleepUntil(tpLineFree))
                return;
            if (!WriteAll(out.vBytes.data() + nPos, nCount))
                break;
        }
    }
}
