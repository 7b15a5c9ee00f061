/*
 * Reads the controller list file whole, parses it with ParseList, and reports a file that cannot
 * be opened and a list without controllers as two different errors.
 */
#include "tools/fleet/CtlFleetList.h"

#include <fstream>
#include <sstream>

namespace CtlFleet
{
bool LoadList(const std::string& strList, std::vector<stFLEETUNIT>* pvUnits, std::string* pError)
{
    std::ifstream file(strList, std::ios::binary);
    if (!file)
    {
        *pError = "cannot read the controller list " + strList;
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    *pvUnits = ParseList(text.str());
    if (pvUnits->empty())
    {
        *pError = strList + " lists no controller";
        return false;
    }
    return true;
}
} // namespace CtlFleet
