#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/fleet/CtlConnection.h"
#include "tools/fleet/CtlProbe.h"
#include "tools/kordexctl/CtlFleet.h"

// "fleet status": one line per unit of the list from the identity-only open, the live status
// and the lamp queries; with --watch, again every N seconds, showing what changed.
namespace CtlStatus
{
// One report value: its key, its text and whether JSON writes it as a number.
struct stVALUE
{
    std::string strKey;
    std::string strText;
    bool bNumber = false;
};
using Values = std::vector<stVALUE>;

// The report of one unit in a fixed key order: state ("on", "standby" or "offline"), reason,
// rtt_ms, name, firmware, hdmi_model, preset, mode, projector and lamp keys, motors, levels.
Values Report(const CtlProbe::stPROBE& probe);

// "key: old -> new" for every key whose text differs (keys of either side).
std::vector<std::string> Changes(const Values& before, const Values& after);

struct stWATCH
{
    int nSeconds = 0; // 0: one round
    int nCount = 0;   // rounds to run with nSeconds; 0 = until stopped
    // Waits between rounds (tests pass their own).
    std::function<void(std::chrono::milliseconds)> fnSleep;
};

// "status": the report of the one controller of ctx (network only), as fleet status gives it
// for a unit: a table of key and value, or one JSON object. 0 when it answered.
int One(const stCTLCONTEXT& ctx, std::string* pError);

// Probes every unit nJobs at a time and prints the table (or JSON lines); repeats as watch
// says. Returns 0 when every unit answered in the last round, else 1.
int Run(const stCTLCONTEXT& ctx, const std::string& strList, int nJobs, const stWATCH& watch,
        std::string* pError);
} // namespace CtlStatus
