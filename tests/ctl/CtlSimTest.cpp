/*
 * Runs kordexctl commands against simulated controllers and checks exit status, output text, files
 * written and the simulator's own state. A typical test starts a simulator on a loopback UDP port,
 * scrambles its registers, runs a command through Ctl, and compares the exported file with the
 * simulator's dump. Fault tests add loss, corruption or a hook that edits answers before the
 * client sees them, then require a right result or a clean refusal with no file. Counts from the
 * simulator's command log show what was really sent. The last test starts the built program
 * through a shell, to check the real exit status and standard error.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "link/SerialPort.h"
#include "protocol/ConfigFile.h"
#include "tests/support/TestZip.h"
#include "tools/kordex-sim/KordexSim.h"
#include "tests/ctl/CtlTestUtil.h"
#include "tests/support/SilentPort.h"
#include "tests/link/LinkTimingUtil.h"
#include "tools/kordexctl/CtlMain.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
// Owns a fresh directory and deletes it with all its contents at the end of the scope. Do not copy
// an instance: the copy's destructor would remove the directory the first one still uses.
class CTempDir
{
public:
    CTempDir()
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char szTemplate[] = "/tmp/kordexctl-test-XXXXXX";
        m_path = mkdtemp(szTemplate);
    }
    ~CTempDir() { fs::remove_all(m_path); }
    // Returns a string rather than a path, so that the result can go straight into an argument
    // list for Ctl.
    std::string operator/(const std::string& str) const { return (m_path / str).string(); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

using CtlTest::ReadText;

using CtlTest::stRUN;

// Without a second argument the command runs with a default-made stLinkTiming; a test that counts
// exact requests passes a more patient one.
stRUN Ctl(const std::vector<std::string>& vArgs, const stLinkTiming& timing = {})
{
    return CtlTest::RunCtl(vArgs, timing);
}

// Returns a running simulator that the caller owns. Port 0 lets the system pick a free port, so
// several simulators can run at once; HostOf reads the chosen port back. A failed start is
// reported with EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::unique_ptr<CKordexSim> StartSim(const std::string& strName, stSIMFAULTS faults = {})
{
    stSIMOPTIONS options;
    options.stIdent.strName = strName;
    options.stFaults = faults;
    auto pSim = std::make_unique<CKordexSim>(options);
    EXPECT_GT(pSim->StartUdp("127.0.0.1", 0), 0);
    return pSim;
}

std::string HostOf(const CKordexSim& sim)
{
    return "127.0.0.1:" + std::to_string(sim.UdpPort());
}

// Fills every register block and area with data the factory state does not have.
void Scramble(CKordexSim& sim, unsigned nSeed)
{
    // The standard fixes the output of mt19937 for a given seed, so a failing test meets the same
    // register contents on the next run. Tests with several controllers use different seeds to
    // tell their data apart.
    std::mt19937 rng(nSeed);
    for (const stREGBLOCK& block : g_aRegBlocks)
    {
        std::vector<uint8_t> v(block.wCount);
        for (auto& by : v)
            by = static_cast<uint8_t>(rng());
        sim.WriteRegisters(block.wAddress, v);
    }
}

// Gives the reference text that exports are compared with. It comes from the simulator directly
// and not over the link, so link faults do not touch it. The file stays in dir, so strName must
// not be the name of an export still to be checked.
std::string Dump(const CKordexSim& sim, const CTempDir& dir, const std::string& strName)
{
    EXPECT_EQ(sim.DumpState(dir / strName), 1);
    return ReadText(dir / strName);
}

// Counts requests as they arrived, so one that the client sends again counts again. The log runs
// from the simulator's start or its last ClearLog.
size_t CountCommand(const CKordexSim& sim, uint8_t byCommand)
{
    const auto v = sim.ReceivedCommands();
    return static_cast<size_t>(std::count(v.begin(), v.end(), byCommand));
}

} // namespace

TEST(CtlConfig, ExportMatchesTheSimulatorsDump)
{
    CTempDir dir;
    auto pSim = StartSim("ROOM-A");
    Scramble(*pSim, 1);
    const stRUN run = Ctl({"--host", HostOf(*pSim), "--quiet", "export", dir / "a.env"});
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(ReadText(dir / "a.env"), Dump(*pSim, dir, "dump.env"));
}

TEST(CtlConfig, ImportMakesTheDumpsEqual)
{
    CTempDir dir;
    auto pSource = StartSim("ROOM-A");
    Scramble(*pSource, 2);
    ASSERT_EQ(Ctl({"--host", HostOf(*pSource), "-q", "export", dir / "a.env"}).nStatus, 0);
    // These 29 registers are the network block. They are kept so that the target can be completed
    // by hand when the import leaves that block alone.
    const auto vSourceNet = pSource->ReadRegisters(0x0020, 29);

    for (bool bNetwork : {false, true})
    {
        // A fresh target for each pass; otherwise the second import would find the first one's
        // data already in place.
        auto pTarget = StartSim("ROOM-A");
        const auto vFactoryNet = pTarget->ReadRegisters(0x0020, 29);
        std::vector<std::string> vArgs = {"--host", HostOf(*pTarget), "import", dir / "a.env"};
        if (bNetwork)
            vArgs.push_back("--network");
        const stRUN run = Ctl(vArgs);
        ASSERT_EQ(run.nStatus, 0) << run.strErr;
        EXPECT_NE(run.strErr.find("verified"), std::string::npos) << run.strErr;
        if (bNetwork)
        {
            EXPECT_EQ(Dump(*pTarget, dir, "b.env"), Dump(*pSource, dir, "a2.env"));
        }
        else
        {
            // Everything but the network block, which keeps the target's own settings.
            EXPECT_NE(run.strErr.find("--network"), std::string::npos);
            EXPECT_EQ(pTarget->ReadRegisters(0x0020, 29), vFactoryNet);
            // The check above has to come first: this overwrites the target's network block with
            // the source's, so that the rest can be compared as one whole dump.
            pTarget->WriteRegisters(0x0020, vSourceNet);
            EXPECT_EQ(Dump(*pTarget, dir, "b.env"), Dump(*pSource, dir, "a2.env"));
        }
        // The apply command followed the writes.
        const auto vCommands = pTarget->ReceivedCommands();
        // Searching from the end finds the last apply (0x40) and the last write (0x0B), and a
        // smaller distance from rbegin means later. If the log ends with a write and then an
        // apply, the distances are 1 and 0, and 0 < 1 holds.
        const auto itApply = std::find(vCommands.rbegin(), vCommands.rend(), 0x40);
        const auto itWrite = std::find(vCommands.rbegin(), vCommands.rend(), 0x0B);
        ASSERT_NE(itApply, vCommands.rend());
        EXPECT_LT(itApply - vCommands.rbegin(), itWrite - vCommands.rbegin());
    }
}

TEST(CtlConfig, RefusedImportsWriteNothing)
{
    CTempDir dir;
    // The different name is what makes this export foreign to the ROOM-A simulators below.
    auto pOther = StartSim("ROOM-B");
    ASSERT_EQ(Ctl({"--host", HostOf(*pOther), "-q", "export", dir / "b.env"}).nStatus, 0);
    std::ofstream(dir / "empty.env").close();
    // An export of this controller with CR-only line ends: no line is a record.
    {
        auto pOwn = StartSim("ROOM-A");
        Scramble(*pOwn, 9);
        ASSERT_EQ(Ctl({"--host", HostOf(*pOwn), "-q", "export", dir / "a.env"}).nStatus, 0);
        std::string strText = ReadText(dir / "a.env");
        // Removing each line feed leaves the carriage returns as the only line ends. The file is
        // written in binary mode so that nothing is translated back.
        strText.erase(std::remove(strText.begin(), strText.end(), '\n'), strText.end());
        std::ofstream(dir / "cr.env", std::ios::binary) << strText;
    }
    // Opening a pipe for reading normally blocks until a writer appears, so the client has to look
    // at the file type first; if it did not, this case would hang rather than fail.
    ASSERT_EQ(::mkfifo((dir / "fifo.env").c_str(), 0600), 0);
    {
        std::ofstream big(dir / "big.env", std::ios::binary);
        // The heading names ROOM-A, so the size is the thing to refuse. The filler alone equals
        // the limit, and the heading takes the file past it.
        big << "/* ROOM-A-v2.5.1100 Configuration File */\r\n";
        big << std::string(ConfigFile::s_nMaxFileBytes, 'x');
    }

    const struct
    {
        const char* pszWhat;
        std::string strFile;
        const char* pszReason;
    } aCases[] = {
        {"file of another controller", dir / "b.env", "not a configuration of the controller"},
        {"empty file", dir / "empty.env", "is empty"},
        {"missing file", dir / "missing.env", "cannot read"},
        {"folder", dir.Path().string(), "not a regular file"},
        {"pipe without a writer", dir / "fifo.env", "not a regular file"},
        {"oversized file", dir / "big.env", "larger than any configuration"},
        {"CR-only line ends", dir / "cr.env", "holds no record"},
    };
    for (const auto& c : aCases)
    {
        // A new simulator for each case, so its command log holds nothing from an earlier case and
        // the zero counts below are about this import alone.
        auto pSim = StartSim("ROOM-A");
        const auto before = pSim->Registers();
        // With --network no block is exempt, so a refusal that came too late would show up in any
        // part of the registers.
        const stRUN run = Ctl({"--host", HostOf(*pSim), "-q", "import", c.strFile, "--network"});
        EXPECT_EQ(run.nStatus, 1) << c.pszWhat;
        EXPECT_NE(run.strErr.find(c.pszReason), std::string::npos) << c.pszWhat << run.strErr;
        // One line of reason, and no write or apply reached the controller.
        EXPECT_EQ(std::count(run.strErr.begin(), run.strErr.end(), '\n'), 1) << run.strErr;
        EXPECT_EQ(CountCommand(*pSim, 0x0B), 0u) << c.pszWhat;
        EXPECT_EQ(CountCommand(*pSim, 0x40), 0u) << c.pszWhat;
        EXPECT_EQ(pSim->Registers(), before) << c.pszWhat;
    }
}

