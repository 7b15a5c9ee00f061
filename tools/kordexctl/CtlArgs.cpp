#include "tools/kordexctl/CtlArgs.h"

#include <charconv>

namespace
{
struct stCOMMANDHELP
{
    const char* pszName;
    const char* pszUsage;
    const char* pszText;
    size_t nMinArgs;
    size_t nMaxArgs;
    bool bNeedsLink;
};

const stCOMMANDHELP s_aCommands[] = {
    {"info", "info",
     "Connects, reads the whole configuration and prints the controller's name, firmware,\n"
     "HDMI board model and a summary of its status.",
     0, 0, true},
    {"export", "export FILE",
     "Connects, reads the whole configuration and writes it to FILE (configuration file:\n"
     "a header line and Intel HEX records of the register blocks).",
     1, 1, true},
    {"import", "import FILE [--network] [--tries N]",
     "Connects, reads the whole configuration, checks that FILE belongs to this controller,\n"
     "writes the file's register blocks that differ from what the controller holds (the\n"
     "network block only with --network), sends \"apply\", waits for every write to be\n"
     "acknowledged and reads everything back; any register that differs is reported.\n"
     "A file of which no record could be used is refused; ignored lines are counted.\n"
     "--tries N: tries per write (default 10, 1..100) before the link counts as lost. When\n"
     "writes still fail, the blocks that were not written are named; running the import\n"
     "again writes only what still differs.",
     1, 1, true},
    {"firmware", "firmware PACKAGE.zip",
     "Loads the firmware package (its first entry must be a KORDEX firmware image), uploads\n"
     "it block by block with a progress bar and reports the controller's result.",
     1, 1, true},
    {"clock", "clock [--set-now]",
     "Prints the controller's clock, or sets it to this PC's local time with --set-now.", 0, 0,
     true},
    {"read", "read ADDR COUNT",
     "Reads COUNT bytes at register address ADDR (hex) and prints them as a hex dump.\n"
     "The address must be one the configuration record holds.",
     2, 2, true},
    {"write", "write ADDR HEXBYTES",
     "Writes bytes (hex, e.g. C0A80001 or \"C0 A8 00 01\") at register address ADDR (hex).", 2, 2,
     true},
    {"fleet", "fleet --list ORVENT-LIST.csv [--jobs N] backup DIR",
     "Exports every controller of the list file into DIR, N at a time; each file is named\n"
     "after the controller's place. Prints one line per controller (ok, not found, failed)\n"
     "and ends with a non-zero status when any of them was not backed up.",
     2, 2, false},
};

const stCOMMANDHELP* FindCommand(const std::string& strName)
{
    for (const auto& c : s_aCommands)
        if (strName == c.pszName)
            return &c;
    return nullptr;
}

bool ParseInt(const std::string& str, int* pn)
{
    const char* pEnd = str.data() + str.size();
    const auto res = std::from_chars(str.data(), pEnd, *pn);
    return res.ec == std::errc() && res.ptr == pEnd;
}
} // namespace

