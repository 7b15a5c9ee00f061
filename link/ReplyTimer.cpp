/*
 * Turns the sender's write, receive, answer and miss events into a reply timeout and a verdict on
 * silence. Measured answers feed the smoothed estimate, misses raise the backoff, and Timeout()
 * combines the two. The object holds no lock, so callers on several threads must serialize their
 * calls.
 */
#include "link/ReplyTimer.h"

#include <algorithm>

namespace
{
using Micros = CReplyTimer::Micros;

Micros Ms(uint32_t dwMs)
{
    return std::chrono::milliseconds(dwMs);
}
} // namespace

void CReplyTimer::Reset()
{
    m_bSample = false;
    m_srtt = Micros(0);
    m_rttVar = Micros(0);
    m_nBackoff = 0;
    m_bMissed = false;
    m_bHeard = false;
    m_tpQuietSince = Clock::time_point{};
}

bool CReplyTimer::OnWrite(Clock::time_point tpNow, bool bRepeat)
{
    // A write with nothing outstanding starts a new wait; a copy after a miss goes on with it.
    if (!m_bMissed)
        m_tpQuietSince = tpNow;
    // After a miss the start of the silence stays where it was, so repeated writes cannot postpone
    // IsSilent().
    return !bRepeat && !m_bMissed;
}

void CReplyTimer::OnHeard(Clock::time_point tpNow)
{
    m_bHeard = true;
    m_bMissed = false;
    m_tpQuietSince = tpNow;
}

void CReplyTimer::OnAnswer(std::optional<Micros> rtt)
{
    m_nBackoff = 0;
    if (!rtt)
        return;
    const Micros sample = std::max(*rtt, Micros(0));
    if (!m_bSample)
    {
        m_srtt = sample;
        m_rttVar = sample / 2;
        m_bSample = true;
        return;
    }
    // The deviation is taken from the old mean. Samples of 8 ms and then 16 ms give a mean of 8,
    // then 9 ms, a deviation of 4, then 5 ms, and so an estimate of 24, then 29 ms.
    const Micros delta = m_srtt > sample ? m_srtt - sample : sample - m_srtt;
    m_rttVar = (3 * m_rttVar + delta) / 4;
    m_srtt = (7 * m_srtt + sample) / 8;
}

void CReplyTimer::OnMiss()
{
    m_bMissed = true;
    if (m_nBackoff < 16)
        ++m_nBackoff;
}

Micros CReplyTimer::Estimate() const
{
    const Micros floor = Ms(m_timing.dwReplyFloorMs);
    const Micros ceiling = std::max(floor, Ms(m_timing.dwReplyCeilingMs));
    const Micros estimate = m_bSample ? m_srtt + 4 * m_rttVar : Ms(m_timing.dwFirstReplyMs);
    return std::clamp(estimate, floor, ceiling);
}

Micros CReplyTimer::Timeout(uint32_t dwFrameMs) const
{
    const Micros base = Estimate();
    Micros timeout = base;
    if (m_nBackoff > 0)
    {
        // With a base of 24 ms and the default gap, misses in a row give 48, 96, 192 and then 250
        // ms.
        const Micros grown = base * (int64_t{1} << m_nBackoff);
        timeout = std::max(base, std::min(grown, Ms(m_timing.dwRetryGapMs)));
    }
    return std::min(timeout, Ms(std::min(dwFrameMs, std::max(m_timing.dwReplyFloorMs,
                                                             m_timing.dwReplyCeilingMs))));
}

Micros CReplyTimer::SilentFor(Clock::time_point tpNow) const
{
    if (tpNow <= m_tpQuietSince)
        return Micros(0);
    return std::chrono::duration_cast<Micros>(tpNow - m_tpQuietSince);
}

bool CReplyTimer::IsSilent(Clock::time_point tpNow) const
{
    return SilentFor(tpNow) >= Ms(m_bHeard ? m_timing.dwSilenceMs : m_timing.dwFindMs);
}
