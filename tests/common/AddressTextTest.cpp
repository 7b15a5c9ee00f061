// The one reading of a typed IPv4 address that every address box and the connect box share.
#include <gtest/gtest.h>

#include "common/AddressText.h"

TEST(AddressText, FourDecimalPartsOnly)
{
    using Ipv4 = AddressText::Ipv4;
    const struct
    {
        const char* pszText;
        std::optional<Ipv4> address;
    } aCases[] = {
        {"192.168.0.10", Ipv4{192, 168, 0, 10}},
        {"0.0.0.0", Ipv4{0, 0, 0, 0}},
        {"255.255.255.255", Ipv4{255, 255, 255, 255}},
        {" 10.0.0.1 ", Ipv4{10, 0, 0, 1}},
        {"10.0.0", std::nullopt},
        {"", std::nullopt},
        {"10.0.0.256", std::nullopt},
        {"10..0.1", std::nullopt},
        {"8.8", std::nullopt},
        {"10.0.0.1.", std::nullopt},
        {".10.0.0.1", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"010.0.0.1", std::nullopt}, // octal to the resolver
        {"1.2.3.1000", std::nullopt},
        {"1.2.3.+4", std::nullopt},
        {"1.2.3.4a", std::nullopt},
        {"1. 2.3.4", std::nullopt},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(AddressText::ParseIpv4(c.pszText), c.address) << '"' << c.pszText << '"';
}
