#include "common/AdapterList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include "common/DebugTrace.h"

namespace AdapterList
{
namespace
{
// Gives an empty string for a null or non-IPv4 address, so an entry without a netmask needs no
// check by the caller.
std::string Dotted(const sockaddr* pAddr)
{
    if (pAddr == nullptr || pAddr->sa_family != AF_INET)
        return {};
    char szText[INET_ADDRSTRLEN] = {};
    const auto* pIn = reinterpret_cast<const sockaddr_in*>(pAddr);
    return inet_ntop(AF_INET, &pIn->sin_addr, szText, sizeof szText) != nullptr ? szText : "";
}

// Default gateway of an interface from the kernel's IPv4 routing table.
std::string DefaultGateway(const std::string& strInterface)
{
    std::ifstream file("/proc/net/route");
    std::string strLine;
    while (std::getline(file, strLine))
    {
        std::istringstream words(strLine);
        std::string strName, strDest, strGateway;
        // A destination of all zeros marks the default route. The heading line drops out here too,
        // as its second word is no such number; the first row that fits wins.
        if (!(words >> strName >> strDest >> strGateway) || strName != strInterface ||
            strDest != "00000000")
            continue;
        // The table holds the address in network order, printed as a native number.
        uint32_t dwAddr = 0;
        // On a little-endian machine "0100000A" is read as 0x0100000A, which lies in memory as 0A
        // 00 00 01: already the network order s_addr wants, so no byte swap follows.
        if (std::sscanf(strGateway.c_str(), "%x", &dwAddr) != 1)
            continue;
        char szText[INET_ADDRSTRLEN] = {};
        in_addr addr{};
        addr.s_addr = dwAddr;
        return inet_ntop(AF_INET, &addr, szText, sizeof szText) != nullptr ? szText : "";
    }
    return {};
}

Source& TheSource()
{
    static Source s_fnSource;
    return s_fnSource;
}

// The pointer goes into the vector and holds only until the next push_back.
stADAPTER* Find(std::vector<stADAPTER>& v, const char* pszName)
{
    for (stADAPTER& st : v)
        if (st.strName == pszName)
            return &st;
    return nullptr;
}
} // namespace

void SetSource(Source fnSource)
{
    TheSource() = std::move(fnSource);
}

std::vector<stADAPTER> System()
{
    if (const Source& fnSource = TheSource())
        return fnSource();
    std::vector<stADAPTER> v;
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0)
    {
        DebugTrace(false, "GetAdaptersInfo failed with error %d\n", errno);
        return v;
    }
    // Interfaces in the system's order: the packet entries come first and carry the hardware
    // address; the IPv4 entries follow.
    for (const ifaddrs* p = pList; p != nullptr; p = p->ifa_next)
    {
        if (p->ifa_name == nullptr)
            continue;
        stADAPTER* pAdapter = Find(v, p->ifa_name);
        if (pAdapter == nullptr)
        {
            stADAPTER st;
            st.strName = p->ifa_name;
            st.strDescription = st.strName.substr(0, s_nMaxDescription);
            st.bLoopback = (p->ifa_flags & IFF_LOOPBACK) != 0;
            st.bDown = (p->ifa_flags & IFF_UP) == 0;
            v.push_back(st);
            pAdapter = &v.back();
        }
        if (p->ifa_addr == nullptr)
            continue;
        if (p->ifa_addr->sa_family == AF_PACKET)
        {
            const auto* pLl = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
            pAdapter->nAddressLength = std::min<int>(pLl->sll_halen, 8);
            std::memcpy(pAdapter->abyAddress, pLl->sll_addr, size_t(pAdapter->nAddressLength));
            pAdapter->bEthernet = pLl->sll_hatype == ARPHRD_ETHER;
        }
        else if (p->ifa_addr->sa_family == AF_INET && pAdapter->strIpAddress.empty())
        {
            pAdapter->strIpAddress = Dotted(p->ifa_addr);
            pAdapter->strIpMask = Dotted(p->ifa_netmask);
        }
    }
    freeifaddrs(pList);
    // The loopback has no hardware address of its own and is not an adapter a controller wakes.
    std::erase_if(v, [](const stADAPTER& st) { return st.bLoopback; });
    if (v.size() > size_t(s_nMaxAdapters))
        v.resize(size_t(s_nMaxAdapters));
    for (stADAPTER& st : v)
        st.strGateway = DefaultGateway(st.strName);
    return v;
}

// Reads six bytes; the buffer fits 12 digits, 5 colons and the terminator.
std::string FormatMac(const uint8_t* pbyAddress)
{
    char szText[18];
    std::snprintf(szText, sizeof szText, "%.2X%c%.2X%c%.2X%c%.2X%c%.2X%c%.2X", pbyAddress[0], ':',
                  pbyAddress[1], ':', pbyAddress[2], ':', pbyAddress[3], ':', pbyAddress[4], ':',
                  pbyAddress[5]);
    return szText;
}

// Needs exactly five colons and writes to pbyAddress only on success. Characters that are neither
// hex digits nor colons are skipped.
bool ParseMac(const std::string& strText, uint8_t* pbyAddress)
{
    uint8_t aby[6] = {};
    int nByte = 0;
    for (char ch : strText)
    {
        int nDigit = -1;
        if (ch == ':')
        {
            // Refusing the sixth colon keeps nByte within 0 to 5, the bounds of aby.
            if (++nByte >= 6)
                return false;
            continue;
        }
        if (ch >= '0' && ch <= '9')
            nDigit = ch - '0';
        else if (ch >= 'A' && ch <= 'F')
            nDigit = ch - 'A' + 10;
        else if (ch >= 'a' && ch <= 'f')
            nDigit = ch - 'a' + 10;
        // For "1F" the byte becomes 1, then 1 * 16 + 15 = 31.
        if (nDigit >= 0)
            aby[nByte] = static_cast<uint8_t>(aby[nByte] * 16 + nDigit);
    }
    if (nByte != 5)
        return false;
    std::memcpy(pbyAddress, aby, 6);
    return true;
}

std::vector<stADAPTER> WakeTargets(const std::vector<stADAPTER>& vAdapters)
{
    std::vector<stADAPTER> v;
    for (const stADAPTER& st : vAdapters)
        if (st.nAddressLength == 6 && !st.bDown && int(v.size()) < s_nMaxAdapters)
            v.push_back(st);
    return v;
}
} // namespace AdapterList
