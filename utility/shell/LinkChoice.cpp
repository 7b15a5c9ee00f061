#include "utility/shell/LinkChoice.h"

#include <cctype>
#include <cerrno>
#include <grp.h>
#include <strings.h>
#include <sys/stat.h>

namespace
{
bool StartsWith(const std::string& strText, const char* pszStart)
{
    return strText.rfind(pszStart, 0) == 0;
}

// "COM<n>": the number after removing every "COM", read like a decimal atoi.
int ComNumber(std::string strText)
{
    for (size_t nAt = strText.find("COM"); nAt != std::string::npos; nAt = strText.find("COM", nAt))
        strText.erase(nAt, 3);
    size_t i = 0;
    while (i < strText.size() && std::isspace(static_cast<unsigned char>(strText[i])))
        ++i;
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == '-' || strText[i] == '+'))
        bNegative = strText[i++] == '-';
    int nNumber = 0;
    for (; i < strText.size() && std::isdigit(static_cast<unsigned char>(strText[i])) &&
           nNumber < 100000;
         ++i)
        nNumber = nNumber * 10 + (strText[i] - '0');
    return bNegative ? -nNumber : nNumber;
}
} // namespace

namespace LinkChoice
{
stCHOICE Of(const std::string& strText)
{
    if (::strcasecmp(strText.c_str(), s_pszSerialEntry) == 0)
        return {EKind::SerialSearch, {}};
    if (StartsWith(strText, "COM"))
    {
        std::string strPort = ComPortPath(strText);
        if (strPort.empty())
            return {EKind::None, {}};
        return {EKind::SerialPort, std::move(strPort)};
    }
    if (StartsWith(strText, "/dev/"))
        return {EKind::SerialPort, strText};
    return {EKind::Network, {}};
}

std::string ComPortPath(const std::string& strText)
{
    if (!StartsWith(strText, "COM"))
        return {};
    // The Windows port names map onto the standard serial devices.
    const int nPort = ComNumber(strText);
    if (nPort < 1 || nPort > 255)
        return {};
    return "/dev/ttyS" + std::to_string(nPort - 1);
}

stDENIED Denied(const std::vector<std::string>& vPorts,
                const std::function<int(const std::string&)>& fnAccess)
{
    stDENIED denied;
    for (const std::string& strPath : vPorts)
    {
        if (fnAccess(strPath) != EACCES)
            return {};
        denied.vPorts.push_back(strPath);
        // The group that owns the device is the one to join (normally "dialout").
        struct stat st
        {
        };
        if (denied.strGroup.empty() && ::stat(strPath.c_str(), &st) == 0 && st.st_gid != 0)
            if (const group* pGroup = ::getgrgid(st.st_gid))
                denied.strGroup = pGroup->gr_name;
    }
    return denied;
}
} // namespace LinkChoice
