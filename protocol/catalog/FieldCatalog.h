#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/KordexInfo.h"

// The field catalogue: every register field of the configuration record named once, with its
// place, width, range, scale and value names. The utility's pages bind to these names,
// kordexctl reads and writes by them, kordex-sim and the tests look registers up by them.

// How a field's bytes are read.
enum class EFieldKind : uint8_t
{
    Number, // bits of a little-endian value of 1, 2 or 4 bytes; signed or not
    List,   // a Number whose values have names
    Text,   // wBytes bytes of UTF-8, NUL padded, cut on a character boundary
    Bytes,  // wBytes raw bytes, shown in hexadecimal
    Ip,     // four bytes of an IPv4 address, first byte first
};

// One named value of a list field.
struct stFIELDVALUE
{
    int32_t nCode;
    const char* pszName; // short English value name, lower case, no blanks ("hdmi_in1", "off")
};

struct stFIELD
{
    std::string strName;        // stable dotted name, e.g. "hdmi.mode3.out2.source"
    std::string strDescription; // one line of English
    uint16_t wAddress = 0;      // register address of the field's first byte
    uint16_t wBytes = 1;        // bytes the field occupies (1, 2 or 4 for numbers)
    uint8_t byShift = 0;        // lowest bit of a number
    uint8_t byBits = 8;         // width of a number in bits
    EFieldKind eKind = EFieldKind::Number;
    bool bSigned = false; // two's complement in byBits bits
    int32_t nMin = 0;     // raw range a writer may store
    int32_t nMax = 255;
    // The value in its unit is raw * nStep / 10^byDecimals ("tenths of dB": step 1, 1 decimal;
    // "x10 s": step 10, no decimals).
    int32_t nStep = 1;
    uint8_t byDecimals = 0;
    const char* pszUnit = "";
    std::span<const stFIELDVALUE> values; // List fields: codes with their names

    uint32_t Mask() const { return byBits >= 32 ? 0xFFFFFFFFu : (1u << byBits) - 1u; }
    bool IsNumeric() const { return eKind == EFieldKind::Number || eKind == EFieldKind::List; }
    // The entry for a code, or nullptr.
    const stFIELDVALUE* ValueOf(int32_t nCode) const;
    const stFIELDVALUE* ValueNamed(std::string_view strName) const;

    // Chained refinements used by the tables.
    stFIELD& Signed();
    stFIELD& Range(int32_t nLow, int32_t nHigh);
    stFIELD& Scale(int32_t nStepBy, int nDecimalDigits, const char* pszUnitName);
    stFIELD& Unit(const char* pszUnitName);
};

// Builds the catalogue; each area of the controller adds its rows through one of these.
class CFieldTable
{
public:
    // A number in bits nShift..nShift+nBits-1 of the nBytes-byte little-endian value at wAddress;
    // the range defaults to what the bits can hold.
    stFIELD& Number(std::string strName, uint16_t wAddress, int nBytes, int nShift, int nBits,
                    std::string strDescription);
    // A whole byte.
    stFIELD& Byte(std::string strName, uint16_t wAddress, std::string strDescription);
    // A number whose values have names; the range spans the codes.
    stFIELD& List(std::string strName, uint16_t wAddress, int nBytes, int nShift, int nBits,
                  std::span<const stFIELDVALUE> values, std::string strDescription);
    // One bit: "off" 0, "on" 1.
    stFIELD& Flag(std::string strName, uint16_t wAddress, int nShift, std::string strDescription);
    stFIELD& Text(std::string strName, uint16_t wAddress, int nBytes, std::string strDescription);
    stFIELD& Bytes(std::string strName, uint16_t wAddress, int nBytes, std::string strDescription);
    stFIELD& Ip(std::string strName, uint16_t wAddress, std::string strDescription);

    std::vector<stFIELD>& Fields() { return m_vFields; }

private:
    stFIELD& Add(stFIELD field);
    std::vector<stFIELD> m_vFields;
};

