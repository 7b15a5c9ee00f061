#pragma once

#include <string>
#include <vector>

// Which backup unit a name given on the command line asks for, among the units a backup
// repository holds (their names as the backup stores them, PLACE_ROOM). Taken, in this order:
// the unit's own name; PLACE/ROOM as the controller list and the exporter's target write it;
// the room alone (or the place alone) when exactly one unit has it; the same, ignoring letter
// case, when that is unique. Nothing else is guessed: the reason then names the near units.
namespace CtlUnitMatch
{
struct stMATCH
{
    std::string strUnit;    // empty when nothing is taken
    std::string strProblem; // why, with the near names or the candidates
};
// strNone leads the reason when nothing matches; the asked name and the near ones follow.
stMATCH Find(const std::string& strAsked, const std::vector<std::string>& vUnits,
             const std::string& strNone = "the repository holds no backup of ");
// Near names of a name that matched none: those that hold it or differ from it by little,
// nearest first, at most nMax.
std::vector<std::string> NearNames(const std::string& strAsked,
                                   const std::vector<std::string>& vUnits, size_t nMax = 5);
} // namespace CtlUnitMatch
