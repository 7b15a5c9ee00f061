/*
 * Turns changed fields into register writes with a bit mask per register. PlanFields makes a part
 * of each field; Plan sorts the parts, joins neighbours as the join rules allow and ORs their
 * masks into one run. SharesBytes then holds the run against the catalogue to tell whether it must
 * be read before it is written. The functions keep no state between calls.
 */
#include "protocol/FieldWritePlan.h"

#include <algorithm>

namespace FieldWritePlan
{
namespace
{
// The register block holding an address (the last of the table's blocks that does), or nullptr.
const stREGBLOCK* BlockAt(uint32_t dwAddress)
{
    const stREGBLOCK* pBlock = nullptr;
    for (const stREGBLOCK& block : g_aRegBlocks)
        if (dwAddress >= block.wAddress && dwAddress < uint32_t(block.wAddress) + block.wCount)
            pBlock = &block;
    return pBlock;
}

uint32_t EndOf(const stPART& part)
{
    return part.dwAddress + uint32_t(part.vOwned.size());
}

bool Joins(uint32_t dwStart, uint32_t dwEnd, const stPART& next, stJOIN join)
{
    if (!join.bAcrossGaps && next.dwAddress > dwEnd)
        return false;
    // The larger end counts, so a short part nested in the run cannot hide the real span: a run
    // from 10 to 20 with a part from 12 to 14 still spans 10.
    if (join.nMaxSpan != 0 && std::max(dwEnd, EndOf(next)) - dwStart > join.nMaxSpan)
        return false;
    if (!join.bInOneBlock)
        return true;
    const stREGBLOCK* pBlock = BlockAt(dwStart);
    return pBlock != nullptr && EndOf(next) <= uint32_t(pBlock->wAddress) + pBlock->wCount;
}
} // namespace

stPART PartOf(const stFIELD& field)
{
    stPART part{field.wAddress, std::vector<uint8_t>(field.wBytes, 0)};
    FieldCatalog::AddBits(field, part.dwAddress, part.vOwned);
    return part;
}

bool SharesBytes(uint32_t dwAddress, std::span<const uint8_t> owned)
{
    const std::vector<uint8_t> vNamed = FieldCatalog::NamedBits(dwAddress, owned.size());
    // A named 0xFF against an owned 0x0F leaves 0xF0, bits the write would change without owning
    // them.
    for (size_t i = 0; i < owned.size(); ++i)
        if ((vNamed[i] & ~owned[i]) != 0)
            return true;
    return false;
}

std::vector<stWRITE> Plan(std::vector<stPART> vParts, stJOIN join)
{
    std::erase_if(vParts, [](const stPART& part) { return part.vOwned.empty(); });
    // Joining looks only at the next part, so the parts must ascend by address; the first part of
    // a run then gives its lowest register.
    std::stable_sort(vParts.begin(), vParts.end(),
                     [](const stPART& a, const stPART& b)
                     {
                         return a.dwAddress != b.dwAddress ? a.dwAddress < b.dwAddress
                                                           : a.vOwned.size() < b.vOwned.size();
                     });
    std::vector<stWRITE> vWrites;
    for (size_t i = 0; i < vParts.size();)
    {
        const uint32_t dwStart = vParts[i].dwAddress;
        uint32_t dwEnd = EndOf(vParts[i]);
        const size_t nFirst = i++;
        for (; i < vParts.size() && Joins(dwStart, dwEnd, vParts[i], join); ++i)
            dwEnd = std::max(dwEnd, EndOf(vParts[i]));
        // Registers in a bridged gap keep mask 0: whole-byte parts at 10 and 12 give FF 00 FF, so
        // a named field at 11 marks the run as merged.
        stWRITE write{dwStart, std::vector<uint8_t>(dwEnd - dwStart, 0)};
        for (size_t j = nFirst; j < i; ++j)
            for (size_t k = 0; k < vParts[j].vOwned.size(); ++k)
                write.vOwned[vParts[j].dwAddress - dwStart + k] |= vParts[j].vOwned[k];
        write.bMerged = SharesBytes(write.dwAddress, write.vOwned);
        vWrites.push_back(std::move(write));
    }
    return vWrites;
}

std::vector<stWRITE> PlanFields(std::span<const stFIELD* const> fields, stJOIN join)
{
    std::vector<stPART> vParts;
    vParts.reserve(fields.size());
    for (const stFIELD* pField : fields)
        vParts.push_back(PartOf(*pField));
    return Plan(std::move(vParts), join);
}
} // namespace FieldWritePlan
