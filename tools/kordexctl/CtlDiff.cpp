/*
 * Finds where two configurations differ and prints the result as text or JSON. Diff loads both
 * sides, passes them to Compare and turns the outcome into an exit status. Compare works in two
 * passes: first each catalog field by value, then each register block byte by byte, with the bits
 * that fields name masked out through NamedBits, so that a change to a named field is not reported
 * a second time as a range.
 */
#include "tools/kordexctl/CtlDiff.h"

#include <array>
#include <cstdio>
#include <memory>

#include "common/TextFormat.h"
#include "tools/kordexctl/CtlHistory.h"
#include "tools/kordexctl/CtlJson.h"
#include "tools/kordexctl/CtlNamed.h"

namespace CtlDiff
{
namespace
{
// Register space 0x0000..0x37FF: the bits of each byte that some field names.
constexpr size_t s_nRegisters = g_nRegisterSpace;

// Built on the first call and reused afterwards. A numeric field marks only its own bits: mask
// 0x0F with shift 4 gives 0xF0, leaving the low four bits to the range pass. Other fields claim
// whole bytes.
const std::array<uint8_t, s_nRegisters>& NamedBits()
{
    static const std::array<uint8_t, s_nRegisters> s_aMask = []
    {
        std::array<uint8_t, s_nRegisters> aMask{};
        for (const stFIELD& field : FieldCatalog::All())
        {
            const uint32_t dwBits = field.IsNumeric() ? field.Mask() << field.byShift : 0;
            // The i < 4 test keeps the shift of the 32-bit value below 32. Fields reaching past
            // the register space are cut off at its end.
            for (uint32_t i = 0; i < field.wBytes && field.wAddress + i < s_nRegisters; ++i)
                aMask[field.wAddress + i] |=
                    field.IsNumeric() ? static_cast<uint8_t>(i < 4 ? dwBits >> (8 * i) : 0) : 0xFF;
        }
        return aMask;
    }();
    return s_aMask;
}

using TextFormat::Hex4;
} // namespace

stDIFF Compare(const stKORDEXCONFIG& a, const stKORDEXCONFIG& b)
{
    stDIFF diff;
    for (const stFIELD& field : FieldCatalog::All())
    {
        const bool bDiffers = field.IsNumeric()
                                  ? FieldCatalog::Load(a, field) != FieldCatalog::Load(b, field)
                                  : FieldCatalog::LoadBytes(a, field) !=
                                        FieldCatalog::LoadBytes(b, field);
        // The result keeps a pointer to the catalog entry, so the entry must outlive the stDIFF.
        if (bDiffers)
            diff.vFields.push_back({&field, CtlNamed::ValueText(a, field),
                                    CtlNamed::ValueText(b, field)});
    }
    const auto& aNamed = NamedBits();
    for (const stREGBLOCK& block : g_aRegBlocks)
    {
        // A block's place in the record (wOffset) is separate from its register address
        // (wAddress).
        const auto* pA = reinterpret_cast<const uint8_t*>(&a) + block.wOffset;
        const auto* pB = reinterpret_cast<const uint8_t*>(&b) + block.wOffset;
        for (uint32_t i = 0; i < block.wCount; ++i)
        {
            const uint32_t dwAddress = block.wAddress + i;
            // With bytes 0x31 and 0x52 the XOR is 0x63; a named mask of 0x0F leaves 0x60.
            // Addresses beyond the mask table count as unnamed.
            const uint8_t byOutside =
                (pA[i] ^ pB[i]) & ~(dwAddress < s_nRegisters ? aNamed[dwAddress] : 0);
            if (byOutside == 0)
                continue;
            // Differences at 0x0100, 0x0101 and 0x0103 become the ranges 0x0100..0x0101 and
            // 0x0103..0x0103.
            if (!diff.vRanges.empty() && diff.vRanges.back().wLast + 1u == dwAddress)
                diff.vRanges.back().wLast = static_cast<uint16_t>(dwAddress);
            else
                diff.vRanges.push_back(
                    {static_cast<uint16_t>(dwAddress), static_cast<uint16_t>(dwAddress)});
        }
    }
    return diff;
}

int Diff(const stCTLCONTEXT& ctx, const std::string& strA, const std::string& strB,
         std::string* pError)
{
    auto pA = std::make_unique<stKORDEXCONFIG>();
    auto pB = std::make_unique<stKORDEXCONFIG>();
    if (!CtlHistory::LoadSide(ctx, strA, pA.get(), pError) ||
        !CtlHistory::LoadSide(ctx, strB, pB.get(), pError))
        return 2;
    const stDIFF diff = Compare(*pA, *pB);
    std::ostream& out = *ctx.pOut;
    if (ctx.bJson)
    {
        // Range addresses are decimal numbers here but hex in the text form.
        out << "{\"equal\": " << CtlJson::Bool(diff.Equal()) << ", \"fields\": [";
        for (size_t i = 0; i < diff.vFields.size(); ++i)
        {
            const stFIELDDIFF& d = diff.vFields[i];
            out << (i == 0 ? "\n" : ",\n") << "  {\"name\": " << CtlJson::Quote(d.pField->strName)
                << ", \"a\": " << CtlNamed::ValueJson(*pA, *d.pField)
                << ", \"b\": " << CtlNamed::ValueJson(*pB, *d.pField) << "}";
        }
        out << "], \"ranges\": [";
        for (size_t i = 0; i < diff.vRanges.size(); ++i)
            out << (i == 0 ? "\n" : ",\n") << "  {\"first\": " << diff.vRanges[i].wFirst
                << ", \"last\": " << diff.vRanges[i].wLast << "}";
        out << "]}\n";
    }
    else
    {
        for (const stFIELDDIFF& d : diff.vFields)
            out << d.pField->strName << ": " << d.strA << " -> " << d.strB << "\n";
        for (const stRANGEDIFF& r : diff.vRanges)
            out << (r.wFirst == r.wLast ? Hex4(r.wFirst)
                                        : Hex4(r.wFirst) + ".." + Hex4(r.wLast))
                << ": registers outside named fields differ\n";
    }
    return diff.Equal() ? 0 : 1;
}
} // namespace CtlDiff
