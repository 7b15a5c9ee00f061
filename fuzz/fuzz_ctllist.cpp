// Reads arbitrary text as the controller list file "ORVENT-LIST.csv", as the utility and the
// fleet commands do (one parser), and names each unit's backup file: every field must come out
// trimmed and on one line, and every file must be a distinct plain name inside the backup folder
// that a file system takes.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzScratch.h"
#include "tools/kordexctl/CtlFleet.h"

namespace
{
using FuzzScratch::Check;

void CheckField(const std::string& str)
{
    Check(str.find('\n') == std::string::npos);
    Check(str.empty() || (str.find_first_of(" \t\r") != 0 &&
                          str.find_last_of(" \t\r") != str.size() - 1));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    const std::vector<CtlFleet::stFLEETUNIT> vUnits = CtlFleet::ParseList(text);
    for (const auto& unit : vUnits)
    {
        CheckField(unit.strPlace1);
        CheckField(unit.strPlace2);
        CheckField(unit.strAddress);
    }
    const std::string strDir = "/backups";
    const std::vector<std::string> vFiles = CtlFleet::BackupFiles(vUnits, strDir);
    Check(vFiles.size() == vUnits.size());
    std::set<std::string> setNames;
    for (const std::string& strFile : vFiles)
    {
        Check(strFile.starts_with(strDir + "/"));
        const std::string strName = strFile.substr(strDir.size() + 1);
        // NAME_MAX of the common file systems.
        Check(!strName.empty() && strName.size() <= 255);
        Check(strName.find('/') == std::string::npos && strName.front() != '.');
        Check(strName.ends_with(".env"));
        Check(setNames.insert(strName).second);
    }
    return 0;
}