// printf-style name and description building for the repeated rows of the tables.
std::string FieldName(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// The rows of each area (one file each).
void AddSystemFields(CFieldTable& table);
// Start modes, PC control and the controller network; called by AddSystemFields.
void AddPcNetworkFields(CFieldTable& table);
void AddSoundFields(CFieldTable& table);
void AddProjectorFields(CFieldTable& table);
void AddLcdFields(CFieldTable& table);
void AddMaintenanceFields(CFieldTable& table);
void AddProtocolFields(CFieldTable& table);

namespace FieldCatalog
{
// Every field, in the order the areas add them; built once, read by any thread.
const std::vector<stFIELD>& All();
// The field of a name, or nullptr.
const stFIELD* Find(std::string_view strName);
// The kind's name in listings and generated tables: "number", "list", "text", "bytes", "ip".
const char* KindName(EFieldKind eKind);
// Fields whose names match a pattern: '*' any run of characters, '?' one; a pattern without
// wildcards matches the name itself and every name below it ("hdmi.mode3" -> "hdmi.mode3.*").
std::vector<const stFIELD*> Match(std::string_view strPattern);
// The record block or area that holds every byte of a field, or nullptr.
const stREGBLOCK* BlockOf(const stFIELD& field);
// The register range from the first to the last byte of the fields a pattern matches (a
// section written as one: "network", "webman"); a count of 0 when nothing matches.
struct stSPAN
{
    uint16_t wAddress = 0;
    uint16_t wCount = 0;
};
stSPAN SpanOf(std::string_view strPattern);

// --- which bits of the register space a field holds ---
// ORs the bits a field occupies into a mask of the registers from dwStart on (one mask byte
// per register); bits outside the mask's range are left out. Numbers hold their bits, every
// other kind its whole bytes.
void AddBits(const stFIELD& field, uint32_t dwStart, std::span<uint8_t> mask);
// The bits of nCount registers from dwStart that some field of the catalogue holds.
std::vector<uint8_t> NamedBits(uint32_t dwStart, size_t nCount);

// --- the field's value in a configuration record (the caller holds the record's lock) ---
// Numbers: the value of the bits, sign-extended for signed fields. Other kinds: 0.
int32_t Load(const stKORDEXCONFIG& config, const stFIELD& field);
// Numbers: replaces the field's bits and keeps the others of its bytes; nothing is clamped here.
// Returns false when the field is not a number or lies outside the record.
bool Store(stKORDEXCONFIG& config, const stFIELD& field, int32_t nValue);
// Text fields: the bytes up to the first NUL (at most wBytes), as UTF-8; invalid sequences are
// kept byte for byte so that nothing is lost.
std::string LoadText(const stKORDEXCONFIG& config, const stFIELD& field);
// Text fields: the text cut to wBytes bytes on a character boundary, the rest NUL; returns the
// number of bytes of the text that were stored.
int StoreText(stKORDEXCONFIG& config, const stFIELD& field, std::string_view strText);
// The field's raw bytes (every kind).
std::vector<uint8_t> LoadBytes(const stKORDEXCONFIG& config, const stFIELD& field);
bool StoreBytes(stKORDEXCONFIG& config, const stFIELD& field, std::span<const uint8_t> bytes);
// The registers of a span, or nothing when they do not lie side by side in the record.
std::optional<std::vector<uint8_t>> LoadSpan(const stKORDEXCONFIG& config, const stSPAN& span);
// Stores bytes into the registers of a span (at most its count); false when they do not lie
// side by side in the record.
bool StoreSpan(stKORDEXCONFIG& config, const stSPAN& span, std::span<const uint8_t> bytes);

// The same fields in the flat register space (the controller model's and the factory
// settings'), where every address is its own index.
int32_t Load(const RegisterSpace& regs, const stFIELD& field);
std::span<const uint8_t> LoadBytes(const RegisterSpace& regs, const stFIELD& field);
// The field's bytes to change in place (empty when the field lies outside the space).
std::span<uint8_t> BytesOf(RegisterSpace& regs, const stFIELD& field);
// A field the program names itself: one the catalogue must have.
const stFIELD& Named(std::string_view strName);

// --- values as text, in the unit that `get` and `set` use ---
// A list value by its name (the code in decimal when it has none), a number scaled into its
// unit, text as it is, bytes in hexadecimal, an address dotted.
std::string FormatValue(const stKORDEXCONFIG& config, const stFIELD& field);
// Checks a text for a field and turns it into the raw bytes the field's place would hold after
// storing it into config (other bits of the bytes kept). On failure returns nothing and sets
// strError to a one-line reason.
std::optional<std::vector<uint8_t>> ParseValue(const stKORDEXCONFIG& config, const stFIELD& field,
                                               std::string_view strText, std::string& strError);
// The longest prefix of a UTF-8 text that fits into nBytes bytes without cutting a character.
size_t Utf8Fit(std::string_view strText, size_t nBytes);
} // namespace FieldCatalog
