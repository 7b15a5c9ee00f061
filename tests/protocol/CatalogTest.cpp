#include <cstring>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "protocol/catalog/FieldCatalog.h"

namespace
{
std::unique_ptr<stKORDEXCONFIG> Zeroed()
{
    auto p = std::make_unique<stKORDEXCONFIG>();
    std::memset(p.get(), 0, sizeof *p);
    return p;
}

const stFIELD& Field(const char* pszName)
{
    const stFIELD* pField = FieldCatalog::Find(pszName);
    EXPECT_NE(pField, nullptr) << pszName;
    static const stFIELD s_empty;
    return pField != nullptr ? *pField : s_empty;
}
} // namespace

// Every row of the catalogue: a unique name, inside one block or area of the record, a range
// its bits can hold, distinct value codes and names.
TEST(FieldCatalog, EveryFieldIsWellFormed)
{
    std::set<std::string> setNames;
    for (const stFIELD& field : FieldCatalog::All())
    {
        SCOPED_TRACE(field.strName);
        EXPECT_TRUE(setNames.insert(field.strName).second) << "duplicate name";
        EXPECT_FALSE(field.strDescription.empty());
        EXPECT_NE(FieldCatalog::BlockOf(field), nullptr) << "outside the record";
        for (char ch : field.strName)
            EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '.' ||
                        ch == '_')
                << "name character " << ch;
        if (field.IsNumeric())
        {
            EXPECT_TRUE(field.wBytes == 1 || field.wBytes == 2 || field.wBytes == 4);
            EXPECT_LE(field.byShift + field.byBits, 8 * field.wBytes);
            EXPECT_LE(field.nMin, field.nMax);
            if (!field.bSigned)
            {
                EXPECT_GE(field.nMin, 0);
                EXPECT_LE(uint32_t(field.nMax), field.Mask());
            }
            EXPECT_GT(field.nStep, 0);
        }
        std::set<int32_t> setCodes;
        std::set<std::string> setValueNames;
        for (const stFIELDVALUE& value : field.values)
        {
            EXPECT_TRUE(setCodes.insert(value.nCode).second) << "code " << value.nCode;
            EXPECT_TRUE(setValueNames.insert(value.pszName).second) << value.pszName;
        }
    }
}

TEST(FieldCatalog, NamesAndPatterns)
{
    EXPECT_EQ(Field("hdmi.mode3.out2.source").wAddress, 0x040D + 10 + 1);
    EXPECT_EQ(FieldCatalog::Find("hdmi.mode6.out1.source"), nullptr);
    EXPECT_EQ(FieldCatalog::Match("hdmi.mode3").size(), 6u); // four outputs, speaker, multiview
    EXPECT_EQ(FieldCatalog::Match("hdmi.mode?.speaker").size(), 5u);
    EXPECT_EQ(FieldCatalog::Match("motor*.delay").size(), 4u);
    EXPECT_TRUE(FieldCatalog::Match("hdmi.mode").empty()) << "a name part, not a prefix";
}

// Bits of a field change alone; signed fields sign-extend; words are little-endian.
TEST(FieldCatalog, LoadAndStoreKeepOtherBits)
{
    auto pConfig = Zeroed();
    pConfig->byReg0400[0x11] = 0x02; // MODE #1 speaker HDMI In #2
    ASSERT_TRUE(FieldCatalog::Store(*pConfig, Field("hdmi.mode1.multiview"), 3));
    EXPECT_EQ(pConfig->byReg0400[0x11], 0x32);
    EXPECT_EQ(FieldCatalog::Load(*pConfig, Field("hdmi.mode1.speaker")), 2);

    ASSERT_TRUE(FieldCatalog::Store(*pConfig, Field("startup.dc.off_delay"), 12));
    EXPECT_EQ(pConfig->byReg0000[0x0E], 0x00);
    EXPECT_EQ(pConfig->byReg0000[0x0F], 0x03);

    stFIELD signedField = Field("hdmi.pip.x");
    signedField.Signed();
    pConfig->byReg0400[0x61] = 0xFB;
    EXPECT_EQ(FieldCatalog::Load(*pConfig, signedField), -5);
}

TEST(FieldCatalog, TextIsCutOnACharacterBoundary)
{
    EXPECT_EQ(FieldCatalog::Utf8Fit("abc", 5), 3u);
    EXPECT_EQ(FieldCatalog::Utf8Fit("ab\xED\x95\x9C", 4), 2u) << "a three-byte character is not cut";
    EXPECT_EQ(FieldCatalog::Utf8Fit("ab\xED\x95\x9C", 5), 5u);
}

