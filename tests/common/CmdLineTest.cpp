/*
 * Checks how the debug switch and the address option are found in an argument vector whose first
 * entry is the program name. The debug switch must fill a whole argument, while the address option
 * may begin anywhere inside one. Both tests run a table of vectors through a single lookup call
 * and print the vector of a failing row.
 */
#include "common/CmdLine.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
TEST(CmdLine, DebugSwitchIsAWholeArgument)
{
    const struct
    {
        std::vector<std::string> vArgs;
        bool bDebug;
    } aCases[] = {
        {{"kordex", "/debug"}, true},
        {{"kordex", "/DEBUG"}, true},
        {{"kordex", "/ip=10.0.0.5", "/Debug"}, true},
        {{"kordex", "--debug"}, true},
        {{"kordex", "--DEBUG"}, true},
        {{"kordex", "/debugx"}, false},
        {{"kordex", "x/debug"}, false},
        {{"kordex", "-debug"}, false},
        {{"kordex", " /debug"}, false},
        {{"/debug"}, false}, // the program name is not an option
        {{}, false},
    };
    for (const auto& c : aCases)
    {
        // The brackets show where each argument begins and ends, so the leading blank in " /debug"
        // can be seen in a failure message.
        std::string sArgs;
        for (const auto& s : c.vArgs)
            sArgs += "[" + s + "]";
        EXPECT_EQ(CmdLine::HasDebugSwitch(c.vArgs), c.bDebug) << sArgs;
    }
}

TEST(CmdLine, IpOptionMatchesAnywhereInsideAnArgument)
{
    // The earliest marker wins and the rest of the argument is the value, so "x/ip=--ip=y" gives
    // "--ip=y". A marker with nothing behind it gives an empty string, which differs from nullopt
    // for no marker.
    const struct
    {
        std::vector<std::string> vArgs;
        std::optional<std::string> sIp;
    } aCases[] = {
        {{"kordex", "/ip=10.0.0.5"}, "10.0.0.5"},
        {{"kordex", "connect/ip=10.0.0.5"}, "10.0.0.5"},
        {{"kordex", "/IP=Class-3.local:7000"}, "Class-3.local:7000"},
        {{"kordex", "--ip=192.168.0.9"}, "192.168.0.9"},
        {{"kordex", "--IP=host"}, "host"},
        {{"kordex", "/ip="}, ""},
        {{"kordex", "/debug", "/ip=a", "/ip=b"}, "a"},
        {{"kordex", "x/ip=--ip=y"}, "--ip=y"},
        {{"kordex", "/ip10.0.0.5"}, std::nullopt},
        {{"/ip=10.0.0.5"}, std::nullopt},
        {{"kordex"}, std::nullopt},
    };
    for (const auto& c : aCases)
    {
        std::string sArgs;
        for (const auto& s : c.vArgs)
            sArgs += "[" + s + "]";
        EXPECT_EQ(CmdLine::FindIpSwitch(c.vArgs), c.sIp) << sArgs;
    }
}
} // namespace