// Read answers of one register address, numbered from 0 as they leave the simulator.
struct stREADTAMPER
{
    // The address a read answer must carry to match. Answers for other addresses pass through the
    // hooks unchanged.
    uint32_t dwAddress;
    // Raised by the hooks, not by IsRead. Being atomic, it stays correct if the simulator calls
    // the hook on a thread of its own.
    std::atomic<int> nSeen{0};
    // Matches an answer by its command byte 0x8A at index 2 and its address at indexes 3 to 6, low
    // byte first: 0x2000 arrives as 00 20 00 00. The size test comes first so that short frames
    // are never indexed. The cast keeps the shift by 24 out of signed arithmetic.
    bool IsRead(const std::vector<uint8_t>& v) const
    {
        return v.size() > 12 && v[2] == 0x8A &&
               (v[3] | v[4] << 8 | v[5] << 16 | uint32_t(v[6]) << 24) == dwAddress;
    }
};

// The frame checksum covers 7 bits: a flipped top bit of a data byte passes it. Whatever such
// flips do, an export writes a file equal to the controller's registers, or none at all.
TEST(CtlIntegrity, TopBitFlipsInReadAnswersNeverGiveAWrongFile)
{
    const struct
    {
        const char* pszWhat;
        uint32_t dwAddress;
        bool bEveryAnswer; // every answer flipped, each in another byte: the reads never agree
    } aCases[] = {
        {"first answer of a register block", 0x0100, false},
        {"first answer of an area piece", 0x1000, false},
        {"every answer of an area piece", 0x2000, true},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CTempDir dir;
        auto pSim = StartSim("ROOM-A");
        Scramble(*pSim, 3);
        stREADTAMPER tamper{c.dwAddress};
        pSim->SetTamper(
            [&](std::vector<uint8_t>& v)
            {
                if (!tamper.IsRead(v))
                    return;
                // Answers are numbered from 0. Number 0 is flipped at byte 9, number 1 at byte 10,
                // and so on up to byte 16, after which number 8 is back at byte 9. Two successive
                // reads are therefore damaged in different places and cannot agree on the same
                // wrong data.
                const int n = tamper.nSeen++;
                if (n == 0 || c.bEveryAnswer)
                    v[9 + static_cast<size_t>(n) % 8] ^= 0x80;
            });
        const stRUN run = Ctl({"--host", HostOf(*pSim), "-q", "export", dir / "a.env"});
        // The hook refers to tamper and c by reference, and tamper is destroyed before pSim.
        // Taking the hook off here keeps the simulator from calling into a dead object.
        pSim->SetTamper(nullptr);
        if (c.bEveryAnswer)
        {
            EXPECT_EQ(run.nStatus, 1);
            // The address can be fixed because the one case with bEveryAnswer set reads at 0x2000.
            EXPECT_NE(run.strErr.find("0x2000"), std::string::npos) << run.strErr;
            EXPECT_FALSE(fs::exists(dir / "a.env"));
        }
        else
        {
            ASSERT_EQ(run.nStatus, 0) << run.strErr;
            EXPECT_EQ(ReadText(dir / "a.env"), Dump(*pSim, dir, "dump.env"));
        }
    }

    // Seeded random corruption of the answers: every export that succeeds is right.
    auto pSim = StartSim("ROOM-A");
    Scramble(*pSim, 4);
    CTempDir dir;
    // Taken once, before the faults start; an export does not change the registers, so the same
    // text serves all three runs.
    const std::string strDump = Dump(*pSim, dir, "dump.env");
    stSIMFAULTS faults;
    faults.fTxCorrupt = 0.05;
    pSim->SetFaults(faults);
    int nWritten = 0;
    for (int i = 0; i < 3; ++i)
    {
        const std::string strFile = dir / ("run" + std::to_string(i) + ".env");
        // A failed run is allowed here, but it must not leave a file behind that could pass for a
        // complete export.
        if (Ctl({"--host", HostOf(*pSim), "-q", "--timeout", "20", "export", strFile}).nStatus != 0)
        {
            EXPECT_FALSE(fs::exists(strFile));
            continue;
        }
        ++nWritten;
        EXPECT_EQ(ReadText(strFile), strDump) << "run " << i;
    }
    // If every run failed, the comparison above would never execute and the test would prove
    // nothing.
    EXPECT_GT(nWritten, 0);
}

