#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "link/FrameTap.h"

// The traffic window's memory: the latest frames of the tap, bounded by a count and by their
// bytes. When either bound is passed the oldest frames are dropped (and counted), so a session
// of any length holds at most s_nDefaultFrames frames and s_nDefaultBytes bytes of them.
// Frames are numbered from 0 in arrival order; a number stays valid until its frame is dropped.
class CFrameRing : public IFrameObserver
{
public:
    static constexpr size_t s_nDefaultFrames = 100000;
    static constexpr size_t s_nDefaultBytes = 32u << 20;

    explicit CFrameRing(size_t nMaxFrames = s_nDefaultFrames, size_t nMaxBytes = s_nDefaultBytes);

    void OnTapFrame(const stTAPFRAME& frame) override;

    // Frames [First(), End()) are held.
    uint64_t First() const;
    uint64_t End() const;
    // Copies of the held frames in [nFrom, nTo) (clipped to what is held).
    std::vector<stTAPFRAME> Copy(uint64_t nFrom, uint64_t nTo) const;
    bool Get(uint64_t nSeq, stTAPFRAME& frame) const;
    // Drops every held frame; numbering goes on.
    void Clear();
    // Frames dropped for the bounds (not by Clear) since the start.
    uint64_t Dropped() const;
    size_t HeldBytes() const;
    size_t MaxFrames() const { return m_nMaxFrames; }

private:
    const size_t m_nMaxFrames;
    const size_t m_nMaxBytes;
    mutable std::mutex m_mtx;
    std::deque<stTAPFRAME> m_frames;
    uint64_t m_nFirst = 0;
    uint64_t m_nDropped = 0;
    size_t m_nBytes = 0;
};
