/*
 * Starts several simulated controllers in one CSimFleet and checks that they behave as separate
 * units. Requests travel over UDP to the port of a unit, while the test looks at the same unit
 * directly through Unit and Info. Console lines go through SimConsole::RunFleet to a chosen unit.
 * Positions in the fleet count from 0, but names and console commands count from 1, so "unit 2" is
 * Unit(1).
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/UnitList.h"
#include "protocol/ConfigFile.h"
#include "tests/sim/SimTestUtil.h"
#include "tools/kordex-sim/SimConsole.h"
#include "tools/kordex-sim/SimFleet.h"

namespace
{
// The identity answer of the controller at a port: its name is in it.
std::string IdentityOf(int nPort)
{
    // The string holds the complete answer, frame bytes and zeros included, so callers search it
    // for a name and do not compare it for equality. Without an answer it is empty and the search
    // fails.
    SimTest::CUdpClient client(nPort);
    const auto vAnswer = client.Exchange(SimTest::Request(0x45));
    return std::string(vAnswer.begin(), vAnswer.end());
}

stSIMFLEETOPTIONS Options(int nUnits)
{
    stSIMFLEETOPTIONS options;
    options.nUnits = nUnits;
    // Two units share a building, and the remaining options keep their defaults, from which the
    // names and places expected below are formed.
    options.nPerPlace = 2;
    return options;
}
} // namespace

TEST(SimFleet, PatternsExpandNumbersAndRefuseUnknownPlaceholders)
{
    const struct
    {
        const char* pszPattern;
        int n;
        int p;
        const char* pszExpected; // nullptr: refused
    } aCases[] = {
        {"KDX-{n:04}", 7, 1, "KDX-0007"},
        {"Block {p}/Room {n}", 12, 2, "Block 2/Room 12"},
        {"{n:02}{n:02}", 123, 1, "123123"},
        {"plain", 1, 1, "plain"},
        {"{x}", 1, 1, nullptr},
        {"Room {n", 1, 1, nullptr},
        {"{n:4}", 1, 1, nullptr},
        {"{}", 1, 1, nullptr},
    };
    for (const auto& c : aCases)
    {
        std::string strOut, strError;
        // The width is a minimum: {n:04} turns 7 into 0007, while {n:02} prints 123 in full. A
        // width without the leading zero is refused, and the error must quote the pattern.
        const bool bOk = SimFleet::Expand(c.pszPattern, c.n, c.p, &strOut, &strError);
        EXPECT_EQ(bOk, c.pszExpected != nullptr) << c.pszPattern;
        if (c.pszExpected != nullptr)
            EXPECT_EQ(strOut, c.pszExpected) << c.pszPattern;
        else
            EXPECT_NE(strError.find(c.pszPattern), std::string::npos) << strError;
    }
}

// Every unit answers on its own port with its own name, keeps its own registers, and the list
// names it where the fleet commands find it.
TEST(SimFleet, UnitsAreSeparateControllersOnTheirOwnPorts)
{
    CSimFleet fleet;
    std::string strError;
    ASSERT_TRUE(fleet.Start(Options(5), &strError)) << strError;
    ASSERT_EQ(fleet.Size(), 5u);
    const auto vUnits = UnitList::Parse(fleet.ListText());
    ASSERT_EQ(vUnits.size(), 5u);
    for (size_t i = 0; i < fleet.Size(); ++i)
    {
        // The fixed zeros fit unit numbers up to 9.
        const std::string strName = "KDX-000" + std::to_string(i + 1);
        EXPECT_EQ(fleet.Info(i).strName, strName);
        // With two units per building the integer division gives 1, 1, 2, 2, 3 for the five units.
        EXPECT_EQ(vUnits[i].strPlace1, "Building 0" + std::to_string(i / 2 + 1));
        EXPECT_EQ(vUnits[i].strPlace2, "Room 000" + std::to_string(i + 1));
        EXPECT_EQ(vUnits[i].strAddress, "127.0.0.1:" + std::to_string(fleet.Info(i).nPort));
        EXPECT_NE(IdentityOf(fleet.Info(i).nPort).find(strName), std::string::npos) << i;
    }
    const auto vOthers = fleet.Unit(0).ReadRegisters(0x0001, 1);
    // Makes sure the value written next differs from the initial one; otherwise the check that the
    // other units are unchanged would prove nothing.
    ASSERT_NE(vOthers, std::vector<uint8_t>{0x0A});
    SimTest::CUdpClient client(fleet.Info(1).nPort);
    ASSERT_FALSE(client.Exchange(SimTest::WriteRequest(0x0001, {0x0A})).empty());
    EXPECT_EQ(fleet.Unit(1).ReadRegisters(0x0001, 1), std::vector<uint8_t>{0x0A});
    for (size_t i : {0u, 2u, 3u, 4u})
        EXPECT_EQ(fleet.Unit(i).ReadRegisters(0x0001, 1), vOthers) << i;
}

// A request that arrives in two datagrams is put together by the pool as by a unit of its own.
TEST(SimFleet, AFrameInPiecesIsAnswered)
{
    CSimFleet fleet;
    std::string strError;
    ASSERT_TRUE(fleet.Start(Options(3), &strError)) << strError;
    SimTest::CUdpClient client(fleet.Info(2).nPort);
    const auto vRequest = SimTest::Request(0x45);
    const size_t nHalf = vRequest.size() / 2;
    // Neither datagram is a complete frame, so the first part has to be kept for this port until
    // the second arrives.
    ASSERT_TRUE(client.Send({vRequest.begin(), vRequest.begin() + nHalf}));
    ASSERT_TRUE(client.Send({vRequest.begin() + nHalf, vRequest.end()}));
    const auto vAnswer = client.ReceiveFrame(2000);
    ASSERT_FALSE(vAnswer.empty());
    EXPECT_EQ(vAnswer[2], 0x85); // the identity answer
    EXPECT_NE(std::string(vAnswer.begin(), vAnswer.end()).find("KDX-0003"), std::string::npos);
}

TEST(SimFleet, ConsoleCommandsGoToTheUnitNamedOrNumbered)
{
    SimTest::CTempDir dir;
    CSimFleet fleet;
    std::string strError;
    ASSERT_TRUE(fleet.Start(Options(3), &strError)) << strError;
    const struct
    {
        const char* pszLine;
        int nResult;
    } aCases[] = {
        {"unit 2 set 0001 0A", SimConsole::CMD_DONE},
        {"unit KDX-0003 set 0001 0B", SimConsole::CMD_DONE},
        {"unit 4 set 0001 0A", SimConsole::CMD_ERROR},
        {"unit 0 set 0001 0A", SimConsole::CMD_ERROR},
        {"unit KDX-0009 set 0001 0A", SimConsole::CMD_ERROR},
        {"unit 1 set 9999 00", SimConsole::CMD_ERROR},
        {"set 0001 0A", SimConsole::CMD_ERROR},
        {"unit 1 quit", SimConsole::CMD_DONE},
        {"quit", SimConsole::CMD_QUIT},
    };
    // The lines run in order on one fleet. A quit addressed to a unit is merely done, while a bare
    // quit ends the console, and a bare set is an error because it names no unit.
    for (const auto& c : aCases)
        EXPECT_EQ(SimConsole::RunFleet(fleet, c.pszLine, strError), c.nResult) << c.pszLine;
    EXPECT_EQ(fleet.Unit(1).ReadRegisters(0x0001, 1), std::vector<uint8_t>{0x0A});
    EXPECT_EQ(fleet.Unit(2).ReadRegisters(0x0001, 1), std::vector<uint8_t>{0x0B});
    // What a unit's command prints reaches the console, and help names both kinds of command.
    for (const auto& [pszLine, pszPrinted] :
         {std::pair{"unit 2 status", "48: "}, std::pair{"help", "unit N|NAME COMMAND"},
          std::pair{"help", "status [BYTE HEX]"}})
    {
        std::string strOutput;
        EXPECT_EQ(SimConsole::RunFleet(fleet, pszLine, strError, strOutput), SimConsole::CMD_DONE);
        EXPECT_NE(strOutput.find(pszPrinted), std::string::npos) << pszLine << ": " << strOutput;
    }

    // The dump writes one file per unit, named after the unit, into the given directory.
    ASSERT_EQ(SimConsole::RunFleet(fleet, "dump " + dir.Path(""), strError), SimConsole::CMD_DONE)
        << strError;
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(std::filesystem::exists(dir.Path("KDX-000" + std::to_string(n) + ".env"))) << n;
}

TEST(SimFleet, NamesAndPortsThatCannotBeUsedAreRefused)
{
    const struct
    {
        const char* pszWhat;
        // The lambdas below are called on the spot and change one option of an otherwise valid
        // set, so a refusal can be traced to that option.
        stSIMFLEETOPTIONS options;
    } aCases[] = {
        {"ports past 65535",
         []
         {
             // Ten ports counted from 65530 would reach 65539, beyond the largest port number.
             auto o = Options(10);
             o.nBasePort = 65530;
             return o;
         }()},
        {"a name longer than 20 bytes",
         []
         {
             // The fixed part alone has 22 bytes, so the name is too long whatever the unit
             // number.
             auto o = Options(2);
             o.strName = "A-very-long-room-name-{n}";
             return o;
         }()},
        {"a slash in the name",
         []
         {
             // Unit names also serve as file names in a dump, where a slash would separate
             // directories.
             auto o = Options(2);
             o.strName = "a/{n}";
             return o;
         }()},
        {"a comma in the place",
         []
         {
             auto o = Options(2);
             o.strPlace = "Hall, east";
             return o;
         }()},
        {"no units", Options(0)},
    };
    for (const auto& c : aCases)
    {
        CSimFleet fleet;
        std::string strError;
        EXPECT_FALSE(fleet.Start(c.options, &strError)) << c.pszWhat;
        EXPECT_FALSE(strError.empty()) << c.pszWhat;
        // A refused start must leave no units behind, not even those whose settings were valid.
        EXPECT_EQ(fleet.Size(), 0u) << c.pszWhat;
    }
}