// A damaged length field makes the receiver wait for bytes that never come; the reply timeout
// gives that partial frame up and the next answer is found.
TEST(CtlIntegrity, DamagedLengthFieldDoesNotStall)
{
    CTempDir dir;
    auto pSim = StartSim("ROOM-A");
    Scramble(*pSim, 5);
    stREADTAMPER tamper{0x0100};
    pSim->SetTamper(
        [&](std::vector<uint8_t>& v)
        {
            // The counter moves only when IsRead is true, so exactly the first answer for 0x0100
            // is damaged and the answer to the repeated read arrives whole.
            if (tamper.IsRead(v) && tamper.nSeen++ == 0)
                v[8] ^= 0x80; // the count's high byte: 32 KiB more to wait for
        });
    // Well inside the time a stalled receiver would take to fill 32 KiB with resent answers.
    const stRUN run =
        Ctl({"--host", HostOf(*pSim), "-q", "--timeout", "10", "export", dir / "a.env"});
    pSim->SetTamper(nullptr);
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(ReadText(dir / "a.env"), Dump(*pSim, dir, "dump.env"));
}

// A controller that falls silent during an export is noticed by the link's own loss rule.
TEST(CtlIntegrity, DeadControllerDuringExportEndsTheExport)
{
    CTempDir dir;
    auto pSim = StartSim("ROOM-A");
    // The silence starts at an area read, when the client is already connected and the export is
    // under way.
    stREADTAMPER tamper{0x1000};
    std::atomic<bool> bDead{false};
    pSim->SetTamper(
        [&](std::vector<uint8_t>& v)
        {
            // The flag latches: the answer that sets it is itself blanked by the next test, and so
            // is every later answer whatever its address, so repeated requests do not help.
            if (tamper.IsRead(v))
                bDead = true;
            if (bDead)
                v.assign(3, 0x00); // nothing the client can take for an answer
        });
    const stRUN run = Ctl({"--host", HostOf(*pSim), "-q", "export", dir / "a.env"});
    pSim->SetTamper(nullptr);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.strErr.find("lost"), std::string::npos) << run.strErr;
    EXPECT_FALSE(fs::exists(dir / "a.env"));
}

