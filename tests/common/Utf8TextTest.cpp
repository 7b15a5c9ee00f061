// Texts that reach a terminal, the journal or a JSON report: valid UTF-8 kept, what is not
// marked, control characters written out; and a controller list saved in Latin-1.
#include <string>

#include <gtest/gtest.h>

#include "common/UnitList.h"
#include "common/Utf8Text.h"

TEST(Utf8Text, PrintableKeepsCharactersAndMarksTheRest)
{
    const struct
    {
        const char* pszWhat;
        std::string strIn;
        bool bValid;
        std::string strPrintable;
    } aCases[] = {
        {"two-, three- and four-byte characters", "Caf\u00e9 \ud55c \U0001F3A5", true,
         "Caf\u00e9 \ud55c \U0001F3A5"},
        {"an escape sequence and a line end", "a\x1B[2J\r\n", true, "a\\x1B[2J\\x0D\\x0A"},
        {"DEL and a C1 control", "a\x7F" "b\u009B", true, "a\\x7Fb\\x9B"},
        {"a Latin-1 byte", "Sal\xE9", false, "Sal\uFFFD"},
        {"an overlong slash", "\xC0\xAF", false, "\uFFFD\uFFFD"},
        {"a surrogate", "\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},
        {"a character cut at the end", "ab\xE2\x82", false, "ab\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF5\x80\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(Utf8Text::IsValid(c.strIn), c.bValid);
        EXPECT_EQ(Utf8Text::Printable(c.strIn), c.strPrintable);
        EXPECT_TRUE(Utf8Text::IsValid(Utf8Text::Printable(c.strIn)));
    }
}

TEST(Utf8Text, ColumnsCountTerminalCells)
{
    const struct
    {
        const char* pszText;
        size_t nColumns;
    } aCases[] = {
        {"", 0},
        {"Room 12", 7},
        {"\uac15\uc758\uc2e4 1", 8},      // Hangul syllables
        {"\u6559\u5ba4", 4},                // CJK ideographs
        {"\uff21\uff22", 4},                // full-width letters
        {"e\u0301", 1},                     // a combining accent
        {"\U0001F3A5", 2},                  // a pictograph
        {"a\u200Db", 2},                    // a joiner
        {"Sal\xE9", 4},                     // a byte that starts no character
    };
    for (const auto& c : aCases)
        EXPECT_EQ(Utf8Text::Columns(c.pszText), c.nColumns) << c.pszText;
}

TEST(Utf8Text, ListSavedInLatin1IsReadAsLatin1)
{
    const auto vLatin1 = UnitList::Parse("place,room,address\r\nSal\xE9,B\xFChne,10.0.0.1\r\n");
    ASSERT_EQ(vLatin1.size(), 1u);
    EXPECT_EQ(vLatin1[0].strPlace1, "Sal\u00e9");
    EXPECT_EQ(vLatin1[0].strPlace2, "B\u00fchne");
    // A UTF-8 list is taken as it is.
    const auto vUtf8 = UnitList::Parse("place,room,address\nSal\u00e9,\ud55c,10.0.0.1\n");
    ASSERT_EQ(vUtf8.size(), 1u);
    EXPECT_EQ(vUtf8[0].strPlace1, "Sal\u00e9");
    EXPECT_EQ(vUtf8[0].strPlace2, "\ud55c");
}
