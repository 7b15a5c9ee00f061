#pragma once

#include <functional>
#include <string>
#include <vector>

// What an entry of the controller list stands for, and which serial devices this user may not
// open. Plain functions: the form's link and the tests use them without a window.
namespace LinkChoice
{
enum class EKind
{
    None,         // a "COM" text that names no port: nothing is opened
    SerialSearch, // the "SERIAL" entry: every listed port is searched
    SerialPort,   // one fixed port
    Network,      // an address ("host[:port]"), checked when it is opened
};

struct stCHOICE
{
    EKind eKind = EKind::None;
    std::string strPort; // the device of a fixed port
};

// The list entry that searches every serial port (any case).
inline constexpr const char* s_pszSerialEntry = "SERIAL";

// The kind of link a text of the list (an address already taken out of its entry) opens:
// "SERIAL", a "COM<n>" name, a "/dev/" path, else an address.
stCHOICE Of(const std::string& strText);

// The serial device a "COM<n>" text stands for (COM1 is /dev/ttyS0); empty when the text does
// not start with "COM" (case-sensitive) or its number is outside 1..255.
std::string ComPortPath(const std::string& strText);

// The devices a connection would open that this user may not: empty while any of them can be
// opened (the automatic search goes on then), else all of them and the group that owns the
// first (empty when it cannot be told).
struct stDENIED
{
    std::vector<std::string> vPorts;
    std::string strGroup;
};
// fnAccess gives 0, or the errno of the refusal of one device.
stDENIED Denied(const std::vector<std::string>& vPorts,
                const std::function<int(const std::string&)>& fnAccess);
} // namespace LinkChoice
