#include "tools/kordexctl/CtlMain.h"

#include "common/DebugTrace.h"
#include "tools/kordexctl/CtlArgs.h"
#include "tools/kordexctl/CtlCommands.h"
#include "tools/kordexctl/CtlFleet.h"

int KordexCtlMain(const std::vector<std::string>& vArgs, std::ostream& out, std::ostream& err,
                  bool bTerminal)
{
    stCTLARGS args;
    std::string strError;
    if (!CtlArgs::Parse(vArgs, &args, &strError))
    {
        err << "kordexctl: " << strError << "\n";
        return 2;
    }
    if (args.bHelp)
    {
        CtlArgs::PrintHelp(out, args.strCommand);
        return 0;
    }
    if (!CtlArgs::Validate(args, &strError))
    {
        err << "kordexctl: " << strError << "\n";
        return 2;
    }
    if (args.bDebug)
        Trace::SetEnabled(true);

    stCTLCONTEXT ctx;
    ctx.strHost = args.strHost;
    ctx.strSerial = args.strSerial;
    ctx.connectTimeout = std::chrono::seconds(args.nTimeoutSec);
    ctx.pOut = &out;
    ctx.pErr = &err;
    ctx.bTerminal = bTerminal;
    ctx.bQuiet = args.bQuiet;
    ctx.nTries = args.nTries;

    const std::string& strCommand = args.strCommand;
    const auto& v = args.vArgs;
    int nStatus = 1;
    if (strCommand == "info")
        nStatus = CtlCommands::Info(ctx, &strError);
    else if (strCommand == "export")
        nStatus = CtlCommands::Export(ctx, v[0], &strError);
    else if (strCommand == "import")
        nStatus = CtlCommands::Import(ctx, v[0], args.bNetwork, &strError);
    else if (strCommand == "firmware")
        nStatus = CtlCommands::Firmware(ctx, v[0], &strError);
    else if (strCommand == "clock")
        nStatus = CtlCommands::Clock(ctx, args.bSetNow, &strError);
    else if (strCommand == "read")
        nStatus = CtlCommands::Read(ctx, v[0], v[1], &strError);
    else if (strCommand == "write")
        nStatus = CtlCommands::Write(ctx, v[0], v[1], &strError);
    else if (strCommand == "fleet")
        nStatus = CtlFleet::Backup(ctx, args.strList, args.nJobs, v[1], &strError);
    if (nStatus != 0)
        err << "kordexctl: " << strError << "\n";
    return nStatus;
}
