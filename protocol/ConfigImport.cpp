/*
 * Compares two configuration records, selects the writes an import has to send, and lists and
 * words the bytes that differ. Writes and Differences both walk the plan from
 * ConfigFile::ImportWrites, so with the same bNetwork they cover the same registers, and both pass
 * over an address that RegisterPtr does not resolve.
 */
#include "protocol/ConfigImport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "protocol/catalog/FieldCatalog.h"

namespace ConfigImport
{
std::vector<ConfigFile::stCONFIGWRITE> Writes(const stKORDEXCONFIG& file, const stKORDEXCONFIG& held,
                                              bool bNetwork, bool bAll)
{
    std::vector<ConfigFile::stCONFIGWRITE> vWrites;
    for (const ConfigFile::stCONFIGWRITE& write : ConfigFile::ImportWrites(bNetwork))
    {
        const uint8_t* pFile = RegisterPtr(&file, write.wAddress);
        const uint8_t* pHeld = RegisterPtr(&held, write.wAddress);
        if (pFile == nullptr || pHeld == nullptr)
            continue;
        // A single differing byte sends the whole piece; bAll sends the piece without comparing.
        // The wCount bytes must lie in one stretch behind the pointer.
        if (bAll || std::memcmp(pFile, pHeld, write.wCount) != 0)
            vWrites.push_back(write);
    }
    return vWrites;
}

std::vector<uint8_t> WriteBytes(const stKORDEXCONFIG& config, const ConfigFile::stCONFIGWRITE& write)
{
    const uint8_t* p = RegisterPtr(&config, write.wAddress);
    return p != nullptr ? std::vector<uint8_t>(p, p + write.wCount) : std::vector<uint8_t>{};
}

void StoreBlocks(stKORDEXCONFIG& record, const stKORDEXCONFIG& file)
{
    // Copies block by block instead of the whole record, so bytes of record that belong to no
    // listed block keep their values.
    for (const stREGBLOCK& block : g_aRegBlocks)
        std::memcpy(reinterpret_cast<uint8_t*>(&record) + block.wOffset,
                    reinterpret_cast<const uint8_t*>(&file) + block.wOffset, block.wCount);
}

std::vector<stDIFF> Differences(const stKORDEXCONFIG& want, const stKORDEXCONFIG& have, bool bNetwork)
{
    std::vector<stDIFF> vDiffs;
    for (const ConfigFile::stCONFIGWRITE& write : ConfigFile::ImportWrites(bNetwork))
    {
        const uint8_t* pWant = RegisterPtr(&want, write.wAddress);
        const uint8_t* pHave = RegisterPtr(&have, write.wAddress);
        if (pWant == nullptr || pHave == nullptr)
            continue;
        for (uint16_t i = 0; i < write.wCount; ++i)
            if (pWant[i] != pHave[i])
                vDiffs.push_back({uint16_t(write.wAddress + i), pWant[i], pHave[i]});
    }
    return vDiffs;
}

std::string Describe(const stDIFF& diff)
{
    std::string strNames;
    for (const stFIELD& field : FieldCatalog::All())
    {
        // The upper bound is one past the field's last byte. Every field that covers the address
        // is named; with none, the line reads like "0x0040: written 05, controller holds 00".
        if (diff.wAddress < field.wAddress || diff.wAddress >= field.wAddress + field.wBytes)
            continue;
        if (!strNames.empty())
            strNames += ", ";
        strNames += field.strName;
    }
    char sz[64];
    std::snprintf(sz, sizeof(sz), "0x%.4X", diff.wAddress);
    std::string strLine = sz;
    if (!strNames.empty())
        strLine += " " + strNames;
    std::snprintf(sz, sizeof(sz), ": written %.2X, controller holds %.2X", diff.byWant, diff.byHave);
    return strLine + sz;
}
} // namespace ConfigImport
