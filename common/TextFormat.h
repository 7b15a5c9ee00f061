#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the programs write the controller's numbers as text, and read them back: one form each,
// so a report, a settings file and a page never disagree about them.
namespace TextFormat
{
// "0x0460": a register address.
std::string Hex4(uint32_t dw);
// "2.5.11.0": a firmware version as its four bytes, or as the big-endian number they make.
std::string VersionText(const uint8_t* pbyVersion);
std::string VersionText(uint32_t dwVersion);
// "0A:B0:00:01:FF:10": a hardware address.
std::string FormatMac(const uint8_t* pbyAddress);
// Six ':'-separated groups of hexadecimal digits (other characters are skipped). On success
// the six bytes are written; otherwise all six are zero.
bool ParseMac(std::string_view strText, uint8_t* pbyAddress);
} // namespace TextFormat
