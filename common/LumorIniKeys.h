#pragma once

// LUMOR.ini, the agent's settings file that the utility writes and the agent reads: its
// section and keys, spelled once for both.
namespace LumorIni
{
inline constexpr const char* s_pszSection = "DEFAULT";
inline constexpr const char* s_pszSysHaid = "SYS_HAID"; // the controller's hardware address
inline constexpr const char* s_pszWolHaid = "WOL_HAID"; // this PC's adapter the controller wakes
inline constexpr const char* s_pszWolPort = "WOL_PORT";
inline constexpr const char* s_pszRunProg = "RUN_PROG"; // the configuration program's command
inline constexpr const char* s_pszRunHwnd = "RUN_HWND"; // its window title
inline constexpr const char* s_pszOffTime = "OFF_TIME"; // countdown seconds
} // namespace LumorIni
