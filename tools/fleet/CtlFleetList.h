#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/UnitList.h"

// The controller list of the fleet commands and the exporter.
namespace CtlFleet
{
// One controller of the list file "ORVENT-LIST.csv".
using stFLEETUNIT = UnitList::stUNIT;
inline std::vector<stFLEETUNIT> ParseList(std::string_view text)
{
    return UnitList::Parse(text);
}

// Reads and parses the list file; false with a reason when it cannot be read or lists nobody.
bool LoadList(const std::string& strList, std::vector<stFLEETUNIT>* pvUnits, std::string* pError);
} // namespace CtlFleet
