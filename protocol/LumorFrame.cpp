#include "protocol/LumorFrame.h"

namespace LumorFrame
{
uint8_t GetChecksum(const uint8_t* pFrame, size_t nLength)
{
    if (nLength < 4)
        return 0;
    uint8_t bySum = 0;
    // A 5-second notice is FC 12 05 17 FD: 12 + 05 = 17, with start, checksum and end byte left
    // out of the sum.
    for (size_t i = 1; i + 2 < nLength; ++i)
        bySum = static_cast<uint8_t>(bySum + pFrame[i]);
    return bySum & 0x7F;
}

std::vector<uint8_t> Build(uint8_t byCommand, const std::vector<uint8_t>& vPayload)
{
    std::vector<uint8_t> vFrame;
    vFrame.reserve(vPayload.size() + 4);
    vFrame.push_back(s_byStart);
    vFrame.push_back(byCommand);
    vFrame.insert(vFrame.end(), vPayload.begin(), vPayload.end());
    // A placeholder: GetChecksum works out its range from the full length, so both trailing bytes
    // must be there first.
    vFrame.push_back(0);
    vFrame.push_back(s_byEnd);
    vFrame[vFrame.size() - 2] = GetChecksum(vFrame.data(), vFrame.size());
    return vFrame;
}

std::vector<uint8_t> BuildSearch()
{
    return Build(s_byCmdSearch, {});
}

std::vector<uint8_t> BuildPoll(const uint8_t (&abyController)[6])
{
    return Build(s_byCmdPoll, std::vector<uint8_t>(abyController, abyController + 6));
}

std::vector<uint8_t> BuildNotice(int nSeconds)
{
    // The notice carries one byte: longer countdowns are announced by their low 8 bits.
    return Build(s_byCmdNotice, {static_cast<uint8_t>(nSeconds & 0xFF)});
}

int CheckFrame(const uint8_t* pBytes, size_t nCount)
{
    if (nCount < 4)
        return 0;
    if (pBytes[0] != s_byStart)
        return -1;
    const size_t nLength = static_cast<size_t>(CommandTable::AgentLength(pBytes[1], false));
    if (nLength == 0)
        return -1;
    if (nCount < nLength)
        return 0;
    if (pBytes[nLength - 1] != s_byEnd)
        return -1;
    if (pBytes[nLength - 2] != GetChecksum(pBytes, nLength))
        return -1;
    return static_cast<int>(nLength);
}

int RequestLength(uint8_t byCommand)
{
    return CommandTable::AgentLength(byCommand, true);
}

int CheckRequest(const uint8_t* pBytes, size_t nCount)
{
    // A single wrong byte is dropped at once, whereas CheckFrame waits for four bytes before it
    // looks.
    if (nCount < 2)
        return nCount > 0 && pBytes[0] != s_byStart ? -1 : 0;
    if (pBytes[0] != s_byStart)
        return -1;
    const size_t nLength = static_cast<size_t>(RequestLength(pBytes[1]));
    if (nLength == 0)
        return -1;
    if (nCount < nLength)
        return 0;
    if (pBytes[nLength - 1] != s_byEnd || pBytes[nLength - 2] != GetChecksum(pBytes, nLength))
        return -1;
    return static_cast<int>(nLength);
}
} // namespace LumorFrame
