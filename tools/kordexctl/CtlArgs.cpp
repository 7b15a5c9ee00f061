/*
 * Turns the words of a kordexctl command line into a filled stCTLARGS, judges whether they fit
 * together and prints the help. Parse checks the spelling of options and the range of numbers;
 * Validate then holds the result against the two static tables below, one for commands and one for
 * fleet actions. PrintHelp reads the same command table, so a usage line serves the help and the
 * error message alike. Parse and Validate both report failure by returning false with a one-line
 * reason in pError. A caller has to act on a help or version request between the two, because
 * Validate refuses an empty command.
 */
#include "tools/kordexctl/CtlArgs.h"

#include <charconv>
#include <cstdint>

#include "link/AddressCheck.h"

namespace
{
// One row of the command table. It drives three things: the lookup by name, the limits Validate
// puts on the number of words, and the texts of PrintHelp.
struct stCOMMANDHELP
{
    // Compared exactly, including case, with the first plain word of the command line.
    const char* pszName;
    // Begins with the command's name, because it is printed straight after "usage: kordexctl" and
    // its options, and also alone as a line of the general command list.
    const char* pszUsage;
    // Has line breaks inside but none at its end; PrintHelp adds the last one.
    const char* pszText;
    // Counts the plain words after the command. Options and their values are not among them, so
    // "import FILE --tries 5" counts as 1.
    size_t nMinArgs;
    // SIZE_MAX stands for no upper limit, as for the assignments of set.
    size_t nMaxArgs;
    // True makes Validate demand exactly one of --host and --serial. It is false for get, set and
    // diff although they may talk to a controller, because --file can take its place; Validate
    // decides those by name.
    bool bNeedsLink;
};

// The order of the rows is the order of the general help. A new command needs its row here, and
// also a place in those conditions of Validate that name the commands an option belongs to, or its
// options are refused.
const stCOMMANDHELP s_aCommands[] = {
    {"info", "info",
     "Connects, reads the whole configuration and prints the controller's name, firmware,\n"
     "HDMI board model and a summary of its status.",
     0, 0, true},
    {"export", "export FILE",
     "Connects, reads the whole configuration and writes it to FILE (configuration file:\n"
     "a header line and Intel HEX records of the register blocks). A file that already\n"
     "holds the same text is left as it is. With --json: {\"file\", \"changed\"}.",
     1, 1, true},
    {"import", "import FILE [--network] [--tries N]",
     "Connects, reads the whole configuration, checks that FILE belongs to this controller,\n"
     "writes the file's register blocks that differ from what the controller holds (the\n"
     "network block only with --network), sends \"apply\", waits for every write to be\n"
     "acknowledged and reads everything back; any register that differs is reported.\n"
     "A file of which no record could be used is refused; ignored lines are counted.\n"
     "--tries N: over a serial link, tries per write (default 10, 1..100) before the link\n"
     "counts as lost; over the network a write is repeated until the controller has been\n"
     "silent for 5 s. When\n"
     "writes still fail, the blocks that were not written are named; running the import\n"
     "again writes only what still differs.",
     1, 1, true},
    {"firmware", "firmware PACKAGE.zip [--if-different | --check]",
     "Loads the firmware package (its first entry must be a KORDEX firmware image), uploads\n"
     "it block by block with a progress bar and reports the controller's result.\n"
     "--if-different uploads only when the controller runs another version than the\n"
     "package's; --check only tells whether it would (nothing is sent but the identity\n"
     "request). With --json: {\"running\", \"package\", \"changed\", \"check\"}.",
     1, 1, true},
    {"status", "status",
     "One look at the controller without reading its configuration: identity, firmware,\n"
     "live status and the lamp hours of both projectors, as fleet status shows a unit. With\n"
     "--json one object (state, reach, rtt_ms, name, firmware, hdmi_model, preset, mode,\n"
     "projector1, projector1_lamp_hours, ..., motor1, level_..., muted).",
     0, 0, true},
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
    {"names", "names [PATTERN]",
     "Lists the named fields of the configuration (all, or those PATTERN matches) with their\n"
     "register address, range or value names, unit and description. A pattern is a name, a\n"
     "name's beginning up to a dot (\"hdmi.mode3\"), or a glob with * and ?. With --json: a\n"
     "list of objects with name, address, bytes, shift, bits, kind, description and either\n"
     "values (list fields), or min, max, decimals and unit (numbers). min and max are integers\n"
     "in the unit of get and set times 10^decimals: a field of tenths of dB from -80.0 to 10.0\n"
     "has decimals 1, min -800, max 100.",
     0, 1, false},
    {"get", "get NAME|PATTERN...",
     "Prints \"name = value\" for every field the names and patterns select: list values by\n"
     "their value names, numbers scaled into their unit (the unit follows the number), text\n"
     "as it is, addresses dotted. Reads the controller, or FILE with --file. --json prints\n"
     "one object of name: value.",
     1, SIZE_MAX, false},
    {"set", "set NAME=VALUE...",
     "Checks every assignment first (unknown name, value out of range, unknown value name:\n"
     "a one-line reason and nothing is written); then writes the fields, waits for every\n"
     "acknowledgement, reads them back and compares. A number may carry its unit (\"5 s\").\n"
     "With --file the configuration file is changed instead (rewritten in one piece).\n"
     "Only the fields whose value differs are written; each is printed as\n"
     "\"name: old -> new\". --check reads and prints the same and writes nothing. With\n"
     "--json: {\"link\", \"check\", \"changed\", \"settings\": [{\"name\", \"old\", \"new\",\n"
     "\"changed\"}, ...]}.",
     1, SIZE_MAX, false},
    {"diff", "diff A B",
     "Compares two configurations, each a configuration file, \"live\" (the controller of\n"
     "--host/--serial, or FILE of --file), \"defaults\" (the factory settings) or UNIT@REV\n"
     "(a unit's backup at a revision of the backup repository: a commit id, HEAD, HEAD~2;\n"
     "the repository is --git DIR, else KORDEX_BACKUP_GIT of /etc/kordex/backup.conf).\n"
     "Prints one line per differing field with both values, and the register ranges that\n"
     "differ outside named fields. Exit status 0 when they are equal, 1 when they differ,\n"
     "2 on errors. \"diff defaults live\" shows what was changed since the factory.",
     2, 2, false},
    {"backup", "backup --git DIR [--unit NAME]",
     "Reads the controller's configuration twice (as export does) and keeps it in the git\n"
     "repository DIR (created when missing or empty; a folder holding anything else is\n"
     "refused) as NAME.cfg (the configuration file) and NAME.txt (every named setting,\n"
     "\"name = value\", sorted). A commit is made only when something changed; its message\n"
     "names the changed settings. NAME defaults to the controller's name; it must be a\n"
     "plain file name (no slash, not starting with a dot).",
     0, 0, true},
    {"history", "history UNIT [--git DIR]",
     "Lists the commits of the backup repository that changed UNIT's backup, newest first,\n"
     "each with its id, time and the settings it changed. UNIT is the unit's name in the\n"
     "repository (PLACE_ROOM), PLACE/ROOM as the controller list writes it, or the room alone\n"
     "when one unit has it; when none matches, the near names are listed. The repository is\n"
     "--git DIR, else KORDEX_BACKUP_GIT (environment, or /etc/kordex/backup.conf).",
     1, 1, false},
    {"fleet", "fleet --list ORVENT-LIST.csv [--jobs N] ACTION ...",
     "Runs one action on every controller of the list file, N at a time, and prints one line\n"
     "per controller (in list order) with its result or the reason it failed; a controller\n"
     "that fails never holds up the others. The exit status is non-zero when any failed.\n"
     "  backup DIR             exports each controller into DIR (named after its place)\n"
     "  backup --git DIR       keeps every controller's backup in the git repository DIR:\n"
     "                         one commit per run when anything changed (see backup)\n"
     "  restore DIR [--network]  imports each controller's backup from DIR, read back and\n"
     "                         compared (the network block only with --network)\n"
     "  info                   place, room, address, name, firmware, HDMI model, reachable\n"
     "  set NAME=VALUE...      as set, on every controller (checked once before any)\n"
     "  firmware PACKAGE.zip [--first N --batch N|P%] [--if-different]\n"
     "                         uploads the firmware package to every controller; with\n"
     "                         --first, in stages: the first N units, then batches of N\n"
     "                         units or P% of the list, each batch after the one before;\n"
     "                         when a unit of a batch fails, no later batch is started and\n"
     "                         their units are reported as not started.\n"
     "                         --if-different skips units that run the package's version\n"
     "  status [--watch S [--count N]]  one line per controller from identity and live status:\n"
     "                         on, standby or offline (no answer, refused, wrong device),\n"
     "                         round trip, name, firmware, preset, mode, projectors with lamp\n"
     "                         hours, motors, levels; --watch repeats every S seconds and prints\n"
     "                         what changed (N rounds, or until interrupted)",
     1, SIZE_MAX, false},
};

// The fleet's actions and the words each takes after its name.
struct stFLEETACTION
{
    // Compared with the first word after "fleet", which is vArgs[0].
    const char* pszName;
    // Counts the words after the action's name, one less than the size of vArgs: "fleet restore
    // DIR" has 2 entries in vArgs and 1 word here.
    size_t nMinArgs;
    // Holds SIZE_MAX for set, which takes any number of assignments.
    size_t nMaxArgs;
};
// The row for backup allows 0 or 1 words because its target is either a folder word or --git;
// Validate settles which of the two was given in a separate check. The names also appear in the
// "unknown fleet action" message, which has to be kept in step by hand.
const stFLEETACTION s_aFleetActions[] = {
    {"backup", 0, 1},
    {"restore", 1, 1},
    {"info", 0, 0},
    {"set", 1, SIZE_MAX},
    {"firmware", 1, 1},
    {"status", 0, 0},
};

// Returns a pointer into the static table, so it stays valid for the whole run and must not be
// freed. An unknown or empty name gives nullptr, which Validate turns into an error and PrintHelp
// into the general help.
const stCOMMANDHELP* FindCommand(const std::string& strName)
{
    for (const auto& c : s_aCommands)
        if (strName == c.pszName)
            return &c;
    return nullptr;
}

// Accepts a decimal number that fills the whole string. An empty string, a leading space or plus
// sign, and a number too large for int all fail. A minus sign is accepted, so callers check the
// lower limit themselves. After a failure *pn must not be used: "12x" returns false but has
// already stored 12.
bool ParseInt(const std::string& str, int* pn)
{
    const char* pEnd = str.data() + str.size();
    const auto res = std::from_chars(str.data(), pEnd, *pn);
    // The second condition refuses trailing text, since from_chars stops without an error at the
    // first character that is not a digit.
    return res.ec == std::errc() && res.ptr == pEnd;
}
} // namespace

