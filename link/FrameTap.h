#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

// The frame tap: every piece of traffic a link sends or receives (a frame, or a run of bytes
// that is none) offered to observers such as the traffic window's ring and a capture file.
// A link asks IsOn() first, one relaxed atomic load, and does nothing more while no observer
// is set.

enum class ETapDir : uint8_t
{
    Sent,     // written by this program
    Received, // read by this program
};

enum class ETapLink : uint8_t
{
    Serial,
    Udp, // controller and agent frames in UDP datagrams
};

struct stTAPFRAME
{
    int64_t nTimeUs = 0; // wall clock, microseconds since 1970, when its first byte was seen
    ETapDir eDir = ETapDir::Sent;
    ETapLink eLink = ETapLink::Udp;
    // UDP: the datagram's source and destination, IPv4 and port in host byte order.
    uint32_t dwSrcIp = 0;
    uint32_t dwDstIp = 0;
    uint16_t wSrcPort = 0;
    uint16_t wDstPort = 0;
    std::vector<uint8_t> vBytes;
};

class IFrameObserver
{
public:
    virtual ~IFrameObserver() = default;
    // Runs on the link's thread, under the tap's lock: must be quick and must not call the tap.
    virtual void OnTapFrame(const stTAPFRAME& frame) = 0;
};

class CFrameTap
{
public:
    // The tap of the links of this program (the simulator has one of its own).
    static CFrameTap& Process();

    // Once RemoveObserver returns, the observer is no longer called.
    void AddObserver(IFrameObserver* pObserver);
    void RemoveObserver(IFrameObserver* pObserver);
    bool IsOn() const { return m_bOn.load(std::memory_order_relaxed); }
    void Report(const stTAPFRAME& frame);

    // Cuts one datagram or write into pieces and reports each (the whole datagram is final).
    void ReportBytes(stTAPFRAME frame, const uint8_t* pBytes, size_t nCount);

    static int64_t NowUs();
    // The local IPv4 address (host order) that datagrams to this peer leave from, for a socket
    // bound to any address: found with a connected probe socket, which sends nothing.
    static uint32_t SourceFor(uint32_t dwPeerIp);

private:
    std::mutex m_mtx;
    std::vector<IFrameObserver*> m_vObservers;
    std::atomic<bool> m_bOn{false};
};

// A byte stream (the serial line) cut into pieces, each stamped with the time its first byte
// arrived. A piece left incomplete when the line falls silent for s_nGapUs is reported as it is
// on the next bytes, so a cut frame shows up and never merges with the frames after it.
class CTapStream
{
public:
    static constexpr int64_t s_nGapUs = 100000;

    void Feed(CFrameTap& tap, const stTAPFRAME& head, const uint8_t* pBytes, size_t nCount);
    // Reports whatever is pending (the link closes).
    void Flush(CFrameTap& tap);

private:
    void Emit(CFrameTap& tap, bool bFinal);

    std::vector<uint8_t> m_vPending;
    stTAPFRAME m_head;       // time of the pending bytes' first byte, direction, link
    int64_t m_nLastUs = 0;
};
