#include "protocol/RegisterTable.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "protocol/KordexInfo.h"

#define KORDEX_BLOCK(addr, member)                                                                 \
    stREGBLOCK                                                                                     \
    {                                                                                              \
        addr, sizeof(stKORDEXCONFIG::member), offsetof(stKORDEXCONFIG, member)                     \
    }

const stREGBLOCK g_aRegBlocks[17] = {
    KORDEX_BLOCK(0x0000, byReg0000),  KORDEX_BLOCK(0x0020, byReg0020),
    KORDEX_BLOCK(0x0040, byReg0040),  KORDEX_BLOCK(0x0050, byReg0050),
    KORDEX_BLOCK(0x0060, byReg0060),  KORDEX_BLOCK(0x0070, byReg0070),
    KORDEX_BLOCK(0x0080, byReg0080),  KORDEX_BLOCK(0x0100, byReg0100),
    KORDEX_BLOCK(0x0200, byReg0200),  KORDEX_BLOCK(0x0300, byReg0300),
    KORDEX_BLOCK(0x0400, byReg0400),  KORDEX_BLOCK(0x0700, byReg0700),
    KORDEX_BLOCK(0x0780, byReg0780),  KORDEX_BLOCK(0x1000, byArea1000),
    KORDEX_BLOCK(0x2000, byArea2000), KORDEX_BLOCK(0x3000, byArea3000),
    KORDEX_BLOCK(0x3400, byArea3400),
};
#undef KORDEX_BLOCK

const stREGAREA g_aRegAreas[4] = {
    {g_wExtRowArea, sizeof(stKORDEXCONFIG::byArea1000), 128},
    {static_cast<uint16_t>(g_dwIrCodeBase), sizeof(stKORDEXCONFIG::byArea2000), g_nIrCodeBytes},
    {g_awProjectorSlotArea[0], sizeof(stKORDEXCONFIG::byArea3000), g_nProjectorSlotBytes},
    {g_awProjectorSlotArea[1], sizeof(stKORDEXCONFIG::byArea3400), g_nProjectorSlotBytes},
};

namespace
{
constexpr stREADENTRY s_aReadHead[13] = {
    {0x0000, 18}, {0x0060, 16},  {0x0100, 86}, {0x0020, 29},  {0x0040, 9},
    {0x0050, 12}, {0x0200, 228}, {0x0300, 32}, {0x0400, 112}, {0x0070, 15},
    {0x0080, 16}, {0x0700, 30},  {0x0780, 30},
};

// Entries 13..52 read the areas 0x1000..0x37FF in 256-byte pages; entry 53 is the end marker.
struct stReadTable
{
    stREADENTRY aEntries[g_nReadAllEntries];
    stReadTable()
    {
        std::copy(std::begin(s_aReadHead), std::end(s_aReadHead), aEntries);
        for (int i = 13; i < 53; ++i)
            aEntries[i] = {static_cast<uint16_t>(0x1000 + 256 * (i - 13)), 256};
        aEntries[53] = {g_wReadEndMarker, g_wReadEndMarkerCount};
    }
};
const stReadTable s_readTable;
} // namespace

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
