#pragma once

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
} // namespace CmdLine
