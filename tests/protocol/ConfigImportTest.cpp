// What an import writes and how it names what still differs afterwards.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "protocol/ConfigImport.h"
#include "protocol/catalog/FieldCatalog.h"

namespace
{
// Two zeroed images match byte for byte, so the differences in a test are just the registers it
// sets itself.
std::unique_ptr<stKORDEXCONFIG> Zeroed()
{
    auto p = std::make_unique<stKORDEXCONFIG>();
    std::memset(p.get(), 0, sizeof *p);
    return p;
}

std::vector<uint16_t> Addresses(const std::vector<ConfigFile::stCONFIGWRITE>& vWrites)
{
    std::vector<uint16_t> v;
    for (const ConfigFile::stCONFIGWRITE& write : vWrites)
        v.push_back(write.wAddress);
    return v;
}
} // namespace

TEST(ConfigImport, OnlyThePiecesThatDifferAreWritten)
{
    auto pFile = Zeroed();
    auto pHeld = Zeroed();
    // Equal images need no write, even with the network block included. With the last argument
    // true the comparison is bypassed and the full list without the network block comes back.
    EXPECT_TRUE(ConfigImport::Writes(*pFile, *pHeld, true).empty());
    EXPECT_EQ(ConfigImport::Writes(*pFile, *pHeld, false, true).size(),
              ConfigFile::ImportWrites(false).size());

    *RegisterPtr(pHeld.get(), 0x0001) = 0x19; // start-up block
    *RegisterPtr(pHeld.get(), 0x0021) = 0x11; // network block
    *RegisterPtr(pHeld.get(), 0x1085) = 0x7E; // second 128-byte piece of the protocol rows
    // Register 0x0001 lies in the piece that starts at 0x0000 and 0x1085 in the one at 0x1080. The
    // network block differs as well, but the third argument leaves it out.
    EXPECT_EQ(Addresses(ConfigImport::Writes(*pFile, *pHeld, false)),
              (std::vector<uint16_t>{0x0000, 0x1080}));
    // The network block first, as the controller takes it.
    EXPECT_EQ(Addresses(ConfigImport::Writes(*pFile, *pHeld, true)),
              (std::vector<uint16_t>{0x0020, 0x0000, 0x1080}));

    // Entry 1 is the piece at 0x1080, so its byte 5 is register 0x1085. The data comes from the
    // image passed first, here the one holding 0x7E.
    const auto vBytes = ConfigImport::WriteBytes(*pHeld, ConfigImport::Writes(*pFile, *pHeld, false)[1]);
    ASSERT_EQ(vBytes.size(), 128u);
    EXPECT_EQ(vBytes[5], 0x7E);

    // Once the blocks are stored, both images agree in each piece an import compares, the network
    // block included.
    ConfigImport::StoreBlocks(*pFile, *pHeld);
    EXPECT_TRUE(ConfigImport::Writes(*pFile, *pHeld, true).empty());
}

TEST(ConfigImport, DifferencesAreNamedByTheirFields)
{
    auto pWant = Zeroed();
    auto pHave = Zeroed();
    *RegisterPtr(pHave.get(), 0x0001) = 0x19;
    *RegisterPtr(pHave.get(), 0x0021) = 0x11;
    // Three fields share register 0x0001, so one differing byte gives one entry that lists all
    // three names.
    const auto vDiffs = ConfigImport::Differences(*pWant, *pHave, false);
    ASSERT_EQ(vDiffs.size(), 1u); // the network block only counts when it was written
    EXPECT_EQ(ConfigImport::Describe(vDiffs[0]),
              "0x0001 startup.pad_beep, startup.power_on, startup.front_lamp: written 00, "
              "controller holds 19");
    ASSERT_EQ(ConfigImport::Differences(*pWant, *pHave, true).size(), 2u);
    // A register no field names is still told by its address.
    for (const ConfigFile::stCONFIGWRITE& write : ConfigFile::ImportWrites(true))
        for (uint16_t w = write.wAddress; w < write.wAddress + write.wCount; ++w)
        {
            const auto& all = FieldCatalog::All();
            if (std::none_of(all.begin(), all.end(), [w](const stFIELD& field)
                             { return w >= field.wAddress && w < field.wAddress + field.wBytes; }))
            {
                char sz[16];
                std::snprintf(sz, sizeof(sz), "0x%.4X: ", w);
                // The prefix is eight characters: "0x", four hex digits, a colon and a blank. The
                // search stops at the first register outside every field's range.
                EXPECT_EQ(ConfigImport::Describe({w, 1, 2}).substr(0, 8), sz);
                return;
            }
        }
}
