/*
 * Turns a command line into one call of a command module and returns its exit status. The
 * arguments are parsed, requests for version or help are answered, and the rest is validated
 * before anything is opened. An optional capture is then hooked into the process-wide frame tap,
 * the options are copied into a context that the commands share, and the command word selects the
 * call. Commands leave their reason in strError, which is printed in one place at the end.
 */
#include "tools/kordexctl/CtlMain.h"

#include "common/DebugTrace.h"
#include "link/CaptureFile.h"
#include "tools/kordexctl/CtlArgs.h"
#include "tools/kordexctl/CtlCommands.h"
#include "tools/kordexctl/CtlDiff.h"
#include "tools/kordexctl/CtlFleet.h"
#include "tools/kordexctl/CtlFleetOps.h"
#include "tools/kordexctl/CtlGit.h"
#include "tools/kordexctl/CtlHistory.h"
#include "tools/kordexctl/CtlNamed.h"
#include "tools/kordexctl/CtlStatus.h"

int KordexCtlMain(const std::vector<std::string>& vArgs, std::ostream& out, std::ostream& err,
                  bool bTerminal, const stLinkTiming& timing)
{
    stCTLARGS args;
    std::string strError;
    if (!CtlArgs::Parse(vArgs, &args, &strError))
    {
        // Status 2 marks a command line that cannot be used; 1 marks a failure while carrying it
        // out.
        err << "kordexctl: " << strError << "\n";
        return 2;
    }
    // Version and help are answered before Validate, so they work on a command line that is
    // otherwise incomplete.
    if (args.bVersion)
    {
        out << "kordexctl " << KORDEX_VERSION_TEXT << "\n";
        return 0;
    }
    if (args.bHelp)
    {
        CtlArgs::PrintHelp(out, args.strCommand);
        return 0;
    }
    // The dispatch below indexes v[0] and v[1] with no size check of its own, so a new command's
    // argument count has to be settled before that point.
    if (!CtlArgs::Validate(args, &strError))
    {
        err << "kordexctl: " << strError << "\n";
        return 2;
    }
    if (args.bDebug)
        Trace::SetEnabled(true);

    // The capture follows the link the command uses; fleet work and files have none.
    CCaptureFile capture;
    if (!args.strCapture.empty())
    {
        if (args.strHost.empty() && args.strSerial.empty())
        {
            err << "kordexctl: --capture needs --host or --serial\n";
            return 2;
        }
        // The host decides the link type when both a host and a serial port are set.
        if (!capture.Open(args.strCapture, args.strHost.empty() ? ETapLink::Serial : ETapLink::Udp,
                          false, strError))
        {
            err << "kordexctl: " << args.strCapture << ": " << strError << "\n";
            return 1;
        }
        // The tap gets a pointer to a local object, so the observer must be removed before this
        // function returns. The returns above come before this call and have nothing to undo.
        CFrameTap::Process().AddObserver(&capture);
    }
    // Declared after capture, so its destructor runs first and unhooks the observer while the
    // capture still exists, on an exception too. It also runs when no capture was asked for, so
    // RemoveObserver has to accept an observer that was not added.
    struct stUNTAP
    {
        CCaptureFile& capture;
        ~stUNTAP() { CFrameTap::Process().RemoveObserver(&capture); }
    } untap{capture};

    // The context borrows the two streams by pointer and must not outlive this call.
    stCTLCONTEXT ctx;
    ctx.strHost = args.strHost;
    ctx.strSerial = args.strSerial;
    ctx.connectTimeout = std::chrono::seconds(args.nTimeoutSec);
    ctx.pOut = &out;
    ctx.pErr = &err;
    ctx.bTerminal = bTerminal;
    ctx.bQuiet = args.bQuiet;
    ctx.bJson = args.bJson;
    ctx.strFile = args.strFile;
    ctx.strGit = args.strGit;
    // One --tries serves both: connect exchanges and tries per import write.
    ctx.nConnectTries = args.bTriesGiven ? args.nTries : 3;
    // Without --tries a connection gets 3 exchanges and an import write 10; with --tries 5 both
    // get 5.
    ctx.nTries = args.bTriesGiven ? args.nTries : 10;
    ctx.timing = timing;

    const std::string& strCommand = args.strCommand;
    const auto& v = args.vArgs;
    // A command that matches no branch ends as a failure.
    int nStatus = 1;
    // The order of the fleet branches matters: backup into git is tested before backup into a
    // directory, then status, and the last branch takes whatever other fleet work is left. For
    // firmware, a check wins over "if different" when both are set.
    if (strCommand == "info")
        nStatus = CtlCommands::Info(ctx, &strError);
    else if (strCommand == "export")
        nStatus = CtlCommands::Export(ctx, v[0], &strError);
    else if (strCommand == "import")
        nStatus = CtlCommands::Import(ctx, v[0], args.bNetwork, &strError);
    else if (strCommand == "firmware")
        nStatus = CtlCommands::Firmware(ctx, v[0],
                                        args.bCheck         ? CtlCommands::FW_CHECK
                                        : args.bIfDifferent ? CtlCommands::FW_IF_DIFFERENT
                                                            : CtlCommands::FW_ALWAYS,
                                        &strError);
    else if (strCommand == "status")
        nStatus = CtlStatus::One(ctx, &strError);
    else if (strCommand == "clock")
        nStatus = CtlCommands::Clock(ctx, args.bSetNow, &strError);
    else if (strCommand == "read")
        nStatus = CtlCommands::Read(ctx, v[0], v[1], &strError);
    else if (strCommand == "write")
        nStatus = CtlCommands::Write(ctx, v[0], v[1], &strError);
    else if (strCommand == "names")
        nStatus = CtlNamed::Names(ctx, v, &strError);
    else if (strCommand == "get")
        nStatus = CtlNamed::Get(ctx, v, &strError);
    else if (strCommand == "set")
        nStatus = CtlNamed::Set(ctx, v, args.bCheck, &strError);
    else if (strCommand == "diff")
        nStatus = CtlDiff::Diff(ctx, v[0], v[1], &strError);
    else if (strCommand == "backup")
        nStatus = CtlGit::Backup(ctx, args.strGit, args.strUnit, &strError);
    else if (strCommand == "history")
        nStatus = CtlHistory::History(ctx, v[0], &strError);
    else if (strCommand == "fleet" && v[0] == "backup" && !args.strGit.empty())
        nStatus = CtlGit::FleetBackup(ctx, args.strList, args.nJobs, args.strGit, &strError);
    else if (strCommand == "fleet" && v[0] == "backup")
        nStatus = CtlFleet::Backup(ctx, args.strList, args.nJobs, v[1], &strError);
    else if (strCommand == "fleet" && v[0] == "status")
        nStatus = CtlStatus::Run(ctx, args.strList, args.nJobs,
                                 CtlStatus::stWATCH{args.nWatchSec, args.nCount, {}}, &strError);
    else if (strCommand == "fleet")
        nStatus = CtlFleetOps::Run(
            ctx, args.strList, args.nJobs, v, args.bNetwork,
            {args.nFirst, args.nBatch, args.nBatchPercent, args.bIfDifferent}, &strError);
    // diff ends with 1 and no reason when the two differ.
    if (nStatus != 0 && !strError.empty())
        err << "kordexctl: " << strError << "\n";
    // The command's status passes through unchanged, so a 2 from History reaches the caller as 2.
    return nStatus;
}
