/*
 * Drives a simulated controller with the byte frames a client would send, then checks the answers
 * and the state left behind. A test creates a CKordexDevice from the factory contents, passes a
 * request to Handle, often through One, and looks at answer bytes, registers or status bytes. In
 * these frames the code sits at index 2, the payload starts at index 3 and two bytes follow it.
 * Many case tables build a new device for each row, while the reset, clock, motor and firmware
 * tests keep one device because their steps depend on what came before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/DeviceClock.h"
#include "protocol/KordexInfo.h"
#include "protocol/LumorFrame.h"
#include "tests/sim/SimTestUtil.h"
#include "protocol/KordexDevice.h"
#include "tools/kordex-sim/SimFwFaults.h"

namespace
{
using SimTest::ReadRequest;
using SimTest::Request;
using SimTest::WriteRequest;

// Returns an empty vector when the device stays silent, so a caller that indexes the result at
// once relies on the request being answered. Reports after the first frame are dropped here; tests
// that count them call Handle themselves.
std::vector<uint8_t> One(CKordexDevice& device, const std::vector<uint8_t>& vRequest)
{
    // The answer comes first; a report may follow it.
    const auto vAnswers = device.Handle(vRequest.data(), vRequest.size());
    return vAnswers.empty() ? std::vector<uint8_t>() : vAnswers[0];
}

// The answer as the utility's frame check sees it: its total length, or 0/1 for a frame that
// would be waited for or skipped.
int CheckedLength(const std::vector<uint8_t>& vAnswer)
{
    return KordexFrame::CheckFrame(vAnswer.data(), vAnswer.size());
}

TEST(KordexDevice, EveryCommandGetsItsAnswerWithTheTableLengthAndChecksum)
{
    for (const SimTest::stCOMMAND& command : SimTest::CommandSet())
    {
        // A new device per command keeps the state changed by one command from affecting the
        // answer to the next.
        CKordexDevice device(SimTest::Factory());
        const std::vector<uint8_t> vAnswer = One(device, command.vRequest);
        // Five bytes is a frame without payload: three in front and two behind. The assertion also
        // guards the access to index 2.
        ASSERT_GE(vAnswer.size(), 5u) << command.pszName;
        EXPECT_EQ(vAnswer[2], command.byAnswer) << command.pszName;
        int nLength = KordexFrame::ResponseLength(command.byAnswer);
        // Answer 0x8A carries as many data bytes as the request asked for, so the table gives just
        // the fixed part. The count is taken from the request, low byte first: 0x00, 0x01 at
        // indexes 7 and 8 gives 0 | 1 << 8 = 256.
        if (command.byAnswer == 0x8A)
            nLength += command.vRequest[7] | command.vRequest[8] << 8;
        // The first check is the length the frame check accepts, the second the number of bytes
        // really returned. Both are needed, since a valid frame with extra bytes behind it would
        // pass the first alone.
        EXPECT_EQ(CheckedLength(vAnswer), nLength) << command.pszName;
        EXPECT_EQ(static_cast<int>(vAnswer.size()), nLength) << command.pszName;
    }
}

TEST(KordexDevice, RequestsThatFailTheirCheckAreNotAnswered)
{
    CKordexDevice device(SimTest::Factory());
    std::vector<uint8_t> vBad = Request(0x45);
    // One flipped bit leaves the length unchanged, so this frame has to be refused for its
    // contents. The three-byte request below is refused because it ends too early.
    vBad[3] ^= 0x01;
    EXPECT_TRUE(device.Handle(vBad.data(), vBad.size()).empty());
    const std::vector<uint8_t> vShort = {0xFA, 0x13, 0x45};
    EXPECT_TRUE(device.Handle(vShort.data(), vShort.size()).empty());
}

TEST(KordexDevice, ReadAllTableReturnsTheFactoryContents)
{
    CKordexDevice device(SimTest::Factory());
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    // Zeroed first so that a register the read table does not reach compares as 0 and not as
    // leftover heap memory.
    std::memset(pConfig.get(), 0, sizeof *pConfig);
    for (int i = 0; i < g_nReadAllEntries; ++i)
    {
        const stREADENTRY& entry = GetReadAllEntry(i);
        const std::vector<uint8_t> vAnswer = One(device, ReadRequest(entry.wAddress, entry.wCount));
        ASSERT_EQ(CheckedLength(vAnswer), static_cast<int>(vAnswer.size())) << i;
        // The answer repeats the address in four bytes and the count in two, both low byte first,
        // and the data follows at index 9. Address 0x0716 arrives as 16 07 00 00.
        const uint32_t dwAddress =
            vAnswer[3] | vAnswer[4] << 8 | vAnswer[5] << 16 | vAnswer[6] << 24;
        const int nCount = vAnswer[7] | vAnswer[8] << 8;
        EXPECT_EQ(dwAddress, entry.wAddress);
        EXPECT_EQ(nCount, entry.wCount);
        // Files the data under the address and count found in the answer, so the comparison below
        // covers the whole way from request to stored configuration.
        StoreRegisters(pConfig.get(), nCount, dwAddress, &vAnswer[9]);
    }
    const SimFactory::RegisterSpace& factory = SimFactory::Registers();
    // RegisterPtr turns a register address into a place in the configuration struct. Comparing
    // block by block through it avoids assuming that the struct has the same layout as the flat
    // register space.
    for (const stREGBLOCK& block : g_aRegBlocks)
        EXPECT_EQ(std::memcmp(RegisterPtr(pConfig.get(), block.wAddress), &factory[block.wAddress],
                              block.wCount),
                  0)
            << std::hex << block.wAddress;
    // The factory unit looks like a real one: device code, projector #1 on RS-232, a name.
    EXPECT_EQ(factory[0x0000], 0x13);
    EXPECT_EQ(factory[0x0716] & 0x07, 2);
    // A string comparison works here only because the stored name is followed by a zero byte.
    EXPECT_STREQ(reinterpret_cast<const char*>(&factory[0x0700]), "CLASSROOM PJ");
}

TEST(KordexDevice, ReadsOfTheEndMarkerAndBeyondTheSpace)
{
    CKordexDevice device(SimTest::Factory());
    // A read answer is 9 bytes of header, address and count, then the data, then 2 closing bytes,
    // hence the 11 in these checks. The 256 bytes asked for here are cut down to 16.
    std::vector<uint8_t> vAnswer = One(device, ReadRequest(0xA000, 256));
    EXPECT_EQ(vAnswer.size(), 11u + 16u) << "the end marker always answers 16 bytes";
    // The read starts 16 bytes before the end of the space and asks for 32. Data byte 16 therefore
    // stands for address 0x3800, the first one past the end, and the answer keeps the full length.
    vAnswer = One(device, ReadRequest(0x37F0, 32));
    ASSERT_EQ(vAnswer.size(), 11u + 32u);
    EXPECT_EQ(vAnswer[9 + 16], 0) << "bytes past 0x37FF read 0";
    // A count of 0 is still answered, with a valid frame that has no data.
    vAnswer = One(device, ReadRequest(0x0000, 0));
    EXPECT_EQ(CheckedLength(vAnswer), 11);
    // The largest count the two-byte field can hold makes a frame of 11 + 65535 = 65546 bytes, so
    // a total length kept in 16 bits would wrap round to 10.
    vAnswer = One(device, ReadRequest(0x0000, 0xFFFF));
    EXPECT_EQ(CheckedLength(vAnswer), 11 + 0xFFFF);
}

TEST(KordexDevice, WritesAreStoredAndWritesPastTheSpaceReportFailure)
{
    CKordexDevice device(SimTest::Factory());
    std::vector<uint8_t> vAnswer = One(device, WriteRequest(0x0400, {4, 4, 4, 4, 5}));
    EXPECT_EQ(vAnswer[3], 0);
    EXPECT_EQ(device.ReadRegisters(0x0400, 5), (std::vector<uint8_t>{4, 4, 4, 4, 5}));
    // The write straddles the end: 0x37FE and 0x37FF exist, the next two addresses do not. The
    // part that fits is stored although the status reports failure, so a failed write does not
    // mean unchanged registers.
    vAnswer = One(device, WriteRequest(0x37FE, {1, 2, 3, 4}));
    EXPECT_NE(vAnswer[3], 0);
    EXPECT_EQ(device.ReadRegisters(0x37FE, 2), (std::vector<uint8_t>{1, 2}));
    // The end marker address can be read but refuses a write, even of a single byte.
    vAnswer = One(device, WriteRequest(0xA000, {1}));
    EXPECT_NE(vAnswer[3], 0);
}

TEST(KordexDevice, IdentityCarriesNameVersionModelAndExtraBytes)
{
    CKordexDevice device(SimTest::Factory());
    stDEVIDENT stIdent;
    stIdent.strName = "ROOM-204";
    stIdent.abyFwVersion = {2, 3, 1, 5};
    stIdent.strHdmiModel = "TQ.310";
    stIdent.abyIdentExtra = {9, 8, 7, 6};
    device.SetIdentity(stIdent);
    const std::vector<uint8_t> v = One(device, Request(0x45));
    // The 53 bytes are 3 of header, 20 for the name from index 3, 4 for the version from 23, 20
    // for the model from 27, 4 extra bytes from 47 and 2 closing bytes. Both texts are read as C
    // strings, so they must be zero-terminated inside their fields.
    ASSERT_EQ(v.size(), 53u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&v[3])), "ROOM-204");
    EXPECT_EQ(std::vector<uint8_t>(&v[23], &v[27]), (std::vector<uint8_t>{2, 3, 1, 5}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&v[27])), "TQ.310");
    EXPECT_EQ(std::vector<uint8_t>(&v[47], &v[51]), (std::vector<uint8_t>{9, 8, 7, 6}));
}

// Live status after a sequence of commands: one status byte under a mask.
struct stSTATUSCASE
{
    const char* pszName;
    // Sent in this order to the same device, which lets a case first set a bit and then show that
    // a later command clears it.
    std::vector<std::vector<uint8_t>> vRequests;
    // Index into the status array. The same byte is found at 3 + nByte in the 0x82 answer.
    int nByte;
    uint8_t byMask;
    // Compared after masking but without shifting, so the value stays at its bit position: action
    // 1 of motor #2 sits in bits 6 and 7 and is written 0x40.
    uint8_t byExpected;
};

TEST(KordexDevice, LiveStatusFollowsTheCommands)
{
    // Routing uses half a byte per output: byte 11 holds #1 (low) and #2 (high), byte 12 holds #3
    // and #4, so 0x43 means source 3 on #3 and source 4 on #4. The mode index starts at 0 and sits
    // in bits 1 to 3: MODE #3 gives 2 << 1 = 4, and with bit 0 set the result is 0x05. Channel n
    // is stored at byte 17 + n, so channel 7 would land on byte 24, which must stay 0.
    const std::vector<stSTATUSCASE> aCases = {
        {"system on with preset #1", {Request(0x51, {1, 0x01})}, 1, 0x01, 0x01},
        {"preset #1 switches projector #1 on", {Request(0x51, {1, 0x01})}, 3, 0x01, 0x01},
        {"preset #2 starts in MODE #3", {Request(0x51, {1, 0x81})}, 2, 0x0F, 0x05},
        {"MODE #3 routes USB-C to outputs #1/#2", {Request(0x51, {1, 0x81})}, 11, 0xFF, 0x55},
        {"system off", {Request(0x51, {1, 0x01}), Request(0x51, {1, 0x00})}, 1, 0x01, 0x00},
        {"system off powers projector #1 off",
         {Request(0x51, {1, 0x01}), Request(0x51, {1, 0x00})},
         3,
         0x01,
         0x00},
        {"mode select from the sound page", {Request(0x56, {0x13, 0})}, 2, 0x0E, 3 << 1},
        {"MODE #4 keeps outputs #3/#4", {Request(0x56, {0x13, 0})}, 12, 0xFF, 0x43},
        {"mode index above 4 is ignored", {Request(0x56, {0x07, 0})}, 2, 0x0E, 0},
        {"mute of MIC #2", {Request(0x57, {6, 0, 0xA8})}, 23, 0xFF, 0xA8},
        {"level of channel 7 changes nothing", {Request(0x57, {7, 0, 0x10})}, 24, 0xFF, 0},
        {"USB-C on output #1", {Request(0x6A, {1, 5})}, 11, 0x0F, 0x05},
        {"input 2 on output #4", {Request(0x6A, {4, 2})}, 12, 0xF0, 0x20},
        {"output 5 does not exist", {Request(0x6A, {5, 1})}, 12, 0xFF, 0x43},
        {"projector #2 input 3", {Request(0x55, {2, 0x13})}, 6, 0x0C, 0x08},
        {"projector #1 picture cut by test code", {Request(0x55, {1, 0xA2})}, 3, 0x02, 0x02},
        {"projector #1 power on by test code", {Request(0x55, {1, 0x81})}, 3, 0x01, 0x01},
        {"projector group power", {Request(0x55, {0, 0x01})}, 1, 0x02, 0x02},
        {"motor #1 down from the motor page", {Request(0x52, {0x03, 0x0E})}, 9, 0x30, 0x20},
        {"motor #2 up from the test page", {Request(0x52, {0x04, 0x04})}, 9, 0xC0, 0x40},
        {"motor #1 stop", {Request(0x52, {0x03, 0x0E}), Request(0x52, {0x01, 0x00})}, 9, 0x30, 0},
        {"save factory data sets the flag", {Request(0x40, {0x05})}, 14, 0x02, 0x02},
        {"remove factory data clears it",
         {Request(0x40, {0x05}), Request(0x40, {0x04})},
         14,
         0x02,
         0x00},
    };
    for (const stSTATUSCASE& c : aCases)
    {
        CKordexDevice device(SimTest::Factory());
        // Commands with a value the controller does not have, such as output 5 or channel 7, must
        // be answered as well. They differ from valid ones by leaving the status unchanged, not by
        // silence.
        for (const auto& vRequest : c.vRequests)
            ASSERT_FALSE(One(device, vRequest).empty()) << c.pszName;
        // Checked twice, in the device and in the answer to a status request, so a byte that is
        // kept correctly but sent at the wrong offset is noticed too.
        EXPECT_EQ(device.Status()[c.nByte] & c.byMask, c.byExpected) << c.pszName;
        const std::vector<uint8_t> vStatus = One(device, Request(0x42));
        EXPECT_EQ(vStatus[3 + c.nByte] & c.byMask, c.byExpected) << c.pszName << " (answer 0x82)";
    }
}

// A level command is answered and then reported: the levels report carries the new byte, so
// a page that refreshes on reports shows the change.
TEST(KordexDevice, LevelCommandIsFollowedByTheLevelsReport)
{
    CKordexDevice device(SimTest::Factory());
    const std::vector<uint8_t> vRequest = Request(0x57, {5, 0, 0x28});
    const auto vAnswers = device.Handle(vRequest.data(), vRequest.size());
    ASSERT_EQ(vAnswers.size(), 2u);
    EXPECT_EQ(vAnswers[0][2], 0x97);
    ASSERT_EQ(vAnswers[1][2], 0x83);
    EXPECT_EQ(KordexFrame::CheckFrame(vAnswers[1].data(), vAnswers[1].size()),
              static_cast<int>(vAnswers[1].size()));
    // The index is the payload start 3 plus the distance from status byte 16, where this report
    // begins, to byte 17 + 5 = 22, where channel 5 is kept. That makes 3 + 22 - 16 = 9.
    EXPECT_EQ(vAnswers[1][3 + 17 - 16 + 5], 0x28);
    // A channel the controller does not have gets its answer alone.
    const std::vector<uint8_t> vNone = Request(0x57, {7, 0, 0x10});
    EXPECT_EQ(device.Handle(vNone.data(), vNone.size()).size(), 1u);
}

TEST(KordexDevice, SystemCodesAnswerWithTheirStatusByte)
{
    const struct
    {
        // Code 0x77 stands for one the device does not know: it is answered with status 0x01 and
        // not met with silence.
        uint8_t byCode;
        uint8_t byStatus;
    } aCases[] = {
        {0x00, 0x00}, {0x01, 0x00}, {0x02, 0x10}, {0x03, 0x00},
        {0x04, 0x10}, {0x05, 0x10}, {0x13, 0x00}, {0x77, 0x01},
    };
    for (const auto& c : aCases)
    {
        CKordexDevice device(SimTest::Factory());
        const std::vector<uint8_t> vRequest = Request(0x40, {c.byCode});
        const auto vAnswers = device.Handle(vRequest.data(), vRequest.size());
        ASSERT_FALSE(vAnswers.empty());
        EXPECT_EQ(vAnswers[0][3], c.byStatus) << int(c.byCode);
        // The factory-data commands are followed by the status report that shows their flag.
        const bool bFactoryData = c.byStatus == 0x10;
        // The exact count matters: the codes that answer 0x10 bring one report with them, the
        // others must bring none.
        ASSERT_EQ(vAnswers.size(), bFactoryData ? 2u : 1u) << int(c.byCode);
        if (bFactoryData)
        {
            EXPECT_EQ(vAnswers[1][2], 0x81);
            // The flag is bit 1 of status byte 14. Of the three codes that get here, 0x05 leaves
            // it set, while 0x02 and 0x04 leave it clear.
            EXPECT_EQ(vAnswers[1][3 + 14] & 0x02, c.byCode == 0x05 ? 0x02 : 0x00);
        }
    }
}

TEST(KordexDevice, FactoryResetRestoresSavedOrShipmentContents)
{
    // The three parts below share this device and depend on their order: the first needs a device
    // without saved settings, and the last needs one that has them.
    CKordexDevice device(SimTest::Factory());
    const SimFactory::RegisterSpace& factory = SimFactory::Registers();
    // Changes a few registers so that the reset has something to undo; without this the comparison
    // with the factory contents would hold even if the reset did nothing.
    One(device, WriteRequest(0x0027, {10, 0, 0, 5}));
    One(device, Request(0x40, {0x03}));
    EXPECT_EQ(device.Registers(), factory);

    One(device, WriteRequest(0x0027, {10, 0, 0, 5}));
    // Code 0x05 keeps the registers as they are at this moment. The 9 written afterwards is not
    // part of the saved state, so the reset with 0x03 brings back the 5.
    One(device, Request(0x40, {0x05}));
    One(device, WriteRequest(0x0027, {10, 0, 0, 9}));
    One(device, Request(0x40, {0x03}));
    EXPECT_EQ(device.ReadRegisters(0x0027, 4), (std::vector<uint8_t>{10, 0, 0, 5}))
        << "the saved user settings come back";

    // Code 0x02 ignores the saved settings, restores the shipment contents and drops the saved
    // copy, so a later 0x03 would have nothing of the user's to return to.
    One(device, Request(0x40, {0x02}));
    EXPECT_EQ(device.Registers(), factory);
    EXPECT_FALSE(device.HasUserFactoryData());
}

TEST(KordexDevice, ClockAnswersMarkersWhileUnsetAndKeepsValidDates)
{
    CKordexDevice device(SimTest::Factory());
    device.SetClockUnset();
    // An unset clock still answers, with three marker bytes in the places of year, month and day.
    // A reader must test for them before treating the bytes as a date.
    std::vector<uint8_t> v = One(device, Request(0x4C));
    EXPECT_EQ(std::vector<uint8_t>(&v[3], &v[6]), (std::vector<uint8_t>{0xC1, 0xC2, 0xC3}));

    // 2024-03-05 is a Tuesday: day of week byte 3.
    v = One(device, Request(0x4D, {0x18, 3, 5, 1, 14, 7, 9}));
    EXPECT_EQ(std::vector<uint8_t>(&v[3], &v[9]), (std::vector<uint8_t>{0x18, 3, 5, 3, 14, 7}));
    EXPECT_TRUE(device.ClockIsSet());

    const struct
    {
        const char* pszName;
        std::vector<uint8_t> vClock;
    } aRefused[] = {
        {"month 13", {0x18, 13, 5, 3, 14, 7, 9}},
        {"30 February", {0x18, 2, 30, 3, 14, 7, 9}},
        {"hour 24", {0x18, 3, 5, 3, 24, 0, 0}},
        {"never-set markers", {0xC1, 0xC2, 0xC3, 0, 0, 0, 0}},
    };
    // The refused settings go to the same device in turn. Each is answered with the date set
    // above, so a refusal shows in the returned clock and leaves the old time in force. 30
    // February needs a check of day against month, as both numbers are in range by themselves.
    for (const auto& c : aRefused)
    {
        v = One(device, Request(0x4D, c.vClock));
        EXPECT_EQ(std::vector<uint8_t>(&v[3], &v[6]), (std::vector<uint8_t>{0x18, 3, 5}))
            << c.pszName;
    }

    // A clock of zeros is not refused like the bad dates but puts the device back into the unset
    // state. The enable code that follows starts it again at year 0, month 1, day 1.
    v = One(device, Request(0x4D, {0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(v[3], 0xC1) << "RTC reset";
    v = One(device, Request(0x4D, {g_abyRtcEnableCode[0], g_abyRtcEnableCode[1],
                                   g_abyRtcEnableCode[2], 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(&v[3], &v[6]), (std::vector<uint8_t>{0, 1, 1})) << "RTC enable";
}

// The motors and the clock run on the device's time: on a clock the test moves, a travel
// runs exactly as long as its registers say, however slowly the test itself runs.
TEST(KordexDevice, MotorsAndClockRunOnTheGivenTime)
{
    using namespace std::chrono_literals;
    // The test and the device share this clock object, so Advance moves the time the device sees
    // without any waiting.
    auto pTime = std::make_shared<CManualDeviceClock>();
    CKordexDevice device(SimTest::Factory(), pTime);
    const uint8_t abyTravel[] = {4, 0, 6, 0}; // motor #1: up 4 s, down 6 s
    // The travel times are two-byte values, low byte first, in seconds. The call returns the
    // number of bytes stored, and the steps below make sense only if it took them in full.
    ASSERT_EQ(device.WriteRegisters(0x0042, abyTravel, sizeof abyTravel), sizeof abyTravel);
    const struct
    {
        const char* pszName;
        std::optional<uint8_t> byAction; // motor #1 action sent, if any
        std::chrono::milliseconds advance;
        // 1 is up, 2 is down, 0 is stopped; the status byte uses the same numbers.
        int nAction;
        // 0.0 is the top and 1.0 the bottom. The value is brought up to date when the motor stops,
        // so during a travel it still shows where the travel began.
        double dPosition;
    } aSteps[] = {
        {"down", 0x02, 0ms, 2, 0.0},
        {"halfway down", std::nullopt, 3s, 2, 0.0},
        {"a moment before the bottom", std::nullopt, 2999ms, 2, 0.0},
        {"stops by itself at the bottom", std::nullopt, 1ms, 0, 1.0},
        {"up", 0x01, 1s, 1, 1.0},
        {"stopped a quarter up", 0x00, 0ms, 0, 0.75},
        {"stays where it stopped", std::nullopt, 10s, 0, 0.75},
    };
    // The steps continue from one another. Going down takes 3 s + 2999 ms + 1 ms = 6 s, exactly
    // the stored travel, so the motor stops on the last millisecond. One second of the 4 s upward
    // travel is a quarter, and 1.0 - 0.25 gives 0.75, which a double holds exactly, so comparing
    // with EXPECT_EQ is sound.
    for (const auto& step : aSteps)
    {
        if (step.byAction)
        {
            ASSERT_FALSE(One(device, Request(0x52, {0x01, *step.byAction})).empty())
                << step.pszName;
        }
        // Time moves after the action is sent, so the advance of a step counts towards the
        // movement that step started.
        pTime->Advance(step.advance);
        // Motors are numbered from 0 here but from 1 in the request, so both refer to motor #1.
        const CKordexDevice::stMOTORSTATE state = device.MotorState(0);
        EXPECT_EQ(state.nAction, step.nAction) << step.pszName;
        EXPECT_EQ(state.dPosition, step.dPosition) << step.pszName;
        EXPECT_EQ(device.Status()[9] >> 4 & 0x03, step.nAction) << step.pszName << " (status)";
    }

    std::vector<uint8_t> v = One(device, Request(0x4D, {0x18, 3, 5, 1, 14, 7, 9}));
    pTime->Advance(61s);
    v = One(device, Request(0x4C));
    // 14:07:09 plus 61 s is 14:08:10, which shows the carry from seconds to minutes. The seconds
    // can be compared here because the manual clock stands still between calls.
    EXPECT_EQ(std::vector<uint8_t>(&v[7], &v[10]), (std::vector<uint8_t>{14, 8, 10}));
}

TEST(KordexDevice, FirmwareBlocksAreTakenInOrderAndFinishChecksTheSize)
{
    CKordexDevice device(SimTest::Factory());
    std::vector<uint8_t> vImage(1000);
    for (size_t i = 0; i < vImage.size(); ++i)
        vImage[i] = static_cast<uint8_t>(i * 7);
    // Sends one piece of the image and returns the offset the device wants next. The payload is a
    // four-byte offset, a two-byte length and the data; the upper offset bytes can stay 0 because
    // the image has 1000 bytes. Offset plus length must not exceed that size, or the copy would
    // read past the image.
    auto Block = [&](uint32_t dwOffset, uint16_t wLength)
    {
        std::vector<uint8_t> vPayload = {uint8_t(dwOffset), uint8_t(dwOffset >> 8), 0, 0,
                                         uint8_t(wLength),  uint8_t(wLength >> 8)};
        vPayload.insert(vPayload.end(), vImage.begin() + dwOffset,
                        vImage.begin() + dwOffset + wLength);
        const std::vector<uint8_t> v = One(device, Request(0x0E, vPayload));
        return static_cast<uint32_t>(v[3] | v[4] << 8 | v[5] << 16 | v[6] << 24);
    };
    // Returns the status byte of the finish answer: 0 when the image is taken, 1 when it is
    // refused. The size goes out low byte first, so 1000 = 0x03E8 is sent as E8 03.
    auto Finish = [&](uint32_t dwSize) {
        return One(device, Request(0x0F, {uint8_t(dwSize), uint8_t(dwSize >> 8), 0, 0}))[3];
    };
    EXPECT_EQ(Block(0, 256), 256u);
    EXPECT_EQ(Block(512, 256), 256u) << "a block out of order asks for the missing one";
    // The block at 512 was not kept when it came too early, so after this one the device asks for
    // 512 and the block has to be sent again.
    EXPECT_EQ(Block(256, 256), 512u);
    // At this point 512 of the 1000 bytes have arrived. The refused finish does not end the
    // transfer, which goes on below from the same offset.
    EXPECT_EQ(Finish(1000), 1) << "incomplete image";
    EXPECT_EQ(Block(512, 256), 768u);
    EXPECT_EQ(Block(768, 232), 1000u);
    EXPECT_EQ(Finish(1000), 0);
    EXPECT_EQ(device.FirmwareImage(), vImage);
    EXPECT_EQ(device.FirmwareImages(), 1);
    // A finish sent again because its answer was lost names the image just taken.
    EXPECT_EQ(Finish(1000), 0);
    EXPECT_EQ(Finish(999), 1);
    EXPECT_EQ(device.FirmwareImages(), 1);
}

TEST(SimFwFaults, FirmwareFaultsRepeatTheSameWayEachTimeTheyAreSet)
{
    CKordexDevice device(SimTest::Factory());
    // Stands between client and device: requests go through Serve, which passes the device's
    // answer on or alters it according to the faults that are set.
    CSimFwFaults faults;
    const std::vector<uint8_t> vImage(1000, 0x5A);
    // The next offset of a block answer, or -1 when no answer came.
    auto Block = [&](uint32_t dwOffset) -> int64_t
    {
        // The last block is shorter: at offset 768 just 1000 - 768 = 232 bytes remain. The
        // subtraction is unsigned, so offsets above 1000 must not be passed in.
        const uint16_t wLength = uint16_t(std::min<uint32_t>(256, 1000 - dwOffset));
        std::vector<uint8_t> vPayload = {uint8_t(dwOffset), uint8_t(dwOffset >> 8), 0, 0,
                                         uint8_t(wLength),  uint8_t(wLength >> 8)};
        vPayload.insert(vPayload.end(), vImage.begin() + dwOffset,
                        vImage.begin() + dwOffset + wLength);
        const std::vector<uint8_t> vRequest = Request(0x0E, vPayload);
        const auto v = faults.Serve(device, vRequest.data(), vRequest.size());
        if (v.empty())
            return -1;
        return int64_t(v[0][3] | v[0][4] << 8 | v[0][5] << 16 | uint32_t(v[0][6]) << 24);
    };
    auto Finish = [&]
    {
        const std::vector<uint8_t> vRequest = Request(0x0F, {0xE8, 0x03, 0, 0});
        // at(0) throws if the answer is missing, which fails the test instead of reading from an
        // empty list.
        return faults.Serve(device, vRequest.data(), vRequest.size()).at(0)[3];
    };

    std::string strError;
    stSIMFWFAULTS st;
    // The first number of these three faults is the block offset. The second is a number of times
    // for repeat and drop, but for odd it is the offset put into the answer.
    ASSERT_TRUE(ParseFirmwareFaults({"repeat=256:2", "odd=512:300", "drop=768:1"}, st, strError))
        << strError;
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        SCOPED_TRACE(nRound);
        // Setting the faults again restores the counts used up in the first round. Without that,
        // the second round would run without faults and the expectations below would fail.
        faults.Set(st);
        EXPECT_EQ(Block(0), 256);
        EXPECT_EQ(Block(256), 256) << "refused once";
        EXPECT_EQ(Block(256), 256) << "refused twice";
        EXPECT_EQ(Block(256), 512);
        EXPECT_EQ(Block(512), 300) << "an unaligned request, once";
        // The altered answer hid that the block at 512 had been taken. Had it been lost, the
        // device would ask for 512 here and not for 768.
        EXPECT_EQ(Block(300), 768) << "the offset still wanted";
        EXPECT_EQ(Block(768), -1) << "answer dropped, block taken";
        EXPECT_EQ(Block(768), 1000);
        EXPECT_EQ(Finish(), 0);
        EXPECT_EQ(device.FirmwareImage(), vImage);
    }
    // st still holds the faults from above, so "off" comes first to clear them before the finish
    // fault is added.
    ASSERT_TRUE(ParseFirmwareFaults({"off", "finish=3"}, st, strError));
    faults.Set(st);
    // The offsets are 0, 256, 512 and 768. The last answer is capped at the image size: 768 + 256
    // = 1024 becomes 1000.
    for (uint32_t dwOffset = 0; dwOffset < 1000; dwOffset += 256)
        EXPECT_EQ(Block(dwOffset), std::min<int64_t>(dwOffset + 256, 1000));
    EXPECT_EQ(Finish(), 3);

    for (const char* pszBad : {"repeat=256", "odd=x:1", "drop=0:5000", "finish=300", "loss=1"})
    {
        stSIMFWFAULTS stBad;
        EXPECT_FALSE(ParseFirmwareFaults({pszBad}, stBad, strError)) << pszBad;
    }
}

TEST(KordexDevice, InfraredLearningFillsAndClearsTheCodeSlots)
{
    CKordexDevice device(SimTest::Factory());
    // Function 1, outputs 0 and 1: slots 64 and 65, i.e. 0x2000 and 0x2080.
    std::vector<uint8_t> v = One(device, Request(0x60, {1, 0x13}));
    EXPECT_EQ(v[3], 0x02);
    EXPECT_EQ(v[4], 0x13);
    EXPECT_NE(device.ReadRegisters(0x2000, 128), std::vector<uint8_t>(128, 0));
    EXPECT_NE(device.ReadRegisters(0x2080, 128), std::vector<uint8_t>(128, 0));
    // Output 2 was not in the mask, so its slot must still be empty.
    EXPECT_EQ(device.ReadRegisters(0x2100, 128), std::vector<uint8_t>(128, 0));

    // The mask 0xF names four outputs, and four slots of 128 bytes make the 512 bytes checked
    // below.
    v = One(device, Request(0x60, {2, 0x1F}));
    EXPECT_EQ(v[3], 0x41) << "cleared codes are read back too";
    EXPECT_EQ(device.ReadRegisters(0x2000, 512), std::vector<uint8_t>(512, 0));

    v = One(device, Request(0x60, {1, 0x91}));
    EXPECT_EQ(v[3], 0x01) << "there is no function 9";
}

// Slot n of projector 1 or 2 holding these bytes.
void StoreSlot(CKordexDevice& device, int nProjector, int nSlot, const std::vector<uint8_t>& vBytes)
{
    // A slot is 64 bytes with the length at byte 2 and the text from byte 3, the rest being zero.
    // At most 61 bytes fit; a longer text would be copied past the end of the vector.
    std::vector<uint8_t> vSlot(64, 0);
    vSlot[2] = static_cast<uint8_t>(vBytes.size());
    std::copy(vBytes.begin(), vBytes.end(), vSlot.begin() + 3);
    // Slot 13 of projector 2 lies at 0x3400 + 64 * 13 = 0x3740. Projector 1 has room for 16 slots
    // before the second range begins.
    device.WriteRegisters((nProjector == 2 ? 0x3400u : 0x3000u) + 64u * uint32_t(nSlot),
                          vSlot.data(), vSlot.size());
}

TEST(KordexDevice, ProjectorQueriesAnswerOnTheirPortAfterTheAcknowledgement)
{
    const std::vector<uint8_t> vOn = {'O', 'N'};
    const std::vector<uint8_t> vOff = {'O', 'F', 'F'};
    const std::vector<uint8_t> vLamp = {'L', '='};
    const struct
    {
        const char* pszName;
        uint8_t byProjector;
        uint8_t byCode;
        bool bPowerOn;                               // the projector's power bit before the query
        // Three states matter: no value lets the device form the reply from its state, a filled
        // vector is sent as it is, and an empty vector means the projector says nothing.
        std::optional<std::vector<uint8_t>> vSet;    // a set reply, else from the state
        std::vector<uint8_t> vPortData;              // empty: no port data
        bool bStatusPush;
    } aCases[] = {
        {"power off, #1", 1, 0xB1, false, std::nullopt, vOff, false},
        {"power on, #1", 1, 0xB1, true, std::nullopt, vOn, false},
        {"power on, #2", 2, 0xB1, true, std::nullopt, vOn, false},
        {"lamp from state, #1", 1, 0xB2, false, std::nullopt, {'L', '=', '1', '2', '3', '4'}, true},
        {"lamp from state, #2", 2, 0xB2, false, std::nullopt, {'L', '=', '7'}, true},
        {"set power reply", 1, 0xB1, true, std::vector<uint8_t>{0x06, 0x0D}, {0x06, 0x0D}, false},
        {"set lamp reply", 2, 0xB2, true, std::vector<uint8_t>{'9'}, {'9'}, true},
        {"silent power", 2, 0xB1, true, std::vector<uint8_t>{}, {}, false},
        {"silent lamp still reports hours", 1, 0xB2, true, std::vector<uint8_t>{}, {}, true},
        {"power-on test code is no query", 1, 0x81, false, std::nullopt, {}, false},
        {"group has no port", 0, 0xB1, true, std::nullopt, {}, false},
    };
    for (const auto& c : aCases)
    {
        CKordexDevice device(SimTest::Factory());
        // Slots 9 and 10 supply the replies for power on and off, slot 13 the text in front of the
        // lamp hours. Both projectors get them, so the rows for either one can be checked alike.
        for (int p = 1; p <= 2; ++p)
        {
            StoreSlot(device, p, 9, vOn);
            StoreSlot(device, p, 10, vOff);
            StoreSlot(device, p, 13, vLamp);
        }
        device.SetLampHours(1, 1234);
        device.SetLampHours(2, 7);
        // The power bit is kept in status byte 3 for projector 1 and in byte 6 for projector 2. It
        // is set before the query because the reply is chosen from it.
        const size_t nState = c.byProjector == 2 ? 6 : 3;
        device.SetStatusByte(int(nState), c.bPowerOn ? 0x01 : 0x00);
        if (c.vSet)
            device.SetProjectorReply(c.byProjector,
                                     c.byCode == 0xB1 ? DEVPROJ_POWER : DEVPROJ_LAMP, c.vSet);
        const std::vector<uint8_t> vRequest = Request(0x55, {c.byProjector, c.byCode});
        const auto vAnswers = device.Handle(vRequest.data(), vRequest.size());
        ASSERT_FALSE(vAnswers.empty()) << c.pszName;
        EXPECT_EQ(vAnswers[0], KordexFrame::Build(0x95, {c.byProjector, c.byCode})) << c.pszName;
        // Walks through the frames in the order they must come: acknowledgement, port data, status
        // report. An expected frame moves it on by one, so the final size check also rules out
        // extra frames.
        size_t nNext = 1;
        if (!c.vPortData.empty())
        {
            ASSERT_GT(vAnswers.size(), nNext) << c.pszName;
            EXPECT_EQ(vAnswers[nNext++],
                      CKordexDevice::PortData(c.byProjector == 2 ? 0x40 : 0x20, c.vPortData))
                << c.pszName;
        }
        if (c.bStatusPush)
        {
            ASSERT_GT(vAnswers.size(), nNext) << c.pszName;
            // The expected report is built after the request was handled, so the pushed one has to
            // match the device's state at that point, lamp hours included.
            EXPECT_EQ(vAnswers[nNext++], device.StatusReport(0x81)) << c.pszName;
        }
        EXPECT_EQ(vAnswers.size(), nNext) << c.pszName;
    }
}

TEST(KordexDevice, LampHoursAreLittleEndianWordsOfTheStatusReport)
{
    CKordexDevice device(SimTest::Factory());
    device.SetLampHours(1, 0x1234);
    device.SetLampHours(2, 0xABCD);
    device.SetLampHours(3, 0xFFFF); // no such projector: nothing changes
    const std::vector<uint8_t> v = device.StatusReport(0x81);
    // The hours of projector 1 occupy status bytes 4 and 5, those of projector 2 bytes 7 and 8.
    // The 3 added to the index skips the frame header.
    EXPECT_EQ(v[3 + 4], 0x34);
    EXPECT_EQ(v[3 + 5], 0x12);
    EXPECT_EQ(v[3 + 7], 0xCD);
    EXPECT_EQ(v[3 + 8], 0xAB);
    EXPECT_EQ(device.LampHours(1), 0x1234);
    EXPECT_EQ(device.LampHours(2), 0xABCD);
}

TEST(KordexDevice, InfraredLearningCanFailStaySilentOrComeLate)
{
    const struct
    {
        const char* pszName;
        stDEVIRLEARN stIr;
        uint8_t byOperation;
        int nAnswers;
        uint8_t byStatus;
        bool bStored;      // the code at 0x2000 is non-zero afterwards
        uint32_t dwDelayMs;
    } aCases[] = {
        {"learns", {DEVIR_LEARN, 0}, 1, 1, 0x02, true, 0},
        {"learns late", {DEVIR_LEARN, 250}, 1, 1, 0x02, true, 250},
        {"fails", {DEVIR_FAIL, 0}, 1, 1, 0x01, false, 0},
        {"fails late", {DEVIR_FAIL, 40}, 1, 1, 0x01, false, 40},
        {"silent", {DEVIR_SILENT, 0}, 1, 0, 0, false, 0},
        {"clearing is never held back", {DEVIR_SILENT, 300}, 2, 1, 0x41, false, 0},
    };
    for (const auto& c : aCases)
    {
        CKordexDevice device(SimTest::Factory());
        device.SetIrLearn(c.stIr);
        stDEVEVENT stEvent;
        const std::vector<uint8_t> vRequest = Request(0x60, {c.byOperation, 0x11});
        // The delay is handed back in stEvent beside the answer, so the test compares a number and
        // does not measure time.
        const auto vAnswers = device.Handle(vRequest.data(), vRequest.size(), &stEvent);
        ASSERT_EQ(static_cast<int>(vAnswers.size()), c.nAnswers) << c.pszName;
        if (c.nAnswers)
        {
            EXPECT_EQ(vAnswers[0][3], c.byStatus) << c.pszName;
            EXPECT_EQ(vAnswers[0][4], 0x11) << c.pszName;
        }
        // The false rows rely on the slot being empty in the factory contents; a failed or silent
        // attempt must leave it that way.
        EXPECT_EQ(device.ReadRegisters(0x2000, 128) != std::vector<uint8_t>(128, 0), c.bStored)
            << c.pszName;
        EXPECT_EQ(stEvent.dwDelayMs, c.dwDelayMs) << c.pszName;
    }
}

TEST(KordexDevice, AgentSearchPollAndShutdownNotice)
{
    CKordexDevice device(SimTest::Factory());
    const std::vector<uint8_t> vSearch = {0xFC, 0x10, 0x10, 0xFD};
    auto vAnswers = device.HandleAgent(vSearch.data(), vSearch.size());
    ASSERT_EQ(vAnswers.size(), 1u);
    const std::vector<uint8_t>& vReply = vAnswers[0];
    ASSERT_EQ(vReply.size(), 18u);
    // The reply uses the same framing as a request, so the request check has to turn it down, or
    // one side could take an answer for a question.
    EXPECT_EQ(LumorFrame::CheckRequest(vReply.data(), vReply.size()), -1) << "not a request";
    EXPECT_EQ(vReply[1], 0x50);
    EXPECT_EQ(std::vector<uint8_t>(&vReply[8], &vReply[14]), device.ReadRegisters(0x0052, 6));
    EXPECT_EQ(vReply[16], KordexFrame::GetChecksum(18, vReply.data()));

    // A poll carries the six bytes stored at 0x0020, and the device answers only when they are its
    // own. Changing the last byte further down is enough to make it stay silent.
    std::vector<uint8_t> vMac = device.ReadRegisters(0x0020, 6);
    const std::vector<uint8_t> vPoll = LumorFrame::Build(0x11, vMac);
    device.SetPowerRequest(1);
    vAnswers = device.HandleAgent(vPoll.data(), vPoll.size());
    ASSERT_EQ(vAnswers.size(), 1u);
    EXPECT_EQ(vAnswers[0], LumorFrame::Build(0x51, {1}));

    vMac[5] ^= 0xFF;
    const std::vector<uint8_t> vOtherPoll = LumorFrame::Build(0x11, vMac);
    EXPECT_TRUE(device.HandleAgent(vOtherPoll.data(), vOtherPoll.size()).empty())
        << "a poll for another controller";

    // The notice gets no answer, so its effect can be seen only in the counter and in the stored
    // seconds, 0x2C = 44.
    const std::vector<uint8_t> vNotice = LumorFrame::Build(0x12, {0x2C});
    EXPECT_TRUE(device.HandleAgent(vNotice.data(), vNotice.size()).empty());
    EXPECT_EQ(device.ShutdownNotices(), 1);
    EXPECT_EQ(device.LastShutdownSeconds(), 0x2C);
}

TEST(KordexDevice, UnsolicitedReportsCarryTheLiveStatus)
{
    CKordexDevice device(SimTest::Factory());
    device.SetStatusByte(24, 0x5A);
    device.SetStatusByte(16, 0x11);
    const struct
    {
        uint8_t byCode;
        size_t nLength;
        size_t nProbe;
        uint8_t byValue;
    } aCases[] = {{0x81, 21, 3 + 11, 0x21}, {0x83, 13, 3 + 0, 0x11}, {0x84, 6, 3, 0x5A}};
    // The lengths are 5 bytes of framing plus the status bytes carried: 16 for 0x81, 8 for 0x83
    // and 1, byte 24, for 0x84. The 0x21 expected in byte 11 is not set by the test; it is the
    // factory routing of source 1 to output #1 and source 2 to output #2.
    for (const auto& c : aCases)
    {
        const std::vector<uint8_t> v = device.StatusReport(c.byCode);
        ASSERT_EQ(v.size(), c.nLength) << int(c.byCode);
        EXPECT_EQ(CheckedLength(v), static_cast<int>(c.nLength));
        EXPECT_EQ(v[c.nProbe], c.byValue) << int(c.byCode);
    }
    const std::vector<uint8_t> vPort = CKordexDevice::PortData(0x40, {'O', 'K', '\r'});
    EXPECT_EQ(CheckedLength(vPort), 12);
    EXPECT_EQ(vPort[3], 0x40);
}
} // namespace

// After a live command the unit reports what changed: the status bytes, and the levels where
// they can change.
TEST(KordexDevice, LiveCommandsAreFollowedByStatusReports)
{
    struct stCASE
    {
        const char* pszName;
        std::vector<uint8_t> vRequest;
        std::vector<uint8_t> vCodes;
        int nByte; // a status byte the first report carries, with its value
        uint8_t byValue;
    };
    const stCASE aCases[] = {
        {"power on", Request(0x51, {1, 0x01}), {0x81, 0x83}, 1, 0x01},
        {"mode #4", Request(0x56, {0x03, 0}), {0x81, 0x83}, 2, 0x06},
        {"route USB-C to output #2", Request(0x6A, {2, 5}), {0x81}, 11, 0x51},
        {"projector #2 input #3", Request(0x55, {2, 0x13}), {0x81}, 6, 0x08},
        {"motor #1 up", Request(0x52, {0x01, 0x01}), {0x81}, 9, 0x10},
        {"mute of mic #1", Request(0x57, {5, 0, 0xB2}), {0x83}, 22, 0xB2},
        {"a register write reports nothing", WriteRequest(0x0300, {8}), {}, 0, 0},
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        CKordexDevice device(SimTest::Factory());
        ASSERT_FALSE(One(device, c.vRequest).empty());
        // One has already carried out the command and dropped its reports. LiveReports builds them
        // again from the request code and the current state.
        const auto vReports = device.LiveReports(c.vRequest[2]);
        std::vector<uint8_t> vCodes;
        for (const auto& vReport : vReports)
        {
            EXPECT_EQ(CheckedLength(vReport), static_cast<int>(vReport.size()));
            vCodes.push_back(vReport[2]);
        }
        EXPECT_EQ(vCodes, c.vCodes);
        if (vReports.empty())
            continue;
        // 0x81 carries status bytes 0-15, 0x83 bytes 16-23.
        const int nFirst = vReports[0][2] == 0x81 ? 0 : 16;
        // Byte 22 in a 0x83 report is at 3 + 22 - 16 = 9. The whole byte is compared, so 0x51 also
        // shows that output #1 kept source 1 when #2 was switched to source 5.
        EXPECT_EQ(vReports[0][3 + c.nByte - nFirst], c.byValue);
    }
}

// A tested external protocol row is kept with the bytes the controller held for it.
TEST(KordexDevice, TestedProtocolRowsAreLogged)
{
    CKordexDevice device(SimTest::Factory());
    std::vector<uint8_t> vRow(128, 0xFF);
    vRow[0] = 3;
    vRow[1] = 4;
    vRow[2] = 0;
    vRow[3] = 2;
    vRow[4] = 0x0D;
    vRow[5] = 0x0A;
    // Rows are numbered from 1 and take 128 bytes each, so row 19 starts at 0x1000 + 128 * 18 =
    // 0x1900. Row 33 would start at 0x2000, where the infrared codes begin, and is therefore
    // answered but not logged.
    device.WriteRegisters(0x1000 + 128 * 18, vRow.data(), vRow.size());
    ASSERT_FALSE(One(device, Request(0x61, {19})).empty());
    ASSERT_FALSE(One(device, Request(0x61, {33})).empty()) << "answered, nothing to log";
    const auto vTests = device.ExternalTests();
    ASSERT_EQ(vTests.size(), 1u);
    EXPECT_EQ(vTests[0].nRow, 19);
    EXPECT_EQ(vTests[0].vRow, vRow);
}