namespace CtlArgs
{
bool Parse(const std::vector<std::string>& vArgs, stCTLARGS* pArgs, std::string* pError)
{
    stCTLARGS args;
    for (size_t i = 0; i < vArgs.size(); ++i)
    {
        std::string strArg = vArgs[i];
        std::string strValue;
        bool bInline = false;
        if (strArg.starts_with("--"))
        {
            const size_t nEq = strArg.find('=');
            if (nEq != std::string::npos)
            {
                strValue = strArg.substr(nEq + 1);
                strArg.resize(nEq);
                bInline = true;
            }
        }
        auto value = [&](std::string* pTo)
        {
            if (bInline)
            {
                *pTo = strValue;
                return true;
            }
            if (i + 1 >= vArgs.size())
            {
                *pError = strArg + " needs a value";
                return false;
            }
            *pTo = vArgs[++i];
            return true;
        };
        if (strArg == "--host")
        {
            if (!value(&args.strHost))
                return false;
        }
        else if (strArg == "--serial")
        {
            if (!value(&args.strSerial))
                return false;
        }
        else if (strArg == "--list")
        {
            if (!value(&args.strList))
                return false;
        }
        else if (strArg == "--jobs" || strArg == "--timeout" || strArg == "--tries")
        {
            std::string str;
            int n = 0;
            if (!value(&str))
                return false;
            const int nMax = strArg == "--jobs" ? 256 : strArg == "--tries" ? 100 : 3600;
            if (!ParseInt(str, &n) || n < 1 || n > nMax)
            {
                *pError = strArg + " takes a whole number 1.." + std::to_string(nMax) + " (" +
                          str + ")";
                return false;
            }
            (strArg == "--jobs" ? args.nJobs : strArg == "--tries" ? args.nTries : args.nTimeoutSec) = n;
            if (strArg == "--tries")
                args.bTriesGiven = true;
        }
        else if (strArg == "--debug")
            args.bDebug = true;
        else if (strArg == "--quiet" || strArg == "-q")
            args.bQuiet = true;
        else if (strArg == "--help" || strArg == "-h")
            args.bHelp = true;
        else if (strArg == "--network")
            args.bNetwork = true;
        else if (strArg == "--set-now")
            args.bSetNow = true;
        else if (strArg.size() > 1 && strArg[0] == '-')
        {
            *pError = "unknown option " + strArg;
            return false;
        }
        else if (args.strCommand.empty())
            args.strCommand = strArg;
        else
            args.vArgs.push_back(strArg);
    }
    // "help CMD" is the same as "CMD --help".
    if (args.strCommand == "help")
    {
        args.bHelp = true;
        args.strCommand = args.vArgs.empty() ? "" : args.vArgs[0];
        args.vArgs.clear();
    }
    *pArgs = args;
    return true;
}

bool Validate(const stCTLARGS& args, std::string* pError)
{
    if (args.strCommand.empty())
    {
        *pError = "no command given (see kordexctl --help)";
        return false;
    }
    const stCOMMANDHELP* pCommand = FindCommand(args.strCommand);
    if (pCommand == nullptr)
    {
        *pError = "unknown command " + args.strCommand;
        return false;
    }
    if (args.vArgs.size() < pCommand->nMinArgs || args.vArgs.size() > pCommand->nMaxArgs)
    {
        *pError = std::string("usage: kordexctl ") + pCommand->pszUsage;
        return false;
    }
    if (pCommand->bNeedsLink && args.strHost.empty() == args.strSerial.empty())
    {
        *pError = args.strHost.empty() ? "give the controller with --host or --serial"
                                       : "give either --host or --serial, not both";
        return false;
    }
    if (args.strCommand == "fleet")
    {
        if (args.strList.empty())
        {
            *pError = "fleet needs --list FILE";
            return false;
        }
        if (args.vArgs[0] != "backup")
        {
            *pError = "unknown fleet action " + args.vArgs[0] + " (only backup)";
            return false;
        }
    }
    if (args.bNetwork && args.strCommand != "import")
    {
        *pError = "--network belongs to import";
        return false;
    }
    if (args.bTriesGiven && args.strCommand != "import")
    {
        *pError = "--tries (tries per write) belongs to import";
        return false;
    }
    if (args.bSetNow && args.strCommand != "clock")
    {
        *pError = "--set-now belongs to clock";
        return false;
    }
    return true;
}

void PrintHelp(std::ostream& out, const std::string& strCommand)
{
    if (const stCOMMANDHELP* pCommand = FindCommand(strCommand))
    {
        out << "usage: kordexctl (--host HOST[:PORT] | --serial PATH|auto) [--debug] [--quiet] "
            << pCommand->pszUsage << "\n\n"
            << pCommand->pszText << "\n";
        return;
    }
    out << "usage: kordexctl (--host HOST[:PORT] | --serial PATH|auto) [--debug] [--quiet]\n"
           "                 [--timeout SECONDS] COMMAND ...\n\n"
           "Configures and services a KORDEX controller over the network (UDP, default port\n"
           "65535) or a serial port.\n\ncommands:\n";
    for (const auto& c : s_aCommands)
        out << "  " << c.pszUsage << "\n";
    out << "\n--debug traces every frame to standard error; --quiet shows no progress.\n"
           "--timeout limits connecting and reading the configuration (default 30 s).\n"
           "kordexctl COMMAND --help describes one command. The exit status is 0 on success;\n"
           "otherwise a one-line reason goes to standard error.\n";
}
} // namespace CtlArgs