// At 10 % loss an import may end part-way; each run writes only what still differs and names
// what it did not write, so that running it again completes the job.
TEST(CtlIntegrity, ImportUnderLossCompletesWhenRunAgain)
{
    CTempDir dir;
    auto pSource = StartSim("ROOM-A");
    Scramble(*pSource, 6);
    ASSERT_EQ(Ctl({"--host", HostOf(*pSource), "-q", "export", dir / "a.env"}).nStatus, 0);
    auto pTarget = StartSim("ROOM-A");
    stSIMFAULTS faults;
    faults.fRxLoss = 0.1;
    faults.fTxLoss = 0.1;
    pTarget->SetFaults(faults);
    int nRuns = 0;
    // Starting with status 1 gets the loop going. It ends at the first success or after three
    // runs, and the assertion after it tells the two apart.
    stRUN run{1, {}, {}};
    while (run.nStatus != 0 && nRuns < 3)
    {
        ++nRuns;
        run = Ctl({"--host", HostOf(*pTarget), "-q", "import", dir / "a.env", "--network"});
    }
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    // The import further down gets one try and must succeed, so it needs a link without loss.
    pTarget->SetFaults({});
    EXPECT_EQ(Dump(*pTarget, dir, "b.env"), Dump(*pSource, dir, "a2.env"));
    // A second import finds nothing that differs and writes nothing.
    pTarget->ClearLog();
    ASSERT_EQ(Ctl({"--host", HostOf(*pTarget), "-q", "import", dir / "a.env", "--network"}).nStatus,
              0);
    EXPECT_EQ(CountCommand(*pTarget, 0x0B), 0u);
}

