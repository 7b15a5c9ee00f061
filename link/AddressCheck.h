#pragma once

#include <string>

// Why a controller address "host[:port]" typed on a command line cannot be used, in words for
// the command-line programs; empty when it can. The rule is the network link's own
// (CKordexSock::ParseAddress), and a controller never listens on port 0.
namespace AddressCheck
{
std::string Problem(const std::string& strAddress);
} // namespace AddressCheck
