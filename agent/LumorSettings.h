#pragma once

#include <cstdint>
#include <string>

#include "common/LumorIniKeys.h"

// LUMOR.ini, section "DEFAULT": what the utility hands over to the agent.
struct stLumorSettings
{
    uint8_t abySysHaid[6] = {}; // the controller's hardware address (SYS_HAID)
    uint8_t abyWolHaid[6] = {}; // this PC's adapter that the controller wakes (WOL_HAID)
    uint32_t dwPort = 0;        // WOL_PORT; only required to be non-zero
    int32_t nOffTime = 10;      // OFF_TIME, countdown seconds
    std::string sRunProg;       // RUN_PROG, command line of the configuration program
    std::string sRunHwnd;       // RUN_HWND, window title of a running configuration program
    bool bSysValid = false;     // SYS_HAID parsed
    bool bWolValid = false;     // WOL_HAID parsed

    // Valid settings keep the agent running: both addresses parse and the port is not 0.
    bool IsValid() const { return bSysValid && bWolValid && dwPort != 0; }
};

namespace LumorSettings
{
constexpr const char* s_pszSection = LumorIni::s_pszSection;
constexpr size_t s_nMaxText = 1023;

// "00:1a:2B:3c:4D:5e" -> six bytes. Colons separate the bytes (exactly five of them), hex
// digits shift into the current byte, anything else is skipped. Clears abyOut first.
bool ParseAddress(const std::string& sText, uint8_t (&abyOut)[6]);

// The data folder shared with the utility (DataPaths::UserDataFolder). Empty when no folder
// can be determined.
std::string DataFolder();
// LUMOR.ini inside the data folder; empty when the folder is unknown.
std::string SettingsPath();

// Reads and parses the file; a missing file gives the defaults (and so invalid settings).
stLumorSettings Read(const std::string& sPath);
} // namespace LumorSettings
