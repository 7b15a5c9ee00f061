/*
 * Splits a byte buffer into frames by asking Scan what stands at the current position and stepping
 * over a whole frame or a single byte. Cut keeps no state between calls, so the caller must hold
 * on to the unconsumed tail and offer it again with the bytes that follow.
 */
#include "tools/kordex-sim/SimFrame.h"

#include "protocol/KordexFrame.h"
#include "protocol/LumorFrame.h"

namespace SimFrame
{
stSCAN Scan(const uint8_t* pBytes, size_t nCount, bool bAgent)
{
    if (nCount == 0)
        return {SCAN_MORE, 0};
    int nResult = 1;
    int nKind = SCAN_REQUEST;
    if (pBytes[0] == KordexFrame::s_byStart)
        nResult = KordexFrame::CheckRequest(pBytes, nCount);
    else if (bAgent && pBytes[0] == LumorFrame::s_byStart)
    {
        // The agent codec says -1 where the controller's says 1: drop the first byte.
        const int nCheck = LumorFrame::CheckRequest(pBytes, nCount);
        nResult = nCheck < 0 ? 1 : nCheck;
        nKind = SCAN_AGENT;
    }
    if (nResult == 0)
        return {SCAN_MORE, 0};
    if (nResult == 1)
        return {SCAN_DISCARD, 1};
    // Any other result is the length of a complete frame.
    return {nKind, static_cast<size_t>(nResult)};
}

size_t Cut(const uint8_t* pBytes, size_t nCount, bool bAgent, bool bStale, const OnFrame& fnFrame,
           uint64_t* pnDiscarded)
{
    size_t nPos = 0;
    uint64_t nDiscarded = 0;
    while (nPos < nCount)
    {
        const stSCAN scan = Scan(pBytes + nPos, nCount - nPos, bAgent);
        // A partial frame stays unconsumed unless it has gone stale.
        if (scan.nKind == SCAN_MORE && !bStale)
            break;
        if (scan.nKind == SCAN_MORE || scan.nKind == SCAN_DISCARD)
        {
            ++nPos;
            ++nDiscarded;
            continue;
        }
        fnFrame(scan.nKind == SCAN_AGENT, pBytes + nPos, scan.nLength);
        nPos += scan.nLength;
    }
    // Adds to the caller's counter rather than replacing it.
    if (pnDiscarded)
        *pnDiscarded += nDiscarded;
    return nPos;
}
} // namespace SimFrame
