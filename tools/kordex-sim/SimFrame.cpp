#include "tools/kordex-sim/SimFrame.h"

#include "protocol/KordexFrame.h"

namespace SimFrame
{
int RequestLength(uint8_t byCommand)
{
    switch (byCommand)
    {
    case 0x0A:
        return 11;
    case 0x0B:
        return 11;
    case 0x0E:
        return 11;
    case 0x0F:
        return 9;
    case 0x40:
        return 6;
    case 0x42:
        return 5;
    case 0x45:
        return 5;
    case 0x4C:
        return 5;
    case 0x4D:
        return 12;
    case 0x50:
        return 6;
    case 0x51:
        return 7;
    case 0x52:
        return 7;
    case 0x55:
        return 7;
    case 0x56:
        return 7;
    case 0x57:
        return 8;
    case 0x5F:
        return 6;
    case 0x60:
        return 7;
    case 0x61:
        return 6;
    case 0x6A:
        return 7;
    default:
        return 0;
    }
}

int CheckRequest(const uint8_t* pBytes, size_t nCount)
{
    if (nCount < 3)
        return nCount > 0 && pBytes[0] != KordexFrame::s_byStart ? 1 : 0;
    if (pBytes[0] != KordexFrame::s_byStart || pBytes[1] != KordexFrame::s_byAddress)
        return 1;
    size_t nLength = static_cast<size_t>(RequestLength(pBytes[2]));
    if (nLength == 0)
        return 1;
    if (nCount < nLength)
        return 0;
    if (pBytes[2] == 0x0B || pBytes[2] == 0x0E)
        nLength += static_cast<size_t>(pBytes[7] | pBytes[8] << 8);
    if (nCount < nLength)
        return 0;
    if (pBytes[nLength - 1] != KordexFrame::s_byEnd)
        return 1;
    if (pBytes[nLength - 2] != KordexFrame::GetChecksum(static_cast<int>(nLength), pBytes))
        return 1;
    return static_cast<int>(nLength);
}

int AgentLength(uint8_t byCommand)
{
    switch (byCommand)
    {
    case 0x10:
        return 4;
    case 0x11:
        return 10;
    case 0x12:
        return 5;
    default:
        return 0;
    }
}

int CheckAgent(const uint8_t* pBytes, size_t nCount)
{
    if (nCount < 2)
        return nCount > 0 && pBytes[0] != s_byAgentStart ? 1 : 0;
    if (pBytes[0] != s_byAgentStart)
        return 1;
    const size_t nLength = static_cast<size_t>(AgentLength(pBytes[1]));
    if (nLength == 0)
        return 1;
    if (nCount < nLength)
        return 0;
    if (pBytes[nLength - 1] != s_byAgentEnd)
        return 1;
    if (pBytes[nLength - 2] != KordexFrame::GetChecksum(static_cast<int>(nLength), pBytes))
        return 1;
    return static_cast<int>(nLength);
}

std::vector<uint8_t> BuildAgent(uint8_t byCommand, const std::vector<uint8_t>& vPayload)
{
    std::vector<uint8_t> vFrame(vPayload.size() + 4);
    vFrame[0] = s_byAgentStart;
    vFrame[1] = byCommand;
    for (size_t i = 0; i < vPayload.size(); ++i)
        vFrame[2 + i] = vPayload[i];
    const int nLength = static_cast<int>(vFrame.size());
    vFrame[nLength - 2] = KordexFrame::GetChecksum(nLength, vFrame.data());
    vFrame[nLength - 1] = s_byAgentEnd;
    return vFrame;
}

stSCAN Scan(const uint8_t* pBytes, size_t nCount, bool bAgent)
{
    if (nCount == 0)
        return {SCAN_MORE, 0};
    int nResult = 1;
    int nKind = SCAN_REQUEST;
    if (pBytes[0] == KordexFrame::s_byStart)
        nResult = CheckRequest(pBytes, nCount);
    else if (bAgent && pBytes[0] == s_byAgentStart)
    {
        nResult = CheckAgent(pBytes, nCount);
        nKind = SCAN_AGENT;
    }
    if (nResult == 0)
        return {SCAN_MORE, 0};
    if (nResult == 1)
        return {SCAN_DISCARD, 1};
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
    if (pnDiscarded)
        *pnDiscarded += nDiscarded;
    return nPos;
}
} // namespace SimFrame
