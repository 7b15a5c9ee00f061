/*
 * Hands link traffic to registered observers, cut into pieces by FrameDecode::NextPiece. A
 * datagram is cut in one go, while serial bytes collect in CTapStream until a piece is complete or
 * a pause ends it. Both paths end in Report, which calls the observers one after another under the
 * mutex that also guards their list.
 */
#include "link/FrameTap.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "protocol/FrameDecode.h"

CFrameTap& CFrameTap::Process()
{
    static CFrameTap s_tap;
    return s_tap;
}

void CFrameTap::AddObserver(IFrameObserver* pObserver)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_vObservers.push_back(pObserver);
    // Relaxed order is enough because the flag only tells links whether reporting is worthwhile;
    // the list itself is read under the mutex.
    m_bOn.store(true, std::memory_order_relaxed);
}

void CFrameTap::RemoveObserver(IFrameObserver* pObserver)
{
    // Report holds this mutex during its callbacks, so removal waits for a running one to finish.
    std::lock_guard<std::mutex> lock(m_mtx);
    std::erase(m_vObservers, pObserver);
    m_bOn.store(!m_vObservers.empty(), std::memory_order_relaxed);
}

void CFrameTap::Report(const stTAPFRAME& frame)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    for (IFrameObserver* pObserver : m_vObservers)
        pObserver->OnTapFrame(frame);
}

void CFrameTap::ReportBytes(stTAPFRAME frame, const uint8_t* pBytes, size_t nCount)
{
    size_t nAt = 0;
    while (nAt < nCount)
    {
        const size_t n = FrameDecode::NextPiece(pBytes + nAt, nCount - nAt, true);
        frame.vBytes.assign(pBytes + nAt, pBytes + nAt + n);
        Report(frame);
        nAt += n;
    }
}

int64_t CFrameTap::NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void CTapStream::Feed(CFrameTap& tap, const stTAPFRAME& head, const uint8_t* pBytes,
                      size_t nCount)
{
    // Must run before the new bytes are appended, or they would join the stale piece. With the
    // last read at 1000000, a read at 1100000 flushes it and one at 1099999 continues it.
    if (!m_vPending.empty() && head.nTimeUs - m_nLastUs >= s_nGapUs)
        Emit(tap, true);
    if (m_vPending.empty())
        m_head = head;
    m_nLastUs = head.nTimeUs;
    m_vPending.insert(m_vPending.end(), pBytes, pBytes + nCount);
    Emit(tap, false);
}

void CTapStream::Flush(CFrameTap& tap)
{
    Emit(tap, true);
}

void CTapStream::Emit(CFrameTap& tap, bool bFinal)
{
    size_t nAt = 0;
    while (nAt < m_vPending.size())
    {
        const size_t n =
            FrameDecode::NextPiece(m_vPending.data() + nAt, m_vPending.size() - nAt, bFinal);
        // Zero means the rest is still incomplete, so it stays pending for the next read.
        if (n == 0)
            break;
        m_head.vBytes.assign(m_vPending.begin() + nAt, m_vPending.begin() + nAt + n);
        tap.Report(m_head);
        nAt += n;
    }
    m_vPending.erase(m_vPending.begin(), m_vPending.begin() + nAt);
    // Only an incomplete piece waits between reads, so bytes left behind a reported piece
    // began with the latest read.
    if (nAt > 0)
        m_head.nTimeUs = m_nLastUs;
    m_head.vBytes.clear();
}

uint32_t CFrameTap::SourceFor(uint32_t dwPeerIp)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(dwPeerIp);
    peer.sin_port = htons(9);
    sockaddr_in local{};
    socklen_t nLength = sizeof(local);
    // Stays 0, meaning no address, when connect or getsockname fails.
    uint32_t dwIp = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &nLength) == 0)
        dwIp = ntohl(local.sin_addr.s_addr);
    ::close(fd);
    return dwIp;
}
