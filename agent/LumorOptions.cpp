#include "agent/LumorOptions.h"

#include <cstdlib>

#include <arpa/inet.h>

#include "common/CmdLine.h"

namespace LumorOptions
{
namespace
{
// The equals sign belongs to the prefix, so the value starts right after it and must be in the
// same argument.
constexpr const char* s_pszTarget = "--target=";
constexpr const char* s_pszDryRun = "--dry-run-poweroff=";

bool StartsWith(const std::string& s, const char* pszPrefix)
{
    return s.rfind(pszPrefix, 0) == 0;
}

int OwnArgumentTakes(const std::string& sArg)
{
    const bool bOwn = StartsWith(sArg, s_pszTarget) || StartsWith(sArg, s_pszDryRun) ||
                      CmdLine::HasDebugSwitch({"", sArg});
    return bOwn ? 0 : -1;
}
} // namespace

bool ParseTarget(const std::string& sText, uint32_t& dwAddress, int& nPort)
{
    const size_t nColon = sText.rfind(':');
    if (nColon == std::string::npos || nColon == 0 || nColon + 1 == sText.size())
        return false;
    in_addr addr{};
    if (inet_pton(AF_INET, sText.substr(0, nColon).c_str(), &addr) != 1)
        return false;
    const std::string sPort = sText.substr(nColon + 1);
    // Five digits at most keep the atoi result within int, and the digit test rejects signs and
    // blanks.
    if (sPort.size() > 5 || sPort.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::atoi(sPort.c_str());
    if (n < 1 || n > 65535)
        return false;
    dwAddress = ntohl(addr.s_addr);
    nPort = n;
    return true;
}

stLumorOptions Parse(const std::vector<std::string>& vArgs)
{
    stLumorOptions st;
    st.bDebug = CmdLine::HasDebugSwitch(vArgs);
    st.bHelp = CmdLine::WantsHelp(vArgs);
    st.bVersion = CmdLine::WantsVersion(vArgs);

    std::string sTarget;
    if (const char* psz = std::getenv("LUMOR_TARGET"); psz != nullptr && *psz != '\0')
        sTarget = psz;
    if (const char* psz = std::getenv("LUMOR_DRY_RUN_POWEROFF"); psz != nullptr && *psz != '\0')
        st.sDryRunFile = psz;
    for (size_t i = 1; i < vArgs.size(); ++i)
    {
        if (StartsWith(vArgs[i], s_pszTarget))
            sTarget = vArgs[i].substr(std::char_traits<char>::length(s_pszTarget));
        else if (StartsWith(vArgs[i], s_pszDryRun))
            st.sDryRunFile = vArgs[i].substr(std::char_traits<char>::length(s_pszDryRun));
    }
    const std::string sUnknown = CmdLine::FirstUnknown(vArgs, OwnArgumentTakes);
    if (!sUnknown.empty())
        st.sError = "unknown option " + sUnknown + " (see lumor --help)";
    else if (!sTarget.empty() && !ParseTarget(sTarget, st.dwTarget, st.nTargetPort))
        st.sError = "invalid --target (expected HOST:PORT, e.g. 127.0.0.1:65535): " + sTarget;
    return st;
}

const char* HelpText()
{
    return "Usage: lumor [options]\n"
           "The KORDEX PC power agent: finds its controller on the network, shows its state in\n"
           "the tray and switches the PC off with a countdown when the controller asks.\n"
           "Settings: LUMOR.ini in the data folder (ORVENT_DATA_DIR, else\n"
           "$XDG_DATA_HOME/ORVENT, else ~/.local/share/ORVENT); autostart entry folder:\n"
           "LUMOR_AUTOSTART_DIR, else the system autostart folder.\n"
           "\n"
           "Options:\n"
           "  --target=HOST:PORT          send to this IPv4 address and port instead of the\n"
           "                              broadcast 255.255.255.255:65535 (tests, demos;\n"
           "                              also LUMOR_TARGET)\n"
           "  --dry-run-poweroff=FILE     append one line per power-off request to FILE\n"
           "                              instead of switching the PC off (also\n"
           "                              LUMOR_DRY_RUN_POWEROFF)\n"
           "  --debug, /debug             write the debug trace to standard error\n"
           "  /help, --help               this text\n"
           "  /version, --version         the version of the agent and of Qt\n"
           "\n"
           "Exit status: 0 ended normally, 2 a bad command line.\n";
}
} // namespace LumorOptions
