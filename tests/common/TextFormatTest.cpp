#include "common/TextFormat.h"

#include <array>

#include <gtest/gtest.h>

namespace
{
// The one reader of hardware-address texts serves the agent's settings file and the PC page:
// a failed read leaves no bytes of the half-read text behind.
TEST(TextFormat, HardwareAddressesReadBackOrAllZero)
{
    const struct
    {
        const char* pszText;
        bool bValid;
        std::array<uint8_t, 6> aby;
    } aCases[] = {
        {"0A:B0:00:01:FF:10", true, {0x0A, 0xB0, 0x00, 0x01, 0xFF, 0x10}},
        {"0a:b0:0:1:ff:10", true, {0x0A, 0xB0, 0x00, 0x01, 0xFF, 0x10}},
        {" 02:4B:44:00:01:65 ", true, {0x02, 0x4B, 0x44, 0x00, 0x01, 0x65}},
        // Only ':' separates; other characters are skipped, so a dash joins two groups.
        {"02-4B:44:00:01:65", false, {}},
        {"::::: ", true, {0, 0, 0, 0, 0, 0}},
        {"0A:B0:00:01:FF", false, {}},
        {"0A:B0:00:01:FF:10:77", false, {}},
        {"", false, {}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszText);
        std::array<uint8_t, 6> aby;
        aby.fill(0x5A);
        EXPECT_EQ(TextFormat::ParseMac(c.pszText, aby.data()), c.bValid);
        EXPECT_EQ(aby, c.aby);
    }
    const uint8_t abyMac[6] = {0x0A, 0xB0, 0x00, 0x01, 0xFF, 0x10};
    EXPECT_EQ(TextFormat::FormatMac(abyMac), "0A:B0:00:01:FF:10");
}

TEST(TextFormat, VersionsAndAddresses)
{
    const uint8_t abyVersion[4] = {2, 5, 11, 0};
    EXPECT_EQ(TextFormat::VersionText(abyVersion), "2.5.11.0");
    EXPECT_EQ(TextFormat::VersionText(0x02050B00u), "2.5.11.0");
    EXPECT_EQ(TextFormat::VersionText(0xFFFFFFFFu), "255.255.255.255");
    EXPECT_EQ(TextFormat::Hex4(0x0460), "0x0460");
    EXPECT_EQ(TextFormat::Hex4(0xA000), "0xA000");
}
} // namespace
