#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <map>
#include <thread>
#include <vector>

#include "common/WinSockWrapper.h"

// What the agent's link tells the agent. Called on the link's threads; the receiver hands the
// work to its own thread and never blocks here.
class ILumorNotify
{
public:
    virtual ~ILumorNotify() = default;
    // A valid reply from the controller: 0x50 with the whole 18-byte search reply, or 0x51
    // with the 5-byte poll reply (byte 2 is the power request). dwSender is the IPv4 address
    // and port (host order) of the datagram that completed the frame. nLinkId names the link.
    virtual void OnLumorRxData(uint64_t nLinkId, const uint8_t* pFrame, int nLength,
                               uint32_t dwSender, int nSenderPort) = 0;
    // The reply watch ran out: 0x11 when the fourth poll in a row went unanswered (the link
    // is searching again), any other value at once.
    virtual void OnLumorRxTimeout(uint64_t nLinkId, int nPending) = 0;
};

// Periods of the link; tests shorten them.
struct stLumorTiming
{
    int nPeriodMs = 2000;       // between two searches or polls
    int nReplyTimeoutMs = 1000; // for a poll reply
    int nStepMs = 100;          // how often the poll thread looks at the clock
};

// The agent's UDP link to the controller: searches until a controller answers for one of this
// PC's adapters, then polls every period; the poll reply carries the power request.
class CSockLumor : public CWinSockWrapper
{
public:
    static constexpr uint32_t s_dwBroadcast = 0xFFFFFFFFu;
    static constexpr int s_nDefaultPort = 65535;
    // A poll counts as lost after this many misses in a row are exceeded.
    static constexpr int s_nMissLimit = 3;

    // abyController is the parsed SYS_HAID; dwTarget/nTargetPort the destination of every
    // send (host order), the limited broadcast to port 65535 on a classroom network.
    CSockLumor(ILumorNotify* pNotify, uint64_t nLinkId, const uint8_t (&abyController)[6],
               uint32_t dwTarget = s_dwBroadcast, int nTargetPort = s_nDefaultPort,
               const stLumorTiming& timing = {});
    ~CSockLumor() override;

    // Makes the socket with its destination and starts the worker threads. 1 or 0 (the socket
    // is closed again).
    int Open();
    // Stops searching and polling and closes the socket; the threads stay for the next Open.
    void CloseLink();

    // One datagram to the destination: bytes sent, or -1 / 0 when the link cannot send.
    int SendBytes(const uint8_t* pData, int nCount);
    // The shutdown notice with the low 8 bits of nSeconds; 0 while the controller address is
    // all zero, 1 when the whole frame went out.
    int SendNotice(int nSeconds);

    // The agent's verdict on a search reply: linked or not, and the controller (address and
    // port) that sent it. While linked, datagrams from any other sender are ignored: the
    // protocol carries no authentication, so another host must not re-link the agent or send
    // it a power request. Search replies count from any sender again once the link is lost.
    void SetLinked(bool bLinked, uint32_t dwController, int nPort);
    bool IsLinked() const { return m_bLinked.load(); }
    uint32_t LinkedController() const { return m_dwLinked.load(); }
    int LinkedPort() const { return m_nLinkedPort.load(); }
    int MissCount() const { return m_nMiss.load(); }
    bool ControllerIsZero() const { return m_bControllerZero; }
    // Local UDP port (host order) once the first datagram went out; 0 before.
    int LocalPort() const;
    // The awaited poll reply counts as missed now, as if its time had run out. For tests, which
    // set the reply time long so that only they decide when a reply is missed.
    void ExpireReply();

protected:
    void OnDataAppended() override;

private:
    void PollThread();
    void WatcherThread();
    void StopThreads();
    // The poll: marks the reply as awaited before sending, so that an answer that comes back
    // faster than this thread runs on is still matched.
    void SendPoll();

    ILumorNotify* m_pNotify;
    const uint64_t m_nLinkId;
    uint8_t m_abyController[6];
    bool m_bControllerZero;
    const uint32_t m_dwTarget;
    const int m_nTargetPort;
    const stLumorTiming m_timing;

    std::atomic<bool> m_bLinked{false};
    std::atomic<uint32_t> m_dwLinked{0};
    std::atomic<int> m_nLinkedPort{0};
    // Received bytes per sender (address << 16 | port), so that bytes from one host never
    // complete a frame of another. Receiving thread, under the receive buffer's lock.
    std::map<uint64_t, std::vector<uint8_t>> m_mapRx;
    static constexpr size_t s_nMaxSenders = 16;
    static constexpr size_t s_nMaxPending = 256;
    std::atomic<int> m_nPending{0};
    std::atomic<int> m_nMiss{0};

    // One lock for the events between the poll, watcher and receive threads.
    std::mutex m_mtx;
    std::condition_variable m_cvPoll;
    std::condition_variable m_cvWatch;
    bool m_bRunning = false;    // the link is open: the poll thread acts
    bool m_bQuit = false;       // the object is going away
    bool m_bWatchStart = false; // a poll went out: watch for its reply
    bool m_bReplyArrived = false;
    bool m_bExpireReply = false; // ExpireReply: the watcher takes the reply as missed
    std::thread m_thPoll;
    std::thread m_thWatch;
};
