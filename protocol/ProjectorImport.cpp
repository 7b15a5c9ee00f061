/*
 * Takes a protocol file into the record in two passes. The first parses the slot texts into aBytes
 * and returns at the first one that fails, before config is touched; the second stores the entries
 * and slot images and collects the spans to write. Fields are found by catalogue name, so
 * nProjector is 1 or 2 here, not the 0-based index of ProjectorSlots::SlotAddress.
 */
#include "protocol/ProjectorImport.h"

#include <array>
#include <optional>

namespace ProjectorImport
{
stRESULT Store(stKORDEXCONFIG& config, int nProjector, const ProjectorSlots::stPROTOCOLFILE& file,
               std::string_view strName)
{
    stRESULT result;
    std::array<std::vector<uint8_t>, ProjectorSlots::s_nSlots> aBytes;
    for (const ProjectorSlots::stSLOT& slot : ProjectorSlots::Slots())
    {
        CommandText::stPARSE parsed = CommandText::Parse(file.astrTexts[size_t(slot.nSlot)]);
        if (!parsed.Ok())
        {
            // Points into the static slot table, so it stays valid after this call.
            result.pRefused = &slot;
            result.parsed = std::move(parsed);
            return result;
        }
        aBytes[size_t(slot.nSlot)] = std::move(parsed.vBytes);
    }

    auto name = [nProjector](const char* pszPart)
    { return FieldName("projector%d.%s", nProjector, pszPart); };
    auto store = [&](const char* pszPart, const std::optional<int>& nValue)
    {
        // An entry the file left unset, or a name the catalogue lacks, leaves the record as it
        // was.
        if (const stFIELD* pField = FieldCatalog::Find(name(pszPart)); pField != nullptr && nValue)
            FieldCatalog::Store(config, *pField, *nValue);
    };
    if (const stFIELD* pName = FieldCatalog::Find(name("name")))
        FieldCatalog::StoreText(config, *pName, strName);
    store("baud", file.serial.nBaud);
    store("data_bits", file.serial.nDataBits);
    store("stop_bits", file.serial.nStopBits);
    store("parity", file.serial.nParity);
    store("char_display", 0);
    for (const char* pszPart : {"name", "port", "baud", "data_bits"})
        result.vWrites.push_back(FieldCatalog::SpanOf(name(pszPart)));

    for (const ProjectorSlots::stSLOT& slot : ProjectorSlots::Slots())
    {
        // The count is of repeats: 1 makes byte 1 of the image 0x10, 0 leaves it 0x00.
        const int nCount = slot.nSlot <= 1 ? 1 : 0; // power on and off are sent twice
        const auto image = ProjectorSlots::SlotImage(slot, nCount, 0, aBytes[size_t(slot.nSlot)]);
        const FieldCatalog::stSPAN span = FieldCatalog::SpanOf(name(slot.pszName));
        FieldCatalog::StoreSpan(config, span, image);
        result.vWrites.push_back(span);
    }
    return result;
}
} // namespace ProjectorImport