namespace CtlArgs
{
// Walks the words once from left to right. Options may stand before, between or after the plain
// words; the first plain word becomes the command and the rest go to vArgs in their order. Whether
// an option suits the command is left to Validate, as the command may come after the option.
bool Parse(const std::vector<std::string>& vArgs, stCTLARGS* pArgs, std::string* pError)
{
    // Filled locally and copied to *pArgs only at the end, so a failed call leaves the caller's
    // object as it was.
    stCTLARGS args;
    for (size_t i = 0; i < vArgs.size(); ++i)
    {
        // A copy, because the "=value" part may be cut off below while the caller's words stay
        // unchanged.
        std::string strArg = vArgs[i];
        std::string strValue;
        bool bInline = false;
        // Only words with two dashes are split at "=", so an assignment such as "hdmi.mode3=1"
        // reaches vArgs whole.
        if (strArg.starts_with("--"))
        {
            // The first "=" divides name and value; later ones belong to the value.
            // "--file=a=b.cfg" becomes "--file" with the value "a=b.cfg".
            const size_t nEq = strArg.find('=');
            if (nEq != std::string::npos)
            {
                // The value has to be taken before the resize on the next line cuts it off.
                strValue = strArg.substr(nEq + 1);
                strArg.resize(nEq);
                bInline = true;
            }
        }
        // Fetches the value of the current option, either from behind "=" or from the next word.
        // It captures i by reference: taking the next word moves the loop on, so that word is not
        // read again as an option or a plain word.
        auto value = [&](std::string* pTo)
        {
            if (bInline)
            {
                *pTo = strValue;
                return true;
            }
            // Reached only for the form without "=", when the option is the last word.
            if (i + 1 >= vArgs.size())
            {
                *pError = strArg + " needs a value";
                return false;
            }
            *pTo = vArgs[++i];
            return true;
        };
        // For the options that take text, a repeated option replaces the earlier value. The text
        // is stored as typed; the address of --host is examined in Validate.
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
        else if (strArg == "--capture")
        {
            if (!value(&args.strCapture))
                return false;
        }
        else if (strArg == "--list")
        {
            if (!value(&args.strList))
                return false;
        }
        else if (strArg == "--file")
        {
            if (!value(&args.strFile))
                return false;
        }
        else if (strArg == "--git")
        {
            if (!value(&args.strGit))
                return false;
        }
        else if (strArg == "--unit")
        {
            if (!value(&args.strUnit))
                return false;
        }
        else if (strArg == "--watch" || strArg == "--count")
        {
            std::string str;
            int n = 0;
            if (!value(&str))
                return false;
            // The lower limit of 1 keeps 0 free to mean "not given", which is how Validate tests
            // nWatchSec and nCount.
            if (!ParseInt(str, &n) || n < 1 || n > 86400)
            {
                *pError = strArg + " takes a whole number 1..86400 (" + str + ")";
                return false;
            }
            (strArg == "--watch" ? args.nWatchSec : args.nCount) = n;
        }
        else if (strArg == "--jobs" || strArg == "--timeout" || strArg == "--tries")
        {
            std::string str;
            int n = 0;
            if (!value(&str))
                return false;
            // The limits are 256 for --jobs, 100 for --tries and 3600 seconds for --timeout. The
            // same value goes into the error text, so message and check cannot drift apart.
            const int nMax = strArg == "--jobs" ? 256 : strArg == "--tries" ? 100 : 3600;
            if (!ParseInt(str, &n) || n < 1 || n > nMax)
            {
                *pError = strArg + " takes a whole number 1.." + std::to_string(nMax) + " (" +
                          str + ")";
                return false;
            }
            (strArg == "--jobs" ? args.nJobs : strArg == "--tries" ? args.nTries : args.nTimeoutSec) = n;
            // The help names two defaults for --tries, 3 for connecting over the network and 10
            // for writes over a serial link. The number alone cannot tell whether the user chose
            // it, so that is recorded separately.
            if (strArg == "--tries")
                args.bTriesGiven = true;
        }
        else if (strArg == "--first")
        {
            std::string str;
            if (!value(&str))
                return false;
            // Parsed straight into args; a refused number does no harm there because args is
            // dropped when Parse returns false.
            if (!ParseInt(str, &args.nFirst) || args.nFirst < 1 || args.nFirst > 100000)
            {
                *pError = "--first takes a whole number 1..100000 (" + str + ")";
                return false;
            }
        }
        else if (strArg == "--batch")
        {
            std::string str;
            if (!value(&str))
                return false;
            // The percent sign selects both the limit and the field. "25%" is cut to "25" and goes
            // to nBatchPercent, "25" goes to nBatch, "150%" is refused while "150" is accepted,
            // and a bare "%" fails as an empty number.
            const bool bPercent = str.ends_with('%');
            int n = 0;
            if (!ParseInt(bPercent ? str.substr(0, str.size() - 1) : str, &n) || n < 1 ||
                n > (bPercent ? 100 : 100000))
            {
                *pError =
                    "--batch takes a number of units 1..100000 or a share 1%..100% (" + str + ")";
                return false;
            }
            (bPercent ? args.nBatchPercent : args.nBatch) = n;
        }
        else if (strArg == "--check")
            args.bCheck = true;
        else if (strArg == "--if-different")
            args.bIfDifferent = true;
        else if (strArg == "--json")
            args.bJson = true;
        else if (strArg == "--debug")
            args.bDebug = true;
        else if (strArg == "--quiet" || strArg == "-q")
            args.bQuiet = true;
        else if (strArg == "--help" || strArg == "-h")
            args.bHelp = true;
        else if (strArg == "--version")
            args.bVersion = true;
        else if (strArg == "--network")
            args.bNetwork = true;
        else if (strArg == "--set-now")
            args.bSetNow = true;
        else if (strArg.size() > 1 && strArg[0] == '-')
        {
            *pError = "unknown option " + strArg;
            // A single "-" does not get here: the size test lets it pass as a plain word. Short
            // options are not split at "=", so "-q=1" ends here as unknown.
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
        // "help set" gives the command "set" with bHelp on. "help" alone leaves the command empty,
        // for which PrintHelp shows the general text. Further words are dropped.
        args.bHelp = true;
        args.strCommand = args.vArgs.empty() ? "" : args.vArgs[0];
        args.vArgs.clear();
    }
    *pArgs = args;
    return true;
}

// Checks the parsed words against each other and stops at the first fault, so the order of the
// checks decides which message the user sees. The command and its word count come first because
// later checks index vArgs on the strength of them.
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
    // The later uses of vArgs[0] and vArgs[1] depend on this check: fleet has at least 1 word and
    // diff exactly 2 once it has passed. "diff live" has one word and ends here with the usage
    // line.
    if (args.vArgs.size() < pCommand->nMinArgs || args.vArgs.size() > pCommand->nMaxArgs)
    {
        *pError = std::string("usage: kordexctl ") + pCommand->pszUsage;
        return false;
    }
    // get, set and diff work on a controller or on the file of --file; diff needs a source
    // only when one side is "live".
    const std::string& strCommand = args.strCommand;
    const bool bFileCapable = strCommand == "get" || strCommand == "set" || strCommand == "diff";
    // The words of diff are read only after the name has matched, so commands without words are
    // not indexed. "diff defaults live" needs a source, "diff a.cfg b.cfg" does not.
    const bool bNeedsSource =
        pCommand->bNeedsLink || strCommand == "get" || strCommand == "set" ||
        (strCommand == "diff" && (args.vArgs[0] == "live" || args.vArgs[1] == "live"));
    // Each comparison adds 0 or 1. "get" with both --host and --file counts 2 and is refused
    // below; with --file alone it counts 1 and passes.
    const int nSources =
        !args.strHost.empty() + !args.strSerial.empty() + (bFileCapable && !args.strFile.empty());
    // Comes before the count of sources, so "info --file x.cfg" is told that --file does not fit
    // rather than that a controller is missing.
    if (!args.strFile.empty() && !bFileCapable)
    {
        *pError = "--file belongs to get, set and diff";
        return false;
    }
    // Commands that need no source, such as names, history and fleet, pass whatever the count is.
    // The message depends on whether there were too many or none, and mentions --file only where
    // it was used or would be accepted.
    if (bNeedsSource && nSources != 1)
    {
        *pError = nSources > 1 ? (args.strFile.empty() ? "give either --host or --serial, not both"
                                                       : "give one of --host, --serial and --file")
                  : bFileCapable ? "give the controller with --host or --serial, or --file"
                                 : "give the controller with --host or --serial";
        return false;
    }
    // A half-typed address or port 0 is a usage fault, said before any link is opened.
    if (!args.strHost.empty())
        if (const std::string strProblem = AddressCheck::Problem(args.strHost); !strProblem.empty())
        {
            *pError = "--host: " + strProblem;
            // This holds for commands that need no controller too: "names" with a malformed --host
            // is refused as well.
            return false;
        }
    if (args.strCommand == "fleet")
    {
        if (args.strList.empty())
        {
            *pError = "fleet needs --list FILE";
            return false;
        }
        // The action names in the table differ from each other, so the loop can run to its end
        // without a later row replacing the match.
        const stFLEETACTION* pAction = nullptr;
        for (const auto& a : s_aFleetActions)
            if (args.vArgs[0] == a.pszName)
                pAction = &a;
        if (pAction == nullptr)
        {
            *pError = "unknown fleet action " + args.vArgs[0] +
                      " (backup, restore, info, set, firmware, status)";
            return false;
        }
        // The subtraction leaves out the action's own name and cannot wrap, as fleet requires at
        // least one word. "fleet set A=1 B=2" has 3 entries, so 2 words are compared with the
        // limits.
        if (args.vArgs.size() - 1 < pAction->nMinArgs ||
            args.vArgs.size() - 1 > pAction->nMaxArgs)
        {
            *pError = std::string("usage: kordexctl ") + pCommand->pszUsage + " (see --help)";
            return false;
        }
    }
    const bool bFleetBackup = args.strCommand == "fleet" && args.vArgs[0] == "backup";
    // Refuses when both sides are equal, that is, when folder and --git are both given or both
    // absent. "fleet backup DIR" gives true and false and passes; "fleet backup" alone gives false
    // and false and is refused.
    if (bFleetBackup && (args.vArgs.size() == 2) == !args.strGit.empty())
    {
        *pError = "fleet backup takes either a folder or --git DIR";
        return false;
    }
    if (!args.strGit.empty() && !bFleetBackup && args.strCommand != "backup" &&
        args.strCommand != "history" && args.strCommand != "diff")
    {
        *pError = "--git belongs to backup, fleet backup, history and diff";
        return false;
    }
    // Only backup insists on --git here. history and diff pass without it, since their help names
    // KORDEX_BACKUP_GIT as the fallback.
    if (args.strCommand == "backup" && args.strGit.empty())
    {
        *pError = "backup needs --git DIR";
        return false;
    }
    if (!args.strUnit.empty() && args.strCommand != "backup")
    {
        *pError = "--unit belongs to backup";
        return false;
    }
    // For fleet the option depends on the action as well, so "fleet set" with --network is refused
    // although fleet itself can take it.
    if (args.bNetwork && args.strCommand != "import" &&
        !(args.strCommand == "fleet" && args.vArgs[0] == "restore"))
    {
        *pError = "--network belongs to import and fleet restore";
        return false;
    }
    const bool bStatus = args.strCommand == "fleet" && args.vArgs[0] == "status";
    // Tests against 0 work because Parse accepts nothing below 1 for either option.
    if ((args.nWatchSec != 0 || args.nCount != 0) && !bStatus)
    {
        *pError = "--watch and --count belong to fleet status";
        return false;
    }
    // The reverse is allowed: --watch without --count passes, and the help describes it as running
    // until interrupted.
    if (args.nCount != 0 && args.nWatchSec == 0)
    {
        *pError = "--count needs --watch";
        return false;
    }
    const bool bFleetFirmware = args.strCommand == "fleet" && args.vArgs[0] == "firmware";
    // Tests the command itself, so the fleet forms of set and firmware do not take --check, while
    // --if-different below is open to fleet firmware.
    if (args.bCheck && args.strCommand != "set" && args.strCommand != "firmware")
    {
        *pError = "--check belongs to set and firmware";
        return false;
    }
    if (args.bIfDifferent && args.strCommand != "firmware" && !bFleetFirmware)
    {
        *pError = "--if-different belongs to firmware and fleet firmware";
        return false;
    }
    if (args.bIfDifferent && args.bCheck)
    {
        *pError = "give either --if-different or --check";
        return false;
    }
    if ((args.nFirst != 0 || args.nBatch != 0 || args.nBatchPercent != 0) && !bFleetFirmware)
    {
        *pError = "--first and --batch belong to fleet firmware";
        return false;
    }
    // --first may stand alone, but a batch size says nothing about the first stage and so cannot.
    // By now the command is known to be fleet firmware.
    if ((args.nBatch != 0 || args.nBatchPercent != 0) && args.nFirst == 0)
    {
        *pError = "--batch needs --first (the first stage)";
        return false;
    }
    if (args.bSetNow && args.strCommand != "clock")
    {
        *pError = "--set-now belongs to clock";
        return false;
    }
    return true;
}

// Prints the help of one command, or the general help when the name is empty or not in the table.
// An unknown name is not reported here.
void PrintHelp(std::ostream& out, const std::string& strCommand)
{
    if (const stCOMMANDHELP* pCommand = FindCommand(strCommand))
    {
        out << "usage: kordexctl (--host HOST[:PORT] | --serial PATH|auto) [--debug] [--quiet] "
               "[--json] "
            << pCommand->pszUsage << "\n\n"
            << pCommand->pszText << "\n";
        return;
    }
    out << "usage: kordexctl (--host HOST[:PORT] | --serial PATH|auto | --file FILE) [--debug]\n"
           "                 [--quiet] [--json] [--timeout SECONDS] [--tries N] [--capture FILE]\n"
           "                 COMMAND ...\n\n"
           "Configures and services a KORDEX controller over the network (UDP, default port\n"
           "65535) or a serial port.\n\ncommands:\n";
    // Lists the usage lines only; the longer texts appear when a single command is asked for.
    for (const auto& c : s_aCommands)
        out << "  " << c.pszUsage << "\n";
    // The numbers in this text are plain words, not taken from the code, so a changed default or
    // limit has to be changed here and in the command table too.
    out << "\n--debug traces every frame to standard error; --quiet shows no progress.\n"
           "--capture FILE writes the link's frames to a capture file (libpcap format).\n"
           "--timeout limits connecting and reading the configuration (default 30 s).\n"
           "--tries N: over the network the connect exchange is tried N times (default 3)\n"
           "before the controller counts as not found; within each the connect is repeated\n"
           "for one second. Lost datagrams cost a few round trips, not the run: a frame is\n"
           "repeated until the controller has been silent for 5 s.\n"
           "For import over a serial link it is also the tries per write (default 10).\n"
           "--json prints the reports of info, status, names, get, set, diff, export,\n"
           "firmware, backup and fleet as JSON.\n"
           "--file FILE lets get, set and diff work on a configuration file (as export writes\n"
           "it) in place of a controller.\n"
           "kordexctl --version prints the version.\n"
           "kordexctl COMMAND --help describes one command. The exit status is 0 on success;\n"
           "otherwise a one-line reason goes to standard error.\n";
}
} // namespace CtlArgs
