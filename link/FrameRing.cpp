/*
 * Keeps tapped frames in a deque and finds a frame by subtracting m_nFirst, the number of the
 * oldest one held, from its number. The mutex lets one thread add frames while another reads
 * copies. First and End lock separately, so the held range may move before a following Copy.
 */
#include "link/FrameRing.h"

#include <algorithm>

CFrameRing::CFrameRing(size_t nMaxFrames, size_t nMaxBytes)
    : m_nMaxFrames(std::max<size_t>(1, nMaxFrames)), m_nMaxBytes(nMaxBytes)
{
}

void CFrameRing::OnTapFrame(const stTAPFRAME& frame)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_frames.push_back(frame);
    m_nBytes += frame.vBytes.size();
    // The newest frame stays even when it alone exceeds the byte limit.
    while (m_frames.size() > m_nMaxFrames || (m_nBytes > m_nMaxBytes && m_frames.size() > 1))
    {
        m_nBytes -= m_frames.front().vBytes.size();
        m_frames.pop_front();
        ++m_nFirst;
        ++m_nDropped;
    }
}

uint64_t CFrameRing::First() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nFirst;
}

uint64_t CFrameRing::End() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nFirst + m_frames.size();
}

std::vector<stTAPFRAME> CFrameRing::Copy(uint64_t nFrom, uint64_t nTo) const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    nFrom = std::max(nFrom, m_nFirst);
    nTo = std::min<uint64_t>(nTo, m_nFirst + m_frames.size());
    std::vector<stTAPFRAME> v;
    // With frames 5 to 7 held, Copy(0, 7) returns 5 and 6; a range wholly outside them gives an
    // empty result.
    if (nFrom < nTo)
        v.assign(m_frames.begin() + (nFrom - m_nFirst), m_frames.begin() + (nTo - m_nFirst));
    return v;
}

bool CFrameRing::Get(uint64_t nSeq, stTAPFRAME& frame) const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    if (nSeq < m_nFirst || nSeq >= m_nFirst + m_frames.size())
        return false;
    frame = m_frames[nSeq - m_nFirst];
    return true;
}

void CFrameRing::Clear()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    // Moves past the discarded frames, so their numbers are not given to later ones.
    m_nFirst += m_frames.size();
    m_frames.clear();
    m_nBytes = 0;
}

uint64_t CFrameRing::Dropped() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nDropped;
}

size_t CFrameRing::HeldBytes() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nBytes;
}
