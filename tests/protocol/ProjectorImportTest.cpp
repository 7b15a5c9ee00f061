#include "protocol/ProjectorImport.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<stKORDEXCONFIG> Record()
{
    auto p = std::make_unique<stKORDEXCONFIG>();
    std::memset(p.get(), 0, sizeof *p);
    return p;
}

int32_t Value(const stKORDEXCONFIG& config, const std::string& strName)
{
    const stFIELD* pField = FieldCatalog::Find(strName);
    EXPECT_NE(pField, nullptr) << strName;
    return pField != nullptr ? FieldCatalog::Load(config, *pField) : -1;
}

void Set(stKORDEXCONFIG& config, const std::string& strName, int32_t nValue)
{
    const stFIELD* pField = FieldCatalog::Find(strName);
    ASSERT_NE(pField, nullptr) << strName;
    FieldCatalog::Store(config, *pField, nValue);
}
} // namespace

// A file is taken whole into projector #2: its name, the serial entries it names (the others
// keep the record's), hexadecimal display, and every slot, power on and off sent twice; the
// writes cover the settings bytes first, then each slot.
TEST(ProjectorImport, AFileIsTakenWhole)
{
    auto pConfig = Record();
    Set(*pConfig, "projector2.data_bits", 1);
    Set(*pConfig, "projector2.char_display", 1);
    ProjectorSlots::stPROTOCOLFILE file;
    file.serial.nBaud = 4;
    file.astrTexts[0] = "50 4F 4E CR";
    file.astrTexts[4] = "A SP B";
    const auto result = ProjectorImport::Store(*pConfig, 2, file, "Model-X");
    ASSERT_TRUE(result.Ok());

    EXPECT_EQ(FieldCatalog::LoadText(*pConfig, *FieldCatalog::Find("projector2.name")), "Model-X");
    EXPECT_EQ(Value(*pConfig, "projector2.baud"), 4);
    EXPECT_EQ(Value(*pConfig, "projector2.data_bits"), 1) << "not named by the file";
    EXPECT_EQ(Value(*pConfig, "projector2.char_display"), 0);
    const auto vPowerOn =
        FieldCatalog::LoadSpan(*pConfig, FieldCatalog::SpanOf("projector2.power_on"));
    ASSERT_TRUE(vPowerOn);
    EXPECT_EQ(std::vector<uint8_t>(vPowerOn->begin(), vPowerOn->begin() + 7),
              (std::vector<uint8_t>{0, 0x10, 4, 0x50, 0x4F, 0x4E, 0x0D}));
    EXPECT_EQ(Value(*pConfig, "projector2.input1.count"), 0) << "sent once";
    EXPECT_EQ(Value(*pConfig, "projector2.input1.length"), 3);

    ASSERT_EQ(result.vWrites.size(), 4 + ProjectorSlots::Slots().size());
    EXPECT_EQ(result.vWrites[0].wAddress, FieldCatalog::SpanOf("projector2.name").wAddress);
    EXPECT_EQ(result.vWrites[4].wAddress, FieldCatalog::SpanOf("projector2.power_on").wAddress);
    EXPECT_EQ(result.vWrites[4].wCount, ProjectorSlots::s_nSlotBytes);
}

// One text that does not read refuses the file: the record is as it was, and the result names
// the slot and the piece.
TEST(ProjectorImport, ATextThatDoesNotReadChangesNothing)
{
    auto pConfig = Record();
    Set(*pConfig, "projector1.baud", 7);
    const auto pBefore = Record();
    std::memcpy(pBefore.get(), pConfig.get(), sizeof *pConfig);
    ProjectorSlots::stPROTOCOLFILE file;
    file.serial.nBaud = 4;
    file.astrTexts[0] = "01 02";
    file.astrTexts[5] = "41 ZZ";
    const auto result = ProjectorImport::Store(*pConfig, 1, file, "Model-Y");
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.pRefused->nSlot, 5);
    EXPECT_EQ(result.parsed.eResult, CommandText::EParse::BadPiece);
    EXPECT_EQ(result.parsed.nOffset, 3u);
    EXPECT_TRUE(result.vWrites.empty());
    EXPECT_EQ(std::memcmp(pConfig.get(), pBefore.get(), sizeof *pConfig), 0);
}