TEST(CtlService, InfoClockReadWrite)
{
    auto pSim = StartSim("ROOM-A");
    const std::string strHost = HostOf(*pSim);

    stRUN run = Ctl({"--host", strHost, "-q", "info"});
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_NE(run.strOut.find("controller:  ROOM-A"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("firmware:    2.5.11.0"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("hdmi model:  TQ.220"), std::string::npos) << run.strOut;

    run = Ctl({"--host", strHost, "-q", "write", "0x0400", "01 02 03"});
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(pSim->ReadRegisters(0x0400, 3), (std::vector<uint8_t>{1, 2, 3}));
    // The address is given without 0x here and is still read as hexadecimal, reaching the register
    // just written.
    run = Ctl({"--host", strHost, "-q", "read", "400", "3"});
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    // The hex column is padded to a fixed width ahead of the text column, where the unprintable
    // bytes 1, 2 and 3 show as dots.
    EXPECT_EQ(run.strOut, "0400: 01 02 03                                         |...|\n");

    stKORDEXCLOCK clock;
    clock.nYear = 2024;
    clock.nMonth = 3;
    clock.nDay = 5;
    clock.nDayOfWeek = 2;
    clock.nHour = 14;
    clock.nMinute = 7;
    clock.nSecond = 9;
    ASSERT_TRUE(pSim->SetClock(clock));
    run = Ctl({"--host", strHost, "-q", "clock"});
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    // The seconds are left out because the clock may move on between setting and reading. Starting
    // at 9 seconds leaves 51 before the minute would change.
    EXPECT_TRUE(run.strOut.starts_with("2024-03-05 14:07:")) << run.strOut;
    EXPECT_NE(run.strOut.find("Tuesday"), std::string::npos) << run.strOut;
    run = Ctl({"--host", strHost, "-q", "clock", "--set-now"});
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    const std::time_t now = std::time(nullptr);
    std::tm tmNow{};
    localtime_r(&now, &tmNow);
    // Comparing just the year keeps the check independent of how long the command took. tm_year
    // counts from 1900, so 2024 is stored as 124.
    EXPECT_EQ(pSim->Clock().nYear, tmNow.tm_year + 1900);
}

TEST(CtlService, SerialLink)
{
    CTempDir dir;
    CKordexSim sim;
    const std::string strPty = sim.StartPty();
    ASSERT_FALSE(strPty.empty());
    // The search looks at the simulator's terminal only, never at the machine's own ports.
    const stSerialPortSource oldSource = CSerialPort::GetPortSource();
    CSerialPort::SetPortSource({false, {strPty}});
    // The same export is run with the port named outright and then found by searching.
    for (const std::string& strPort : {strPty, std::string("auto")})
    {
        const stRUN run = Ctl({"--serial", strPort, "-q", "export", dir / "serial.env"});
        EXPECT_EQ(run.nStatus, 0) << strPort << ": " << run.strErr;
        EXPECT_EQ(ReadText(dir / "serial.env"), Dump(sim, dir, "dump.env")) << strPort;
    }
    CSerialPort::SetPortSource(oldSource);
}

TEST(CtlService, BadArguments)
{
    // No simulator runs in this test, so each refusal has to come from the arguments alone. Status
    // 2 marks wrong usage, where the other tests see 1 for a command that was well formed but
    // failed. For the hex cases, "0G" has a bad digit and "012" an odd number of digits.
    const struct
    {
        std::vector<std::string> vArgs;
        const char* pszReason;
    } aCases[] = {
        {{"info"}, "--host or --serial"},
        {{"--host", "a", "--serial", "b", "info"}, "not both"},
        {{"--host", "a", "frobnicate"}, "unknown command"},
        {{"--host", "a", "export"}, "usage: kordexctl export FILE"},
        {{"--host", "a", "read", "0x0400", "0"}, "count must be"},
        {{"--host", "a", "read", "0x0012", "1"}, "not a register"},
        {{"--host", "a", "write", "0x0400", "0G"}, "hex bytes"},
        {{"--host", "a", "write", "0x0400", "012"}, "hex bytes"},
        {{"--host", "a", "--bogus", "info"}, "unknown option"},
        {{"fleet", "--list", "x.csv", "restore"}, "usage"},
        {{"fleet", "backup", "dir"}, "--list"},
        {{"--host", "a", "info", "--network"}, "--network belongs to import"},
        {{"--jobs", "0", "fleet", "--list", "x", "backup", "d"}, "whole number"},
    };
    for (const auto& c : aCases)
    {
        const stRUN run = Ctl(c.vArgs);
        EXPECT_EQ(run.nStatus, 2) << c.pszReason;
        EXPECT_NE(run.strErr.find(c.pszReason), std::string::npos) << run.strErr;
    }
    // Help needs no host, even for commands that otherwise do, and goes to standard output with
    // status 0.
    for (const char* pszCommand :
         {"info", "export", "import", "firmware", "clock", "read", "write", "fleet"})
    {
        const stRUN run = Ctl({pszCommand, "--help"});
        EXPECT_EQ(run.nStatus, 0) << pszCommand;
        EXPECT_NE(run.strOut.find(std::string("kordexctl")), std::string::npos);
        EXPECT_NE(run.strOut.find(pszCommand), std::string::npos);
    }
}

TEST(CtlFirmware, ImagesArriveByteIdentical)
{
    CTempDir dir;
    // setenv copies the value, so the temporary string may go away. The variable outlives the
    // test, which is why each firmware test sets its own folder.
    setenv("ORVENT_DATA_DIR", (dir / "data").c_str(), 1);
    auto pSim = StartSim("ROOM-A");
    for (size_t nKiB : {1000, 512, 256})
    {
        // Each size gets its own pattern, so an image left in the simulator by the previous pass
        // cannot pass for this one.
        const auto vImage = PatternBytes(nKiB * 1024, static_cast<uint32_t>(nKiB));
        const std::string strPackage = dir / ("fw" + std::to_string(nKiB) + ".zip");
        ASSERT_TRUE(WriteTestZip(strPackage, {{"ORVENT.KORDEX_v2.6.0.1.bin", vImage, true}}));
        const stRUN run = Ctl({"--host", HostOf(*pSim), "firmware", strPackage});
        ASSERT_EQ(run.nStatus, 0) << run.strErr;
        EXPECT_EQ(pSim->FirmwareImage(), vImage) << nKiB;
        EXPECT_NE(run.strErr.find("uploading 100%"), std::string::npos);
    }
    // The image itself does not stay in the data folder.
    EXPECT_TRUE(fs::is_empty(dir / "data"));
}

TEST(CtlFirmware, LostAndRepeatedAnswersAreRetried)
{
    CTempDir dir;
    setenv("ORVENT_DATA_DIR", (dir / "data").c_str(), 1);
    auto pSim = StartSim("ROOM-A");
    // 16 KiB makes 64 blocks of 256 bytes, enough to put the three faults at separate offsets.
    const auto vImage = PatternBytes(16 * 1024, 99);
    ASSERT_TRUE(WriteTestZip(dir / "fw.zip", {{"ORVENT.KORDEX_v2.6.bin", vImage}}));
    // Each fault hits once, for certain: the answer to the block at 4096 is lost (the block goes
    // again after its reply timeout), the answer to the block at 8192 names the block before it,
    // already sent (that block goes again), and the block at 12288 is refused once.
    pSim->SetDrop({0x0E, 4096, 1});
    stSIMFWFAULTS stFaults;
    stFaults.nOddAt = 8192;
    // The odd answer names offset 7936, one block of 256 bytes before the block at 8192 that it
    // replies to.
    stFaults.dwOddOffset = 8192 - 256;
    stFaults.nRepeatAt = 12288;
    stFaults.nRepeat = 1;
    pSim->SetFirmwareFaults(stFaults);
    // Blocks are counted: a slow answer on a busy machine is waited for, not asked again.
    const stRUN run =
        Ctl({"--host", HostOf(*pSim), "-q", "firmware", dir / "fw.zip"}, LinkTest::Unhurried());
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(pSim->FirmwareImage(), vImage);
    EXPECT_EQ(pSim->Stats().nTxDropped, 1u);
    // The rule's count runs down as it is used; 0 shows that the one drop asked for did take
    // place.
    EXPECT_EQ(pSim->DropRule().nTimes, 0);
    // Every fault made exactly one block go out once more.
    EXPECT_EQ(CountCommand(*pSim, 0x0E), vImage.size() / 256 + 3);
}

TEST(CtlFirmware, BadPackagesFailBeforeConnecting)
{
    CTempDir dir;
    setenv("ORVENT_DATA_DIR", (dir / "data").c_str(), 1);
    auto pSim = StartSim("ROOM-A");
    const auto vImage = PatternBytes(1000, 5);
    ASSERT_TRUE(WriteTestZip(dir / "name.zip", {{"firmware_v2.6.bin", vImage}}));
    ASSERT_TRUE(WriteTestZip(dir / "empty.zip", {{"ORVENT.KORDEX.bin", {}}}));
    // Here the image has a plain name and a second entry climbs out of the folder; in hostile2.zip
    // it is the image's own name that climbs. The first package is still accepted, the second is
    // refused.
    ASSERT_TRUE(WriteTestZip(dir / "hostile.zip",
                             {{"ORVENT.KORDEX.bin", vImage}, {"../../escape.txt", vImage}}));
    ASSERT_TRUE(WriteTestZip(dir / "hostile2.zip", {{"../ORVENT.KORDEX.bin", vImage}}));
    // The text starts with the signature of a zip entry but has no archive structure after it, so
    // a look at the first bytes is not enough to reject it.
    std::ofstream(dir / "corrupt.zip") << "PK\x03\x04 this is no archive";
    const struct
    {
        const char* pszFile;
        const char* pszReason;
    } aCases[] = {
        {"name.zip", "not a KORDEX firmware image"}, {"empty.zip", "empty or unreadable"},
        {"hostile2.zip", "leaves the data folder"},  {"corrupt.zip", "cannot be opened"},
        {"missing.zip", "cannot be opened"},
    };
    for (const auto& c : aCases)
    {
        const stRUN run = Ctl({"--host", HostOf(*pSim), "-q", "firmware", dir / c.pszFile});
        EXPECT_EQ(run.nStatus, 1) << c.pszFile;
        EXPECT_NE(run.strErr.find(c.pszReason), std::string::npos) << run.strErr;
    }
    // This has to come before the accepted package below, which does connect and upload.
    EXPECT_TRUE(pSim->ReceivedCommands().empty());
    EXPECT_EQ(pSim->FirmwareImages(), 0);
    // "../../escape.txt" is kept inside the data folder; nothing lands beside it.
    ASSERT_EQ(Ctl({"--host", HostOf(*pSim), "-q", "firmware", dir / "hostile.zip"}).nStatus, 0);
    EXPECT_TRUE(fs::exists(dir / "data/escape.txt"));
    // From the data folder, "../../" leads to the parent of the temporary directory, so this is
    // where the entry would land if its path were followed. The next check covers one level up.
    EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "escape.txt"));
    EXPECT_FALSE(fs::exists(dir / "escape.txt"));
}

