#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "protocol/ConfigFile.h"
#include "tests/sim/SimTestUtil.h"
#include "tools/kordex-sim/KordexSim.h"
#include "tools/kordex-sim/SimConsole.h"

namespace
{
// Everything a command could change, to show that a refused one changed nothing.
struct stSNAPSHOT
{
    // Snapshot fills these members by position, so a new one needs the same place in both lists.
    // The clock is represented by its set flag alone.
    SimFactory::RegisterSpace regs;
    std::array<uint8_t, 48> aStatus;
    uint8_t byTail;
    uint8_t byPowerRequest;
    bool bClockSet;
    stSIMFAULTS stFaults;
    stDEVIRLEARN stIr;
    stSIMDROP stDrop;
    bool operator==(const stSNAPSHOT& o) const
    {
        // A member added to the struct needs a term here as well, or a refused command that
        // changes it goes unnoticed.
        return regs == o.regs && aStatus == o.aStatus && byTail == o.byTail &&
               stIr.nMode == o.stIr.nMode && stIr.dwDelayMs == o.stIr.dwDelayMs &&
               stDrop.nTimes == o.stDrop.nTimes && stDrop.nAddress == o.stDrop.nAddress &&
               byPowerRequest == o.byPowerRequest && bClockSet == o.bClockSet &&
               stFaults.fRxLoss == o.stFaults.fRxLoss && stFaults.fTxDup == o.stFaults.fTxDup &&
               stFaults.dwDelayMs == o.stFaults.dwDelayMs;
    }
};

stSNAPSHOT Snapshot(const CKordexSim& sim)
{
    return {sim.Registers(),    sim.Status(),     sim.StatusTail(),
            sim.PowerRequest(), sim.ClockIsSet(), sim.Faults(),
            sim.IrLearn(),      sim.DropRule()};
}

TEST(SimConsole, CommandsChangeTheSimulator)
{
    const struct
    {
        const char* pszLine;
        // Rows whose check simply returns true test no more than that the line is accepted; among
        // them are the empty line and the comment, which also count as done.
        std::function<bool(const CKordexSim&)> fnCheck;
    } aCases[] = {
        {"set 0400 04 04 05",
         [](const CKordexSim& s) {
             // The address is read as hexadecimal even without the 0x prefix: 0400 is register
             // 0x400.
             return s.ReadRegisters(0x400, 3) == std::vector<uint8_t>{4, 4, 5};
         }},
        {"set 0x0027 0A000005",
         [](const CKordexSim& s) {
             // Data digits may be written without spaces and are taken in pairs: 0A000005 becomes
             // 10, 0, 0, 5.
             return s.ReadRegisters(0x27, 4) == std::vector<uint8_t>{10, 0, 0, 5};
         }},
        {"status 14 02", [](const CKordexSim& s) { return s.Status()[14] == 0x02; }},
        {"status 48 7f", [](const CKordexSim& s) { return s.StatusTail() == 0x7F; }},
        {"power-request 1", [](const CKordexSim& s) { return s.PowerRequest() == 1; }},
        {"clock unset", [](const CKordexSim& s) { return !s.ClockIsSet(); }},
        {"clock 2024-03-05 14:07:09",
         [](const CKordexSim& s)
         {
             // The weekday is not part of the command; it is derived from the date, and 5 March
             // 2024 is a Tuesday, day 2. Seconds are left out of the check.
             const stKORDEXCLOCK c = s.Clock();
             return c.nYear == 2024 && c.nMonth == 3 && c.nDay == 5 && c.nDayOfWeek == 2 &&
                    c.nHour == 14 && c.nMinute == 7;
         }},
        {"clock now",
         [](const CKordexSim& s) { return s.ClockIsSet() && s.Clock().nYear >= 2024; }},
        {"faults loss=0.5 delay=20", [](const CKordexSim& s)
         { return s.Faults().fTxLoss == 0.5 && s.Faults().dwDelayMs == 20; }},
        {"port-data 20 41 42", [](const CKordexSim&) { return true; }},
        {"lamp-hours 2 1234", [](const CKordexSim& s) { return s.LampHours(2) == 1234; }},
        {"lamp-hours 1 65535", [](const CKordexSim& s) { return s.LampHours(1) == 65535; }},
        {"ir-learn fail", [](const CKordexSim& s)
         { return s.IrLearn().nMode == DEVIR_FAIL && s.IrLearn().dwDelayMs == 0; }},
        {"ir-learn learn 1500", [](const CKordexSim& s)
         { return s.IrLearn().nMode == DEVIR_LEARN && s.IrLearn().dwDelayMs == 1500; }},
        {"ir-learn silent", [](const CKordexSim& s) { return s.IrLearn().nMode == DEVIR_SILENT; }},
        {"drop 0A 2080", [](const CKordexSim& s)
         {
             // Without times= the rule applies once. Both the command and the address are
             // hexadecimal.
             const stSIMDROP d = s.DropRule();
             return d.byCommand == 0x0A && d.nAddress == 0x2080 && d.nTimes == 1;
         }},
        {"drop 60 times=3", [](const CKordexSim& s)
         {
             // With no address given, nAddress is -1 instead of a register number.
             const stSIMDROP d = s.DropRule();
             return d.byCommand == 0x60 && d.nAddress == -1 && d.nTimes == 3;
         }},
        {"drop off", [](const CKordexSim& s) { return s.DropRule().nTimes == 0; }},
        {"projector-reply 1 power 06 0D", [](const CKordexSim&) { return true; }},
        {"projector-reply 2 lamp silent", [](const CKordexSim&) { return true; }},
        {"projector-reply 2 power auto", [](const CKordexSim&) { return true; }},
        {"unsolicited 83", [](const CKordexSim&) { return true; }},
        {"", [](const CKordexSim&) { return true; }},
        {"# a comment", [](const CKordexSim&) { return true; }},
    };
    for (const auto& c : aCases)
    {
        // A new simulator per row keeps an earlier command, such as a fault setting, from
        // influencing this one.
        CKordexSim sim;
        std::string strError;
        EXPECT_EQ(SimConsole::Run(sim, c.pszLine, strError), SimConsole::CMD_DONE)
            << c.pszLine << ": " << strError;
        EXPECT_TRUE(c.fnCheck(sim)) << c.pszLine;
    }
    // Quitting has a result code of its own, so it cannot be a row of the table above, which
    // expects CMD_DONE.
    CKordexSim sim;
    std::string strError;
    EXPECT_EQ(SimConsole::Run(sim, "quit", strError), SimConsole::CMD_QUIT);
}

TEST(SimConsole, MalformedCommandsGetAnErrorAndChangeNothing)
{
    // Many rows sit just past a limit: status index 49 where 48 is the last, byte value 100 in
    // hexadecimal, 65536 lamp hours. "set 37FF 01 02" begins at a valid register but its second
    // byte would fall on 0x3800, and the whole line is refused. An unwritable dump path and a
    // surplus word after quit are errors as well.
    const char* apszLines[] = {
        "set",
        "set 0400",
        "set 3800 01",
        "set 37FF 01 02",
        "set 0400 0",
        "set 0400 0g",
        "set zz 01",
        "status 49 01",
        "status 14 100",
        "status -1 01",
        "status 14",
        "power-request 2",
        "power-request",
        "port-data 30 01",
        "port-data 20",
        "unsolicited 82",
        "clock 2024-02-30 10:00:00",
        "clock 2300-01-01 10:00:00",
        "clock 2024-03-05 25:00:00",
        "clock 2024-03-05",
        "clock tomorrow",
        "faults",
        "faults loss=2",
        "faults loss=0.1 bogus=1",
        "dump",
        "dump /nonexistent-folder/kordex/x.cfg",
        "quit now",
        "lamp-hours 3 10",
        "lamp-hours 1 65536",
        "lamp-hours 1",
        "ir-learn",
        "ir-learn maybe",
        "ir-learn fail soon",
        "drop",
        "drop 100",
        "drop 0A 2080 2000",
        "drop 0A times=0",
        "drop 0A zz",
        "projector-reply 3 power 01",
        "projector-reply 1 volume 01",
        "projector-reply 1 power",
        "projector-reply 1 power 0",
        "reboot",
    };
    for (const char* pszLine : apszLines)
    {
        CKordexSim sim;
        // Taken after construction and before the command, so the comparison shows only what the
        // command itself did.
        const stSNAPSHOT before = Snapshot(sim);
        std::string strError;
        EXPECT_EQ(SimConsole::Run(sim, pszLine, strError), SimConsole::CMD_ERROR) << pszLine;
        // The caller gets its explanation through strError, so a refusal without a text counts as
        // a failure.
        EXPECT_FALSE(strError.empty()) << pszLine;
        EXPECT_TRUE(Snapshot(sim) == before) << pszLine;
    }
}

// Commands that answer the user print and change nothing; the others print nothing.
TEST(SimConsole, HelpAndStatusPrint)
{
    const struct
    {
        const char* pszLine;
        const char* pszPrinted; // a piece of the output; nullptr: nothing printed
    } aCases[] = {
        {"help", "status [BYTE HEX]"}, {"?", "fw-faults repeat="}, {"status", " 0: "},
        {"status", " AA BB CC\n16: "}, {"status", "\n32: "},       {"status", "48: 7F (tail)\n"},
        {"status 14 02", nullptr},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszLine);
        CKordexSim sim;
        std::string strError;
        for (const char* pszSet : {"status 13 aa", "status 14 bb", "status 15 cc", "status 48 7f"})
            ASSERT_EQ(SimConsole::Run(sim, pszSet, strError), SimConsole::CMD_DONE);
        const stSNAPSHOT before = Snapshot(sim);
        std::string strOutput;
        EXPECT_EQ(SimConsole::Run(sim, c.pszLine, strError, strOutput), SimConsole::CMD_DONE);
        if (c.pszPrinted == nullptr)
        {
            EXPECT_EQ(strOutput, "");
            continue;
        }
        EXPECT_NE(strOutput.find(c.pszPrinted), std::string::npos) << strOutput;
        EXPECT_TRUE(Snapshot(sim) == before);
    }
}

