/*
 * Checks how raw bytes are turned into readable descriptions and how a byte stream is cut into
 * pieces. Frames come either from hex text through Hex or from KordexFrame::Build, pass through
 * Describe, and are compared by name, address, count, summary and verdict. One test ties the name
 * table to the receiver's length table in both directions, so a controller answer code added to
 * one has to be added to the other. The tests share no state and can run in any order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/FrameDecode.h"
#include "protocol/FrameNames.h"
#include "protocol/KordexFrame.h"
#include "protocol/catalog/FieldCatalog.h"

namespace
{
// Digits must come in pairs, while spaces between pairs are optional: "FA 13" gives {0xFA, 0x13}.
// A lone last digit would carry p past the terminator, and std::stoi throws on text that does not
// start with a hexadecimal number.
std::vector<uint8_t> Hex(const char* psz)
{
    std::vector<uint8_t> v;
    for (const char* p = psz; *p != 0;)
    {
        if (*p == ' ')
        {
            ++p;
            continue;
        }
        v.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return v;
}

FrameDecode::stFRAMEDESC Describe(const std::vector<uint8_t>& v)
{
    return FrameDecode::Describe(v.data(), v.size());
}
} // namespace

// The table's lengths are the ones the receiver cuts answers by, and no code is named twice.
TEST(FrameNames, AnswerLengthsMatchTheReceiverAndNamesAreUnique)
{
    std::vector<std::string> vNames;
    for (const FrameNames::stCOMMAND& command : FrameNames::All())
    {
        // Controller codes below 0x80 are commands, for which the receiver's table gives length 0,
        // so only the answers can be compared.
        if (command.eProto == FrameNames::EProto::Controller && command.byCode >= 0x80)
        {
            EXPECT_EQ(command.wLength, KordexFrame::ResponseLength(command.byCode))
                << std::hex << int(command.byCode);
        }
        // Compares text, not pointers, because str is a std::string. The current name is added
        // after the loop, or it would be compared with itself.
        for (const std::string& str : vNames)
            EXPECT_NE(str, command.pszName);
        vNames.push_back(command.pszName);
    }
    // The opposite direction: a code the receiver can cut must also have a name. n is an int
    // because a uint8_t would wrap from 0xFF to 0 and the loop would not end.
    for (int n = 0x80; n <= 0xFF; ++n)
        if (KordexFrame::ResponseLength(uint8_t(n)) != 0)
        {
            EXPECT_NE(FrameNames::Find(FrameNames::EProto::Controller, uint8_t(n)), nullptr) << n;
        }
}

TEST(FrameDecode, NamesAddressesSummariesAndVerdicts)
{
    // The payload is a four-byte address and a two-byte count, both low byte first, then the data:
    // address 0x0008, one byte, value 0x08.
    const auto vWrite = KordexFrame::Build(0x0B, {0x08, 0x00, 0, 0, 0x01, 0x00, 0x08});
    const FrameDecode::stFRAMEDESC write = Describe(vWrite);
    ASSERT_TRUE(write.IsGood()) << write.Verdict();
    EXPECT_STREQ(write.Name(), "write block");
    EXPECT_EQ(write.nAddress, 0x0008);
    EXPECT_EQ(write.nCount, 1);
    EXPECT_NE(write.strSummary.find(" = "), std::string::npos) << write.strSummary;

    // nAddress is -1 where the description carries no address, which includes the read of wrong
    // length. The summary part may occur anywhere in the summary, while name and verdict must
    // match in full.
    struct stCASE
    {
        const char* pszHex;
        const char* pszName;
        int64_t nAddress;
        const char* pszSummaryPart;
        const char* pszVerdict;
    };
    // The checksum adds the bytes after the start byte and keeps the low 7 bits: for the write,
    // 13+0B+20+02+C0+A8 = 1A8, which leaves 28. The short read and the foreign address carry
    // correct checksums, so their verdicts can only come from the defect meant. Agent frames run
    // from FC to FD and have no address byte.
    const stCASE aCases[] = {
        {"FA 13 50 01 64 FB", "connect", -1, "connect", ""},
        {"FA 13 40 03 56 FB", "system", -1, "factory reset", ""},
        {"FA 13 45 58 FB", "identity request", -1, "", ""},
        {"FA 13 0A 00 37 00 00 00 01 55 FB", "read block", 0x3700, "3700, 256 bytes", ""},
        {"FA 13 0B 20 00 00 00 02 00 C0 A8 28 FB", "write block", 0x0020, "0020, 2 bytes", ""},
        {"FA 13 90 01 24 FB", "connect answer", -1, "connected", ""},
        {"FA 13 4D 18 03 05 03 0E 07 09 21 FB", "set clock", -1, "2024-03-05 14:07:09", ""},
        {"FA 13 6A 01 05 03 FB", "hdmi route", -1, "output 1 <- input 5", ""},
        // A wrong checksum, a missing byte, a foreign address byte, an unknown code.
        {"FA 13 50 01 65 FB", "connect", -1, "connect", "bad checksum (should be 64)"},
        {"FA 13 0A 00 00 00 00 12 2F FB", "read block", -1, "", "wrong length (should be 11)"},
        {"FA 14 45 59 FB", "identity request", -1, "", "foreign address byte"},
        {"FA 13 86 19 FB", "unknown", -1, "", "unknown command"},
        {"00 01 02", "bytes", -1, "", "not a frame"},
        // Agent frames.
        {"FC 10 10 FD", "agent search", -1, "", ""},
        {"FC 51 01 52 FD", "agent poll reply", -1, "power-off request", ""},
        {"FC 12 0A 1D FD", "agent shutdown notice", -1, "countdown 10 s", "bad checksum (should be 1C)"},
    };
    for (const stCASE& c : aCases)
    {
        const std::vector<uint8_t> v = Hex(c.pszHex);
        const FrameDecode::stFRAMEDESC desc = Describe(v);
        EXPECT_STREQ(desc.Name(), c.pszName) << c.pszHex;
        // Without the summary (the traffic table's first pass) the facts are the same.
        const FrameDecode::stFRAMEDESC quick = FrameDecode::Describe(v.data(), v.size(), false);
        EXPECT_EQ(quick.nAddress, desc.nAddress) << c.pszHex;
        EXPECT_EQ(quick.nCount, desc.nCount) << c.pszHex;
        EXPECT_EQ(quick.Verdict(), desc.Verdict()) << c.pszHex;
        EXPECT_TRUE(quick.strSummary.empty());
        EXPECT_EQ(desc.nAddress, c.nAddress) << c.pszHex;
        EXPECT_NE(desc.strSummary.find(c.pszSummaryPart), std::string::npos)
            << c.pszHex << ": " << desc.strSummary;
        EXPECT_EQ(desc.Verdict(), c.pszVerdict) << c.pszHex;
    }
}

TEST(FrameDecode, StatusAndIdentityAreDecoded)
{
    // 49 payload bytes and 5 of framing make the 54 bytes the receiver expects for code 0x82.
    std::vector<uint8_t> vStatus(49, 0);
    vStatus[1] = 0x01;     // system on
    // The shift binds tighter than the OR, so the byte is 0x05. Both parts count from 0 in the
    // frame and from 1 in the text: bit 0 set reads as preset 2, index 2 as mode 3.
    vStatus[2] = 0x01 | 2 << 1; // preset 2, mode index 2
    const auto desc = Describe(KordexFrame::Build(0x82, vStatus));
    EXPECT_EQ(desc.strSummary.substr(0, 35), "status: power on, preset 2, mode 3,");

    std::vector<uint8_t> vIdent(48, 0);
    const std::string strName = "ROOM 204";
    std::copy(strName.begin(), strName.end(), vIdent.begin());
    // The name occupies the first 20 bytes and the version the next four; the fourth stays 0 and
    // shows as the last part of 2.5.11.0.
    vIdent[20] = 2, vIdent[21] = 5, vIdent[22] = 11;
    const auto ident = Describe(KordexFrame::Build(0x85, vIdent));
    EXPECT_EQ(ident.strSummary.substr(0, 30), "\"ROOM 204\", firmware 2.5.11.0,");

    // The port comes first, then the data count, each in two bytes with the low one first. The
    // carriage return is not printable and appears as a dot in the text.
    const auto port = Describe(KordexFrame::Build(0xB0, {0x20, 0, 3, 0, 'O', 'N', '\r'}));
    EXPECT_EQ(port.strSummary, "port 20 (projector #1), 3 bytes \"ON.\"");
    EXPECT_TRUE(port.IsGood()) << port.Verdict();
}

TEST(FrameDecode, RegisterRangesUseTheCatalogue)
{
    const stFIELD& field = FieldCatalog::All().front();
    std::vector<uint8_t> vData(field.wBytes, 0);
    const std::string str = FrameDecode::DescribeRegisters(field.wAddress, vData.data(),
                                                           vData.size(), true);
    // rfind with position 0 can only match at the start, so this tests a prefix. The field comes
    // from the catalogue itself, so the test holds whichever entry is first.
    EXPECT_EQ(str.rfind(field.strName + " = ", 0), 0u) << str;
    // A long range names a few fields and counts the rest.
    const std::string strMany = FrameDecode::DescribeRegisters(0x0000, nullptr, 18, false, 2);
    EXPECT_NE(strMany.find(", +"), std::string::npos) << strMany;
}

// Pieces: whole frames, garbage up to the next start byte, a bad frame never swallows the next.
TEST(FrameDecode, StreamIsCutIntoPieces)
{
    // vPieces lists the expected piece lengths in order. bFinal says that no more bytes will
    // follow, so an unfinished frame is given out instead of waited for.
    struct stCASE
    {
        const char* pszHex;
        bool bFinal;
        std::vector<size_t> vPieces;
    };
    // The 0x8A frame declares 2 data bytes and so needs 13 in all; with 10 present the FA inside
    // it must not be taken for a new frame.
    const stCASE aCases[] = {
        {"FA 13 90 01 24 FB FA 13 80 00 13 FB", false, {6, 6}},
        {"00 11 FA 13 90 01 24 FB", false, {2, 6}},
        {"FA 13 90 01", false, {}},
        {"FA 13 90 01", true, {4}},
        // A 0x8A whose data holds a start byte waits for all of it.
        {"FA 13 8A 00 00 00 00 02 00 FA", false, {}},
        // Truncated answer followed by a good one: both keep their rows.
        {"FA 13 90 01 FA 13 80 00 13 FB", false, {4, 6}},
        {"FA 13 86 19 FB FC 10 10 FD", false, {5, 4}},
    };
    for (const stCASE& c : aCases)
    {
        const std::vector<uint8_t> v = Hex(c.pszHex);
        std::vector<size_t> vGot;
        size_t nAt = 0;
        while (nAt < v.size())
        {
            const size_t n = FrameDecode::NextPiece(v.data() + nAt, v.size() - nAt, c.bFinal);
            // Zero means that more bytes are needed. Without the break nAt would stand still and
            // the loop would never end.
            if (n == 0)
                break;
            vGot.push_back(n);
            nAt += n;
        }
        EXPECT_EQ(vGot, c.vPieces) << c.pszHex;
    }
}
