#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/FactoryDefaults.h"
#include "protocol/catalog/FieldCatalog.h"

namespace
{
// The recorded factory image: the registers on the first line, the status on the second, as
// hexadecimal bytes.
std::vector<std::vector<uint8_t>> RecordedImage()
{
    std::ifstream file(KORDEX_FACTORY_GOLDEN);
    std::vector<std::vector<uint8_t>> vLines;
    std::string strLine;
    while (std::getline(file, strLine))
    {
        std::istringstream in(strLine);
        std::vector<uint8_t> v;
        unsigned int nByte = 0;
        while (in >> std::hex >> nByte)
            v.push_back(static_cast<uint8_t>(nByte));
        vLines.push_back(std::move(v));
    }
    return vLines;
}

// The fields that hold a register, for a readable failure.
std::string FieldsAt(uint32_t dwAddress)
{
    std::string str;
    for (const stFIELD& field : FieldCatalog::All())
        if (dwAddress >= field.wAddress && dwAddress < uint32_t(field.wAddress) + field.wBytes)
            str += (str.empty() ? "" : ", ") + field.strName;
    return str.empty() ? "no field" : str;
}
} // namespace

// The factory settings, written as named rows, give the very image a controller was recorded
// leaving the factory with: every register and the status block.
TEST(FactoryDefaults, RowsGiveTheRecordedImage)
{
    const auto vRecorded = RecordedImage();
    ASSERT_EQ(vRecorded.size(), 2u) << KORDEX_FACTORY_GOLDEN;
    const RegisterSpace& regs = FactoryDefaults::Registers();
    ASSERT_EQ(vRecorded[0].size(), regs.size());
    int nDiffering = 0;
    for (uint32_t a = 0; a < regs.size(); ++a)
        if (regs[a] != vRecorded[0][a] && ++nDiffering <= 20)
        {
            char szAt[48];
            std::snprintf(szAt, sizeof szAt, "register %04X: %02X, recorded %02X", a, regs[a],
                          vRecorded[0][a]);
            ADD_FAILURE() << szAt << " (" << FieldsAt(a) << ")";
        }
    EXPECT_EQ(nDiffering, 0);

    // The recorded status line runs over two status blocks side by side (the wire test takes
    // begin and end from two calls); the first block is the one to compare.
    const auto aStatus = FactoryDefaults::Status();
    EXPECT_EQ(std::vector<uint8_t>(aStatus.begin(), aStatus.end()), vRecorded[1]);
}
