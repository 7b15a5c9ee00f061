#pragma once

#include <cstdint>

// The times a controller link waits by itself. The defaults are the protocol's; a caller may
// give others before the link opens (tests use short ones, so that silent ports, losses and
// keep-alives take milliseconds).
struct stLinkTiming
{
    // A keep-alive goes out after this long without a write, once the link is ready.
    uint32_t dwKeepAliveMs = 3000;
    // Not 0: replaces the reply timeout every frame asks for (frames sent without waiting for
    // an answer stay so).
    uint32_t dwReplyTimeoutMs = 0;

    // Network: the reply timeout follows the measured round trip within these bounds; a
    // frame's own timeout caps it as well.
    uint32_t dwReplyFloorMs = 2;
    uint32_t dwReplyCeilingMs = 1000;
    // Network: before the first round trip of a link was measured.
    uint32_t dwFirstReplyMs = 100;
    // Network: each miss in a row doubles the reply timeout up to this gap (never below the
    // estimate).
    uint32_t dwRetryGapMs = 250;
    // Network, before the controller answered anything since the open: no answer for this
    // long is "not found" (the connect is repeated meanwhile).
    uint32_t dwFindMs = 1000;
    // Network, afterwards: the link is lost when no valid frame came for this long while an
    // answer was awaited. With the keep-alive a silent controller is noticed within
    // keep-alive + silence + retry gap.
    uint32_t dwSilenceMs = 5000;
    // Serial search: how long the connect command waits for its answer on each port and rate.
    uint32_t dwConnectTimeoutMs = 1000;
    // Serial search: the pause after a port that could not be opened.
    int nRetryDelayMs = 500;

    // The reply timeout of one frame under these timings.
    uint32_t ReplyTimeout(uint32_t dwAsked) const
    {
        return dwAsked != 0 && dwReplyTimeoutMs != 0 ? dwReplyTimeoutMs : dwAsked;
    }
};