TEST(SimConsole, DumpWritesTheConfigurationFile)
{
    SimTest::CTempDir dir;
    stSIMOPTIONS stOptions;
    stOptions.stIdent.strName = "ROOM-101";
    // The version appears in the file's header: 2 and 5 stand alone, while 11 and 0 come out
    // together as 1100, giving v2.5.1100.
    stOptions.stIdent.abyFwVersion = {2, 5, 11, 0};
    CKordexSim sim(stOptions);
    std::string strError;
    // 0x0052 is the third register of block 0x0050, so the six bytes fill indexes 2 to 7 of
    // byReg0050. ASSERT is used because the rest of the test depends on this command and on the
    // dump.
    ASSERT_EQ(SimConsole::Run(sim, "set 0052 001122334455", strError), SimConsole::CMD_DONE);
    const std::string strPath = dir.Path("room.cfg");
    ASSERT_EQ(SimConsole::Run(sim, "dump " + strPath, strError), SimConsole::CMD_DONE) << strError;
    std::ifstream file(strPath);
    std::string strFirst;
    std::getline(file, strFirst);
    // getline takes off the newline only, so the carriage return before it is still at the end of
    // the text.
    EXPECT_EQ(strFirst, "/* ROOM-101-v2.5.1100 Configuration File */\r");
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    // The name passed here is the one the simulator put into the header. The record starts out
    // zeroed, so the non-zero bytes checked below can only have come from the file.
    ASSERT_EQ(ConfigFile::ReadFile(strPath, "ROOM-101", pConfig.get()), ConfigFile::CF_OK);
    EXPECT_EQ(std::vector<uint8_t>(pConfig->byReg0050 + 2, pConfig->byReg0050 + 8),
              (std::vector<uint8_t>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
}
} // namespace
