#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "common/AdapterList.h"

#include "protocol/KordexInfo.h"

// The hand-over of the wake-on-LAN settings to the LUMOR agent on this PC: its settings file
// LUMOR.ini in the data folder, the reload request to a running agent over its local socket,
// and the start of the agent program when none runs.
namespace LumorAgent
{
inline constexpr const char* s_pszFileName = "LUMOR.ini";
inline constexpr const char* s_pszSection = "DEFAULT";
inline constexpr const char* s_pszReloadRequest = "RELOAD\n";
inline constexpr const char* s_pszProgramName = "lumor";

// "AA:BB:CC:DD:EE:FF" of six bytes.
QString FormatMac(const uint8_t* pbyMac);

// Writes the agent's keys into strFile: the controller's and the PC's hardware addresses, the
// wake-on-LAN port, the utility's path and window title when wake-on-LAN (bit 1 of register
// 0x005B) is on, else those five keys empty; "OFF_TIME" only when nOffTime is not -1.
// Returns false when the file could not be written.
bool WriteSettings(const QString& strFile, const stKORDEXCONFIG& config,
                   const QString& strProgramPath, const QString& strTitle, int nOffTime);

// The agent belongs on the classroom PC the controller wakes: wake-on-LAN is on and one of
// this PC's adapters (AdapterList::WakeTargets) has the wake-on-LAN address. Anywhere else a
// started agent would poll by broadcast and power this PC off when the controller asks.
bool HoldsWakeAdapter(const stKORDEXCONFIG& config, const std::vector<stADAPTER>& vAdapters);
// The wake-on-LAN address of the record ("AA:BB:CC:DD:EE:FF").
QString WakeAddress(const stKORDEXCONFIG& config);

// Sends the reload request to a running agent of this user (its socket in the user's runtime
// folder). False when no agent listens.
bool RequestReload();

// Starts the agent program of the program folder, detached, without arguments.
bool StartAgent(const QString& strProgramFolder);
} // namespace LumorAgent
