#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fleet/CtlConnection.h"
#include "tools/fleet/CtlFleetList.h"

// The fleet backup: every controller of a controller list file, exported into one folder,
// several at a time.
namespace CtlFleet
{
// "place": ..., "room": ..., "address": ... for the JSON reports.
std::string UnitJson(const stFLEETUNIT& unit);
// "[place::room] address" for the text reports, with no control character (Utf8Text::Printable).
std::string UnitTag(const stFLEETUNIT& unit);

// The backup file's name inside the folder, from the unit's place: "place1_place2.env", with
// characters that a file name cannot hold replaced by '_', cut on a character boundary.
std::string BackupName(const stFLEETUNIT& unit);

// Each unit's backup file inside strDir (BackupName; a repeated name gets "-2", "-3", ...).
std::vector<std::string> BackupFiles(const std::vector<stFLEETUNIT>& vUnits,
                                     const std::string& strDir);

// Exports every unit of the list into strDir (created when missing), nJobs at a time, and
// prints one report line per unit in list order. Returns the exit status: 0 when every unit was
// backed up.
int Backup(const stCTLCONTEXT& ctx, const std::string& strList, int nJobs,
           const std::string& strDir, std::string* pError);
} // namespace CtlFleet
