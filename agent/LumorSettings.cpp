#include "agent/LumorSettings.h"

#include "common/DataPaths.h"
#include "common/TextFormat.h"
#include "common/IniFile.h"
#include "common/LumorIniKeys.h"

namespace LumorSettings
{
bool ParseAddress(const std::string& sText, uint8_t (&abyOut)[6])
{
    return TextFormat::ParseMac(sText, abyOut);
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
    if (sPath.empty())
        return st;
    CIniFile ini;
    ini.Load(sPath); // a missing file reads as all defaults
    st.nOffTime = ini.GetInt(s_pszSection, LumorIni::s_pszOffTime, 10);
    st.dwPort = static_cast<uint32_t>(ini.GetInt(s_pszSection, LumorIni::s_pszWolPort, 0));
    st.sRunProg = ini.GetString(s_pszSection, LumorIni::s_pszRunProg, "", s_nMaxText);
    st.sRunHwnd = ini.GetString(s_pszSection, LumorIni::s_pszRunHwnd, "", s_nMaxText);
    st.bSysValid =
        ParseAddress(ini.GetString(s_pszSection, LumorIni::s_pszSysHaid, "", s_nMaxText), st.abySysHaid);
    st.bWolValid =
        ParseAddress(ini.GetString(s_pszSection, LumorIni::s_pszWolHaid, "", s_nMaxText), st.abyWolHaid);
    return st;
}
} // namespace LumorSettings
