/*
 * Checks the bytes CKordexFunc puts on the wire, by attaching it to a fake link that keeps the
 * frames it is given. A test prepares the configuration record or the device address, calls a
 * builder, then takes the frames and compares them as hex text. A builder returns 1 when it has
 * sent a frame and 0 when its arguments leave nothing to send. TakeSent also empties the link's
 * list, so a check sees just what was sent since the previous take. Field writes need one more
 * step, since an answer has to be fed back through RxD before the write goes out.
 */
#include "protocol/KordexFunc.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/protocol/FakeLink.h"

namespace
{
class CKordexCommandTest : public ::testing::Test
{
protected:
    void SetUp() override { m_func.AttachNetwork(&m_link); }

    // Declared before m_func and therefore destroyed after it, because SetUp hands m_func the
    // address of this link.
    CFakeLink m_link;
    CKordexFunc m_func;
};

TEST_F(CKordexCommandTest, EveryBuilderSendsItsFrame)
{
    // Static storage lets the lambdas below name these arrays without capturing them.
    static const uint8_t abyWrite[2] = {0xC0, 0xA8};
    static const uint8_t abyFw[3] = {1, 2, 3};
    const struct
    {
        const char* pszName;
        std::function<int(CKordexFunc&)> fnSend;
        // The message number is not the command byte: status is message 0x02 but goes out as 42,
        // while read block is 0A in both. The two system commands share message 0x00 and differ in
        // their payload byte.
        int nMsg;
        // FA, address, command, payload, checksum, FB. The checksum is the low seven bits of the
        // sum from the address to the end of the payload: the write block row adds up to 0x1A8,
        // which leaves 28. Register addresses and counts go low byte first, so a count of 256 is
        // 00 01.
        const char* pszFrame;
        uint32_t dwTimeoutMs;
    } aCases[] = {
        {"read block", [](CKordexFunc& f) { return f.ReadBlock(0x0000, 18); }, 0x0A,
         "FA 13 0A 00 00 00 00 12 00 2F FB", 1000},
        {"read 256", [](CKordexFunc& f) { return f.ReadBlock(0x3700, 256); }, 0x0A,
         "FA 13 0A 00 37 00 00 00 01 55 FB", 1000},
        {"write block", [](CKordexFunc& f) { return f.WriteBlock(0x0020, abyWrite, 2, 250); }, 0x0B,
         "FA 13 0B 20 00 00 00 02 00 C0 A8 28 FB", 250},
        {"firmware data", [](CKordexFunc& f) { return f.FirmwareData(0x1000, abyFw, 3); }, 0x0E,
         "FA 13 0E 00 10 00 00 03 00 01 02 03 3A FB", 1000},
        {"firmware end", [](CKordexFunc& f) { return f.FirmwareEnd(0x12345678); }, 0x0F,
         "FA 13 0F 78 56 34 12 36 FB", 1000},
        {"keep-alive", [](CKordexFunc& f) { return f.SystemCommand(KSYS_KEEPALIVE); }, 0x00,
         "FA 13 40 00 53 FB", 1000},
        {"factory reset", [](CKordexFunc& f) { return f.SystemCommand(KSYS_FACTORY_RESET); }, 0x00,
         "FA 13 40 03 56 FB", 1000},
        {"status", [](CKordexFunc& f) { return f.RequestStatus(); }, 0x02, "FA 13 42 55 FB", 1000},
        {"identity", [](CKordexFunc& f) { return f.RequestIdentity(); }, 0x05, "FA 13 45 58 FB",
         1000},
        {"clock request", [](CKordexFunc& f) { return f.RequestClock(); }, 0x0C, "FA 13 4C 5F FB",
         1000},
        {"set clock Tuesday 2024-03-05 14:07:09",
         [](CKordexFunc& f)
         {
             stKORDEXCLOCK clock;
             clock.nYear = 2024;
             clock.nMonth = 3;
             clock.nDay = 5;
             // Goes out as 03, since the wire counts weekdays from 1; the year goes out as 2024 -
             // 2000 = 24, or 18 in hex.
             clock.nDayOfWeek = 2;
             clock.nHour = 14;
             clock.nMinute = 7;
             clock.nSecond = 9;
             return f.SetClock(clock);
         },
         0x0D, "FA 13 4D 18 03 05 03 0E 07 09 21 FB", 1000},
        {"RTC enable", [](CKordexFunc& f) { return f.RtcEnable(); }, 0x0D,
         "FA 13 4D 52 54 43 00 00 00 00 49 FB", 1000},
        {"RTC reset", [](CKordexFunc& f) { return f.RtcReset(); }, 0x0D,
         "FA 13 4D 00 00 00 00 00 00 00 60 FB", 1000},
        {"connect", [](CKordexFunc& f) { return f.Connect(true); }, 0x10, "FA 13 50 01 64 FB",
         1000},
        {"disconnect", [](CKordexFunc& f) { return f.Connect(false); }, 0x10, "FA 13 50 00 63 FB",
         1000},
        {"power start mode 2",
         [](CKordexFunc& f) { return f.SystemPower(ESystemPower::StartMode2); }, 0x11,
         "FA 13 51 01 81 66 FB", 1000},
        {"motor",
         [](CKordexFunc& f) { return f.MoveMotor(0, EMotorAction::Down, EMotorForm::Single); },
         0x12, "FA 13 52 01 02 68 FB", 1000},
        {"projector cut", [](CKordexFunc& f) { return f.ProjectorCommand(1, 0xA2); }, 0x15,
         "FA 13 55 01 A2 0B FB", 1000},
        {"mode", [](CKordexFunc& f) { return f.SelectMode(2, EModeCode::SoundSet); }, 0x16,
         "FA 13 56 12 00 7B FB", 1000},
        {"audio level", [](CKordexFunc& f) { return f.SetAudioLevel(6, 0x85); }, 0x17,
         "FA 13 57 06 00 85 75 FB", 1000},
        {"saver preview", [](CKordexFunc& f) { return f.ScreenSaverPreview(); }, 0x1F,
         "FA 13 5F 01 73 FB", 1000},
        {"IR", [](CKordexFunc& f) { return f.IrClear(1, 0x03); }, 0x20,
         "FA 13 60 02 13 08 FB", 1000},
        {"external test", [](CKordexFunc& f) { return f.ExternalTest(2, 3); }, 0x21,
         "FA 13 61 24 18 FB", 1000},
        {"HDMI route USB-C to output 1", [](CKordexFunc& f) { return f.HdmiRoute(1, 5); }, 0x2A,
         "FA 13 6A 01 05 03 FB", 1000},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(c.fnSend(m_func), 1);
        const auto vSent = m_link.TakeSent();
        // A wrong count ends the test here, because the lines below index vSent[0].
        ASSERT_EQ(vSent.size(), 1u);
        EXPECT_EQ(vSent[0].nMsg, c.nMsg);
        EXPECT_EQ(HexText(vSent[0].vFrame), c.pszFrame);
        EXPECT_EQ(vSent[0].dwTimeoutMs, c.dwTimeoutMs);
        // The controller cuts the frame by the command table's shape of the request.
        EXPECT_EQ(KordexFrame::CheckRequest(vSent[0].vFrame.data(), vSent[0].vFrame.size()),
                  static_cast<int>(vSent[0].vFrame.size()));
    }
}

// The operating commands the pages send, by their typed builders: command byte and payload of
// every frame, in order. An empty list: nothing is sent.
TEST_F(CKordexCommandTest, TypedCommandsSendTheControllersBytes)
{
    // The inner lambda copies the three arguments, because it runs in the loop below, after this
    // call has returned. It drops MoveMotor's result, so a refused motor shows only as an empty
    // list of frames.
    const auto motor = [](int nMotor, EMotorAction eAction, EMotorForm eForm)
    { return [=](CKordexFunc& f) { f.MoveMotor(nMotor, eAction, eForm); }; };
    // Each motor owns two bits in both payload bytes, motor #1 the lowest two and motor #2 the
    // next two; the action is 01 up, 10 down, 00 stop. The pair form sets both selector bits and
    // fills the other motor's action with 11, so #1 up is 03 and 0C + 01 = 0D. The single form
    // sets one selector bit, so #2 down is 04 08.
    const struct
    {
        const char* pszName;
        std::function<void(CKordexFunc&)> fnSend;
        // SoundSet adds 0x10 to the mode index, so mode #5 is 14, whereas Live sends the bare
        // index and ends at mode #4. IR learn and clear put the function number in the upper four
        // bits and the IR mask in the lower four: function 5 with mask 0x04 is 54. Clearing all
        // takes one frame for each function from 1 to 8, with the full mask F.
        std::vector<const char*> vFrames; // command and payload
    } aCases[] = {
        // The screen motor page: both selector bits, the other motor's action 11.
        {"pair #1 up", motor(0, EMotorAction::Up, EMotorForm::Pair), {"52 03 0D"}},
        {"pair #1 down", motor(0, EMotorAction::Down, EMotorForm::Pair), {"52 03 0E"}},
        {"pair #1 stop", motor(0, EMotorAction::Stop, EMotorForm::Pair), {"52 03 0C"}},
        {"pair #2 up", motor(1, EMotorAction::Up, EMotorForm::Pair), {"52 0C 07"}},
        {"pair #2 down", motor(1, EMotorAction::Down, EMotorForm::Pair), {"52 0C 0B"}},
        {"pair #2 stop", motor(1, EMotorAction::Stop, EMotorForm::Pair), {"52 0C 03"}},
        // The controller test page: one selector bit, the other motor's bits 00.
        {"single #1 up", motor(0, EMotorAction::Up, EMotorForm::Single), {"52 01 01"}},
        {"single #1 stop", motor(0, EMotorAction::Stop, EMotorForm::Single), {"52 01 00"}},
        {"single #1 down", motor(0, EMotorAction::Down, EMotorForm::Single), {"52 01 02"}},
        {"single #2 up", motor(1, EMotorAction::Up, EMotorForm::Single), {"52 04 04"}},
        {"single #2 stop", motor(1, EMotorAction::Stop, EMotorForm::Single), {"52 04 00"}},
        {"single #2 down", motor(1, EMotorAction::Down, EMotorForm::Single), {"52 04 08"}},
        {"no motor #3", motor(2, EMotorAction::Up, EMotorForm::Pair), {}},
        {"system off", [](CKordexFunc& f) { f.SystemPower(ESystemPower::Off); }, {"51 01 00"}},
        {"start mode #1", [](CKordexFunc& f) { f.SystemPower(ESystemPower::StartMode1); },
         {"51 01 01"}},
        {"live mode #1", [](CKordexFunc& f) { f.SelectMode(0, EModeCode::Live); }, {"56 00 00"}},
        {"live mode #4", [](CKordexFunc& f) { f.SelectMode(3, EModeCode::Live); }, {"56 03 00"}},
        {"live mode #5 has no code", [](CKordexFunc& f) { f.SelectMode(4, EModeCode::Live); }, {}},
        {"sound set mode #1", [](CKordexFunc& f) { f.SelectMode(0, EModeCode::SoundSet); },
         {"56 10 00"}},
        {"sound set mode #5", [](CKordexFunc& f) { f.SelectMode(4, EModeCode::SoundSet); },
         {"56 14 00"}},
        {"no mode #6", [](CKordexFunc& f) { f.SelectMode(5, EModeCode::SoundSet); }, {}},
        {"group power on", [](CKordexFunc& f) { f.ProjectorPower(0, true); }, {"55 00 01"}},
        {"projector #2 off", [](CKordexFunc& f) { f.ProjectorPower(2, false); }, {"55 02 00"}},
        {"projector #2 input #3", [](CKordexFunc& f) { f.ProjectorInput(2, 3); }, {"55 02 13"}},
        {"no input #5", [](CKordexFunc& f) { f.ProjectorInput(1, 5); }, {}},
        {"projector #1 cut", [](CKordexFunc& f) { f.ProjectorPicture(1, true); }, {"55 01 21"}},
        {"projector #1 show", [](CKordexFunc& f) { f.ProjectorPicture(1, false); }, {"55 01 22"}},
        {"no projector #3", [](CKordexFunc& f) { f.ProjectorPower(3, true); }, {}},
        {"IR learn input select 1 on IR 3", [](CKordexFunc& f) { f.IrLearn(5, 0x04); },
         {"60 01 54"}},
        {"IR clear", [](CKordexFunc& f) { f.IrClear(2, 0x01); }, {"60 02 21"}},
        {"IR clear all",
         [](CKordexFunc& f) { f.IrClearAll(); },
         {"60 02 1F", "60 02 2F", "60 02 3F", "60 02 4F", "60 02 5F", "60 02 6F", "60 02 7F",
          "60 02 8F"}},
        {"IR test picture cut", [](CKordexFunc& f) { f.IrTest(3); }, {"55 01 A2"}},
        {"IR test input select 4", [](CKordexFunc& f) { f.IrTest(8); }, {"55 01 94"}},
        {"no IR function 9", [](CKordexFunc& f) { f.IrTest(9); }, {}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        c.fnSend(m_func);
        std::vector<std::string> vSent;
        for (const auto& sent : m_link.TakeSent())
        {
            // Drops FA and the address in front, and the checksum and FB behind, which leaves
            // command and payload.
            const std::vector<uint8_t> vBody(sent.vFrame.begin() + 2, sent.vFrame.end() - 2);
            vSent.push_back(HexText(vBody));
        }
        // Comparing whole lists also checks the number and order of the frames, which the eight
        // frames of IR clear all depend on.
        EXPECT_EQ(vSent, std::vector<std::string>(c.vFrames.begin(), c.vFrames.end()));
    }
}

// The source's mute acts on the current mode's channel; a mode index of 5..7 names no source
// (counted on, it would be a microphone's channel), so nothing is sent.
TEST_F(CKordexCommandTest, SourceMuteNeedsAModeWithASource)
{
    stKORDEXCONFIG& config = *m_func.GetConfig();
    // Channel levels start at byStatus[17], with the sources of the five modes before the
    // microphones. This level gives mode index 5 something to hit: taken as a channel, it would
    // mute mic #1 by sending A2.
    config.byStatus[17 + 5] = 0x22; // mic #1
    // Bit 7 is the mute flag and the bits below it the level, so unmuting 0x90 has to send 10.
    config.byStatus[17 + 4] = 0x90; // mode #5, muted
    // The mode index starts at bit 1, so index 4 is stored as 8.
    config.byStatus[2] = 4 << 1;
    EXPECT_EQ(m_func.SetAudioMute(0, EMute::Unmute), 1);
    EXPECT_EQ(HexText(m_link.TakeSent()[0].vFrame), "FA 13 57 04 00 10 7E FB");
    for (const uint8_t byMode : {5, 6, 7})
    {
        config.byStatus[2] = static_cast<uint8_t>(byMode << 1);
        EXPECT_EQ(m_func.SetAudioMute(0, EMute::Mute), 0) << int(byMode);
        EXPECT_TRUE(m_link.TakeSent().empty());
    }
}

TEST_F(CKordexCommandTest, NothingToSendSendsNothing)
{
    // One byte over the limit, so the too-long case really has as many bytes as it claims and is
    // refused for its length alone.
    std::vector<uint8_t> vData(KordexFrame::s_nMaxWriteData + 1, 0x11);
    const struct
    {
        const char* pszName;
        std::function<int(CKordexFunc&)> fnSend;
    } aCases[] = {
        {"read count 0", [](CKordexFunc& f) { return f.ReadBlock(0, 0); }},
        {"write count 0", [&](CKordexFunc& f) { return f.WriteBlock(0, vData.data(), 0, 1000); }},
        {"write above the write buffer", [&](CKordexFunc& f)
         { return f.WriteBlock(0, vData.data(), KordexFrame::s_nMaxWriteData + 1, 1000); }},
        {"write without data", [](CKordexFunc& f) { return f.WriteBlock(0, nullptr, 4, 1000); }},
        {"firmware chunk count 0",
         [&](CKordexFunc& f) { return f.FirmwareData(0, vData.data(), 0); }},
        {"audio channel 7", [](CKordexFunc& f) { return f.SetAudioLevel(7, 0); }},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(c.fnSend(m_func), 0);
        EXPECT_TRUE(m_link.TakeSent().empty());
    }

    // The largest write still fits in one frame.
    EXPECT_EQ(m_func.WriteBlock(0x2000, vData.data(), KordexFrame::s_nMaxWriteData, 1000), 1);
    const auto vSent = m_link.TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    // 8189 data bytes and 11 around them: FA, address, command, four register address bytes, two
    // count bytes, checksum and FB.
    EXPECT_EQ(vSent[0].vFrame.size(), 8200u);
    // The count, low byte first: 0x1FFD is 8189.
    EXPECT_EQ(vSent[0].vFrame[7], 0xFD);
    EXPECT_EQ(vSent[0].vFrame[8], 0x1F);
    EXPECT_EQ(vSent[0].vFrame.back(), 0xFB);
}

TEST_F(CKordexCommandTest, FramesCarryTheRecordsAddressByte)
{
    // The address byte is taken from the link's device information for each request, so a change
    // here shows in the next frame without attaching the link again.
    m_link.m_info.stIdent.byAddress = 0x21;
    m_func.RequestIdentity();
    EXPECT_EQ(HexText(m_link.TakeSent()[0].vFrame), "FA 21 45 66 FB");
    // An address of zero is not sent as 00; the frame falls back to 13.
    m_link.m_info.stIdent.byAddress = 0;
    m_func.RequestIdentity();
    EXPECT_EQ(HexText(m_link.TakeSent()[0].vFrame), "FA 13 45 58 FB");
}

TEST_F(CKordexCommandTest, WriteRangeWritesTheRecordAtItsRegisterAddress)
{
    // A reference to the record that m_func itself sends from, so what is stored through it is
    // what the next WriteRange picks up.
    stKORDEXCONFIG& config = *m_func.GetConfig();
    // The HDMI page's EDID choices: registers 0x0400..0x0404.
    for (int i = 0; i < 5; ++i)
        config.byReg0400[i] = static_cast<uint8_t>(0xE1 + i);
    // The call names only a register address and a count, and the data come from the record, where
    // byReg0400[0] lies at 0x0400. Without a third argument the timeout is 1000 ms.
    EXPECT_EQ(m_func.WriteRange(0x0400, 5), 1);
    // Register 0x0023 lies three bytes into the block that starts at 0x0020, hence index 3.
    config.byReg0020[3] = 0xAA;
    config.byReg0020[4] = 0xBB;
    EXPECT_EQ(m_func.WriteRange(0x0023, 2, 300), 1);

    const auto vSent = m_link.TakeSent();
    ASSERT_EQ(vSent.size(), 2u);
    EXPECT_EQ(HexText(vSent[0].vFrame), "FA 13 0B 00 04 00 00 05 00 E1 E2 E3 E4 E5 16 FB");
    EXPECT_EQ(vSent[0].nMsg, 0x0B);
    EXPECT_EQ(vSent[0].dwTimeoutMs, 1000u);
    EXPECT_EQ(HexText(vSent[1].vFrame), "FA 13 0B 23 00 00 00 02 00 AA BB 28 FB");
    EXPECT_EQ(vSent[1].dwTimeoutMs, 300u);
}

TEST_F(CKordexCommandTest, MuteHelperSetsClearsOrAddsBit7)
{
    stKORDEXCONFIG& config = *m_func.GetConfig();
    // SetAudioMute counts channels from 1, while the status bytes and the frame count from 0:
    // channel 3 is byStatus[19] and goes out as 02.
    config.byStatus[17 + 2] = 0x13; // channel 3
    // Argument 0 means the current source. The mode in byStatus[2] is not set in this test, so the
    // last case relies on mode index 0, which leads to this byte.
    config.byStatus[17 + 0] = 0x91; // channel 1, muted
    const struct
    {
        int nChannel;
        // Toggle adds 0x80 within one byte and the carry is lost, so a second toggle undoes the
        // first: 0x91 + 0x80 = 0x111 leaves 0x11.
        EMute eMute;
        // The muted and unmuted frames of channel 3 both end in checksum 7F, because the mute bit
        // lies outside the seven bits that are kept. The level byte has to be compared to tell
        // them apart.
        const char* pszFrame;
    } aCases[] = {
        {3, EMute::Mute, "FA 13 57 02 00 93 7F FB"},
        {3, EMute::Unmute, "FA 13 57 02 00 13 7F FB"},
        {3, EMute::Toggle, "FA 13 57 02 00 93 7F FB"}, // level + 0x80
        {0, EMute::Toggle, "FA 13 57 00 00 11 7B FB"}, // current source 0 = channel 1: 0x91 + 0x80
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(m_func.SetAudioMute(c.nChannel, c.eMute), 1);
        const auto vSent = m_link.TakeSent();
        ASSERT_EQ(vSent.size(), 1u);
        EXPECT_EQ(HexText(vSent[0].vFrame), c.pszFrame)
            << "channel " << c.nChannel << " request " << int(c.eMute);
    }
    // Channel 8 would be index 7 on the wire, which SetAudioLevel refuses as well.
    EXPECT_EQ(m_func.SetAudioMute(8, EMute::Mute), 0);
}
} // namespace

// Writes reach the register areas too, and a range never runs across two parts of the record.
TEST_F(CKordexCommandTest, WritesReachEveryPartOfTheRecord)
{
    stKORDEXCONFIG& config = *m_func.GetConfig();
    config.byArea3000[0x40] = 0x41;
    config.byArea3000[0x41] = 0x0D;
    EXPECT_EQ(m_func.WriteBlock(0x3040, config.byArea3000 + 0x40, 2, 1000), 1);
    // The same write by another route: WriteBlock is given a pointer to the data, while WriteRange
    // finds byArea3000 + 0x40 from the address. The two frames must be equal.
    EXPECT_EQ(m_func.WriteRange(0x3040, 2, 0), 1);
    // The last byte of its area, at 0x1000 + 0xFFF = 0x1FFF. A range may end exactly there, but
    // the same start with a count of 2 is refused below.
    config.byArea1000[0xFFF] = 0x77;
    EXPECT_EQ(m_func.WriteRange(0x1FFF, 1), 1);
    auto vSent = m_link.TakeSent();
    ASSERT_EQ(vSent.size(), 3u);
    EXPECT_EQ(vSent[0].vFrame, vSent[1].vFrame);
    EXPECT_EQ(vSent[1].dwTimeoutMs, 0u) << "fire and forget";
    // Nine bytes make 26 characters of hex text, which covers the frame up to and including the
    // count.
    EXPECT_EQ(HexText(vSent[2].vFrame).substr(0, 26), "FA 13 0B FF 1F 00 00 01 00");

    // A range that crosses a boundary is refused as a whole; its first byte, which does lie in the
    // area, is not written either.
    EXPECT_EQ(m_func.WriteRange(0x1FFF, 2), 0) << "0x2000 is another area";
    // Block 0x0000 holds 18 bytes, 0x00 to 0x11, and this range would reach 0x13.
    EXPECT_EQ(m_func.WriteRange(0x0010, 4), 0) << "past the end of block 0x0000";
    EXPECT_EQ(m_func.WriteRange(0x0012, 1), 0) << "between blocks";
    EXPECT_TRUE(m_link.TakeSent().empty());

    const stFIELD* pField = FieldCatalog::Find("hdmi.mode1.multiview");
    ASSERT_NE(pField, nullptr);
    config.byReg0400[0x11] = 0x02;
    // Returns 1 although just the read request has gone out by now; the new value waits for the
    // answer.
    EXPECT_EQ(m_func.WriteField(*pField, 3), 1);
    // The byte holds the speaker source too: it is read first, and the write carries the
    // controller's speaker bits (5, set by someone else meanwhile) with the new layout.
    vSent = m_link.TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(HexText(vSent[0].vFrame).substr(0, 26), "FA 13 0A 11 04 00 00 01 00");
    // The answer brings speaker bits 5 where the record still has 2. The layout belongs in the
    // upper four bits, so the write must carry 0x30 + 0x05 = 0x35; built from the record's old
    // byte it would be 0x32 and undo the other change.
    const auto vAnswer = FakeAnswer::ReadBlock(0x0411, {0x05});
    // Handling the answer is what sends the held write, so the next take finds one frame without
    // another call to a builder.
    m_func.RxD(m_link, vAnswer.data(), vAnswer.size());
    vSent = m_link.TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(HexText(vSent[0].vFrame).substr(0, 29), "FA 13 0B 11 04 00 00 01 00 35");
    // The record has to take over the merged byte too, or a later WriteRange across this register
    // would send the old speaker bits.
    EXPECT_EQ(config.byReg0400[0x11], 0x35);
}
