#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// Timings of the network link, injectable so that tests of silent controllers and lossy lines
// run with small values.
struct stLINKTIMING
{
    // The reply timeout follows the measured round trip within these bounds; a frame's own
    // timeout caps it as well.
    uint32_t dwReplyFloorMs = 2;
    uint32_t dwReplyCeilingMs = 1000;
    // Before the first round trip of a link was measured.
    uint32_t dwFirstReplyMs = 100;
    // Each miss in a row doubles the reply timeout up to this gap (never below the estimate).
    uint32_t dwRetryGapMs = 250;
    // Keep-alive poll after this long without a write, once the configuration was read.
    uint32_t dwKeepAliveMs = 3000;
    // Before the controller answered anything since the open: no answer for this long is
    // "not found" (the connect is repeated meanwhile).
    uint32_t dwFindMs = 1000;
    // Afterwards: the link is lost when no valid frame came for this long while an answer was
    // awaited. With the keep-alive a silent controller is noticed within keep-alive + silence
    // + retry gap.
    uint32_t dwSilenceMs = 5000;
};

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

    explicit CReplyTimer(const stLINKTIMING& timing = {}) : m_timing(timing) {}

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
    const stLINKTIMING& Timing() const { return m_timing; }

private:
    stLINKTIMING m_timing;
    bool m_bSample = false;
    Micros m_srtt{0};
    Micros m_rttVar{0};
    int m_nBackoff = 0;     // misses since the last answer
    bool m_bMissed = false; // a miss since the last valid frame
    bool m_bHeard = false;  // a valid frame since the reset
    Clock::time_point m_tpQuietSince{};
};
