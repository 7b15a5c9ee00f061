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
#include <vector>

#include "link/FrameTap.h"

class CKordexSim;

// Bytes waiting to go out on a link at a given time (to a given peer on UDP).
struct stSIMOUT
{
    std::chrono::steady_clock::time_point tpDue;
    std::vector<uint8_t> vBytes;
    sockaddr_in stPeer{};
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
// address and port its request came from.
class CSimUdp
{
public:
    explicit CSimUdp(CKordexSim& sim) : m_sim(sim) {}
    ~CSimUdp();
    int Start(const std::string& strHost, int nPort);
    void Stop();
    int Port() const { return m_nPort.load(); }
    // To the client that sent the last controller request; false when there is none yet.
    bool SendToClient(std::vector<uint8_t>&& vBytes, std::chrono::steady_clock::time_point tpDue);

private:
    void RxLoop();
    void TxLoop();
    void Feed(const sockaddr_in& stPeer, stSIMSTREAM& stream, bool bStale);

    CKordexSim& m_sim;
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
