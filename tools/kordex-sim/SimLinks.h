#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "link/FrameTap.h"

class CKordexSim;
class CSimUdp;
class CSimUdpPool;

// Bytes waiting to go out on a link at a given time (to a given peer on UDP, from the socket of
// pLink when the queue serves several).
struct stSIMOUT
{
    std::chrono::steady_clock::time_point tpDue;
    std::vector<uint8_t> vBytes;
    sockaddr_in stPeer{};
    CSimUdp* pLink = nullptr;
};

// The send queue of a link, ordered by due time (equal times keep their order). Its sender
// thread sleeps on it until the head is due or the link stops.
class CSimOutQueue
{
public:
    void Push(stSIMOUT&& out);
    // Waits for the head to fall due; false once stopped.
    bool Pop(stSIMOUT& out);
    // Waits until the time or the stop; false once stopped.
    bool SleepUntil(std::chrono::steady_clock::time_point tp);
    void Stop();
    void Restart();

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::deque<stSIMOUT> m_queue;
    bool m_bStopped = false;
};

// The byte stream of one sender and the time its last bytes arrived.
struct stSIMSTREAM
{
    std::vector<uint8_t> vBuf;
    std::chrono::steady_clock::time_point tpLast;
};

// UDP: one socket for the controller link and the agent frames; every answer goes back to the
// address and port its request came from. On its own a link has a receive and a send thread;
// started in a pool, the pool's threads serve it (many units in one process).
class CSimUdp
{
public:
    explicit CSimUdp(CKordexSim& sim) : m_sim(sim) {}
    ~CSimUdp();
    int Start(const std::string& strHost, int nPort, CSimUdpPool* pPool = nullptr);
    void Stop();
    int Port() const { return m_nPort.load(); }
    // To the client that sent the last controller request; false when there is none yet.
    bool SendToClient(std::vector<uint8_t>&& vBytes, std::chrono::steady_clock::time_point tpDue);

    // Used by the pool, on one thread at a time: takes in the datagrams waiting on the socket,
    // hands the frames held too long in pieces on (true while a partial frame is kept), and
    // sends queued bytes.
    void ReadReady(std::vector<uint8_t>& vDatagram);
    bool FlushStale(std::chrono::steady_clock::time_point tpNow);
    void Transmit(const stSIMOUT& out);
    int Fd() const { return m_fd; }

private:
    void RxLoop();
    void TxLoop();
    bool ReadOne(std::vector<uint8_t>& vDatagram);
    void Feed(const sockaddr_in& stPeer, stSIMSTREAM& stream, bool bStale);
    void Queue(stSIMOUT&& out);

    CKordexSim& m_sim;
    CSimUdpPool* m_pPool = nullptr;
    int m_fd = -1;
    int m_fdWake = -1;
    std::atomic<int> m_nPort{-1};
    std::atomic<bool> m_bRunning{false};
    std::thread m_rxThread;
    std::thread m_txThread;
    CSimOutQueue m_out;
    std::map<uint64_t, stSIMSTREAM> m_streams; // by sender; receive thread only
    std::mutex m_mtxClient;
    bool m_bHasClient = false;
    sockaddr_in m_stClient{};
    sockaddr_in m_stLocal{}; // the bound address, as the tap reports it
};

// Serves many UDP links from one receive thread (one readiness wait over every socket) and one
// send thread for the answers that are not due at once, so that a thousand simulated units
// cost two threads, not two thousand.
class CSimUdpPool
{
public:
    CSimUdpPool();
    ~CSimUdpPool();
    CSimUdpPool(const CSimUdpPool&) = delete;
    CSimUdpPool& operator=(const CSimUdpPool&) = delete;

    // Starts the threads; false when the readiness wait cannot be set up.
    bool Start();
    // Stops the threads; the links stay bound until they are stopped themselves.
    void Stop();
    // Called by CSimUdp::Start and Stop.
    bool Add(CSimUdp* pLink);
    void Remove(CSimUdp* pLink);
    void Queue(stSIMOUT&& out) { m_out.Push(std::move(out)); }
    std::chrono::milliseconds ResyncWait() const { return m_resync; }
    void SetResyncWait(std::chrono::milliseconds wait) { m_resync = wait; }

private:
    void RxLoop();
    void TxLoop();

    int m_fdEpoll = -1;
    int m_fdWake = -1;
    std::atomic<bool> m_bRunning{false};
    std::thread m_rxThread;
    std::thread m_txThread;
    CSimOutQueue m_out;
    // Held while a link is served: a link removed meanwhile is no longer in the set.
    std::mutex m_mtxLinks;
    std::unordered_set<CSimUdp*> m_setLinks;
    std::unordered_set<CSimUdp*> m_setPartial; // links holding a partial frame
    std::chrono::milliseconds m_resync{200};
};

// Pseudo-terminal: the master side is the controller's serial port. The simulator keeps the
// slave side open itself, so the master never sees a hang-up between two clients and the line
// settings a client made stay visible through the master.
class CSimPty
{
public:
    explicit CSimPty(CKordexSim& sim) : m_sim(sim) {}
    ~CSimPty();
    std::string Start(const std::string& strLinkPath);
    void Stop();
    std::string Path() const;
    bool IsRunning() const { return m_bRunning; }
    void Send(std::vector<uint8_t>&& vBytes, std::chrono::steady_clock::time_point tpDue);
    // The rate the client set on the port (0 when unknown).
    int ClientBaud() const;

private:
    void RxLoop();
    void TxLoop();
    bool WriteAll(const uint8_t* pBytes, size_t nCount);
    void Feed(bool bStale, std::chrono::steady_clock::time_point tpReady);

    CKordexSim& m_sim;
    int m_fdMaster = -1;
    int m_fdSlave = -1;
    int m_fdWake = -1;
    std::string m_strPath;
    std::string m_strLink;
    std::atomic<bool> m_bRunning{false};
    std::thread m_rxThread;
    std::thread m_txThread;
    CSimOutQueue m_out;
    stSIMSTREAM m_stream; // receive thread only
    std::chrono::steady_clock::time_point m_tpRxLineFree{};
    CTapStream m_rxTap; // receive thread
    CTapStream m_txTap; // send thread
};

// Baud rate of a termios speed constant, 0 for none.
int SimSpeedToBaud(unsigned int nSpeed);
