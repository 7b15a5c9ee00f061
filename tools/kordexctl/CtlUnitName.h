#pragma once

#include <string>
#include <vector>

#include "tools/kordexctl/CtlFleet.h"

// The name a controller's backups have in the repository (UNIT.cfg, UNIT.txt, UNIT@REV). It is
// the unit's own: taken from its row of the list, never from the row's position, so reordered
// rows keep their histories. Every command that names units in the repository asks here.
namespace CtlUnitName
{
struct stNAME
{
    std::string strName; // empty: the unit is not backed up, strNote says why
    std::string strNote; // why the name is not the plain "place_room", or why there is none
};

// One name per row, in list order. A row is named by its place, "place_room", as the fleet
// names its backup files (cut to BackupHistory::s_nMaxNameBytes bytes). Rows that share a place
// are each named by their address as well, "place_room_address", and a note says so. A row
// that would still share its name with another (the same controller listed twice, or a name
// that another row's place gives) gets no name.
std::vector<stNAME> ForList(const std::vector<CtlFleet::stFLEETUNIT>& vUnits);

// backup --unit NAME: the name cut to BackupHistory::s_nMaxNameBytes bytes on a character boundary.
std::string Given(const std::string& strName);

// backup without --unit: by the controller's name, else its address, as the fleet names a unit
// without a place.
std::string ForController(const std::string& strControllerName, const std::string& strAddress);
} // namespace CtlUnitName
