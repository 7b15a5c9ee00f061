#include "agent/SockLumor.h"

#include <chrono>
#include <cstring>
#include <vector>

#include <arpa/inet.h>

#include "common/DebugTrace.h"
#include "protocol/LumorFrame.h"

CSockLumor::CSockLumor(ILumorNotify* pNotify, uint64_t nLinkId, const uint8_t (&abyController)[6],
                       uint32_t dwTarget, int nTargetPort, const stLumorTiming& timing)
    : m_pNotify(pNotify), m_nLinkId(nLinkId), m_dwTarget(dwTarget), m_nTargetPort(nTargetPort),
      m_timing(timing)
{
    std::memcpy(m_abyController, abyController, sizeof(m_abyController));
    // An all-zero address means no controller is set: no search and no notice goes out.
    m_bControllerZero = true;
    for (const uint8_t by : m_abyController)
        if (by != 0)
            m_bControllerZero = false;
}

// The threads use the socket and the members, so they are joined before anything is torn down. The
// destructor must not run inside OnLumorRxTimeout, as the watcher thread would then join itself.
CSockLumor::~CSockLumor()
{
    DebugTrace(true, "CSockLumor::~CSockLumor()\n");
    StopThreads();
    CloseLink();
}

// Returns 1 when the link is up, 0 when the socket could not be made or given its destination. An
// open link is closed first, so no bytes of the old one remain.
int CSockLumor::Open()
{
    CloseLink();
    // Replies may come from any controller that heard the search, whatever the destination.
    if (Create(SOCKKIND_DGRAM) != 0)
        SetAcceptAnySender(true);
    if (GetState() < SOCKSTATE_CREATED || SetPeerAddress(m_dwTarget, m_nTargetPort) == 0)
    {
        DebugTrace(true, "CSockLumor::Open failed (%d)\n", GetLastError());
        Close();
        return 0;
    }
    // Started by the first successful Open and reused later; they wait until m_bRunning is set
    // below.
    if (!m_thPoll.joinable())
    {
        m_thPoll = std::thread(&CSockLumor::PollThread, this);
        m_thWatch = std::thread(&CSockLumor::WatcherThread, this);
    }
    std::lock_guard<std::mutex> lk(m_mtx);
    m_bRunning = true;
    m_cvPoll.notify_all();
    return 1;
}

// The two locks are taken one after the other, never together, which keeps clear of the order used
// in OnDataAppended.
void CSockLumor::CloseLink()
{
    {
        std::lock_guard<std::mutex> lk(m_mtx);
        m_bRunning = false;
        m_cvPoll.notify_all();
    }
    {
        auto lkBuffer = Lock();
        // Half-received frames must not be joined to bytes that arrive after a reopen.
        m_mapRx.clear();
        Clear();
    }
    Close();
}

void CSockLumor::StopThreads()
{
    {
        std::lock_guard<std::mutex> lk(m_mtx);
        m_bQuit = true;
        m_cvPoll.notify_all();
        m_cvWatch.notify_all();
    }
    if (m_thPoll.joinable())
        m_thPoll.join();
    if (m_thWatch.joinable())
        m_thWatch.join();
}

int CSockLumor::SendBytes(const uint8_t* pData, int nCount)
{
    // The bytes are formatted only when the trace took the first part: 01 0A FF shows as "[003] >>
    // 01 0A FF".
    if (DebugTrace(true, "CSockLumor::Send [%.3d] >>", nCount))
    {
        for (int i = 0; i < nCount; ++i)
            DebugTrace(false, " %.2X", pData[i]);
        DebugTrace(false, "\n");
    }
    return Send(pData, nCount);
}

int CSockLumor::SendNotice(int nSeconds)
{
    if (m_bControllerZero)
        return 0;
    const std::vector<uint8_t> vFrame = LumorFrame::BuildNotice(nSeconds);
    const int nSize = static_cast<int>(vFrame.size());
    return SendBytes(vFrame.data(), nSize) == nSize ? 1 : 0;
}

// Address and port are stored before the flag, so a thread that sees the link up also finds its
// controller. Unlinking leaves both in place.
void CSockLumor::SetLinked(bool bLinked, uint32_t dwController, int nPort)
{
    if (bLinked)
    {
        m_dwLinked.store(dwController);
        m_nLinkedPort.store(nPort);
    }
    m_bLinked.store(bLinked);
}

int CSockLumor::LocalPort() const
{
    return ntohs(GetLocalAddress().sin_port);
}

// One poll is tracked at a time, in m_nPending and m_bReplyArrived. Both are set before sending,
// because the reply can arrive before SendBytes returns; m_mtx is free meanwhile so that
// OnDataAppended can record it.
void CSockLumor::SendPoll()
{
    {
        std::lock_guard<std::mutex> lk(m_mtx);
        m_nPending.store(LumorFrame::s_byCmdPoll);
        m_bReplyArrived = false;
    }
    const std::vector<uint8_t> vFrame = LumorFrame::BuildPoll(m_abyController);
    const int nSize = static_cast<int>(vFrame.size());
    const bool bSent = SendBytes(vFrame.data(), nSize) == nSize;
    std::lock_guard<std::mutex> lk(m_mtx);
    if (bSent)
    {
        // If the reply is already in, the watcher finds m_bReplyArrived set and does not wait.
        m_bWatchStart = true;
        m_cvWatch.notify_all();
    }
    else if (!m_bReplyArrived)
    {
        // A poll that could not be sent counts no miss.
        m_nPending.store(0);
    }
}

