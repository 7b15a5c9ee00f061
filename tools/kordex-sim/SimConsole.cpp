#include "tools/kordex-sim/SimConsole.h"

#include <array>
#include <cstdio>
#include <optional>
#include <sstream>

#include "common/HexDigit.h"
#include "protocol/CommandTable.h"
#include "protocol/ConfigFile.h"
#include "tools/kordex-sim/KordexSim.h"
#include "tools/kordex-sim/SimFleet.h"

namespace SimConsole
{
namespace
{
// Hex without a prefix, as registers and codes are written: "0400", "0x0400" and "20".
bool ParseHex(const std::string& str, unsigned long nMax, unsigned long& nValue)
{
    // The prefix is cut only when something follows it, so a bare "0x" is refused at the x.
    std::string strDigits = str;
    if (strDigits.size() > 2 && strDigits[0] == '0' && (strDigits[1] == 'x' || strDigits[1] == 'X'))
        strDigits = strDigits.substr(2);
    // Eight digits are 32 bits at most, so the sum below cannot overflow even where unsigned long
    // has 32 bits.
    if (strDigits.empty() || strDigits.size() > 8)
        return false;
    unsigned long n = 0;
    for (char c : strDigits)
    {
        const int nDigit = HexDigit(c);
        if (nDigit < 0)
            return false;
        n = n * 16 + static_cast<unsigned long>(nDigit);
    }
    if (n > nMax)
        return false;
    nValue = n;
    return true;
}

bool ParseClock(const std::string& strDate, const std::string& strTime, stKORDEXCLOCK& clock)
{
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
    char cEnd = 0;
    if (std::sscanf(strDate.c_str(), "%4d-%2d-%2d%c", &nYear, &nMonth, &nDay, &cEnd) != 3 ||
        std::sscanf(strTime.c_str(), "%2d:%2d:%2d%c", &nHour, &nMinute, &nSecond, &cEnd) != 3)
        return false;
    clock.nYear = nYear;
    clock.nMonth = nMonth;
    clock.nDay = nDay;
    clock.nHour = nHour;
    clock.nMinute = nMinute;
    clock.nSecond = nSecond;
    return true;
}
// A console line's words, split at white space.
std::vector<std::string> Words(const std::string& strLine)
{
    std::istringstream stream(strLine);
    std::vector<std::string> vWords;
    for (std::string strWord; stream >> strWord;)
        vWords.push_back(strWord);
    return vWords;
}
} // namespace

bool ParseNumber(const std::string& str, unsigned long nMax, unsigned long& nValue)
{
    // Only the prefix selects hex. A leading zero does not mean octal: "010" is ten. Signs are
    // refused as non-digits.
    if (str.size() > 2 && str[0] == '0' && (str[1] == 'x' || str[1] == 'X'))
        return ParseHex(str, nMax, nValue);
    if (str.empty() || str.size() > 10)
        return false;
    unsigned long n = 0;
    for (char c : str)
    {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<unsigned long>(c - '0');
    }
    if (n > nMax)
        return false;
    nValue = n;
    return true;
}

bool ParseHexBytes(const std::vector<std::string>& vWords, size_t nFirst,
                   std::vector<uint8_t>& vBytes)
{
    std::vector<uint8_t> v;
    for (size_t i = nFirst; i < vWords.size(); ++i)
    {
        const std::string& strWord = vWords[i];
        // Pairs may not straddle words: "01FF 20" gives the bytes 01 FF 20, while "1 23" is
        // refused for its odd first word.
        if (strWord.size() % 2 != 0)
            return false;
        for (size_t j = 0; j < strWord.size(); j += 2)
        {
            const int nHigh = HexDigit(strWord[j]);
            const int nLow = HexDigit(strWord[j + 1]);
            if (nHigh < 0 || nLow < 0)
                return false;
            v.push_back(static_cast<uint8_t>(nHigh << 4 | nLow));
        }
    }
    // Also covers nFirst at or past the end of the words, where the loop never runs.
    if (v.empty())
        return false;
    vBytes = std::move(v);
    return true;
}

const char* HelpText()
{
    return "commands:\n"
           "  dump FILE | set ADDR HEXBYTES | status [BYTE HEX] | power-request 0|1 |\n"
           "  port-data 20|40 HEXBYTES | unsolicited 81|83|84 |\n"
           "  clock unset|now|YYYY-MM-DD HH:MM:SS |\n"
           "  faults loss=P dup=P corrupt=P split=P delay=MS ... |\n"
           "  projector-reply 1|2 power|lamp HEXBYTES|auto|silent | lamp-hours 1|2 HOURS |\n"
           "  ir-learn learn|fail|silent [DELAY_MS] | drop CMD [ADDR] [times=N] | drop off |\n"
           "  fw-faults repeat=OFFSET:N odd=OFFSET:REQUESTED drop=OFFSET:N finish=STATUS | off |\n"
           "  help | quit\n"
           "status alone prints the 48 status bytes and the tail (byte 48) in hex.\n";
}

std::string StatusText(const CKordexSim& sim)
{
    const std::array<uint8_t, 48> abyStatus = sim.Status();
    std::string str;
    char sz[8];
    for (size_t i = 0; i < abyStatus.size(); ++i)
    {
        if (i % 16 == 0)
        {
            std::snprintf(sz, sizeof(sz), "%2zu:", i);
            str += sz;
        }
        std::snprintf(sz, sizeof(sz), " %.2X", abyStatus[i]);
        str += sz;
        if (i % 16 == 15)
            str += '\n';
    }
    std::snprintf(sz, sizeof(sz), "%.2X", sim.StatusTail());
    return str + "48: " + sz + " (tail)\n";
}

int Run(CKordexSim& sim, const std::string& strLine, std::string& strError)
{
    std::string strIgnored;
    return Run(sim, strLine, strError, strIgnored);
}

int Run(CKordexSim& sim, const std::string& strLine, std::string& strError, std::string& strOutput)
{
    const std::vector<std::string> vWords = Words(strLine);
    if (vWords.empty() || vWords[0][0] == '#')
        return CMD_DONE;
    const std::string& strCmd = vWords[0];
    const size_t nArgs = vWords.size() - 1;
    auto Fail = [&](const std::string& strWhy)
    {
        strError = strWhy;
        return CMD_ERROR;
    };
    unsigned long n = 0;
    unsigned long nValue = 0;
    std::vector<uint8_t> vBytes;

    if (strCmd == "quit" && nArgs == 0)
        return CMD_QUIT;
    if ((strCmd == "help" || strCmd == "?") && nArgs == 0)
    {
        strOutput = HelpText();
        return CMD_DONE;
    }
    if (strCmd == "dump")
    {
        if (nArgs != 1)
            return Fail("usage: dump FILE");
        if (sim.DumpState(vWords[1]) != 1)
            return Fail("cannot write " + vWords[1]);
        return CMD_DONE;
    }
    if (strCmd == "set")
    {
        if (nArgs < 2 || !ParseHex(vWords[1], g_nRegisterSpace - 1, n) || !ParseHexBytes(vWords, 2, vBytes))
            return Fail("usage: set ADDR HEXBYTES (ADDR 0000..37FF)");
        if (n + vBytes.size() > g_nRegisterSpace)
            return Fail("set: bytes run past register 37FF");
        sim.WriteRegisters(static_cast<uint32_t>(n), vBytes);
        return CMD_DONE;
    }
    if (strCmd == "status")
    {
        if (nArgs == 0)
        {
            strOutput = StatusText(sim);
            return CMD_DONE;
        }
        if (nArgs != 2 || !ParseNumber(vWords[1], 48, n) || !ParseHex(vWords[2], 0xFF, nValue))
            return Fail("usage: status [BYTE HEX] (BYTE 0..47, 48 = tail)");
        sim.SetStatusByte(static_cast<int>(n), static_cast<uint8_t>(nValue));
        return CMD_DONE;
    }
    if (strCmd == "power-request")
    {
        if (nArgs != 1 || (vWords[1] != "0" && vWords[1] != "1"))
            return Fail("usage: power-request 0|1");
        sim.SetPowerRequest(vWords[1] == "1" ? 1 : 0);
        return CMD_DONE;
    }
    if (strCmd == "port-data")
    {
        if (nArgs < 2 || (vWords[1] != "20" && vWords[1] != "40") ||
            !ParseHexBytes(vWords, 2, vBytes))
            return Fail("usage: port-data 20|40 HEXBYTES");
        sim.InjectPortData(vWords[1] == "20" ? KPORT_PROJECTOR1 : KPORT_PROJECTOR2, vBytes);
        return CMD_DONE;
    }
    if (strCmd == "unsolicited")
    {
        if (nArgs != 1 || (vWords[1] != "81" && vWords[1] != "83" && vWords[1] != "84"))
            return Fail("usage: unsolicited 81|83|84");
        ParseHex(vWords[1], 0xFF, n);
        sim.InjectUnsolicited(static_cast<uint8_t>(n));
        return CMD_DONE;
    }
    if (strCmd == "clock")
    {
        if (nArgs == 1 && vWords[1] == "unset")
            sim.SetClockUnset();
        else if (nArgs == 1 && vWords[1] == "now")
            sim.SetClockNow();
        else
        {
            stKORDEXCLOCK clock;
            if (nArgs != 2 || !ParseClock(vWords[1], vWords[2], clock) || !sim.SetClock(clock))
                return Fail("usage: clock unset|now|YYYY-MM-DD HH:MM:SS (years 2000..2255)");
        }
        return CMD_DONE;
    }
    if (strCmd == "projector-reply")
    {
        const bool bProj = nArgs >= 3 && (vWords[1] == "1" || vWords[1] == "2");
        const bool bQuery = nArgs >= 3 && (vWords[2] == "power" || vWords[2] == "lamp");
        std::optional<std::vector<uint8_t>> reply;
        bool bReply = false;
        if (nArgs == 3 && vWords[3] == "auto")
            bReply = true;
        else if (nArgs == 3 && vWords[3] == "silent")
        {
            reply.emplace();
            bReply = true;
        }
        else if (nArgs >= 3 && ParseHexBytes(vWords, 3, vBytes))
        {
            reply = vBytes;
            bReply = true;
        }
        if (!bProj || !bQuery || !bReply)
            return Fail("usage: projector-reply 1|2 power|lamp HEXBYTES|auto|silent");
        sim.SetProjectorReply(vWords[1] == "1" ? 1 : 2,
                              vWords[2] == "power" ? DEVPROJ_POWER : DEVPROJ_LAMP, reply);
        return CMD_DONE;
    }
    if (strCmd == "lamp-hours")
    {
        if (nArgs != 2 || (vWords[1] != "1" && vWords[1] != "2") ||
            !ParseNumber(vWords[2], 0xFFFF, n))
            return Fail("usage: lamp-hours 1|2 HOURS (0..65535)");
        sim.SetLampHours(vWords[1] == "1" ? 1 : 2, static_cast<uint16_t>(n));
        return CMD_DONE;
    }
    if (strCmd == "ir-learn")
    {
        stDEVIRLEARN stIr;
        const std::string strMode = nArgs >= 1 ? vWords[1] : "";
        stIr.nMode = strMode == "learn"    ? DEVIR_LEARN
                     : strMode == "fail"   ? DEVIR_FAIL
                     : strMode == "silent" ? DEVIR_SILENT
                                           : -1;
        if (stIr.nMode < 0 || nArgs > 2 || (nArgs == 2 && !ParseNumber(vWords[2], 600000, n)))
            return Fail("usage: ir-learn learn|fail|silent [DELAY_MS]");
        stIr.dwDelayMs = nArgs == 2 ? static_cast<uint32_t>(n) : 0;
        sim.SetIrLearn(stIr);
        return CMD_DONE;
    }
    if (strCmd == "drop")
    {
        if (nArgs == 1 && vWords[1] == "off")
        {
            sim.SetDrop(stSIMDROP());
            return CMD_DONE;
        }
        stSIMDROP stDrop;
        stDrop.nTimes = 1;
        bool bOk = nArgs >= 1 && nArgs <= 3 && ParseHex(vWords[1], 0xFF, n);
        stDrop.byCommand = static_cast<uint8_t>(n);
        for (size_t i = 2; bOk && i <= nArgs; ++i)
        {
            if (vWords[i].rfind("times=", 0) == 0)
                bOk = ParseNumber(vWords[i].substr(6), 1000000, nValue) && nValue > 0 &&
                      (stDrop.nTimes = static_cast<int>(nValue), true);
            else
                bOk = stDrop.nAddress < 0 && ParseHex(vWords[i], 0xFFFFFFFF, nValue) &&
                      (stDrop.nAddress = static_cast<int64_t>(nValue), true);
        }
        if (!bOk)
            return Fail("usage: drop CMD [ADDR] [times=N] | drop off");
        sim.SetDrop(stDrop);
        return CMD_DONE;
    }
    if (strCmd == "faults")
    {
        stSIMFAULTS stFaults = sim.Faults();
        if (nArgs == 0)
            return Fail("usage: faults key=value ... (loss dup corrupt rx-* tx-* split delay)");
        if (!ParseFaults(std::vector<std::string>(vWords.begin() + 1, vWords.end()), stFaults,
                         strError))
            return CMD_ERROR;
        sim.SetFaults(stFaults);
        return CMD_DONE;
    }
    if (strCmd == "fw-faults")
    {
        stSIMFWFAULTS stFaults = sim.FirmwareFaults();
        if (nArgs == 0)
            return Fail("usage: fw-faults repeat=OFFSET:N odd=OFFSET:REQUESTED drop=OFFSET:N "
                        "finish=STATUS | off");
        if (!ParseFirmwareFaults(std::vector<std::string>(vWords.begin() + 1, vWords.end()),
                                 stFaults, strError))
            return CMD_ERROR;
        sim.SetFirmwareFaults(stFaults);
        return CMD_DONE;
    }
    return Fail("unknown command: " + strLine + " (help lists the commands)");
}
int RunFleet(CSimFleet& fleet, const std::string& strLine, std::string& strError)
{
    std::string strIgnored;
    return RunFleet(fleet, strLine, strError, strIgnored);
}

int RunFleet(CSimFleet& fleet, const std::string& strLine, std::string& strError,
             std::string& strOutput)
{
    const std::vector<std::string> vWords = Words(strLine);
    if (vWords.empty() || vWords[0][0] == '#')
        return CMD_DONE;
    if (vWords[0] == "quit" && vWords.size() == 1)
        return CMD_QUIT;
    if ((vWords[0] == "help" || vWords[0] == "?") && vWords.size() == 1)
    {
        strOutput = std::string("fleet commands: unit N|NAME COMMAND ... | dump DIR | help | quit\n"
                                "a unit's ") +
                    HelpText();
        return CMD_DONE;
    }
    if (vWords[0] == "dump" && vWords.size() == 2)
    {
        const size_t nWritten = fleet.DumpAll(vWords[1]);
        if (nWritten == fleet.Size())
            return CMD_DONE;
        strError = "dump: " + std::to_string(fleet.Size() - nWritten) +
                   " units could not be "
                   "written into " +
                   vWords[1];
        return CMD_ERROR;
    }
    if (vWords[0] != "unit" || vWords.size() < 3)
    {
        strError = "usage: unit N|NAME COMMAND ... | dump DIR | quit";
        return CMD_ERROR;
    }
    size_t nUnit = fleet.Size();
    unsigned long n = 0;
    if (ParseNumber(vWords[1], fleet.Size(), n) && n >= 1)
        nUnit = n - 1;
    for (size_t i = 0; i < fleet.Size() && nUnit == fleet.Size(); ++i)
        if (fleet.Info(i).strName == vWords[1])
            nUnit = i;
    if (nUnit == fleet.Size())
    {
        strError = "no unit " + vWords[1];
        return CMD_ERROR;
    }
    // The unit's own command is the rest of the line after its number or name.
    const size_t nAt = strLine.find(vWords[1], strLine.find("unit") + 4) + vWords[1].size();
    const int nResult = Run(fleet.Unit(nUnit), strLine.substr(nAt), strError, strOutput);
    // "quit" ends the program, not one unit.
    return nResult == CMD_QUIT ? CMD_DONE : nResult;
}
} // namespace SimConsole