// Values as kordexctl shows and parses them, with the errors a technician would see.
TEST(FieldCatalog, ValuesAsText)
{
    auto pConfig = Zeroed();
    const stFIELD& source = Field("hdmi.mode3.out1.source");
    std::string strError;
    auto v = FieldCatalog::ParseValue(*pConfig, source, "no_change", strError);
    ASSERT_TRUE(v.has_value()) << strError;
    EXPECT_EQ(*v, std::vector<uint8_t>{15});

    struct stCASE
    {
        const char* pszField;
        const char* pszText;
        bool bOk;
    };
    const stCASE aCases[] = {
        {"hdmi.mode3.out1.source", "hdmi_in9", false},
        {"hdmi.mode3.out1.source", "7", false},
        {"hdmi.mode3.out1.source", "5", true},
        {"motor1.up.time", "240", true},
        {"motor1.up.time", "241", false},
        {"motor1.up.time", "-1", false},
        {"motor1.up.time", "1.5", false},
        {"motor1.up.time", "", false},
        {"motor1.up.time", "99999999999999999999", false},
        {"hdmi.pip.prefix", "C0 C0 C0", true},
        {"hdmi.pip.prefix", "C0 C0", false},
        {"hdmi.pip.prefix", "C0 ZZ C0", false},
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pszField) + " = " + c.pszText);
        EXPECT_EQ(FieldCatalog::ParseValue(*pConfig, Field(c.pszField), c.pszText, strError)
                      .has_value(),
                  c.bOk);
    }

    pConfig->byReg0400[0x0D + 10] = 15;
    EXPECT_EQ(FieldCatalog::FormatValue(*pConfig, source), "no_change");
    pConfig->byReg0400[0x0D + 10] = 9; // a code with no name
    EXPECT_EQ(FieldCatalog::FormatValue(*pConfig, source), "9");
}

// A writer by name keeps to the ranges the pages can store, at both ends of each range; what a
// controller already holds outside them still reads as it is.
TEST(FieldCatalog, RangesThePagesCanStore)
{
    struct stCASE
    {
        const char* pszField;
        const char* pszLow;
        const char* pszHigh;
        const char* pszBelow; // nullptr where the low end is the field's smallest value
        const char* pszAbove;
    };
    const stCASE aCases[] = {
        {"lcd.inputloss.minutes", "1", "120", "0", "121"},
        {"lcd.start.press_time", "0", "5", nullptr, "6"},
        {"lcd.screen_off.timeout", "10", "600", "9", "601"},
        {"lcd.saver.delay", "3", "600", "2", "601"},
        {"lcd.close.delay", "10", "600", "9", "601"},
        {"sound.mic1.peq.band1.frequency", "10", "19672", "9", "19673"},
        {"sound.mic2.peq.band5.q", "1", "15", "0", "16"},
        {"schedule1.hour", "0", "23", nullptr, "24"},
        {"schedule6.hour", "0", "23", nullptr, "24"},
        {"schedule3.minute", "0", "59", nullptr, "60"},
        {"schedule4.extended", "off", "on", nullptr, "2"},
    };
    auto pConfig = Zeroed();
    std::string strError;
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszField);
        const stFIELD& field = Field(c.pszField);
        EXPECT_TRUE(FieldCatalog::ParseValue(*pConfig, field, c.pszLow, strError)) << strError;
        EXPECT_TRUE(FieldCatalog::ParseValue(*pConfig, field, c.pszHigh, strError)) << strError;
        if (c.pszBelow != nullptr)
        {
            EXPECT_FALSE(FieldCatalog::ParseValue(*pConfig, field, c.pszBelow, strError));
        }
        EXPECT_FALSE(FieldCatalog::ParseValue(*pConfig, field, c.pszAbove, strError));
    }

    // An erased schedule entry (all bits set) keeps its marker: it reads back unchanged, and a
    // write of its action alone leaves hour and minute as they were.
    pConfig->byReg0080[0] = 0xFF;
    pConfig->byReg0080[1] = 0xFF;
    EXPECT_EQ(FieldCatalog::FormatValue(*pConfig, Field("schedule1.hour")), "31");
    EXPECT_EQ(FieldCatalog::FormatValue(*pConfig, Field("schedule1.minute")), "63");
    const auto vBytes = FieldCatalog::ParseValue(*pConfig, Field("schedule1.action"), "none", strError);
    ASSERT_TRUE(vBytes.has_value()) << strError;
    EXPECT_EQ(*vBytes, (std::vector<uint8_t>{0xFF, 0xC7}));
}
