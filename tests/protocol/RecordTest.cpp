#include "protocol/KordexInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/DebugTrace.h"
#include "protocol/KordexFunc.h"
#include "tests/protocol/FakeLink.h"

namespace
{
// Every member's place is pinned: the export file, the pages and the controller's register
// map all rely on this packed layout.
TEST(KordexRecord, LayoutIsPackedMemberAfterMember)
{
    // The name takes 40 bytes (20 two-byte units) after the single address byte, so the version
    // starts at 1 + 40 = 41, and its 4 bytes put the HDMI part at 45. One padding byte after
    // byAddress would shift all that follows.
    EXPECT_EQ(offsetof(stKORDEXIDENT, byAddress), 0u);
    EXPECT_EQ(offsetof(stKORDEXIDENT, szDeviceName), 1u);
    EXPECT_EQ(offsetof(stKORDEXIDENT, byFwVersion), 41u);
    EXPECT_EQ(offsetof(stKORDEXIDENT, stHdmiInfo), 45u);
    EXPECT_EQ(offsetof(stKORDEXIDENT, byIdentExtra), 85u);
    EXPECT_EQ(offsetof(stKORDEXIDENT, nReadIndex), 89u);
    EXPECT_EQ(offsetof(stKORDEXIDENT, bReadDone), 93u);
    EXPECT_EQ(sizeof(stKORDEXIDENT), 97u);
    EXPECT_EQ(sizeof(stHDMIINFO), 40u);

    // Offsets follow the order of declaration, not of register addresses: the large areas lie as
    // 3000, 2000, 3400, 1000. A block's size is the distance to the next offset, for byReg0000 34
    // - 16 = 18 bytes.
    const struct
    {
        const char* pszMember;
        size_t nOffset;
        size_t nExpected;
    } aConfig[] = {
        {"byLiveStatus", offsetof(stKORDEXCONFIG, byLiveStatus), 0},
        {"byReg0000", offsetof(stKORDEXCONFIG, byReg0000), 16},
        {"byReg0020", offsetof(stKORDEXCONFIG, byReg0020), 34},
        {"byReg0040", offsetof(stKORDEXCONFIG, byReg0040), 63},
        {"byReg0050", offsetof(stKORDEXCONFIG, byReg0050), 72},
        {"byReg0060", offsetof(stKORDEXCONFIG, byReg0060), 84},
        {"byReg0070", offsetof(stKORDEXCONFIG, byReg0070), 100},
        {"byReg0080", offsetof(stKORDEXCONFIG, byReg0080), 115},
        {"byReg0100", offsetof(stKORDEXCONFIG, byReg0100), 131},
        {"byReg0200", offsetof(stKORDEXCONFIG, byReg0200), 217},
        {"byReg0300", offsetof(stKORDEXCONFIG, byReg0300), 445},
        {"byReg0400", offsetof(stKORDEXCONFIG, byReg0400), 477},
        {"byReg0700", offsetof(stKORDEXCONFIG, byReg0700), 589},
        {"byReg0780", offsetof(stKORDEXCONFIG, byReg0780), 619},
        {"bySpare", offsetof(stKORDEXCONFIG, bySpare), 649},
        {"byStatus", offsetof(stKORDEXCONFIG, byStatus), 657},
        {"byStatusTail", offsetof(stKORDEXCONFIG, byStatusTail), 705},
        {"byArea3000", offsetof(stKORDEXCONFIG, byArea3000), 706},
        {"byArea2000", offsetof(stKORDEXCONFIG, byArea2000), 1730},
        {"byArea3400", offsetof(stKORDEXCONFIG, byArea3400), 5826},
        {"byArea1000", offsetof(stKORDEXCONFIG, byArea1000), 6850},
    };
    for (const auto& m : aConfig)
        EXPECT_EQ(m.nOffset, m.nExpected) << m.pszMember;
    // The last area closes the part: 6850 + 4096 = 10946. With the 97 identity bytes in front the
    // whole record has 97 + 10946 = 11043.
    EXPECT_EQ(sizeof(stKORDEXCONFIG), 10946u);
    EXPECT_EQ(offsetof(stKORDEXINFO, stConfig), 97u);
    EXPECT_EQ(sizeof(stKORDEXINFO), 11043u);
}

// The identity texts sit at odd addresses of the packed record (both do in stKORDEXINFO): they
// are stored and read by a byte copy, so the sanitizers' alignment check stays quiet.
TEST(KordexRecord, IdentTextsAtOddAddresses)
{
    // strRead differs from strStored where the field sets the limit: it holds 20 units, and
    // reading stops at the first zero unit, so a text with a zero inside comes back as the part
    // before it.
    const struct
    {
        std::u16string strStored;
        std::u16string strRead;
    } aCases[] = {
        {u"KORDEX-7", u"KORDEX-7"},
        {u"ABCDEFGHIJKLMNOPQRST", u"ABCDEFGHIJKLMNOPQRST"}, // all 20 units, no terminator
        {u"ABCDEFGHIJKLMNOPQRSTUVW", u"ABCDEFGHIJKLMNOPQRST"}, // cut at 20
        {std::u16string(u"TQ\0.220", 7), u"TQ"},
        {u"\u00C4\uD55C", u"\u00C4\uD55C"},
        {u"", u""},
    };
    // With the record on a multiple of 4, offset 1 is sure to be an odd address. A packed struct
    // may otherwise be placed at an odd address itself, and the name would then be even.
    alignas(4) stKORDEXINFO info{};
    ASSERT_EQ(reinterpret_cast<uintptr_t>(&info.stIdent.szDeviceName) % 2, 1u);
    for (const auto& c : aCases)
    {
        // Non-zero filler makes a missing terminator visible: after "TQ" is stored, a read without
        // one would run on into the 0xEE bytes.
        std::memset(&info.stIdent.szDeviceName, 0xEE, sizeof(info.stIdent.szDeviceName));
        SetIdentText(&info.stIdent.szDeviceName, c.strStored);
        // This field is not refilled, so it still holds the previous case's text: "TQ" has to hide
        // the 20 units left by the case before it.
        SetIdentText(&info.stIdent.stHdmiInfo.szModelName, c.strStored);
        EXPECT_EQ(IdentText(&info.stIdent.szDeviceName), c.strRead);
        EXPECT_EQ(IdentText(&info.stIdent.stHdmiInfo.szModelName), c.strRead);
    }
    // Nothing beside the texts is touched.
    EXPECT_EQ(info.stIdent.byAddress, 0);
    // These bytes lie right behind the two texts, at 41 and 85, so a 21st unit of the text that is
    // cut would show up here.
    EXPECT_EQ(info.stIdent.byFwVersion[0], 0);
    EXPECT_EQ(info.stIdent.byIdentExtra[0], 0);
}

// An offset is the block's own offset plus the distance from its first address: 0x0011 gives 16 +
// 17 = 33. The next block, at 0x0020, gives 34, because the unheld addresses 0x0012 to 0x001F take
// no room in the record.
TEST(KordexRecord, RegisterAddressesMapToTheirBlocks)
{
    const struct
    {
        uint32_t dwAddress;
        int nOffset; // -1: not held in the record
    } aCases[] = {
        {0x0000, 16},  {0x0011, 33},     {0x0012, -1},    {0x001F, -1},   {0x0020, 34},
        {0x003C, 62},  {0x003D, -1},     {0x0040, 63},    {0x0048, 71},   {0x0049, -1},
        {0x0050, 72},  {0x005B, 83},     {0x005C, -1},    {0x0060, 84},   {0x006F, 99},
        {0x0070, 100}, {0x007E, 114},    {0x007F, -1},    {0x0080, 115},  {0x008F, 130},
        {0x0090, -1},  {0x00FF, -1},     {0x0100, 131},   {0x0155, 216},  {0x0156, -1},
        {0x0200, 217}, {0x02E3, 444},    {0x02E4, -1},    {0x0300, 445},  {0x031F, 476},
        {0x0320, -1},  {0x0400, 477},    {0x046F, 588},   {0x0470, -1},   {0x0700, 589},
        {0x071D, 618}, {0x071E, -1},     {0x0780, 619},   {0x079D, 648},  {0x079E, -1},
        {0x0FFF, -1},  {0x1000, 6850},   {0x1FFF, 10945}, {0x2000, 1730}, {0x2FFF, 5825},
        {0x3000, 706}, {0x33FF, 1729},   {0x3400, 5826},  {0x37FF, 6849}, {0x3800, -1},
        {0xA000, -1},  {0xFFFFFFFF, -1},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(RegisterOffset(c.dwAddress), c.nOffset) << std::hex << c.dwAddress;
}

// After the start address is translated, bytes run on in record order. The data behind 0x0011
// therefore lands in block 0x0020, although counting addresses would put it in the gap from
// 0x0012. The return value is the number of bytes stored.
TEST(KordexRecord, StoreRegistersMapsOnlyTheStartAddress)
{
    // Values begin at 1 so that a stored byte stands out from the zeroed record; only the last one
    // wraps to 0.
    std::vector<uint8_t> vData(256);
    for (size_t i = 0; i < vData.size(); ++i)
        vData[i] = static_cast<uint8_t>(i + 1);

    stKORDEXCONFIG config{};
    // 16 bytes at 0x0010 run from the end of block 0x0000 into block 0x0020.
    EXPECT_EQ(StoreRegisters(&config, 16, 0x0010, vData.data()), 16);
    EXPECT_EQ(config.byReg0000[16], 1);
    EXPECT_EQ(config.byReg0000[17], 2);
    EXPECT_EQ(config.byReg0020[0], 3);
    EXPECT_EQ(config.byReg0020[13], 16);
    // Two of the 16 bytes went to the first block and 14 to this one, so index 14 is the first
    // left alone.
    EXPECT_EQ(config.byReg0020[14], 0);

    // Data for unmapped addresses is dropped.
    const stKORDEXCONFIG empty{};
    stKORDEXCONFIG untouched{};
    for (uint32_t dwAddress : {0x0012u, 0x3800u, 0xA000u})
        EXPECT_EQ(StoreRegisters(&untouched, 16, dwAddress, vData.data()), 0);
    // Comparing the whole record also catches a byte stored in some other place.
    EXPECT_EQ(std::memcmp(&untouched, &empty, sizeof(empty)), 0);

    // A copy running past the end of the configuration part is cut there.
    EXPECT_EQ(StoreRegisters(&config, 256, 0x1FFC, vData.data()), 4);
    EXPECT_EQ(config.byArea1000[4095], 4);
    // Counts of zero or below store nothing.
    EXPECT_EQ(StoreRegisters(&config, 0, 0x0000, vData.data()), 0);
    EXPECT_EQ(StoreRegisters(&config, -5, 0x0000, vData.data()), 0);
}

// The block table places every block's and area's first register at its member of the record.
TEST(KordexRecord, EveryBlockStartsAtItsMember)
{
    stKORDEXCONFIG config{};
    const struct
    {
        const uint8_t* pBlock;
        uint32_t dwAddress;
    } aCases[] = {
        {config.byReg0000, 0x0000},  {config.byReg0020, 0x0020},  {config.byReg0040, 0x0040},
        {config.byReg0050, 0x0050},  {config.byReg0060, 0x0060},  {config.byReg0070, 0x0070},
        {config.byReg0080, 0x0080},  {config.byReg0100, 0x0100},  {config.byReg0200, 0x0200},
        {config.byReg0300, 0x0300},  {config.byReg0400, 0x0400},  {config.byReg0700, 0x0700},
        {config.byReg0780, 0x0780},  {config.byArea1000, 0x1000}, {config.byArea2000, 0x2000},
        {config.byArea3000, 0x3000}, {config.byArea3400, 0x3400},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(RegisterPtr(&config, c.dwAddress), c.pBlock) << std::hex << c.dwAddress;
}

// The sequence is not sorted by address: 0x0060 and 0x0100 come before 0x0020. The 13 counts add
// up to 633, exactly the stretch from offset 16 to bySpare at 649.
TEST(KordexRecord, ReadAllTableInItsOrder)
{
    const uint16_t awHead[13][2] = {
        {0x0000, 18}, {0x0060, 16},  {0x0100, 86}, {0x0020, 29},  {0x0040, 9},
        {0x0050, 12}, {0x0200, 228}, {0x0300, 32}, {0x0400, 112}, {0x0070, 15},
        {0x0080, 16}, {0x0700, 30},  {0x0780, 30},
    };
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ(GetReadAllEntry(i).wAddress, awHead[i][0]) << i;
        EXPECT_EQ(GetReadAllEntry(i).wCount, awHead[i][1]) << i;
    }
    // Forty pages of 256 bytes cover 0x1000 to 0x37FF without a gap; the last starts at 0x1000 +
    // 256 * 39 = 0x3700.
    for (int i = 13; i < 53; ++i)
    {
        EXPECT_EQ(GetReadAllEntry(i).wAddress, 0x1000 + 256 * (i - 13)) << i;
        EXPECT_EQ(GetReadAllEntry(i).wCount, 256) << i;
    }
    EXPECT_EQ(GetReadAllEntry(52).wAddress, 0x3700);
    // This entry has no place in the record (RegisterOffset gives -1 for 0xA000), so code walking
    // the table cannot count on an offset for each entry.
    EXPECT_EQ(GetReadAllEntry(53).wAddress, 0xA000);
    EXPECT_EQ(GetReadAllEntry(53).wCount, 16);
    EXPECT_EQ(FindReadAllEntry(0x0020), 3);
    EXPECT_EQ(FindReadAllEntry(0xA000), 53);
    // 0x0021 lies inside the range of entry 3, but only an exact start address is found.
    EXPECT_EQ(FindReadAllEntry(0x0021), -1);
}

// The accessors of the protocol object work on the active link's record.
class CKordexAccessorTest : public ::testing::Test
{
protected:
    void SetUp() override { m_func.AttachNetwork(&m_link); }
    // The sink outlasts the fixture, so it is removed after each test; later traces would
    // otherwise still go to the collecting function.
    void TearDown() override { Trace::SetSink(nullptr); }
    stKORDEXIDENT& Ident() { return m_link.m_info.stIdent; }
    stKORDEXCONFIG& Config() { return m_link.m_info.stConfig; }

    // Declared before m_func and so destroyed after it, which keeps the attached link alive as
    // long as its user.
    CFakeLink m_link;
    CKordexFunc m_func;
};

TEST(KordexAccessors, NoLinkMeansNone)
{
    CKordexFunc func;
    uint8_t abyData[2] = {1, 2};
    EXPECT_FALSE(func.IsReady());
    EXPECT_EQ(func.GetConfig(), nullptr);
    EXPECT_EQ(func.GetIdentity(), nullptr);
    EXPECT_EQ(func.StoreRegisters(2, 0x0000, abyData), 0);
    EXPECT_EQ(func.GetBoardType(), -1);
    EXPECT_FALSE(func.IsBoardType0());
    EXPECT_EQ(func.CompareFirmware1901(), -1);
    EXPECT_EQ(func.GetAudioLevel(1), 0);
    EXPECT_EQ(func.Connect(true), 0);
    EXPECT_EQ(func.WriteBlock(0x0000, abyData, 2, 1000), 0);
    func.ReadAllStep(-1, false);
    func.OnRxTimeout(KMSG_SYSTEM);
}

TEST_F(CKordexAccessorTest, SerialLinkIsPreferredOverNetworkLink)
{
    CFakeLink serial;
    m_func.AttachSerial(&serial);
    EXPECT_EQ(m_func.ActiveLink(), &serial);
    EXPECT_EQ(m_func.GetConfig(), &serial.m_info.stConfig);
    m_func.RequestIdentity();
    EXPECT_EQ(serial.TakeSent().size(), 1u);
    EXPECT_TRUE(m_link.TakeSent().empty());
    // Detaching makes the network link active again. It is also needed because serial is local and
    // is gone before m_func is.
    m_func.AttachSerial(nullptr);
    EXPECT_EQ(m_func.GetConfig(), &m_link.m_info.stConfig);
}

// A link is attached from SetUp on, yet that alone is not enough: an address byte of 0 counts as
// not ready.
TEST_F(CKordexAccessorTest, ReadyFollowsTheAddressByte)
{
    EXPECT_FALSE(m_func.IsReady());
    Ident().byAddress = 0x13;
    EXPECT_TRUE(m_func.IsReady());
}

// A plain function serves as the sink and cannot capture anything, so the text is gathered at
// namespace scope. It is appended, never replaced.
std::string s_sTrace;
void CaptureTrace(std::string_view sv)
{
    s_sTrace += sv;
}

// The whole name has to match, without regard to case: "TQ.22" is too short, "TQ.2200" too long.
TEST_F(CKordexAccessorTest, BoardTypeOfTheHdmiModel)
{
    Trace::SetEnabled(true);
    Trace::SetSink(&CaptureTrace);
    const struct
    {
        std::u16string sModel;
        int nType;
    } aCases[] = {
        {u"TQ.220", 0},   {u"tq.220", 0}, {u"Tq.220", 0},  {u"TQ.22", -1},
        {u"TQ.2200", -1}, {u"", -1},      {u"TQ-220", -1},
    };
    for (const auto& c : aCases)
    {
        // The copy below brings no terminator, so the zeros written here end the name and remove
        // the rest of a longer one.
        std::memset(Ident().stHdmiInfo.szModelName, 0, sizeof(Ident().stHdmiInfo.szModelName));
        std::memcpy(Ident().stHdmiInfo.szModelName, c.sModel.data(), c.sModel.size() * 2);
        s_sTrace.clear();
        EXPECT_EQ(m_func.GetBoardType(), c.nType);
        if (c.nType == 0)
            EXPECT_EQ(s_sTrace, "");
        else
            EXPECT_NE(s_sTrace.find("g_pKORDEXINFO->stHdmiInfo.szModelName = "), std::string::npos);
    }

    // The companion check needs a ready link as well.
    std::memcpy(Ident().stHdmiInfo.szModelName, u"TQ.220", 12);
    s_sTrace.clear();
    // The model matches, but the address byte is still 0, so the trace reports -1; setting the
    // address turns it into 0.
    EXPECT_FALSE(m_func.IsBoardType0());
    EXPECT_NE(s_sTrace.find("GetBoardType() == -1\n"), std::string::npos);
    Ident().byAddress = 0x13;
    s_sTrace.clear();
    EXPECT_TRUE(m_func.IsBoardType0());
    EXPECT_NE(s_sTrace.find("GetBoardType() == 0\n"), std::string::npos);
    Trace::SetEnabled(false);
}

// The version is compared byte by byte with 1, 9, 0, 1, and the first difference decides: {1, 8,
// 255, 255} is older in spite of its high tail.
TEST_F(CKordexAccessorTest, FirmwareComparedWith1901)
{
    const struct
    {
        uint8_t abyVersion[4];
        int nExpected;
    } aCases[] = {
        {{1, 9, 0, 0}, -1},     {{1, 9, 0, 1}, 0}, {{1, 9, 0, 2}, 1},
        {{1, 8, 255, 255}, -1}, {{2, 0, 0, 0}, 1}, {{0, 0, 0, 0}, -1},
    };
    for (const auto& c : aCases)
    {
        std::memcpy(Ident().byFwVersion, c.abyVersion, 4);
        EXPECT_EQ(m_func.CompareFirmware1901(), c.nExpected)
            << int(c.abyVersion[0]) << "." << int(c.abyVersion[1]);
    }
}

// Channel n reads byStatus[16 + n] for 1 to 7. Channel 0 means the current source, taken from bits
// 1-3 of byStatus[2]: 0x08 gives source 4, hence channel 5 and byStatus[21] = 0x15. Source 5
// yields 0 although channel 6 holds 0x16.
TEST_F(CKordexAccessorTest, AudioLevelOfAChannelOrTheCurrentSource)
{
    for (int i = 0; i < 7; ++i)
        Config().byStatus[17 + i] = static_cast<uint8_t>(0x11 + i);
    const struct
    {
        uint8_t byStatus2;
        int nChannel;
        uint8_t byLevel;
    } aCases[] = {
        {0x00, 1, 0x11}, {0x00, 7, 0x17}, {0x00, 8, 0},
        {0x00, -1, 0},   {0x00, 0, 0x11}, // source 0 -> channel 1
        {0x08, 0, 0x15},                  // bits 1-3 = 4 -> channel 5
        {0xF9, 0, 0x15},                  // other bits do not count
        {0x0A, 0, 0},                     // source 5
        {0x0E, 0, 0},                     // source 7
    };
    for (const auto& c : aCases)
    {
        Config().byStatus[2] = c.byStatus2;
        EXPECT_EQ(m_func.GetAudioLevel(c.nChannel), c.byLevel)
            << "status2 " << int(c.byStatus2) << " channel " << c.nChannel;
    }
}
} // namespace
