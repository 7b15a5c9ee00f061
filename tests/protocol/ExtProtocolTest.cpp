/*
 * Checks the conversion between a page's choices and a stored 128-byte row in both directions,
 * then the decoding of a controller's status bytes. Row() lays out the expected image by hand, so
 * BuildRow and ShowRow are each compared with bytes that neither produced. Command texts go
 * through the checksum-reading parser first, and its bytes become the row's data. The tests share
 * no state: each builds its own table or configuration.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/CommandText.h"
#include "protocol/ExtProtocol.h"
#include "protocol/LiveStatus.h"

using ExtProtocol::RowImage;
using ExtProtocol::stROWCHOICE;

namespace
{
// Lays out port, baud, format and data length in bytes 0 to 3 and the data from byte 4. vData may
// hold at most 124 bytes, as the copy does not check for the end of the image.
RowImage Row(uint8_t byPort, uint8_t byBaud, uint8_t byFormat, std::vector<uint8_t> vData)
{
    RowImage image;
    // Bytes past the data stay 0xFF, and the comparison of whole images in the build test covers
    // this padding too.
    image.fill(0xFF);
    image[0] = byPort;
    image[1] = byBaud;
    image[2] = byFormat;
    image[3] = static_cast<uint8_t>(vData.size());
    std::copy(vData.begin(), vData.end(), image.begin() + 4);
    return image;
}

// A row whose length byte claims 125 data bytes, one more than fit after the four leading bytes.
RowImage Overlong()
{
    RowImage image = Row(3, 4, 0, {0x01});
    image[3] = 125;
    return image;
}

// Hands back only the bytes and not whether the text was read, so the texts in the table must be
// valid ones.
std::vector<uint8_t> Parsed(const char* pszText)
{
    return CommandText::ParseWithChecksum(pszText, ExtProtocol::s_nDataBytes).vBytes;
}

struct stBUILDROW
{
    const char* pszName;
    stROWCHOICE choice;
    std::vector<uint8_t> vData;
    // The port code already in the row. It shows in the result only when the choice names no port.
    uint8_t byStoredPort;
    RowImage expected;
};
} // namespace

// The stored 128 bytes for what the page holds.
TEST(ExtProtocolRow, BuildsTheStoredImage)
{
    // The format byte holds data bits in bit 0, stop bits in bits 1-2 and parity in bits 3-4:
    // choices 1, 3 and 2 give 0x01 + 0x06 + 0x10 = 0x17.
    const stBUILDROW aRows[] = {
        {"a controller frame with its checksum, RS232 9600 8-1-NONE",
         {3, 4, 0, 0, 0},
         Parsed("FA 13 55 01 81 CS FB"),
         0xFF,
         Row(3, 4, 0x00, {0xFA, 0x13, 0x55, 0x01, 0x81, 0x6A, 0xFB})},
        {"unset lists: baud not set, the others their defaults",
         {1, {}, {}, {}, {}},
         {},
         0xFF,
         Row(1, 0xFF, 0x00, {})},
        {"half set: baud chosen on a row never set stores 8 data bits, 1 stop bit, no parity",
         {{}, 11, {}, {}, {}},
         Parsed("41 SP 0D"),
         0xFF,
         Row(0xFF, 11, 0x00, {0x41, 0x20, 0x0D})},
        {"9 data bits, stop 1.5, parity EVEN",
         {0, 13, 1, 3, 2},
         {0x01},
         0x05,
         Row(0, 13, 0x01 | 3 << 1 | 2 << 3, {0x01})},
        {"an unknown port code is kept",
         {{}, 4, 0, 0, 0},
         {},
         0x05,
         Row(0x05, 4, 0x00, {})},
    };
    for (const stBUILDROW& row : aRows)
    {
        SCOPED_TRACE(row.pszName);
        EXPECT_EQ(ExtProtocol::BuildRow(row.choice, row.vData, row.byStoredPort), row.expected);
    }
}

// 124 data bytes fill the row; a text of 125 pieces is refused, never cut.
TEST(ExtProtocolRow, HoldsAtMost124Bytes)
{
    std::string strText;
    // Single blanks and two-digit hex match what ShowRow writes, so the text can be compared
    // unchanged further down.
    for (size_t i = 0; i < ExtProtocol::s_nDataBytes; ++i)
        strText += (i ? " " : "") + CommandText::FormatByte(uint8_t(i), false);
    const CommandText::stPARSE parsed =
        CommandText::ParseWithChecksum(strText, ExtProtocol::s_nDataBytes);
    ASSERT_TRUE(parsed.Ok());
    const RowImage image = ExtProtocol::BuildRow({3, 4, 0, 0, 0}, parsed.vBytes, 0xFF);
    EXPECT_EQ(image[3], 124);
    // Data byte 123 lands at 4 + 123 = 127, the last byte of the image.
    EXPECT_EQ(image[127], 123);
    EXPECT_EQ(ExtProtocol::ShowRow(image).strText, strText);

    // CS is a valid token here, so the refusal comes from the limit and not from a bad piece.
    EXPECT_EQ(CommandText::ParseWithChecksum(strText + " CS", ExtProtocol::s_nDataBytes).eResult,
              CommandText::EParse::TooLong);
}

// What the page shows for a stored row.
TEST(ExtProtocolRow, ShowsTheStoredRow)
{
    struct stSHOWROW
    {
        const char* pszName;
        RowImage row;
        ExtProtocol::stROWVIEW view;
    };
    // 0x01 | 2 << 1 | 1 << 3 is 0x0D and reads back as 1, 2 and 1. With baud 0x20 the format byte
    // 0x00 is ignored, though it would otherwise show three zeros; baud 0 is a real choice. Parity
    // 3 leaves only the parity empty.
    const stSHOWROW aRows[] = {
        {"a full row", Row(6, 4, 0x01 | 2 << 1 | 1 << 3, {0xFA, 0x13}), {6, 4, 1, 2, 1, "FA 13"}},
        {"never set: no port and no serial settings",
         Row(0xFF, 0xFF, 0x1F, {}),
         {{}, {}, {}, {}, {}, ""}},
        {"never set whatever its format byte holds",
         Row(3, 0x20, 0x00, {}),
         {3, {}, {}, {}, {}, ""}},
        {"an unknown port and an invalid parity show no choice",
         Row(5, 0, 3 << 3, {0x0D}),
         {{}, 0, 0, 0, {}, "0D"}},
        {"a length beyond the row shows no text", Overlong(), {3, 4, 0, 0, 0, ""}},
    };
    for (const stSHOWROW& row : aRows)
    {
        SCOPED_TRACE(row.pszName);
        const ExtProtocol::stROWVIEW view = ExtProtocol::ShowRow(row.row);
        EXPECT_EQ(view.nPort, row.view.nPort);
        EXPECT_EQ(view.nBaud, row.view.nBaud);
        EXPECT_EQ(view.nDataBits, row.view.nDataBits);
        EXPECT_EQ(view.nStopBits, row.view.nStopBits);
        EXPECT_EQ(view.nParity, row.view.nParity);
        EXPECT_EQ(view.strText, row.view.strText);
    }
    EXPECT_EQ(ExtProtocol::DescribeRow(Row(3, 4, 0, {0xFA, 0x6A})),
              "port RS232, 9600 baud 8-1-NONE, 2 bytes: FA 6A");
    // A port without a name is printed as its hex code, and with no data the text ends at the
    // colon.
    EXPECT_EQ(ExtProtocol::DescribeRow(Row(0xFF, 0xFF, 0, {})), "port FF, serial not set, 0 bytes:");
}

// The status bytes as the test page reads them.
TEST(LiveStatus, DecodesTheStatusBytes)
{
    // Starts zeroed, so whatever is not set below reads as off or none.
    stKORDEXCONFIG config{};
    config.byLiveStatus[1] = 0x03;  // on, unnumbered projector group on
    config.byLiveStatus[2] = 0x05;  // preset #2
    config.byStatus[2] = 0x05;      // mode #3
    // The input index sits above the two flag bits: 0x0B >> 2 = 2, which is input #3.
    config.byLiveStatus[3] = 0x0B;  // #1 on, cut, input #3
    config.byLiveStatus[6] = 0x04;  // #2 off, shown, input #2
    // Two bits per motor, #1 in bits 4-5 and #2 in bits 6-7: 0x60 gives 2 (down) and 1 (up).
    config.byLiveStatus[9] = 0x60;  // motor #1 down, motor #2 up
    // The low nibble is the odd-numbered output and the high nibble the even one.
    config.byLiveStatus[11] = 0x25; // out #1 <- 5, out #2 <- 2
    config.byLiveStatus[12] = 0x03; // out #3 <- 3, out #4 <- none
    config.byStatus[23] = 0xA8;     // mic 2 muted at 40
    const LiveStatus::stSTATE state = LiveStatus::Decode(config);
    EXPECT_TRUE(state.bOn);
    EXPECT_TRUE(state.bPreset2);
    EXPECT_EQ(state.nMode, 2);
    EXPECT_TRUE(state.aProjectors[0].bPower);
    EXPECT_TRUE(state.aProjectors[0].bCut);
    EXPECT_EQ(state.aProjectors[0].nInput, 2);
    // Index 1 is the unnumbered group, so projector #2 is found at index 2.
    EXPECT_TRUE(state.aProjectors[1].bPower);
    EXPECT_FALSE(state.aProjectors[2].bPower);
    EXPECT_FALSE(state.aProjectors[2].bCut);
    EXPECT_EQ(state.aProjectors[2].nInput, 1);
    EXPECT_EQ(state.anMotors, (std::array<int, 2>{2, 1}));
    EXPECT_EQ(state.anRoutes, (std::array<int, 4>{5, 2, 3, 0}));
    // The level is kept raw, with the mute bit: 0x80 + 40 = 0xA8.
    EXPECT_EQ(state.abyLevels[6], 0xA8);
    EXPECT_EQ(LiveStatus::SourceChannel(state), 2);

    // Mode indexes 5-7 would name a microphone's channel: no source channel.
    for (uint8_t byMode = 5; byMode <= 7; ++byMode)
    {
        // The mode index starts at bit 1, so mode 5 is stored as 0x0A.
        config.byStatus[2] = static_cast<uint8_t>(byMode << 1);
        EXPECT_EQ(LiveStatus::SourceChannel(LiveStatus::Decode(config)), -1) << int(byMode);
    }
}
