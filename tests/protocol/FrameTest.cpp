/*
 * Checks the building of controller frames and the recognition of answers in received bytes.
 * Build, MakeFrame and GetChecksum are held against frames written out byte by byte, then
 * ResponseLength and CheckFrame against a separate length table. CheckFrame's result steers a
 * receiver: 0 waits for more bytes, 1 drops the first byte, and a larger number is the length of a
 * whole frame. Since the answers for the length test are made with Build, a fault there can show
 * up in the CheckFrame results too.
 */
#include "protocol/KordexFrame.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/protocol/FakeLink.h"

namespace
{
using Bytes = std::vector<uint8_t>;

TEST(KordexFrame, WorkedExamplesComeOutByteForByte)
{
    // Addresses and counts go low byte first, so a read of 256 at 0x3700 carries 00 37 00 00 and
    // 00 01. In the write the bytes from 0x13 to 0xA8 add up to 0x1A8, and the 7-bit mask leaves
    // 0x28.
    const struct
    {
        const char* pszName;
        uint8_t byCommand;
        Bytes vPayload;
        Bytes vExpected;
    } aCases[] = {
        {"connect", 0x50, {0x01}, {0xFA, 0x13, 0x50, 0x01, 0x64, 0xFB}},
        {"keep-alive", 0x40, {0x00}, {0xFA, 0x13, 0x40, 0x00, 0x53, 0xFB}},
        {"identity", 0x45, {}, {0xFA, 0x13, 0x45, 0x58, 0xFB}},
        {"read 18 at 0x0000",
         0x0A,
         {0x00, 0x00, 0x00, 0x00, 0x12, 0x00},
         {0xFA, 0x13, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x2F, 0xFB}},
        {"read 256 at 0x3700",
         0x0A,
         {0x00, 0x37, 0x00, 0x00, 0x00, 0x01},
         {0xFA, 0x13, 0x0A, 0x00, 0x37, 0x00, 0x00, 0x00, 0x01, 0x55, 0xFB}},
        {"write C0 A8 at 0x0020, sum above 0x7F",
         0x0B,
         {0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0xC0, 0xA8},
         {0xFA, 0x13, 0x0B, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0xC0, 0xA8, 0x28, 0xFB}},
        {"connected answer", 0x90, {0x01}, {0xFA, 0x13, 0x90, 0x01, 0x24, 0xFB}},
        {"factory reset", 0x40, {0x03}, {0xFA, 0x13, 0x40, 0x03, 0x56, 0xFB}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        const Bytes vFrame = KordexFrame::Build(c.byCommand, c.vPayload);
        EXPECT_EQ(HexText(vFrame), HexText(c.vExpected));
        // The checksum stands second to last. GetChecksum receives the finished frame with its
        // full size, so it has to leave out the start byte, the checksum itself and the end byte.
        EXPECT_EQ(KordexFrame::GetChecksum(static_cast<int>(vFrame.size()), vFrame.data()),
                  c.vExpected[c.vExpected.size() - 2]);
    }
}

TEST(KordexFrame, AddressByteZeroIsSentAs0x13)
{
    // Only the command at index 2 is set; MakeFrame fills in the start, address, checksum and end
    // around it. The second call reuses the buffer, which shows that the old checksum 0x58 does
    // not enter the new sum: 0x21 + 0x45 = 0x66.
    uint8_t abyFrame[5] = {0, 0, 0x45, 0, 0};
    KordexFrame::MakeFrame(abyFrame, 5, 0);
    EXPECT_EQ(HexText(Bytes(abyFrame, abyFrame + 5)), "FA 13 45 58 FB");
    KordexFrame::MakeFrame(abyFrame, 5, 0x21);
    EXPECT_EQ(HexText(Bytes(abyFrame, abyFrame + 5)), "FA 21 45 66 FB");
}

// The response-length table as the controller documentation gives it; 0 = not a response.
std::map<int, int> ExpectedLengths()
{
    // Lengths count the whole frame, including 5 bytes of framing. For 0x8A and 0xB0 they are the
    // length without data, to which the count declared in the frame is added.
    return {{0x80, 6},  {0x81, 21}, {0x82, 54}, {0x83, 13}, {0x84, 6}, {0x85, 53}, {0x8A, 11},
            {0x8B, 6},  {0x8C, 12}, {0x8D, 12}, {0x8E, 11}, {0x8F, 6}, {0x90, 6},  {0x91, 7},
            {0x92, 7},  {0x95, 7},  {0x96, 7},  {0x97, 8},  {0x98, 6}, {0x9A, 7},  {0x9B, 7},
            {0x9E, 10}, {0x9F, 6},  {0xA0, 7},  {0xA1, 5},  {0xA2, 5}, {0xA3, 5},  {0xA8, 5},
            {0xA9, 5},  {0xAA, 5},  {0xAE, 5},  {0xAF, 5},  {0xB0, 9}};
}

// A valid frame of the code; variable-length answers declare nData data bytes.
Bytes ValidFrame(uint8_t byCode, int nLength, int nData)
{
    // For 0x8A with 300 data bytes the payload is 11 - 5 + 300 = 306 bytes and the frame 311. The
    // count bytes must be set below, or the filler would declare 0x5A5A data bytes.
    Bytes vPayload(static_cast<size_t>(nLength - 5 + nData), 0x5A);
    if (byCode == 0x8A)
    {
        // 300 is 0x012C, so the low byte is 0x2C and the high byte 0x01. In 0xB0 the count sits
        // two bytes earlier, after a two-byte port instead of a four-byte address.
        vPayload[4] = static_cast<uint8_t>(nData);
        vPayload[5] = static_cast<uint8_t>(nData >> 8);
    }
    if (byCode == 0xB0)
    {
        vPayload[2] = static_cast<uint8_t>(nData);
        vPayload[3] = static_cast<uint8_t>(nData >> 8);
    }
    return KordexFrame::Build(byCode, vPayload);
}

TEST(KordexFrame, EveryResponseCodeHasItsLength)
{
    const auto mapLengths = ExpectedLengths();
    for (int nCode = 0; nCode < 256; ++nCode)
    {
        SCOPED_TRACE(nCode);
        const auto it = mapLengths.find(nCode);
        const int nLength = it == mapLengths.end() ? 0 : it->second;
        EXPECT_EQ(KordexFrame::ResponseLength(static_cast<uint8_t>(nCode)), nLength);
        if (nLength == 0)
        {
            // A well-formed frame with an unknown code loses only its first byte.
            const Bytes vFrame = KordexFrame::Build(static_cast<uint8_t>(nCode), Bytes(60, 0));
            // With 60 payload bytes the frame is 65 long, more than the longest fixed answer of
            // 54, so a lack of bytes cannot be what decides the result.
            EXPECT_EQ(KordexFrame::CheckFrame(vFrame.data(), vFrame.size()), 1);
            continue;
        }
        // Fixed-length answers run only with 0. For the two variable ones, 3 fits in the low count
        // byte, while 300 needs both.
        for (int nData : {0, 3, 300})
        {
            if (nData != 0 && nCode != 0x8A && nCode != 0xB0)
                continue;
            const Bytes vFrame = ValidFrame(static_cast<uint8_t>(nCode), nLength, nData);
            EXPECT_EQ(KordexFrame::CheckFrame(vFrame.data(), vFrame.size()), nLength + nData);
            // One byte short asks for more.
            EXPECT_EQ(KordexFrame::CheckFrame(vFrame.data(), vFrame.size() - 1), 0);
        }
    }
}

TEST(KordexFrame, FrameCheckCases)
{
    const Bytes vWrite = {0xFA, 0x13, 0x8B, 0x00, 0x1E, 0xFB};
    const Bytes vRead0 = FakeAnswer::ReadBlock(0x0000, {});
    // Most faulty frames keep a checksum that fits their bytes, so that the named defect alone
    // causes the 1. Fewer than 5 bytes, the shortest frame, are not judged even when they are
    // garbage. The unmasked checksum is the plain sum 0x13 + 0x90 + 0x01 = 0xA4, where 0x24 is
    // required. A count of 0xFFFF makes 65546 bytes; held in 16 bits that would wrap to 10 and the
    // frame would no longer wait.
    const struct
    {
        const char* pszName;
        Bytes vBytes;
        int nExpected;
    } aCases[] = {
        {"empty", {}, 0},
        {"four bytes of a frame", {0xFA, 0x13, 0x90, 0x01}, 0},
        {"whole connected answer", {0xFA, 0x13, 0x90, 0x01, 0x24, 0xFB}, 6},
        {"frame followed by more bytes", {0xFA, 0x13, 0x90, 0x01, 0x24, 0xFB, 0xFA, 0x13}, 6},
        {"leading garbage", {0x00, 0xFA, 0x13, 0x80, 0x10, 0x23, 0xFB}, 1},
        {"four bytes of garbage wait", {0x00, 0x00, 0x00, 0x00}, 0},
        {"unknown code", {0xFA, 0x13, 0x86, 0x00, 0x19, 0xFB}, 1},
        {"code below 0x80", {0xFA, 0x13, 0x10, 0x00, 0x23, 0xFB}, 1},
        {"code above 0xB0", {0xFA, 0x13, 0xB1, 0x00, 0x44, 0xFB, 0, 0, 0}, 1},
        {"wrong address byte", {0xFA, 0x14, 0x90, 0x01, 0x25, 0xFB}, 1},
        {"wrong start byte", {0xFB, 0x13, 0x90, 0x01, 0x24, 0xFB}, 1},
        {"bad end byte", {0xFA, 0x13, 0x90, 0x01, 0x24, 0xFC}, 1},
        {"bad checksum", {0xFA, 0x13, 0x90, 0x01, 0x25, 0xFB}, 1},
        {"unmasked checksum", {0xFA, 0x13, 0x90, 0x01, 0xA4, 0xFB}, 1},
        {"write answer", vWrite, 6},
        {"read answer with no data", vRead0, 11},
        {"read answer header only", Bytes(vRead0.begin(), vRead0.begin() + 9), 0},
        {"read answer declaring 0xFFFF bytes waits",
         {0xFA, 0x13, 0x8A, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0xFB},
         0},
        {"no-payload answer", {0xFA, 0x13, 0xA1, 0x34, 0xFB}, 5},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // For the empty case data() may be a null pointer, so CheckFrame must look at the size
        // before it reads a byte.
        EXPECT_EQ(KordexFrame::CheckFrame(c.vBytes.data(), c.vBytes.size()), c.nExpected);
    }
}
} // namespace