void CSockLumor::PollThread()
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(m_timing.nPeriodMs);
    const auto step = std::chrono::milliseconds(m_timing.nStepMs);
    Clock::time_point tLast = Clock::now() - period; // the first search goes out at once
    std::unique_lock<std::mutex> lk(m_mtx);
    while (!m_bQuit)
    {
        m_cvPoll.wait(lk, [this] { return m_bRunning || m_bQuit; });
        if (m_bQuit)
            break;
        const Clock::time_point tNow = Clock::now();
        if (tNow - tLast >= period)
        {
            tLast = tNow;
            // SendPoll locks m_mtx itself, so holding it here would deadlock.
            lk.unlock();
            if (m_bLinked.load())
            {
                SendPoll();
            }
            else if (!m_bControllerZero)
            {
                const std::vector<uint8_t> vFrame = LumorFrame::BuildSearch();
                SendBytes(vFrame.data(), static_cast<int>(vFrame.size()));
            }
            lk.lock();
        }
        // Sleep until the next period is due (looking again at least every step, so a link
        // that was closed and reopened meanwhile starts on time).
        const Clock::time_point tDue = std::min(tLast + period, Clock::now() + step);
        m_cvPoll.wait_until(lk, tDue, [this] { return m_bQuit || !m_bRunning; });
    }
}

void CSockLumor::WatcherThread()
{
    std::unique_lock<std::mutex> lk(m_mtx);
    while (!m_bQuit)
    {
        m_cvWatch.wait(lk, [this] { return m_bWatchStart || m_bQuit; });
        if (m_bQuit)
            break;
        m_bWatchStart = false;
        m_cvWatch.wait_for(lk, std::chrono::milliseconds(m_timing.nReplyTimeoutMs),
                           [this] { return m_bReplyArrived || m_bQuit || m_bExpireReply; });
        if (m_bQuit)
            break;
        m_bExpireReply = false;
        if (m_bReplyArrived)
            continue;
        const int nPending = m_nPending.load();
        int nNotify = -1;
        if (nPending == LumorFrame::s_byCmdPoll)
        {
            if (m_nMiss.fetch_add(1) + 1 > s_nMissLimit)
            {
                m_bLinked.store(false);
                m_nMiss.store(0);
                nNotify = nPending;
            }
        }
        else
        {
            nNotify = nPending;
        }
        if (nNotify >= 0)
        {
            lk.unlock();
            m_pNotify->OnLumorRxTimeout(m_nLinkId, nNotify);
            lk.lock();
        }
    }
}

void CSockLumor::ExpireReply()
{
    std::lock_guard<std::mutex> lk(m_mtx);
    m_bExpireReply = true;
    m_cvWatch.notify_all();
}

// Holds the buffer lock to the end, the calls to OnLumorRxData included, so a slow handler delays
// whoever needs that lock.
void CSockLumor::OnDataAppended()
{
    auto lkBuffer = Lock();
    // Read under the same lock as the bytes, so that address and data belong together.
    const sockaddr_in addrSender = GetLastSender();
    const uint32_t dwSender = ntohl(addrSender.sin_addr.s_addr);
    const int nSenderPort = ntohs(addrSender.sin_port);
    // The receive buffer holds this one datagram; its bytes join what this sender sent before.
    std::vector<uint8_t> vDatagram(Head(), Head() + Size());
    // Emptied even if the datagram is dropped below, or its bytes would be taken for the next
    // sender's.
    Clear();
    const bool bFromLinked = dwSender == m_dwLinked.load() && nSenderPort == m_nLinkedPort.load();
    if (m_bLinked.load() && !bFromLinked)
        return;
    const uint64_t nKey = uint64_t(dwSender) << 16 | uint16_t(nSenderPort);
    if (m_mapRx.find(nKey) == m_mapRx.end() && m_mapRx.size() >= s_nMaxSenders)
        m_mapRx.clear(); // a flood of senders: partial frames of the others are given up
    std::vector<uint8_t>& vRx = m_mapRx[nKey];
    vRx.insert(vRx.end(), vDatagram.begin(), vDatagram.end());

    size_t nPos = 0;
    while (nPos < vRx.size())
    {
        // A positive result is the length of a whole frame, 0 means more bytes are needed, and a
        // negative one means no frame starts here, so the search moves on by one byte.
        const int nCheck = LumorFrame::CheckFrame(vRx.data() + nPos, vRx.size() - nPos);
        if (nCheck == 0)
            break;
        if (nCheck < 0)
        {
            ++nPos;
            continue;
        }
        // The copy relies on no frame being longer than a search reply.
        uint8_t abyFrame[LumorFrame::s_nSearchReplyLength];
        std::memcpy(abyFrame, vRx.data() + nPos, static_cast<size_t>(nCheck));
        nPos += static_cast<size_t>(nCheck);

        const uint8_t byCommand = abyFrame[1];
        // Poll replies count only from the controller that linked this agent.
        if (byCommand == LumorFrame::s_byReplyPoll && !bFromLinked)
            continue;
        {
            std::lock_guard<std::mutex> lk(m_mtx);
            // A reply carries the code of its request plus 0x40, so 0x51 would answer 0x11.
            if (byCommand - 0x40 == m_nPending.load())
            {
                m_nPending.store(0);
                m_bReplyArrived = true;
                m_cvWatch.notify_all();
            }
        }
        // Any frame that gets this far clears the misses, not just a poll reply, so only an
        // unbroken silence ends the link.
        m_nMiss.store(0);
        m_pNotify->OnLumorRxData(m_nLinkId, abyFrame, nCheck, dwSender, nSenderPort);
    }
    vRx.erase(vRx.begin(), vRx.begin() + static_cast<std::ptrdiff_t>(nPos));
    // What is left is the start of a frame; a longer rest can be no frame of this protocol.
    if (vRx.size() > s_nMaxPending)
        vRx.clear();
    // vRx refers into the map and is invalid after this, so the erase comes last.
    if (vRx.empty())
        m_mapRx.erase(nKey);
}
