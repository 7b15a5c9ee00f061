#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// How the programs read an IPv4 address or a host that a person typed: an address is four
// decimal parts 0-255 separated by dots ("10.0.4.21"); a host is such an address or a name.
// The resolver's old short forms ("10.0.0" read as 10.0.0.0, "0x7f.1") and numbers past 255
// are no address here, and a text of digits and dots is never taken for a name, so a
// half-typed address is refused instead of being read as something else.
namespace AddressText
{
using Ipv4 = std::array<uint8_t, 4>;

// Four decimal parts of one to three digits, each 0-255 and without a leading zero (which the
// resolver reads as octal); blanks at either end are ignored.
std::optional<Ipv4> ParseIpv4(std::string_view strText);
// Four decimal parts, or a name (not only digits and dots, nor a short form of an address).
bool IsUsableHost(std::string_view strHost);
} // namespace AddressText
