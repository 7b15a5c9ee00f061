/*
 * Explains in one sentence why a controller address is refused, trying specific causes before the
 * general one; an empty result means it is accepted.
 */
#include "link/AddressCheck.h"

#include <algorithm>

#include "link/KordexSock.h"

namespace AddressCheck
{
std::string Problem(const std::string& strAddress)
{
    std::string strHost;
    int nPort = 0;
    if (CKordexSock::ParseAddress(strAddress, strHost, nPort))
    {
        if (nPort == 0)
            return "port 0 in " + strAddress + " is no controller's port (1-65535)";
        return {};
    }
    // Without a colon, substr takes the whole text; ":5000" leaves an empty host.
    const size_t nColon = strAddress.rfind(':');
    const std::string strPart = strAddress.substr(0, nColon);
    if (strPart.empty())
        return "the address " + strAddress + " names no host";
    // If the part before the colon parses alone, the port is at fault.
    if (nColon != std::string::npos)
    {
        std::string strHostOnly;
        int nIgnored = 0;
        if (CKordexSock::ParseAddress(strPart, strHostOnly, nIgnored))
            return "the port in " + strAddress + " is not a number 1-65535";
    }
    if (strPart.find_first_not_of("0123456789.") == std::string::npos &&
        std::count(strPart.begin(), strPart.end(), '.') < 3)
        return "the address " + strAddress +
               " is incomplete: an address has four decimal parts 0-255 (192.168.0.10)";
    return "the address " + strAddress +
           " is not four decimal parts 0-255 (192.168.0.10) or a host name";
}
} // namespace AddressCheck
