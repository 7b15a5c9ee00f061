/*
 * Translates register addresses into places in the configuration record through g_aRegBlocks, and
 * builds single-byte access, range stores and whole-record copies on that lookup. The remaining
 * helpers pack the firmware version and move fixed-length identity text in and out.
 */
#include "protocol/KordexInfo.h"

#include <algorithm>
#include <iterator>
#include <cstring>

// A block at 0x100 with count 0x10 and offset 0x40 maps 0x105 to 0x45; 0x110 is already past its
// end. An address in no block gives -1.
int RegisterOffset(uint32_t dwAddress)
{
    for (const auto& block : g_aRegBlocks)
        if (dwAddress >= block.wAddress && dwAddress < uint32_t(block.wAddress) + block.wCount)
            return block.wOffset + static_cast<int>(dwAddress - block.wAddress);
    return -1;
}

uint8_t* RegisterPtr(stKORDEXCONFIG* pConfig, uint32_t dwAddress)
{
    const int nOffset = RegisterOffset(dwAddress);
    return nOffset < 0 ? nullptr : reinterpret_cast<uint8_t*>(pConfig) + nOffset;
}

const uint8_t* RegisterPtr(const stKORDEXCONFIG* pConfig, uint32_t dwAddress)
{
    return RegisterPtr(const_cast<stKORDEXCONFIG*>(pConfig), dwAddress);
}

int StoreRegisters(stKORDEXCONFIG* pConfig, int nCount, uint32_t dwAddress, const uint8_t* pData)
{
    const int nOffset = RegisterOffset(dwAddress);
    if (nOffset < 0 || nCount <= 0)
        return 0;
    // Only the start address is mapped; the bytes run on contiguously in the record.
    const int nStored = std::min<int>(nCount, static_cast<int>(sizeof(stKORDEXCONFIG)) - nOffset);
    std::memcpy(reinterpret_cast<uint8_t*>(pConfig) + nOffset, pData, static_cast<size_t>(nStored));
    return nStored;
}

void RegistersToConfig(const RegisterSpace& regs, stKORDEXCONFIG& config)
{
    // Bytes that no block covers end up 0.
    std::memset(&config, 0, sizeof config);
    for (const stREGBLOCK& block : g_aRegBlocks)
        StoreRegisters(&config, block.wCount, block.wAddress, &regs[block.wAddress]);
}

void ConfigToRegisters(const stKORDEXCONFIG& config, RegisterSpace& regs)
{
    for (const stREGBLOCK& block : g_aRegBlocks)
        std::memcpy(&regs[block.wAddress], RegisterPtr(&config, block.wAddress), block.wCount);
}

// With the major byte on top, versions compare as plain numbers.
uint32_t FwVersionValue(const stKORDEXIDENT& stIdent)
{
    return uint32_t(stIdent.byFwVersion[0]) << 24 | uint32_t(stIdent.byFwVersion[1]) << 16 |
           uint32_t(stIdent.byFwVersion[2]) << 8 | stIdent.byFwVersion[3];
}

std::u16string IdentText(const void* pText)
{
    char16_t aszText[g_nIdentTextLength] = {};
    std::memcpy(aszText, pText, sizeof(aszText));
    // Text that fills the whole field has no terminator; the search then stops at the array's end.
    const auto pEnd = std::find(std::begin(aszText), std::end(aszText), u'\0');
    return std::u16string(std::begin(aszText), pEnd);
}

void SetIdentText(void* pText, std::u16string_view str)
{
    char16_t aszText[g_nIdentTextLength] = {};
    // Longer text is cut to the field, and shorter text is padded with zeros that overwrite the
    // old contents.
    std::copy_n(str.begin(), std::min(str.size(), std::size(aszText)), aszText);
    std::memcpy(pText, aszText, sizeof(aszText));
}
