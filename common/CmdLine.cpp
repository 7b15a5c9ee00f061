/*
 * Looks through a program's argument list for switches and values without regard to case. Both
 * searches start at index 1, past the program name, and stop at the first argument that matches;
 * the named switches only supply spellings to them.
 */
#include "common/CmdLine.h"

#include <algorithm>
#include <cctype>

namespace
{
std::string Lower(std::string s)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
} // namespace

namespace CmdLine
{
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
