#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

// What the agent keeps of each network adapter of this PC.
struct stAdapterInfo
{
    QString sName;
    QString sDescription;       // up to 260 characters
    uint8_t abyAddress[8] = {}; // hardware address; the first 6 bytes are compared
    int nAddressLength = 0;
    int nType = 0; // the adapter type numbers of the report headings (6 Ethernet, 24 Loopback...)
    bool bDhcp = false;
    QString sIpAddress; // first IPv4 address
    QString sIpMask;
    QString sGateway;
};

namespace AdapterInfo
{
constexpr int s_nMaxAdapters = 10;

// Lists the PC's adapters (at most ten, in the system's order) for the search-reply check.
using Provider = std::function<std::vector<stAdapterInfo>()>;

// The system's adapters; when psReport is given, the adapter report is written into it.
std::vector<stAdapterInfo> SystemAdapters(QString* psReport = nullptr);
// Traces the report and returns the list: the provider used by the running agent.
Provider SystemProvider();

// The report for the debug trace: network parameters, then one block per adapter. Fields the
// platform does not have are left empty.
QString Report(const std::vector<stAdapterInfo>& vAdapters);

// True when one adapter's first six address bytes equal abyAddress.
bool HasAddress(const std::vector<stAdapterInfo>& vAdapters, const uint8_t* pbyAddress);
} // namespace AdapterInfo
