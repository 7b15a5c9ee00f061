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
