#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/catalog/FieldCatalog.h"

// Turning changed fields into register writes, once for the pages, kordexctl and the import:
// which register runs go out, in address order, and which of them share bytes with fields not
// being written, so that the protocol object reads those first and writes the merged bytes.
namespace FieldWritePlan
{
// Registers a change covers from dwAddress on, and the bits of each it owns (0xFF: the whole
// byte).
struct stPART
{
    uint32_t dwAddress = 0;
    std::vector<uint8_t> vOwned;
};

// How parts join into one write. Parts that overlap or touch always join; across a gap only
// when bAcrossGaps; with bInOneBlock only while the run stays inside the register block that
// holds its first register; with nMaxSpan only while the run spans at most that many registers.
struct stJOIN
{
    bool bAcrossGaps = false;
    bool bInOneBlock = false;
    uint32_t nMaxSpan = 0; // 0: no limit
};

struct stWRITE
{
    uint32_t dwAddress = 0;
    std::vector<uint8_t> vOwned;
    // Some bits of these registers belong to fields the write does not own: read them first.
    bool bMerged = false;
};

// The bits a field occupies over its own registers.
stPART PartOf(const stFIELD& field);
// True when some field of the catalogue holds bits of these registers the mask does not own.
bool SharesBytes(uint32_t dwAddress, std::span<const uint8_t> owned);
// The writes for the parts, by address; empty parts are left out.
std::vector<stWRITE> Plan(std::vector<stPART> vParts, stJOIN join);
std::vector<stWRITE> PlanFields(std::span<const stFIELD* const> fields, stJOIN join);
} // namespace FieldWritePlan
