#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The programs' command-line switches. Matching is case-insensitive: "/debug" (or "--debug")
// must be a whole argument; "/ip=" (or "--ip=") may stand anywhere inside an argument and the
// rest of that argument is the controller address.
namespace CmdLine
{
bool HasDebugSwitch(const std::vector<std::string>& vArgs);
std::optional<std::string> FindIpSwitch(const std::vector<std::string>& vArgs);
// Generic form: the text after the first occurrence of any of the prefixes, searched
// case-insensitively inside every argument but the program name.
std::optional<std::string> FindValue(const std::vector<std::string>& vArgs,
                                     const std::vector<std::string>& vPrefixes);
bool HasSwitch(const std::vector<std::string>& vArgs, const std::vector<std::string>& vNames);
// The first argument (after the program name) that is neither one of the program's own nor
// one of the options every Qt program takes (-platform NAME, -style NAME, -reverse, ...);
// empty when there is none. fnTakes tells of one argument whether it is the program's own:
// -1 it is not, 0 it stands alone, 1 the next argument is its value.
std::string FirstUnknown(const std::vector<std::string>& vArgs,
                         const std::function<int(const std::string&)>& fnTakes);
// "--help", "-h", "/?" and "/help"; "--version" and "/version".
bool WantsHelp(const std::vector<std::string>& vArgs);
bool WantsVersion(const std::vector<std::string>& vArgs);
} // namespace CmdLine
