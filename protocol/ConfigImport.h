#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ConfigFile.h"
#include "protocol/KordexInfo.h"

// What an import of a configuration file writes and how its result is told, the same for the
// utility and kordexctl: only the blocks that differ from what the controller holds are
// written (a second run after a failed one writes what is still missing), and after the read
// back every register that still differs is named by the fields it holds.
namespace ConfigImport
{
// The writes of an import in the controller's order: the file's pieces whose bytes differ from
// held, or every piece with bAll. The network block only with bNetwork.
std::vector<ConfigFile::stCONFIGWRITE> Writes(const stKORDEXCONFIG& file, const stKORDEXCONFIG& held,
                                              bool bNetwork, bool bAll = false);
// The bytes a write sends, from the record.
std::vector<uint8_t> WriteBytes(const stKORDEXCONFIG& config, const ConfigFile::stCONFIGWRITE& write);
// Copies the register blocks and areas of the file into the record (identity and status stay).
void StoreBlocks(stKORDEXCONFIG& record, const stKORDEXCONFIG& file);

// Differences listed before the rest is only counted.
constexpr size_t s_nListed = 16;

// One register that differs after an import.
struct stDIFF
{
    uint16_t wAddress;
    uint8_t byWant;
    uint8_t byHave;
};
// Registers of the import's pieces whose bytes differ, in address order within each piece.
std::vector<stDIFF> Differences(const stKORDEXCONFIG& want, const stKORDEXCONFIG& have, bool bNetwork);
// One line: "0x0005 startup.amp_delay: written 08, controller holds 05"; every field the
// register holds is named, none when the catalogue has no field there.
std::string Describe(const stDIFF& diff);
} // namespace ConfigImport
