#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The agent's command line. "/debug" (or "--debug") switches the trace on; --target and
// --dry-run-poweroff keep tests and demos off the classroom network and the machine on.
// LUMOR_TARGET and LUMOR_DRY_RUN_POWEROFF in the environment do the same for an agent that a
// test starts without arguments (as the utility does); the command line wins.
struct stLumorOptions
{
    uint32_t dwTarget = 0xFFFFFFFFu; // host order; the limited broadcast by default
    int nTargetPort = 65535;
    std::string sDryRunFile; // empty: the real power-off
    bool bDebug = false;
    bool bHelp = false;
    bool bVersion = false;
    std::string sError; // a malformed option; the agent does not start
};

namespace LumorOptions
{
stLumorOptions Parse(const std::vector<std::string>& vArgs);
// "HOST:PORT" with a dotted IPv4 host and a port 1..65535.
bool ParseTarget(const std::string& sText, uint32_t& dwAddress, int& nPort);
const char* HelpText();
} // namespace LumorOptions
