#pragma once

// Frame pieces that both the command builders and the merged writes put together; private to
// CKordexFunc's files.

#include <cstdint>
#include <cstring>
#include <vector>

#include "protocol/CommandTable.h"

namespace KordexFuncFrames
{
inline void PutLe32(uint8_t* p, uint32_t dw)
{
    p[0] = static_cast<uint8_t>(dw);
    p[1] = static_cast<uint8_t>(dw >> 8);
    p[2] = static_cast<uint8_t>(dw >> 16);
    p[3] = static_cast<uint8_t>(dw >> 24);
}

// Write-block and firmware-data frames: a 6-byte header (address, count) and the data.
inline std::vector<uint8_t> BlockFrame(int nMsg, uint32_t dwAddress, const uint8_t* pData,
                                       int nCount)
{
    std::vector<uint8_t> vFrame(static_cast<size_t>(nCount) + 11);
    vFrame[2] = CommandTable::RequestCode(nMsg);
    PutLe32(&vFrame[3], dwAddress);
    vFrame[7] = static_cast<uint8_t>(nCount);
    vFrame[8] = static_cast<uint8_t>(nCount >> 8);
    std::memcpy(&vFrame[9], pData, static_cast<size_t>(nCount));
    return vFrame;
}
} // namespace KordexFuncFrames
