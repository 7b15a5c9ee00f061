#pragma once

#include <ostream>
#include <string>
#include <vector>

// The command line of kordexctl:
//   kordexctl (--host HOST[:PORT] | --serial PATH|auto | --file FILE) [--debug] [--quiet]
//             [--json] [--tries N] COMMAND ...
// Options may stand before or after the command word.
struct stCTLARGS
{
    std::string strHost;   // network address, host or host:port
    std::string strSerial; // serial port path, or "auto" for a search over every port
    bool bDebug = false;
    std::string strCapture; // capture file of the controller link's traffic
    bool bQuiet = false;
    bool bHelp = false;
    bool bVersion = false;
    int nTimeoutSec = 30; // connecting and reading everything

    std::string strCommand;
    std::vector<std::string> vArgs; // the command's own words
    bool bNetwork = false;          // import: write the network block too
    int nTries = 3;                 // --tries: connect exchanges, and import's tries per write
    bool bTriesGiven = false;       // else connect 3 and tries per write 10
    bool bSetNow = false;           // clock: set to this PC's time
    std::string strList;            // fleet: the controller list file
    int nJobs = 1;                  // fleet: controllers handled at a time
    bool bJson = false;             // reports as JSON (info, names, get, diff, fleet)
    std::string strFile;            // get, set, diff: a configuration file in place of a link
    std::string strGit;             // backup, fleet backup, history, diff: the backup repository
    std::string strUnit;            // backup: the unit's name in the repository
    int nWatchSec = 0;              // fleet status: repeat every N seconds, showing changes
    int nCount = 0;                 // fleet status --watch: rounds to run (0 = until stopped)
    bool bCheck = false;            // set, firmware: report what would change, change nothing
    bool bIfDifferent = false;      // firmware: upload only when the versions differ
    int nFirst = 0;                 // fleet firmware: units of the first batch (0 = no stages)
    int nBatch = 0;                 // fleet firmware: units of each later batch
    int nBatchPercent = 0;          // ... or this share of the list (1..100)
};

namespace CtlArgs
{
// Parses the arguments after the program name. False with a one-line reason on bad input.
bool Parse(const std::vector<std::string>& vArgs, stCTLARGS* pArgs, std::string* pError);
// Checks the command and the words it needs (not for --help). False with a reason.
bool Validate(const stCTLARGS& args, std::string* pError);
// The general help, or the help of one command.
void PrintHelp(std::ostream& out, const std::string& strCommand);
} // namespace CtlArgs