TEST(CtlFleet, BackupOfTenWithOneUnreachable)
{
    CTempDir dir;
    std::vector<std::unique_ptr<CKordexSim>> vSims;
    std::ostringstream list;
    list << "Building,Room,Address\r\n";
    for (int i = 0; i < 10; ++i)
    {
        vSims.push_back(StartSim("ROOM-" + std::to_string(i)));
        // Seeds 10 to 19 give each controller its own contents, so a backup saved under another
        // controller's name would fail the comparison.
        Scramble(*vSims.back(), 10 + i);
        // The fields carry stray spaces on purpose of the check below, which expects trimmed
        // names: for i = 7 the line starts "Hall 1 , 107 ," and the file must be "Hall 1_107.env".
        list << "Hall " << i / 5 << " , " << 100 + i << " ," << HostOf(*vSims.back()) << "\r\n";
    }
    list << "Annex,9/9,127.0.0.1:" << TestPorts::SilentUdpPort() << "\r\n";
    // A line without an address is not counted as a controller, so the total stays at 11: ten that
    // answer and one that does not.
    list << "not a controller line\r\n";
    std::ofstream(dir / "ORVENT-LIST.csv") << list.str();

    const stRUN run =
        Ctl({"fleet", "--list", dir / "ORVENT-LIST.csv", "--jobs", "4", "backup", dir / "out"});
    // One controller that was not backed up is enough for status 1, although the other ten files
    // are written.
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.strOut.find("fleet backup: 10 ok, 1 not found, 0 failed"), std::string::npos)
        << run.strOut;
    EXPECT_NE(run.strOut.find("[Annex::9/9] 127.0.0.1:"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find(": not found\n"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strErr.find("1 of 11 controllers were not backed up"), std::string::npos);
    for (int i = 0; i < 10; ++i)
    {
        const std::string strFile =
            dir / ("out/Hall " + std::to_string(i / 5) + "_" + std::to_string(100 + i) + ".env");
        EXPECT_EQ(ReadText(strFile), Dump(*vSims[i], dir, "dump.env")) << strFile;
    }
    // The place's slash does not make a folder.
    EXPECT_FALSE(fs::exists(dir / "out/Annex_9"));
}

TEST(CtlProgram, ExitStatusAndOneLineReason)
{
    // The build root, from the environment or from where this test program lies in it.
    const char* pszBuild = std::getenv("KORDEX_TEST_BINARY_DIR");
    const fs::path build = pszBuild != nullptr
                               ? fs::path(pszBuild)
                               : fs::read_symlink("/proc/self/exe").parent_path() / "../..";
    const std::string strProgram = (build / "tools/kordexctl/kordexctl").string();
    ASSERT_TRUE(fs::exists(strProgram)) << strProgram;
    auto pSim = StartSim("ROOM-A");
    const struct
    {
        std::string strHost;
        int nStatus;
        const char* pszErr;
    } aCases[] = {
        {HostOf(*pSim), 0, ""},
        {"127.0.0.1:" + std::to_string(TestPorts::SilentUdpPort()), 1, "kordexctl: controller not found"},
    };
    for (const auto& c : aCases)
    {
        // The order of the redirections matters: standard error is first sent to the pipe, then
        // standard output is discarded. The other way round, both would end in /dev/null.
        const std::string strCommand =
            strProgram + " --host " + c.strHost + " info 2>&1 >/dev/null";
        FILE* pPipe = ::popen(strCommand.c_str(), "r");
        ASSERT_NE(pPipe, nullptr);
        std::string strErr;
        char sz[256];
        // fgets returns at most 255 characters at a time; appending the pieces restores longer
        // lines.
        while (std::fgets(sz, sizeof(sz), pPipe) != nullptr)
            strErr += sz;
        // pclose waits for the command and returns a wait status, not the exit code itself, so
        // WEXITSTATUS has to extract it.
        const int nWait = ::pclose(pPipe);
        EXPECT_EQ(WEXITSTATUS(nWait), c.nStatus) << strErr;
        if (c.nStatus != 0)
        {
            EXPECT_TRUE(strErr.starts_with(c.pszErr)) << strErr;
            EXPECT_EQ(std::count(strErr.begin(), strErr.end(), '\n'), 1) << strErr;
        }
        else
        {
            // Progress goes to standard error as plain lines when it is no terminal.
            EXPECT_NE(strErr.find("reading 100%"), std::string::npos) << strErr;
        }
    }
}
