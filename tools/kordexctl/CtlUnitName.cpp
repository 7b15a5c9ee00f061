/*
 * Gives rows of the controller list their repository names, building on the file name the fleet
 * uses for backups. ForList works in passes: it counts how often each place occurs, adds the
 * address where a place is shared, then withdraws every name that still occurs twice. The counting
 * must come first, because a row's name depends on rows after it as well.
 */
#include "tools/kordexctl/CtlUnitName.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "protocol/catalog/FieldCatalog.h"
#include "protocol/history/BackupHistory.h"

namespace CtlUnitName
{
namespace
{
std::string Stem(const CtlFleet::stFLEETUNIT& unit)
{
    // stem() drops only the last extension, so dots within the name itself stay.
    return std::filesystem::path(CtlFleet::BackupName(unit)).stem().string();
}
} // namespace

std::vector<stNAME> ForList(const std::vector<CtlFleet::stFLEETUNIT>& vUnits)
{
    std::map<std::string, size_t> mapPlaces;
    for (const CtlFleet::stFLEETUNIT& unit : vUnits)
        ++mapPlaces[Stem(unit)];

    std::vector<stNAME> vNames(vUnits.size());
    for (size_t i = 0; i < vUnits.size(); ++i)
    {
        const std::string strPlace = Stem(vUnits[i]);
        if (mapPlaces[strPlace] == 1)
        {
            vNames[i].strName = strPlace;
            continue;
        }
        // The address is the unit's own: it names the controller the row backs up. A long place
        // is cut so that the address stays whole.
        const std::string strSuffix = "_" + Stem({"", "", vUnits[i].strAddress});
        // The suffix's bytes are reserved first and the place gets what is left. The min keeps the
        // unsigned subtraction from wrapping when the suffix alone exceeds the limit; the place is
        // then cut to nothing.
        vNames[i].strName =
            strPlace.substr(
                0, FieldCatalog::Utf8Fit(
                       strPlace, BackupHistory::s_nMaxNameBytes -
                                     std::min(strSuffix.size(), BackupHistory::s_nMaxNameBytes))) +
            strSuffix;
        // Shortens the name only when the suffix alone is over the limit.
        vNames[i].strName.resize(
            FieldCatalog::Utf8Fit(vNames[i].strName, BackupHistory::s_nMaxNameBytes));
        vNames[i].strNote = "named " + vNames[i].strName + ": " +
                            std::to_string(mapPlaces[strPlace] - 1) +
                            (mapPlaces[strPlace] == 2 ? " other row has" : " other rows have") +
                            " the place " + strPlace;
    }

    // Whatever still repeats cannot be told apart: no row of it is backed up.
    std::map<std::string, std::vector<size_t>> mapRows;
    // Grouped by final name, since a name with an address may equal another row's plain place, and
    // cutting may make two names equal.
    for (size_t i = 0; i < vNames.size(); ++i)
        mapRows[vNames[i].strName].push_back(i);
    for (const auto& [strName, vRows] : mapRows)
    {
        if (vRows.size() < 2)
            continue;
        for (const size_t i : vRows)
        {
            vNames[i].strNote = "not backed up: " + std::to_string(vRows.size() - 1) +
                                (vRows.size() == 2 ? " other row" : " other rows") +
                                " of the list would be kept as " + strName +
                                " too (the same place and address); give each row its own";
            // Each row of the group loses its name, the first included, so no history depends on
            // row order. strName is the map's own key, so clearing the row leaves the messages
            // intact.
            vNames[i].strName.clear();
        }
    }
    return vNames;
}

std::string Given(const std::string& strName)
{
    return strName.substr(0, FieldCatalog::Utf8Fit(strName, BackupHistory::s_nMaxNameBytes));
}

std::string ForController(const std::string& strControllerName, const std::string& strAddress)
{
    return Stem({strControllerName, "", strAddress});
}
} // namespace CtlUnitName
