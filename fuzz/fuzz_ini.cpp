// Parses arbitrary text as an INI file, reads every key it finds, writes one key and reads the
// file back: the written key must read back as written, and every other key must keep its
// value.
#include <cstdint>
#include <string>
#include <vector>

#include "common/IniFile.h"
#include "fuzz/FuzzScratch.h"

namespace
{
using FuzzScratch::Check;

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string& sPath = FuzzScratch::Path("ini");
    if (!FuzzScratch::Write(sPath, pData, nSize))
        return 0;

    CIniFile ini;
    Check(ini.Load(sPath));
    // Every section name a header line could give, and every key of it.
    std::vector<std::string> vSections = {""};
    const std::string sText(reinterpret_cast<const char*>(pData), nSize);
    for (size_t nPos = sText.find('['); nPos != std::string::npos; nPos = sText.find('[', nPos + 1))
    {
        const size_t nEnd = sText.find_first_of("\r\n", nPos);
        vSections.push_back(
            sText.substr(nPos + 1, nEnd == std::string::npos ? nEnd : nEnd - nPos - 1));
        if (vSections.size() > 16)
            break;
    }
    struct stValue
    {
        std::string sSection, sKey, sValue;
    };
    std::vector<stValue> vBefore;
    for (const auto& sSection : vSections)
        for (const auto& sKey : ini.Keys(sSection))
        {
            Check(ini.Has(sSection, sKey));
            vBefore.push_back({sSection, sKey, ini.GetString(sSection, sKey, "", 64)});
            ini.GetInt(sSection, sKey, 7);
        }

    ini.SetString("FUZZ", "Written", "value 1");
    Check(ini.GetString("fuzz", "WRITTEN") == "value 1");
    Check(ini.Save(sPath));
    CIniFile back;
    Check(back.Load(sPath));
    Check(back.GetString("FUZZ", "written") == "value 1");
    for (const auto& v : vBefore)
        if (Lower(v.sKey) != "written")
            Check(back.GetString(v.sSection, v.sKey, "", 64) == v.sValue);
    return 0;
}
