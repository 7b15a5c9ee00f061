/*
 * Builds and checks serial frames that share one layout: start byte, address, code, payload,
 * checksum, end byte. Two tables give the length of a frame from its code, and the checkers add
 * the data length carried inside variable-size frames. Both checkers return 0 while more bytes are
 * needed, 1 for bytes that cannot be a frame, and otherwise the frame length, which is at least 5
 * and so cannot be mistaken for either.
 */
#include "protocol/KordexFrame.h"

namespace KordexFrame
{
uint8_t GetChecksum(int nLength, const uint8_t* pFrame)
{
    uint8_t bySum = 0;
    // Covers the address up to the last payload byte; in a 5-byte frame that is bytes 1 and 2,
    // with the sum stored in byte 3.
    for (int i = 1; i <= nLength - 3; ++i)
        bySum = static_cast<uint8_t>(bySum + pFrame[i]);
    return bySum & 0x7F;
}

// The caller has already filled in the code and payload, and nLength must be at least 5, or the
// checksum would overwrite the code.
uint8_t* MakeFrame(uint8_t* pFrame, int nLength, uint8_t byAddress)
{
    pFrame[0] = s_byStart;
    pFrame[1] = byAddress != 0 ? byAddress : s_byAddress;
    // Must follow the address, which the sum includes.
    pFrame[nLength - 2] = GetChecksum(nLength, pFrame);
    pFrame[nLength - 1] = s_byEnd;
    return pFrame;
}

// Total length including framing; for 0x8A and 0xB0 it is the length without data. 0 marks an
// unknown code.
int ResponseLength(uint8_t byCode)
{
    switch (byCode)
    {
    case 0x80: return 6;
    case 0x81: return 21;
    case 0x82: return 54;
    case 0x83: return 13;
    case 0x84: return 6;
    case 0x85: return 53;
    case 0x8A: return 11;
    case 0x8B: return 6;
    case 0x8C: return 12;
    case 0x8D: return 12;
    case 0x8E: return 11;
    case 0x8F: return 6;
    case 0x90: return 6;
    case 0x91: return 7;
    case 0x92: return 7;
    case 0x95: return 7;
    case 0x96: return 7;
    case 0x97: return 8;
    case 0x98: return 6;
    case 0x9A: return 7;
    case 0x9B: return 7;
    case 0x9E: return 10;
    case 0x9F: return 6;
    case 0xA0: return 7;
    case 0xA1: case 0xA2: case 0xA3: return 5;
    case 0xA8: case 0xA9: case 0xAA: return 5;
    case 0xAE: case 0xAF: return 5;
    case 0xB0: return 9;
    default: return 0;
    }
}

int CheckFrame(const uint8_t* pBytes, size_t nCount)
{
    if (nCount < 5)
        return 0;
    if (pBytes[0] != s_byStart || pBytes[1] != s_byAddress)
        return 1;
    // Codes below 0x80 wrap to 0x80 or more here, so the range test below rejects them too.
    const uint8_t byMsg = static_cast<uint8_t>(pBytes[2] - 0x80);
    int nLength = ResponseLength(pBytes[2]);
    if (byMsg > 0x30 || nLength == 0)
        return 1;
    if (nCount < static_cast<size_t>(nLength))
        return 0;
    // The data length is little-endian: 0x10 0x01 in an 0x8A frame means 272 bytes, 283 in total.
    if (pBytes[2] == 0x8A)
        nLength += pBytes[7] | pBytes[8] << 8;
    else if (pBytes[2] == 0xB0)
        nLength += pBytes[5] | pBytes[6] << 8;
    if (nCount < static_cast<size_t>(nLength))
        return 0;
    if (pBytes[nLength - 1] != s_byEnd)
        return 1;
    if (pBytes[nLength - 2] != GetChecksum(nLength, pBytes))
        return 1;
    return nLength;
}

int RequestLength(uint8_t byCommand)
{
    switch (byCommand)
    {
    case 0x0A: return 11;
    case 0x0B: return 11;
    case 0x0E: return 11;
    case 0x0F: return 9;
    case 0x40: return 6;
    case 0x42: return 5;
    case 0x45: return 5;
    case 0x4C: return 5;
    case 0x4D: return 12;
    case 0x50: return 6;
    case 0x51: return 7;
    case 0x52: return 7;
    case 0x55: return 7;
    case 0x56: return 7;
    case 0x57: return 8;
    case 0x5F: return 6;
    case 0x60: return 7;
    case 0x61: return 6;
    case 0x6A: return 7;
    default: return 0;
    }
}

int CheckRequest(const uint8_t* pBytes, size_t nCount)
{
    // A wrong first byte is rejected at once, while an empty buffer just waits.
    if (nCount < 3)
        return nCount > 0 && pBytes[0] != s_byStart ? 1 : 0;
    if (pBytes[0] != s_byStart || pBytes[1] != s_byAddress)
        return 1;
    size_t nLength = static_cast<size_t>(RequestLength(pBytes[2]));
    if (nLength == 0)
        return 1;
    if (nCount < nLength)
        return 0;
    if (pBytes[2] == 0x0B || pBytes[2] == 0x0E)
        nLength += static_cast<size_t>(pBytes[7] | pBytes[8] << 8);
    // Checked again because the data may still be arriving, and the end byte and checksum lie
    // behind it.
    if (nCount < nLength)
        return 0;
    if (pBytes[nLength - 1] != s_byEnd)
        return 1;
    if (pBytes[nLength - 2] != GetChecksum(static_cast<int>(nLength), pBytes))
        return 1;
    return static_cast<int>(nLength);
}

std::vector<uint8_t> Build(uint8_t byCommand, const std::vector<uint8_t>& vPayload,
                           uint8_t byAddress)
{
    std::vector<uint8_t> vFrame(vPayload.size() + s_nOverhead);
    vFrame[2] = byCommand;
    for (size_t i = 0; i < vPayload.size(); ++i)
        vFrame[3 + i] = vPayload[i];
    MakeFrame(vFrame.data(), static_cast<int>(vFrame.size()), byAddress);
    return vFrame;
}
} // namespace KordexFrame
