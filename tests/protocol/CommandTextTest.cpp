#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/CommandText.h"

using CommandText::EParse;

namespace
{
struct stFORMATROW
{
    std::vector<uint8_t> vBytes;
    const char* pszHex;
    const char* pszChar;
};

// Formatting in both display modes; each text reads back to the same bytes.
const stFORMATROW s_aFormatRows[] = {
    {{0x41, 0x20, 0x0D, 0xFF}, "41 20 0D FF", "A SP 0D FF"},
    {{0x02, 0x50, 0x4F, 0x4E, 0x20, 0x0D}, "02 50 4F 4E 20 0D", "02 P O N SP 0D"},
    {{0x21, 0x7E, 0x7F, 0x1F, 0x80, 0x00}, "21 7E 7F 1F 80 00", "! ~ 7F 1F 80 00"},
    {{0x35, 0x30}, "35 30", "5 0"},
    {{}, "", ""},
};
} // namespace

TEST(CommandText, FormatsBothModesAndReadsBack)
{
    for (const stFORMATROW& row : s_aFormatRows)
    {
        SCOPED_TRACE(row.pszHex);
        EXPECT_EQ(CommandText::Format(row.vBytes, false), row.pszHex);
        EXPECT_EQ(CommandText::Format(row.vBytes, true), row.pszChar);
        for (const char* pszText : {row.pszHex, row.pszChar})
        {
            const CommandText::stPARSE parsed = CommandText::Parse(pszText);
            ASSERT_TRUE(parsed.Ok()) << pszText;
            EXPECT_EQ(parsed.vBytes, row.vBytes) << pszText;
        }
        EXPECT_EQ(CommandText::Reformat(row.pszHex, true), row.pszChar);
        EXPECT_EQ(CommandText::Reformat(row.pszChar, false), row.pszHex);
    }
}

namespace
{
struct stPARSEROW
{
    const char* pszText;
    EParse eResult;
    std::vector<uint8_t> vBytes; // when Ok
    size_t nPiece = 0;           // when refused: the offending token
    size_t nOffset = 0;
    size_t nLength = 0;
};

const stPARSEROW s_aParseRows[] = {
    {"cr lf", EParse::Ok, {0x0D, 0x0A}},
    {"Sp cR Lf", EParse::Ok, {0x20, 0x0D, 0x0A}},
    {"5", EParse::Ok, {0x35}},    // one character is a character, not a hex digit
    {"0d Ff", EParse::Ok, {0x0D, 0xFF}},
    {"01  02", EParse::Ok, {0x01, 0x02}},   // two blanks: no byte between
    {"  01 02  ", EParse::Ok, {0x01, 0x02}}, // blanks at either end
    {"   ", EParse::Ok, {}},
    {"105", EParse::BadPiece, {}, 0, 0, 3},
    {"01 1G", EParse::BadPiece, {}, 1, 3, 2},
    {"ZZ", EParse::BadPiece, {}, 0, 0, 2},
    {"01 02 -1", EParse::BadPiece, {}, 2, 6, 2},
    {"+1", EParse::BadPiece, {}, 0, 0, 2},
    {"0x", EParse::BadPiece, {}, 0, 0, 2},
    {"\t", EParse::BadPiece, {}, 0, 0, 1},   // a tab is no separator and no character
    {"41\t42", EParse::BadPiece, {}, 0, 0, 5},
    {"\xC3\xA9", EParse::BadPiece, {}, 0, 0, 2}, // a non-ASCII character is no byte
    {"SPX", EParse::BadPiece, {}, 0, 0, 3},
};
} // namespace

TEST(CommandText, ReadsPiecesAndRefusesWhatIsNoByte)
{
    for (const stPARSEROW& row : s_aParseRows)
    {
        SCOPED_TRACE(row.pszText);
        const CommandText::stPARSE parsed = CommandText::Parse(row.pszText);
        EXPECT_EQ(parsed.eResult, row.eResult);
        EXPECT_EQ(parsed.vBytes, row.vBytes);
        if (row.eResult != EParse::Ok)
        {
            EXPECT_EQ(parsed.nPiece, row.nPiece);
            EXPECT_EQ(parsed.nOffset, row.nOffset);
            EXPECT_EQ(parsed.nLength, row.nLength);
        }
    }
}

// A slot holds 61 bytes: the 61st token is stored, the 62nd refuses the text rather than
// being cut off while the box still shows it. Extra blanks do not count.
TEST(CommandText, RefusesTextPastTheLimit)
{
    std::string strText;
    for (size_t i = 0; i < CommandText::s_nSlotBytes; ++i)
        strText += (i == 30 ? "  " : " ") + std::string("AA");
    CommandText::stPARSE parsed = CommandText::Parse(strText);
    ASSERT_TRUE(parsed.Ok());
    EXPECT_EQ(parsed.vBytes.size(), CommandText::s_nSlotBytes);

    const size_t nOffset = strText.size() + 1;
    strText += " 0D";
    parsed = CommandText::Parse(strText);
    EXPECT_EQ(parsed.eResult, EParse::TooLong);
    EXPECT_TRUE(parsed.vBytes.empty());
    EXPECT_EQ(parsed.nPiece, CommandText::s_nSlotBytes);
    EXPECT_EQ(parsed.nOffset, nOffset);

    // Other users pass their own limit; the text that does not read is returned unchanged.
    EXPECT_EQ(CommandText::Parse("01 02 03", 2).eResult, EParse::TooLong);
    EXPECT_EQ(CommandText::Reformat("50 4F 57 ZZ", true), "50 4F 57 ZZ");
}

// The checksum token: the sum of the bytes read so far after the first, modulo 128, so a text
// can hold a whole controller frame. Only the checksum-reading form takes it.
TEST(CommandText, ChecksumTokenCompletesAFrame)
{
    struct stROW
    {
        const char* pszText;
        std::vector<uint8_t> vBytes;
    };
    const stROW aRows[] = {
        {"FA 13 55 01 81 CS FB", {0xFA, 0x13, 0x55, 0x01, 0x81, 0x6A, 0xFB}},
        {"fa 13 55 01 81 cs fb", {0xFA, 0x13, 0x55, 0x01, 0x81, 0x6A, 0xFB}},
        {"cs", {0x00}},                 // nothing before it
        {"FA Cs", {0xFA, 0x00}},        // only the first byte before it
        {"FA 7F 02 CS CS", {0xFA, 0x7F, 0x02, 0x01, 0x02}}, // a checksum counts in the next
        {"C S", {0x43, 0x53}},
    };
    for (const stROW& row : aRows)
    {
        SCOPED_TRACE(row.pszText);
        const CommandText::stPARSE parsed = CommandText::ParseWithChecksum(row.pszText, 124);
        ASSERT_TRUE(parsed.Ok());
        EXPECT_EQ(parsed.vBytes, row.vBytes);
    }
    EXPECT_EQ(CommandText::Parse("FA 13 CS").eResult, EParse::BadPiece);
    EXPECT_EQ(CommandText::ParseWithChecksum("01 02 CS", 2).eResult, EParse::TooLong);
    EXPECT_EQ(CommandText::ParseWithChecksum("01 CSX", 124).eResult, EParse::BadPiece);
}
