/*
 * Turns LUMOR.ini into an stLumorSettings. Read fetches the values with their defaults and runs
 * the two hardware addresses through ParseAddress, whose results become the flags that IsValid
 * checks; SettingsPath builds the path of the file.
 */
#include "agent/LumorSettings.h"

#include "common/DataPaths.h"
#include "common/HexDigit.h"
#include "common/IniFile.h"

namespace LumorSettings
{
bool ParseAddress(const std::string& sText, uint8_t (&abyOut)[6])
{
    for (auto& by : abyOut)
        by = 0;
    if (sText.empty())
        return false;
    int nIndex = 0;
    int nColons = 0;
    for (const char c : sText)
    {
        if (c == ':')
        {
            // A sixth colon would move the index past the last byte.
            if (nIndex == 5)
                return false;
            ++nIndex;
            ++nColons;
            continue;
        }
        const int nDigit = HexDigit(c);
        if (nDigit < 0)
            continue;
        // Earlier digits move up four bits: "1a" gives 0x01, then 0x1a. A third digit pushes the
        // first one out, so "123" ends as 0x23.
        abyOut[nIndex] = static_cast<uint8_t>((abyOut[nIndex] << 4) | nDigit);
    }
    return nColons == 5;
}

std::string DataFolder()
{
    return DataPaths::UserDataFolder();
}

std::string SettingsPath()
{
    const std::string sDir = DataFolder();
    return sDir.empty() ? std::string() : sDir + "/LUMOR.ini";
}

stLumorSettings Read(const std::string& sPath)
{
    stLumorSettings st;
    // The defaults have both flags false and port 0, so IsValid fails.
    if (sPath.empty())
        return st;
    CIniFile ini;
    ini.Load(sPath); // a missing file reads as all defaults
    st.nOffTime = ini.GetInt(s_pszSection, "OFF_TIME", 10);
    st.dwPort = static_cast<uint32_t>(ini.GetInt(s_pszSection, "WOL_PORT", 0));
    st.sRunProg = ini.GetString(s_pszSection, "RUN_PROG", "", s_nMaxText);
    st.sRunHwnd = ini.GetString(s_pszSection, "RUN_HWND", "", s_nMaxText);
    st.bSysValid =
        ParseAddress(ini.GetString(s_pszSection, "SYS_HAID", "", s_nMaxText), st.abySysHaid);
    st.bWolValid =
        ParseAddress(ini.GetString(s_pszSection, "WOL_HAID", "", s_nMaxText), st.abyWolHaid);
    return st;
}
} // namespace LumorSettings
