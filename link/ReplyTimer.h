#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "link/LinkTiming.h"

// The reply timeout of the network link and its silence watch, without threads or a clock of
// its own: the sender passes the times in.
//
// The timeout is a smoothed round-trip estimate (SRTT and RTTVAR, RFC 6298): a lost datagram
// costs a few round trips rather than a fixed second. Only answers to frames written once,
// with no miss outstanding when they were written, are measured (Karn): the answer to a
// repeated frame may belong to any copy. Misses in a row back the timeout off (doubling, up to
// the retry gap). Unlike TCP, any answer ends the backoff, measured or not: losses on a poor
// radio link are random, not congestion, and a backoff kept until the next measurement made
// every later loss cost the full retry gap.
//
// Silence is counted from the last valid frame received, or from the write that started
// waiting when the link had been idle since it: a link that sat idle for an hour is not "silent"
// at its next miss.
class CReplyTimer
{
public:
    using Clock = std::chrono::steady_clock;
    using Micros = std::chrono::microseconds;

    explicit CReplyTimer(const stLinkTiming& timing = {}) : m_timing(timing) {}

    // A new link: forgets the estimate and what was heard.
    void Reset();

    // A frame goes out; bRepeat when it is a copy of a frame already written. Returns whether
    // its answer may be measured.
    bool OnWrite(Clock::time_point tpNow, bool bRepeat);
    // A valid frame arrived (any frame, matched or not).
    void OnHeard(Clock::time_point tpNow);
    // The frame in flight was answered; rtt when it may be measured.
    void OnAnswer(std::optional<Micros> rtt);
    // The reply timeout ran out.
    void OnMiss();

    // Reply timeout for a frame whose own timeout is dwFrameMs.
    Micros Timeout(uint32_t dwFrameMs) const;
    // The unbacked estimate within floor and ceiling (the first timeout before any sample).
    Micros Estimate() const;
    // True when the link has been silent for its limit at tpNow (the find limit before the
    // controller answered anything).
    bool IsSilent(Clock::time_point tpNow) const;
    Micros SilentFor(Clock::time_point tpNow) const;

    bool HasSample() const { return m_bSample; }
    Micros Srtt() const { return m_srtt; }
    Micros RttVar() const { return m_rttVar; }
    int Backoff() const { return m_nBackoff; }
    bool HasHeard() const { return m_bHeard; }
    const stLinkTiming& Timing() const { return m_timing; }

private:
    stLinkTiming m_timing;
    bool m_bSample = false;
    Micros m_srtt{0};
    Micros m_rttVar{0};
    int m_nBackoff = 0;     // misses since the last answer
    bool m_bMissed = false; // a miss since the last valid frame
    bool m_bHeard = false;  // a valid frame since the reset
    Clock::time_point m_tpQuietSince{};
};
