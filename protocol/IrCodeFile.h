#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The learned infrared codes of projector #1 as a file of their own: an INI file whose section
// "IRCODE" holds one key a function and output ("POWER_ON_IR1" ... "INPUT_04_IR4"), each the code's
// 128 bytes in hexadecimal, or empty for a code never learned. A file is taken whole or not at
// all: every key must be there and read. It can sit beside a projector protocol file's section.
namespace IrCodeFile
{
constexpr const char* s_pszSection = "IRCODE";
constexpr int s_nFunctions = 8;
constexpr int s_nOutputs = 4;
constexpr size_t s_nCodeBytes = 128;
constexpr size_t s_nCodes = size_t(s_nFunctions) * s_nOutputs;

// Codes in the order function 1..8, output 0..3 within each.
using Codes = std::array<std::array<uint8_t, s_nCodeBytes>, s_nCodes>;
constexpr size_t Index(int nFunction, int nOutput)
{
    return size_t(nFunction - 1) * s_nOutputs + size_t(nOutput);
}

// The key of function 1..8 on output 0..3.
std::string Key(int nFunction, int nOutput);
// The controller holds a code there: neither cleared (all 0) nor never written (all 0xFF).
bool IsHeld(std::span<const uint8_t> code);

enum class ERead
{
    Ok,
    CannotRead, // no such file, or not readable
    NotIrFile,  // no section "IRCODE"
    Missing,    // a key is not there (strKey)
    BadCode,    // a key's value is not 128 bytes in hexadecimal (strKey)
};
struct stREAD
{
    ERead eResult = ERead::CannotRead;
    std::string strKey; // the key that refused the file
    Codes codes{};      // a code never learned reads as 128 zeros, as a cleared code does
};
stREAD Read(const std::string& strPath);
// Writes the section (the file's other sections stay). False when it could not be written.
bool Write(const std::string& strPath, const Codes& codes);
} // namespace IrCodeFile
