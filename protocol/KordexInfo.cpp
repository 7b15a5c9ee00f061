/*
 * Maps the controller's register addresses onto byte offsets in the packed configuration record
 * and lists the reads that fill it. RegisterOffset translates an address through g_aRegBlocks;
 * RegisterPtr and StoreRegisters build on it, so an unmapped address ends as nullptr or as 0
 * stored bytes. The read-all table is filled once by its constructor and then only read. No
 * function here takes a lock, so callers hold the link's InfoLock while they use a record.
 */
#include "protocol/KordexInfo.h"

#include <algorithm>
#include <iterator>
#include <cstring>

// Size and offset come from the struct itself, so resizing a member moves the map with it; the
// counts in s_aReadHead are typed by hand and must be changed too.
#define KORDEX_BLOCK(addr, member)                                                                 \
    stREGBLOCK                                                                                     \
    {                                                                                              \
        addr, sizeof(stKORDEXCONFIG::member), offsetof(stKORDEXCONFIG, member)                     \
    }

const stREGBLOCK g_aRegBlocks[17] = {
    KORDEX_BLOCK(0x0000, byReg0000),
    KORDEX_BLOCK(0x0020, byReg0020),
    KORDEX_BLOCK(0x0040, byReg0040),
    KORDEX_BLOCK(0x0050, byReg0050),
    KORDEX_BLOCK(0x0060, byReg0060),
    KORDEX_BLOCK(0x0070, byReg0070),
    KORDEX_BLOCK(0x0080, byReg0080),
    KORDEX_BLOCK(0x0100, byReg0100),
    KORDEX_BLOCK(0x0200, byReg0200),
    KORDEX_BLOCK(0x0300, byReg0300),
    KORDEX_BLOCK(0x0400, byReg0400),
    KORDEX_BLOCK(0x0700, byReg0700),
    KORDEX_BLOCK(0x0780, byReg0780),
    KORDEX_BLOCK(0x1000, byArea1000),
    KORDEX_BLOCK(0x2000, byArea2000),
    KORDEX_BLOCK(0x3000, byArea3000),
    KORDEX_BLOCK(0x3400, byArea3400),
};
#undef KORDEX_BLOCK

namespace
{
constexpr stREADENTRY s_aReadHead[13] = {
    {0x0000, 18},
    {0x0060, 16},
    {0x0100, 86},
    {0x0020, 29},
    {0x0040, 9},
    {0x0050, 12},
    {0x0200, 228},
    {0x0300, 32},
    {0x0400, 112},
    {0x0070, 15},
    {0x0080, 16},
    {0x0700, 30},
    {0x0780, 30},
};

// Entries 13..52 read the areas 0x1000..0x37FF in 256-byte pages; entry 53 is the end marker.
struct stReadTable
{
    stREADENTRY aEntries[g_nReadAllEntries];
    stReadTable()
    {
        std::copy(std::begin(s_aReadHead), std::end(s_aReadHead), aEntries);
        // Entry 13 is 0x1000, entry 29 is 0x2000 and entry 52 is 0x3700, so no page crosses from
        // one area into the next; the areas lie in another order in the record.
        for (int i = 13; i < 53; ++i)
            aEntries[i] = {static_cast<uint16_t>(0x1000 + 256 * (i - 13)), 256};
        aEntries[53] = {g_wReadEndMarker, 16};
    }
};
const stReadTable s_readTable;
} // namespace

// There is no range check: nIndex must be 0 to 53.
const stREADENTRY& GetReadAllEntry(int nIndex)
{
    return s_readTable.aEntries[nIndex];
}

int FindReadAllEntry(uint32_t dwAddress)
{
    for (int i = 0; i < g_nReadAllEntries; ++i)
        if (s_readTable.aEntries[i].wAddress == dwAddress)
            return i;
    return -1;
}

int RegisterOffset(uint32_t dwAddress)
{
    // 0x0025 lies 5 bytes into the block at 0x0020, whose offset is 34, so it gives 39; 0x0012 is
    // just past the 18 bytes of the first block and gives -1.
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
    // At 0x1FF0 the offset is 10930, so of 20 bytes 16 are stored and 4 are dropped.
    std::memcpy(reinterpret_cast<uint8_t*>(pConfig) + nOffset, pData, static_cast<size_t>(nStored));
    return nStored;
}

int GetBlockAddress(const stKORDEXCONFIG* pConfig, const void* pBlockStart)
{
    const auto* pBase = reinterpret_cast<const uint8_t*>(pConfig);
    // Compares the first 13 entries, so the start of an area such as byArea1000 gives -1, like a
    // pointer into the middle of a block.
    for (int i = 0; i < 13; ++i)
        if (pBase + g_aRegBlocks[i].wOffset == pBlockStart)
            return g_aRegBlocks[i].wAddress;
    return -1;
}

uint32_t FwVersionValue(const stKORDEXIDENT& stIdent)
{
    return uint32_t(stIdent.byFwVersion[0]) << 24 | uint32_t(stIdent.byFwVersion[1]) << 16 |
           uint32_t(stIdent.byFwVersion[2]) << 8 | stIdent.byFwVersion[3];
}

std::u16string IdentText(const void* pText)
{
    char16_t aszText[g_nIdentTextLength] = {};
    std::memcpy(aszText, pText, sizeof(aszText));
    // A text of all 20 units has no terminator; find then returns the end and all 20 are kept.
    const auto pEnd = std::find(std::begin(aszText), std::end(aszText), u'\0');
    return std::u16string(std::begin(aszText), pEnd);
}

void SetIdentText(void* pText, std::u16string_view str)
{
    char16_t aszText[g_nIdentTextLength] = {};
    std::copy_n(str.begin(), std::min(str.size(), std::size(aszText)), aszText);
    std::memcpy(pText, aszText, sizeof(aszText));
}
