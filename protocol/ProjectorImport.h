#pragma once

#include <string_view>
#include <vector>

#include "protocol/CommandText.h"
#include "protocol/ProjectorSlots.h"
#include "protocol/catalog/FieldCatalog.h"

struct stKORDEXCONFIG;

// A projector protocol file taken into the record: the whole file or nothing.
namespace ProjectorImport
{
struct stRESULT
{
    // The registers to write, changed or not, in order: name, port byte (it holds the display
    // bit), serial speed, serial format, then every slot. Empty when the file was refused.
    std::vector<FieldCatalog::stSPAN> vWrites;
    // The slot whose text does not read and why; nullptr when the file was taken.
    const ProjectorSlots::stSLOT* pRefused = nullptr;
    CommandText::stPARSE parsed;

    bool Ok() const { return pRefused == nullptr; }
};

// Stores a file into the entries of projector nProjector (1 or 2) under strName: its serial
// entries (those it names; the others keep the record's), hexadecimal display, and every slot
// with its bytes, power on and off sent twice, the rest once, no interval. A text that does not
// read refuses the whole file and stores nothing.
stRESULT Store(stKORDEXCONFIG& config, int nProjector, const ProjectorSlots::stPROTOCOLFILE& file,
               std::string_view strName);
} // namespace ProjectorImport
