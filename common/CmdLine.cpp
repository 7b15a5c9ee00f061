#include "common/CmdLine.h"

#include <algorithm>
#include <cctype>

namespace
{
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
// Options that Qt's application object takes from any program's command line, and whether a
// value follows.
const struct
{
    const char* pszName;
    int nTakes;
} s_aQtOptions[] = {
    {"-platform", 1},
    {"-platformpluginpath", 1},
    {"-platformtheme", 1},
    {"-plugin", 1},
    {"-qwindowgeometry", 1},
    {"-qwindowicon", 1},
    {"-qwindowtitle", 1},
    {"-reverse", 0},
    {"-session", 1},
    {"-display", 1},
    {"-geometry", 1},
    {"-style", 1},
    {"-stylesheet", 1},
    {"-widgetcount", 0},
    {"-nograb", 0},
    {"-dograb", 0},
    {"-name", 1},
    {"-title", 1},
    {"-visual", 1},
    {"-ncols", 1},
    {"-cmap", 0},
    {"-sync", 0},
};

int QtOptionTakes(const std::string& sArg)
{
    // Qt reads "--style" as "-style", and "-style=NAME" carries its value.
    std::string sName = sArg.rfind("--", 0) == 0 ? sArg.substr(1) : sArg;
    if (sName.rfind("-qmljsdebugger=", 0) == 0)
        return 0;
    const size_t nEq = sName.find('=');
    const bool bInline = nEq != std::string::npos;
    if (bInline)
        sName.resize(nEq);
    for (const auto& option : s_aQtOptions)
        if (sName == option.pszName)
            return bInline ? 0 : option.nTakes;
    return -1;
}
} // namespace

namespace CmdLine
{
std::string FirstUnknown(const std::vector<std::string>& vArgs,
                         const std::function<int(const std::string&)>& fnTakes)
{
    for (size_t i = 1; i < vArgs.size(); ++i)
    {
        int nTakes = fnTakes(vArgs[i]);
        if (nTakes < 0)
            nTakes = QtOptionTakes(vArgs[i]);
        if (nTakes < 0)
            return vArgs[i];
        i += size_t(nTakes);
    }
    return {};
}

bool WantsHelp(const std::vector<std::string>& vArgs)
{
    return HasSwitch(vArgs, {"--help", "-h", "/?", "/help"});
}

bool WantsVersion(const std::vector<std::string>& vArgs)
{
    return HasSwitch(vArgs, {"--version", "/version"});
}

bool HasSwitch(const std::vector<std::string>& vArgs, const std::vector<std::string>& vNames)
{
    for (size_t i = 1; i < vArgs.size(); ++i)
    {
        const std::string sArg = Lower(vArgs[i]);
        for (const auto& sName : vNames)
            if (sArg == Lower(sName))
                return true;
    }
    return false;
}

std::optional<std::string> FindValue(const std::vector<std::string>& vArgs,
                                     const std::vector<std::string>& vPrefixes)
{
    for (size_t i = 1; i < vArgs.size(); ++i)
    {
        // The earliest of the prefixes in the argument wins, whichever the list names first.
        const std::string sArg = Lower(vArgs[i]);
        size_t nBest = std::string::npos;
        size_t nValue = 0;
        for (const auto& sPrefix : vPrefixes)
        {
            const size_t nPos = sArg.find(Lower(sPrefix));
            // A missing prefix gives npos, the largest size_t, so it never passes this test.
            if (nPos < nBest)
            {
                nBest = nPos;
                nValue = nPos + sPrefix.size();
            }
        }
        // Cut from the original argument, so the value keeps its case; "--IP=Host" gives "Host",
        // and "--ip=" alone gives an empty string, not nullopt.
        if (nBest != std::string::npos)
            return vArgs[i].substr(nValue);
    }
    return std::nullopt;
}

bool HasDebugSwitch(const std::vector<std::string>& vArgs)
{
    return HasSwitch(vArgs, {"/debug", "--debug"});
}

std::optional<std::string> FindIpSwitch(const std::vector<std::string>& vArgs)
{
    return FindValue(vArgs, {"--ip=", "/ip="});
}
} // namespace CmdLine
