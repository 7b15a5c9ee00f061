#include "common/AddressText.h"

#include <string>

#include <arpa/inet.h>

#include "common/TextTrim.h"

namespace AddressText
{
std::optional<Ipv4> ParseIpv4(std::string_view strText)
{
    const std::string_view strTrimmed = TrimText(strText);
    Ipv4 aby{};
    size_t nStart = 0;
    for (size_t nPart = 0; nPart < aby.size(); ++nPart)
    {
        const size_t nDot = strTrimmed.find('.', nStart);
        const bool bLast = nPart + 1 == aby.size();
        // Three dots exactly: the last part runs to the end, the others to their dot.
        if (bLast != (nDot == std::string_view::npos))
            return std::nullopt;
        const std::string_view strPart = strTrimmed.substr(nStart, nDot - nStart);
        // A leading zero is refused: the resolver reads "010" as eight.
        if (strPart.empty() || strPart.size() > 3 || (strPart.size() > 1 && strPart[0] == '0'))
            return std::nullopt;
        int nValue = 0;
        for (char ch : strPart)
        {
            if (ch < '0' || ch > '9')
                return std::nullopt;
            nValue = nValue * 10 + (ch - '0');
        }
        if (nValue > 255)
            return std::nullopt;
        aby[nPart] = static_cast<uint8_t>(nValue);
        nStart = nDot + 1;
    }
    return aby;
}

bool IsUsableHost(std::string_view strHost)
{
    if (strHost.empty())
        return false;
    if (ParseIpv4(strHost) && TrimText(strHost) == strHost)
        return true;
    if (strHost.find_first_not_of("0123456789.") == std::string_view::npos)
        return false;
    // The resolver would read "0x7f.1" or "1.2.3.0x4" as an address, never as the name typed.
    const std::string strCopy(strHost);
    in_addr addr{};
    return ::inet_aton(strCopy.c_str(), &addr) == 0;
}
} // namespace AddressText
