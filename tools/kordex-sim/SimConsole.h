#pragma once

#include <string>
#include <vector>

class CKordexSim;
class CSimFleet;

// The line commands the simulator program takes on standard input:
//   dump FILE | set ADDR HEXBYTES | status [BYTE HEX] | power-request 0|1 |
//   port-data 20|40 HEXBYTES | unsolicited 81|83|84 | clock unset|now|YYYY-MM-DD HH:MM:SS |
//   faults key=value ... | help | quit   (and the others HelpText lists)
namespace SimConsole
{
enum : int
{
    CMD_ERROR = 0, // malformed or failed; nothing changed; strError says why
    CMD_DONE = 1,
    CMD_QUIT = 2,
};
int Run(CKordexSim& sim, const std::string& strLine, std::string& strError);
// The same; what the command prints for the user ("help", "status" alone) lands in strOutput.
int Run(CKordexSim& sim, const std::string& strLine, std::string& strError, std::string& strOutput);
const char* HelpText();
// The line commands of a fleet: "unit N COMMAND ..." runs a command above on unit N (1..) or on
// the unit of that name; "dump DIR" writes every unit's configuration file as DIR/NAME.env;
// "quit".
int RunFleet(CSimFleet& fleet, const std::string& strLine, std::string& strError);
int RunFleet(CSimFleet& fleet, const std::string& strLine, std::string& strError,
             std::string& strOutput);

// Hex bytes written as pairs of digits, with or without spaces between the pairs.
bool ParseHexBytes(const std::vector<std::string>& vWords, size_t nFirst,
                   std::vector<uint8_t>& vBytes);
// A number in decimal, or in hex with a 0x prefix.
bool ParseNumber(const std::string& str, unsigned long nMax, unsigned long& nValue);
} // namespace SimConsole
