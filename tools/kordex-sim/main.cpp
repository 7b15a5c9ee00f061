// kordex-sim: the stand-in controller as a program. Serves UDP and/or a pseudo-terminal until
// SIGINT or SIGTERM (or "quit" on standard input), taking line commands on standard input.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "common/DebugTrace.h"
#include "link/CaptureFile.h"
#include "protocol/ConfigFile.h"
#include "tools/kordex-sim/KordexSim.h"
#include "tools/kordex-sim/SimConsole.h"
#include "tools/kordex-sim/SimFleet.h"

namespace
{
// Goes to standard output for --help and to standard error after a bad argument. The defaults it
// names must match the initial values in stPROGRAM and the fleet options.
const char s_szUsage[] =
    "usage: kordex-sim [--udp HOST:PORT] [--pty] [--pty-link PATH] [--baud N] [--only-baud N]\n"
    "                  [--motor-time-scale F] [--name TEXT] [--fw A.B.C.D]\n"
    "                  [--hdmi-model TEXT] [--extra A.B.C.D]\n"
    "                  [--capture FILE] [--capture-serial FILE] [--corrupt-answer N]\n"
    "                  [--state FILE] [--dump FILE] [--firmware-out FILE] [--clock-unset]\n"
    "                  [--loss P] [--dup P] [--corrupt P] [--split P] [--delay-ms N] [--seed N]\n"
    "                  [--ir-learn learn|fail|silent] [--ir-learn-delay-ms N]\n"
    "                  [--no-live-reports] [--debug] [--help] [--version]\n"
    "       kordex-sim --units N [--udp HOST:BASEPORT] [--name PATTERN] [--place PATTERN]\n"
    "                  [--room PATTERN] [--per-place K] [--list-out FILE] [--dump DIR] ...\n"
    "Serves UDP on 127.0.0.1:65535 unless --udp or --pty is given. With --units N, serves N\n"
    "controllers on UDP ports BASEPORT.. (0, the default: free ports), named by patterns\n"
    "({n} the unit's number, {p} its place's, {n:04} zero-padded; defaults KDX-{n:04},\n"
    "\"Building {p:02}\", \"Room {n:04}\", 10 units a place), and writes their controller\n"
    "list to FILE (else standard output); line commands then are unit N|NAME COMMAND,\n"
    "dump DIR, help and quit. Line commands on stdin:\n"
    "  dump FILE | set ADDR HEXBYTES | status [BYTE HEX] | power-request 0|1 |\n"
    "  port-data 20|40 HEXBYTES | unsolicited 81|83|84 | clock unset|now|YYYY-MM-DD HH:MM:SS |\n"
    "  faults loss=P dup=P corrupt=P split=P delay=MS ... |\n"
    "  projector-reply 1|2 power|lamp HEXBYTES|auto|silent | lamp-hours 1|2 HOURS |\n"
    "  ir-learn learn|fail|silent [DELAY_MS] | drop CMD [ADDR] [times=N] | drop off |\n"
    "  fw-faults repeat=OFFSET:N odd=OFFSET:REQUESTED drop=OFFSET:N finish=STATUS | off |\n"
    "  help | quit\n";

// Holds what the command line sets; ParseArgs fills it, main and ServeFleet read it. Empty paths
// and a zero nCorruptAnswer mean that the feature was not asked for.
struct stPROGRAM
{
    stSIMOPTIONS stOptions;
    bool bUdp = false;
    std::string strHost = "127.0.0.1";
    int nPort = 65535;
    bool bPty = false;
    std::string strPtyLink;
    std::string strState;
    std::string strDump;
    std::string strCapture;       // UDP traffic, as it goes on the wire
    std::string strCaptureSerial; // pseudo-terminal traffic
    unsigned long nCorruptAnswer = 0;
    stSIMFLEETOPTIONS stFleet; // with --units
    bool bFleet = false;
    std::string strListOut;
};

bool ParseQuad(const std::string& str, std::array<uint8_t, 4>& aby)
{
    unsigned int a[4] = {};
    char cEnd = 0;
    if (std::sscanf(str.c_str(), "%u.%u.%u.%u%c", &a[0], &a[1], &a[2], &a[3], &cEnd) != 4)
        return false;
    for (int i = 0; i < 4; ++i)
    {
        if (a[i] > 255)
            return false;
        aby[i] = static_cast<uint8_t>(a[i]);
    }
    return true;
}

// One pass stores the options as they come, so a later --name replaces an earlier one; what
// depends on several options is checked after the loop. On false strError says why, and prog may
// be half filled.
bool ParseArgs(int argc, char** argv, stPROGRAM& prog, std::string& strError)
{
    // As a program the stand-in reports live changes the way a unit does.
    prog.stOptions.bLiveReports = true;
    // Fault options are gathered as key=value items and parsed together after the loop, so a
    // malformed value is noticed there.
    std::vector<std::string> vFaults;
    for (int i = 1; i < argc; ++i)
    {
        std::string strArg = argv[i];
        std::string strValue;
        bool bHasValue = false;
        const size_t nEq = strArg.find('=');
        // --loss=0.1 is split into --loss and 0.1. Only the first equals sign counts: --name=a=b
        // gives the name a=b.
        if (strArg.rfind("--", 0) == 0 && nEq != std::string::npos)
        {
            strValue = strArg.substr(nEq + 1);
            strArg = strArg.substr(0, nEq);
            bHasValue = true;
        }
        // Fetches the value from behind the equals sign or from the next argument, which it takes
        // whatever it looks like and skips by advancing i. A branch may therefore call it only
        // once.
        auto Value = [&](std::string& strOut)
        {
            if (!bHasValue)
            {
                if (i + 1 >= argc)
                    return false;
                strValue = argv[++i];
            }
            strOut = strValue;
            return true;
        };
        auto Number = [&](unsigned long nMax, unsigned long& nOut)
        {
            std::string str;
            return Value(str) && SimConsole::ParseNumber(str, nMax, nOut);
        };
        std::string str;
        unsigned long n = 0;
        // Where a branch ends its checks with an assignment and a comma, a bad value is not
        // stored, and a stored 0 still counts as success, as with --seed 0.
        bool bOk = true;
        if (strArg == "--udp")
        {
            bOk = Value(str);
            const size_t nColon = str.rfind(':');
            bOk = bOk && nColon != std::string::npos && nColon > 0 &&
                  SimConsole::ParseNumber(str.substr(nColon + 1), 65535, n);
            if (bOk)
            {
                prog.bUdp = true;
                prog.strHost = str.substr(0, nColon);
                prog.nPort = static_cast<int>(n);
            }
        }
        else if (strArg == "--pty")
            prog.bPty = true;
        else if (strArg == "--pty-link")
            bOk = Value(prog.strPtyLink) && !prog.strPtyLink.empty() && (prog.bPty = true);
        else if (strArg == "--baud")
            bOk =
                Number(4000000, n) && n > 0 && ((prog.stOptions.nBaud = static_cast<int>(n)), true);
        else if (strArg == "--only-baud")
            bOk = Number(4000000, n) && n > 0 &&
                  ((prog.stOptions.nOnlyBaud = static_cast<int>(n)), true);
        else if (strArg == "--motor-time-scale")
            bOk = Value(str) && (prog.stOptions.dMotorTimeScale = std::atof(str.c_str())) > 0.0;
        else if (strArg == "--name")
            bOk = Value(prog.stOptions.stIdent.strName) &&
                  ((prog.stFleet.strName = prog.stOptions.stIdent.strName), true);
        else if (strArg == "--fw")
            bOk = Value(str) && ParseQuad(str, prog.stOptions.stIdent.abyFwVersion);
        else if (strArg == "--extra")
            bOk = Value(str) && ParseQuad(str, prog.stOptions.stIdent.abyIdentExtra);
        else if (strArg == "--hdmi-model")
            bOk = Value(prog.stOptions.stIdent.strHdmiModel) &&
                  prog.stOptions.stIdent.strHdmiModel.size() <= 20;
        else if (strArg == "--state")
            bOk = Value(prog.strState);
        else if (strArg == "--dump")
            bOk = Value(prog.strDump);
        else if (strArg == "--firmware-out")
            bOk = Value(prog.stOptions.strFirmwareOut);
        else if (strArg == "--ir-learn")
        {
            bOk = Value(str) && (str == "learn" || str == "fail" || str == "silent");
            prog.stOptions.stIrLearn.nMode = str == "fail"     ? DEVIR_FAIL
                                             : str == "silent" ? DEVIR_SILENT
                                                               : DEVIR_LEARN;
        }
        else if (strArg == "--ir-learn-delay-ms")
            bOk = Number(600000, n) &&
                  ((prog.stOptions.stIrLearn.dwDelayMs = static_cast<uint32_t>(n)), true);
        else if (strArg == "--clock-unset")
            prog.stOptions.bClockUnset = true;
        else if (strArg == "--loss" || strArg == "--dup" || strArg == "--corrupt" ||
                 strArg == "--split")
        {
            bOk = Value(str);
            vFaults.push_back(strArg.substr(2) + "=" + str);
        }
        else if (strArg == "--delay-ms")
        {
            // The fault list calls this key delay, not delay-ms, so it cannot go through the
            // branch above.
            bOk = Value(str);
            vFaults.push_back("delay=" + str);
        }
        else if (strArg == "--seed")
            bOk = Number(0xFFFFFFFFul, n) && ((prog.stOptions.nSeed = n), true);
        else if (strArg == "--debug")
            Trace::SetEnabled(true);
        else if (strArg == "--capture")
            bOk = Value(prog.strCapture) && !prog.strCapture.empty();
        else if (strArg == "--capture-serial")
            bOk = Value(prog.strCaptureSerial) && !prog.strCaptureSerial.empty();
        else if (strArg == "--corrupt-answer")
            bOk = Number(0xFFFFFFFFul, prog.nCorruptAnswer) && prog.nCorruptAnswer > 0;
        else if (strArg == "--units")
            bOk = Number(4096, n) && n > 0 &&
                  ((prog.stFleet.nUnits = static_cast<int>(n)), (prog.bFleet = true));
        else if (strArg == "--place")
            bOk = Value(prog.stFleet.strPlace);
        else if (strArg == "--room")
            bOk = Value(prog.stFleet.strRoom);
        else if (strArg == "--per-place")
            bOk =
                Number(4096, n) && n > 0 && ((prog.stFleet.nPerPlace = static_cast<int>(n)), true);
        else if (strArg == "--list-out")
            bOk = Value(prog.strListOut) && !prog.strListOut.empty();
        else if (strArg == "--no-live-reports")
            prog.stOptions.bLiveReports = false;
        else
        {
            strError = "unknown option: " + std::string(argv[i]);
            return false;
        }
        if (!bOk)
        {
            strError = "bad or missing value for " + strArg;
            return false;
        }
    }
    if (!ParseFaults(vFaults, prog.stOptions.stFaults, strError))
        return false;
    if (prog.bFleet)
    {
        // A fleet is many network units: no terminal, no capture; the name is a pattern.
        if (prog.bPty || !prog.strCapture.empty() || !prog.strCaptureSerial.empty() ||
            prog.nCorruptAnswer != 0 || !prog.stOptions.strFirmwareOut.empty())
        {
            strError = "--units serves UDP only (no --pty, --capture, --corrupt-answer, "
                       "--firmware-out)";
            return false;
        }
        // Returns before the length check below, because here the name is a pattern. Without --udp
        // the base port is 0 and not the single unit's 65535, so the units get free ports.
        prog.stFleet.strHost = prog.strHost;
        prog.stFleet.nBasePort = prog.bUdp ? prog.nPort : 0;
        return true;
    }
    if (!prog.strListOut.empty() || prog.stOptions.stIdent.strName.size() > 20)
    {
        strError = prog.strListOut.empty() ? "--name takes at most 20 bytes"
                                           : "--list-out belongs to --units";
        return false;
    }
    // --pty alone leaves UDP off; giving both options serves both.
    if (!prog.bPty)
        prog.bUdp = true;
    return true;
}

// Keeps the main thread busy until a signal or quit, both of which return 0. Standard input is cut
// into lines, and fnRun turns each into a result code and an error or output text.
int Serve(const std::function<int(const std::string&, std::string&, std::string&)>& fnRun,
          int fdSignal)
{
    std::string strPending;
    bool bInput = true;
    for (;;)
    {
        // poll ignores a negative descriptor. After the end of input this keeps a closed pipe,
        // which would be reported as ready every time, from making the loop spin.
        pollfd aFds[2] = {{fdSignal, POLLIN, 0}, {bInput ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(aFds, 2, -1) < 0)
            continue;
        if (aFds[0].revents & POLLIN)
            return 0;
        if (!(aFds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char szChunk[4096];
        const ssize_t nGot = read(STDIN_FILENO, szChunk, sizeof szChunk);
        if (nGot <= 0)
        {
            // End of input is not the end of service; only a signal or "quit" is.
            bInput = false;
            continue;
        }
        strPending.append(szChunk, static_cast<size_t>(nGot));
        // A read may end inside a line or bring several: "sta" and then "tus", a newline, "help"
        // and a newline run status and help. A rest without a newline waits for more.
        for (size_t nEnd; (nEnd = strPending.find('\n')) != std::string::npos;)
        {
            std::string strLine = strPending.substr(0, nEnd);
            strPending.erase(0, nEnd + 1);
            if (!strLine.empty() && strLine.back() == '\r')
                strLine.pop_back();
            std::string strError;
            std::string strOutput;
            const int nResult = fnRun(strLine, strError, strOutput);
            if (nResult == SimConsole::CMD_QUIT)
                return 0;
            if (!strOutput.empty())
            {
                std::fputs(strOutput.c_str(), stdout);
                std::fflush(stdout);
            }
            if (nResult == SimConsole::CMD_ERROR)
                std::fprintf(stderr, "kordex-sim: %s\n", strError.c_str());
        }
        // Whole lines are gone by now, so this is one unfinished line; past 1048576 bytes it is
        // dropped to bound the memory.
        if (strPending.size() > 1u << 20)
            strPending.clear();
    }
}
int ServeFleet(stPROGRAM& prog, int fdSignal)
{
    // The common options travel inside the fleet's, so they have to be copied before Start is
    // given them.
    prog.stFleet.stUnit = prog.stOptions;
    CSimFleet fleet;
    std::string strError;
    if (!fleet.Start(prog.stFleet, &strError))
    {
        std::fprintf(stderr, "kordex-sim: %s\n", strError.c_str());
        return 1;
    }
    // The units all load the same state file; the first failure ends the program.
    if (!prog.strState.empty())
        for (size_t i = 0; i < fleet.Size(); ++i)
            if (const int nResult = fleet.Unit(i).LoadState(prog.strState);
                nResult != ConfigFile::CF_OK)
            {
                std::fprintf(stderr, "kordex-sim: cannot load state from %s (%d)\n",
                             prog.strState.c_str(), nResult);
                return 1;
            }
    const std::string strList = fleet.ListText();
    // Without --list-out the list comes first on standard output and the count line after it; the
    // flush below lets a reader on a pipe see both at once.
    if (prog.strListOut.empty())
        std::fputs(strList.c_str(), stdout);
    else if (ConfigFile::WriteText(prog.strListOut, strList, false) != 1)
    {
        std::fprintf(stderr, "kordex-sim: cannot write %s\n", prog.strListOut.c_str());
        return 1;
    }
    std::printf("kordex-sim: fleet %zu units\n", fleet.Size());
    std::fflush(stdout);
    const int nExit =
        Serve([&fleet](const std::string& strLine, std::string& strError, std::string& strOutput)
              { return SimConsole::RunFleet(fleet, strLine, strError, strOutput); },
              fdSignal);
    // Stopped before the dump, so that no request changes a unit while it is written. Fewer units
    // written than the fleet has turns the exit code into 1.
    fleet.Stop();
    if (!prog.strDump.empty() && fleet.DumpAll(prog.strDump) != fleet.Size())
    {
        std::fprintf(stderr, "kordex-sim: cannot write every unit into %s\n", prog.strDump.c_str());
        return 1;
    }
    return nExit;
}
} // namespace

// Sets up signals after the arguments are checked, then hands over to ServeFleet or runs one
// simulator: state, captures and tamper function first, then the links, then commands until the
// end. Exit code 2 means bad arguments, 1 a failure in setting up or dumping, 0 a normal end.
int main(int argc, char** argv)
{
    Trace::SetArguments(argc, argv);
    stPROGRAM prog;
    std::string strError;
    // A pass of its own, so that --help and --version work even next to options that ParseArgs
    // would refuse.
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
        {
            std::fputs(s_szUsage, stdout);
            return 0;
        }
        else if (!std::strcmp(argv[i], "--version"))
        {
            std::printf("kordex-sim %s\n", KORDEX_VERSION_TEXT);
            return 0;
        }
    if (!ParseArgs(argc, argv, prog, strError))
    {
        std::fprintf(stderr, "kordex-sim: %s\n%s", strError.c_str(), s_szUsage);
        return 2;
    }

    // Signals are taken through a descriptor; every thread started below inherits the mask.
    sigset_t sigs;
    // Blocked before the simulator or fleet exists: a thread with one of these signals unblocked
    // could receive it, and the default action would end the process without the orderly stop and
    // the dump.
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    sigaddset(&sigs, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
    // Writing to a closed output pipe then returns an error instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    const int fdSignal = signalfd(-1, &sigs, SFD_CLOEXEC);
    if (fdSignal < 0)
    {
        std::perror("kordex-sim: signalfd");
        return 1;
    }

    if (prog.bFleet)
        return ServeFleet(prog, fdSignal);

    CKordexSim sim(prog.stOptions);
    if (!prog.strState.empty())
    {
        const int nResult = sim.LoadState(prog.strState);
        if (nResult != ConfigFile::CF_OK)
        {
            std::fprintf(stderr, "kordex-sim: cannot load state from %s (%d)\n",
                         prog.strState.c_str(), nResult);
            return 1;
        }
    }
    // Captures see the bytes after every fault, so they are attached before any link runs.
    CCaptureFile captureUdp, captureSerial;
    // An empty path means no capture of that kind of link. The tap is given a pointer to the file
    // object, which has to stay alive until it is taken off again at the end.
    for (auto [pFile, pstrPath, eLink] :
         {std::tuple{&captureUdp, &prog.strCapture, ETapLink::Udp},
          std::tuple{&captureSerial, &prog.strCaptureSerial, ETapLink::Serial}})
    {
        if (pstrPath->empty())
            continue;
        if (!pFile->Open(*pstrPath, eLink, true, strError))
        {
            std::fprintf(stderr, "kordex-sim: %s: %s\n", pstrPath->c_str(), strError.c_str());
            return 1;
        }
        sim.Tap().AddObserver(pFile);
    }
    // A repeatable fault for tests and training: the Nth answer leaves with a wrong checksum.
    if (prog.nCorruptAnswer > 0)
        sim.SetTamper(
            [nLeft = prog.nCorruptAnswer](std::vector<uint8_t>& vFrame) mutable
            {
                // With N = 3, nLeft goes 2, 1, 0 and the third answer gets the lowest bit of its
                // last byte but one flipped; at 0 the count rests, so it happens once. An answer
                // under 4 bytes is counted but not changed.
                if (nLeft > 0 && --nLeft == 0 && vFrame.size() >= 4)
                    vFrame[vFrame.size() - 2] ^= 0x01;
            });
    if (prog.bUdp)
    {
        // The port returned differs from the one asked for when that was 0, so the line printed
        // below names the real one.
        const int nPort = sim.StartUdp(prog.strHost, prog.nPort);
        if (nPort < 0)
        {
            std::fprintf(stderr, "kordex-sim: cannot listen on UDP %s:%d\n", prog.strHost.c_str(),
                         prog.nPort);
            return 1;
        }
        std::printf("kordex-sim: udp %s:%d\n", prog.strHost.c_str(), nPort);
    }
    if (prog.bPty)
    {
        const std::string strPath = sim.StartPty(prog.strPtyLink);
        if (strPath.empty())
        {
            std::fprintf(stderr, "kordex-sim: cannot create the pseudo-terminal%s%s\n",
                         prog.strPtyLink.empty() ? "" : " or its link ", prog.strPtyLink.c_str());
            return 1;
        }
        std::printf("kordex-sim: pty %s\n", strPath.c_str());
        if (!prog.strPtyLink.empty())
            std::printf("kordex-sim: pty-link %s\n", prog.strPtyLink.c_str());
    }
    // On a pipe standard output is buffered in full; without the flush a program waiting for the
    // port or path would not see it.
    std::fflush(stdout);

    const int nExit =
        Serve([&sim](const std::string& strLine, std::string& strError, std::string& strOutput)
              { return SimConsole::Run(sim, strLine, strError, strOutput); },
              fdSignal);
    // The link threads report to the tap, so they end first; then the captures are taken off,
    // because they are destroyed before sim when main returns.
    sim.Stop();
    sim.Tap().RemoveObserver(&captureUdp);
    sim.Tap().RemoveObserver(&captureSerial);
    close(fdSignal);
    // Written after the stop, so it holds the final state. A dump that fails makes the exit code 1
    // even after quit.
    if (!prog.strDump.empty() && sim.DumpState(prog.strDump) != 1)
    {
        std::fprintf(stderr, "kordex-sim: cannot write %s\n", prog.strDump.c_str());
        return 1;
    }
    return nExit;
}
