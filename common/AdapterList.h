#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The network adapters of this PC as the utility and the agent need them: description,
// hardware address and first IPv4 address, mask and default gateway. Both programs list them
// the same way, so the adapter the utility offers is the one the agent recognises.
struct stADAPTER
{
    std::string strName;
    std::string strDescription;  // up to 260 characters
    uint8_t abyAddress[8] = {};  // hardware address; the first 6 bytes are used
    int nAddressLength = 0;
    bool bLoopback = false;
    bool bEthernet = false;
    bool bDown = false;          // not up: no packet of the controller reaches it
    std::string strIpAddress;    // first IPv4 address, dotted; empty when none
    std::string strIpMask;
    std::string strGateway;
};

namespace AdapterList
{
constexpr int s_nMaxAdapters = 10;
constexpr size_t s_nMaxDescription = 260;

// The system's adapters in its order, the loopback left out, at most ten.
std::vector<stADAPTER> System();
// Where System() takes its list from: the system's interfaces, or the list of a test (so that
// a test decides which adapters this PC has). An empty source sets the system's back.
using Source = std::function<std::vector<stADAPTER>()>;
void SetSource(Source fnSource);
// "AA:BB:CC:DD:EE:FF" of the first six bytes.
std::string FormatMac(const uint8_t* pbyAddress);
// A hardware-address text read the controller's way: ':' moves to the next byte (a seventh
// fails), hexadecimal digits shift into the current byte, anything else is ignored; valid
// only with exactly five ':'.
bool ParseMac(const std::string& strText, uint8_t* pbyAddress);
// The adapters that can be woken: those that are up with a 6-byte hardware address, at most
// ten.
std::vector<stADAPTER> WakeTargets(const std::vector<stADAPTER>& vAdapters);
} // namespace AdapterList
