#include "protocol/catalog/FieldCatalog.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace
{
constexpr stFIELDVALUE s_aOnOff[] = {
    {0, "off"},
    {1, "on"},
};

// Flipping the sign bit and then subtracting its weight carries the sign upwards: 0xFE in 8 bits
// becomes 0x7E, minus 0x80 gives -2. Bits above nBits must already be clear, which Load ensures by
// masking first.
int32_t SignExtend(uint32_t dwValue, int nBits)
{
    // A full 32-bit value needs no extension, only reinterpretation.
    if (nBits >= 32)
        return static_cast<int32_t>(dwValue);
    const uint32_t dwSign = 1u << (nBits - 1);
    return static_cast<int32_t>((dwValue ^ dwSign) - dwSign);
}

uint8_t* PlaceOf(stKORDEXCONFIG& config, const stFIELD& field)
{
    return FieldCatalog::BlockOf(field) == nullptr ? nullptr : RegisterPtr(&config, field.wAddress);
}
const uint8_t* PlaceOf(const stKORDEXCONFIG& config, const stFIELD& field)
{
    return FieldCatalog::BlockOf(field) == nullptr ? nullptr : RegisterPtr(&config, field.wAddress);
}

// Going from the highest byte down puts p[0] in the lowest bits: 34 12 reads as 0x1234. At most
// four bytes fit into the result.
uint32_t LoadLe(const uint8_t* p, int nBytes)
{
    uint32_t dwValue = 0;
    for (int i = nBytes - 1; i >= 0; --i)
        dwValue = dwValue << 8 | p[i];
    return dwValue;
}

// Inverse of LoadLe. nBytes must not exceed 4, as the shift would otherwise reach the width of the
// value.
void StoreLe(uint8_t* p, int nBytes, uint32_t dwValue)
{
    for (int i = 0; i < nBytes; ++i)
        p[i] = static_cast<uint8_t>(dwValue >> (8 * i));
}

// Glob match with '*' and '?'.
bool GlobMatch(std::string_view strPattern, std::string_view strText)
{
    // nStar remembers the latest '*' and nMark the text position up to which it has swallowed. On
    // a mismatch the star takes one more character and matching resumes behind it. With "a*c" and
    // "abcc" the star first takes "b", then "bc", and the last "c" completes the match. Only the
    // latest star needs retrying, so there is no recursion.
    size_t p = 0, t = 0, nStar = std::string_view::npos, nMark = 0;
    while (t < strText.size())
    {
        if (p < strPattern.size() && (strPattern[p] == '?' || strPattern[p] == strText[t]))
        {
            ++p;
            ++t;
        }
        else if (p < strPattern.size() && strPattern[p] == '*')
        {
            nStar = p++;
            nMark = t;
        }
        else if (nStar != std::string_view::npos)
        {
            p = nStar + 1;
            t = ++nMark;
        }
        else
            return false;
    }
    // The text is used up here, and stars left at the end may match nothing, so "ab*" accepts
    // "ab".
    while (p < strPattern.size() && strPattern[p] == '*')
        ++p;
    return p == strPattern.size();
}

// Zero and negative exponents give 1; ParseFixed relies on this when the text has more fraction
// digits than nDecimals.
int64_t Pow10(int n)
{
    int64_t nValue = 1;
    while (n-- > 0)
        nValue *= 10;
    return nValue;
}

// A decimal number with up to nDecimals digits after the point, as an integer scaled by
// 10^nDecimals; nothing for anything else (more digits, junk, overflow).
std::optional<int64_t> ParseFixed(std::string_view strText, int nDecimals)
{
    // The digits are collected as one integer and the missing decimals are made up at the end:
    // "12.5" with two decimals collects 125 after one fraction digit, then times 10 gives 1250.
    size_t i = 0;
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == '-' || strText[i] == '+'))
        bNegative = strText[i++] == '-';
    int64_t nValue = 0;
    int nDigits = 0, nFraction = -1;
    // nFraction is -1 until the point is seen and counts fraction digits afterwards, so a second
    // point falls through to the digit test and is refused.
    for (; i < strText.size(); ++i)
    {
        const char ch = strText[i];
        if (ch == '.' && nFraction < 0)
        {
            nFraction = 0;
            continue;
        }
        if (ch < '0' || ch > '9')
            return std::nullopt;
        // Surplus zeros change nothing and are skipped: with one decimal "1.50" gives 15, while
        // "1.55" is refused.
        if (nFraction >= 0 && ++nFraction > nDecimals)
        {
            if (ch != '0')
                return std::nullopt; // finer than the field can hold
            continue;
        }
        // Checked before the multiplication, so that the next digit cannot overflow the 64-bit
        // value and room remains for the scaling below.
        if (nValue > (int64_t(1) << 40))
            return std::nullopt;
        nValue = nValue * 10 + (ch - '0');
        ++nDigits;
    }
    // Refuses an empty text, a lone sign and a lone point.
    if (nDigits == 0)
        return std::nullopt;
    nValue *= Pow10(nDecimals - std::max(nFraction, 0));
    return bNegative ? -nValue : nValue;
}

// Works on the digits without the sign and pads with zeros so that at least one digit stands
// before the point: 5 with two decimals becomes "005", then "0.05".
std::string FormatFixed(int64_t nScaled, int nDecimals)
{
    std::string strText = std::to_string(nScaled < 0 ? -nScaled : nScaled);
    if (nDecimals > 0)
    {
        if (strText.size() <= size_t(nDecimals))
            strText.insert(0, size_t(nDecimals) + 1 - strText.size(), '0');
        strText.insert(strText.size() - size_t(nDecimals), 1, '.');
    }
    return nScaled < 0 ? "-" + strText : strText;
}
} // namespace

// --- stFIELD ---

const stFIELDVALUE* stFIELD::ValueOf(int32_t nCode) const
{
    for (const stFIELDVALUE& value : values)
        if (value.nCode == nCode)
            return &value;
    return nullptr;
}

// The comparison is exact, including case.
const stFIELDVALUE* stFIELD::ValueNamed(std::string_view strValueName) const
{
    for (const stFIELDVALUE& value : values)
        if (strValueName == value.pszName)
            return &value;
    return nullptr;
}

// Replaces both limits by those of a two's complement value of byBits bits, -128..127 for 8 bits.
// A narrower Range must therefore be set after this call, not before.
stFIELD& stFIELD::Signed()
{
    bSigned = true;
    nMin = -static_cast<int32_t>(1u << (byBits - 1));
    nMax = static_cast<int32_t>((1u << (byBits - 1)) - 1);
    return *this;
}

// The limits are raw register values, before the step is applied; ParseValue compares them with
// the value already divided by nStep.
stFIELD& stFIELD::Range(int32_t nLow, int32_t nHigh)
{
    nMin = nLow;
    nMax = nHigh;
    return *this;
}

// The displayed number is raw value times nStepBy with the point moved nDecimalDigits places: step
// 5 and one decimal show raw 25 as "12.5". The step must not be zero, because ParseValue divides
// by it.
stFIELD& stFIELD::Scale(int32_t nStepBy, int nDecimalDigits, const char* pszUnitName)
{
    nStep = nStepBy;
    byDecimals = static_cast<uint8_t>(nDecimalDigits);
    pszUnit = pszUnitName;
    return *this;
}

stFIELD& stFIELD::Unit(const char* pszUnitName)
{
    pszUnit = pszUnitName;
    return *this;
}

// --- CFieldTable ---

stFIELD& CFieldTable::Add(stFIELD field)
{
    m_vFields.push_back(std::move(field));
    // The reference serves to chain calls such as Signed or Range on the new field. Adding another
    // field may move the vector's storage, so it must not be kept beyond that.
    return m_vFields.back();
}

stFIELD& CFieldTable::Number(std::string strName, uint16_t wAddress, int nBytes, int nShift,
                             int nBits, std::string strDescription)
{
    stFIELD field;
    field.strName = std::move(strName);
    field.strDescription = std::move(strDescription);
    field.wAddress = wAddress;
    field.wBytes = static_cast<uint16_t>(nBytes);
    field.byShift = static_cast<uint8_t>(nShift);
    field.byBits = static_cast<uint8_t>(nBits);
    field.nMin = 0;
    // A 32-bit mask does not fit the signed limit, so the maximum stops at INT32_MAX.
    field.nMax = static_cast<int32_t>(std::min<uint32_t>(field.Mask(), INT32_MAX));
    return Add(std::move(field));
}

stFIELD& CFieldTable::Byte(std::string strName, uint16_t wAddress, std::string strDescription)
{
    return Number(std::move(strName), wAddress, 1, 0, 8, std::move(strDescription));
}

stFIELD& CFieldTable::List(std::string strName, uint16_t wAddress, int nBytes, int nShift,
                           int nBits, std::span<const stFIELDVALUE> values,
                           std::string strDescription)
{
    stFIELD& field =
        Number(std::move(strName), wAddress, nBytes, nShift, nBits, std::move(strDescription));
    field.eKind = EFieldKind::List;
    field.values = values;
    if (!values.empty())
    {
        auto [itMin, itMax] = std::minmax_element(values.begin(), values.end(),
                                                  [](const stFIELDVALUE& a, const stFIELDVALUE& b)
                                                  { return a.nCode < b.nCode; });
        field.nMin = itMin->nCode;
        field.nMax = itMax->nCode;
    }
    return field;
}

stFIELD& CFieldTable::Flag(std::string strName, uint16_t wAddress, int nShift,
                           std::string strDescription)
{
    return List(std::move(strName), wAddress, 1, nShift, 1, s_aOnOff, std::move(strDescription));
}

// Built as a one-byte number and then widened, because the number's mask and shift play no part in
// text. Bytes and Ip build on this in turn and change only the kind.
stFIELD& CFieldTable::Text(std::string strName, uint16_t wAddress, int nBytes,
                           std::string strDescription)
{
    stFIELD& field = Number(std::move(strName), wAddress, 1, 0, 8, std::move(strDescription));
    field.eKind = EFieldKind::Text;
    field.wBytes = static_cast<uint16_t>(nBytes);
    return field;
}

stFIELD& CFieldTable::Bytes(std::string strName, uint16_t wAddress, int nBytes,
                            std::string strDescription)
{
    stFIELD& field = Text(std::move(strName), wAddress, nBytes, std::move(strDescription));
    field.eKind = EFieldKind::Bytes;
    return field;
}

stFIELD& CFieldTable::Ip(std::string strName, uint16_t wAddress, std::string strDescription)
{
    stFIELD& field = Text(std::move(strName), wAddress, 4, std::move(strDescription));
    field.eKind = EFieldKind::Ip;
    return field;
}

// The result is cut to 159 characters, since vsnprintf never writes past the buffer and always
// terminates it.
std::string FieldName(const char* pszFormat, ...)
{
    char szName[160];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szName, sizeof szName, pszFormat, args);
    va_end(args);
    return szName;
}

// --- the catalogue ---

namespace FieldCatalog
{
namespace
{
struct stCATALOG
{
    std::vector<stFIELD> vFields;
    std::unordered_map<std::string_view, const stFIELD*> mapByName;

    stCATALOG()
    {
        CFieldTable table;
        AddSystemFields(table);
        AddSoundFields(table);
        AddProjectorFields(table);
        AddLcdFields(table);
        AddMaintenanceFields(table);
        AddProtocolFields(table);
        // The fields must be in their final place before the index is built: its keys are views of
        // the names in vFields and its values point to the elements. Adding to or copying vFields
        // later would leave both pointing at the wrong storage.
        vFields = std::move(table.Fields());
        // With duplicate names emplace keeps the first, so Find returns the one added earliest.
        for (const stFIELD& field : vFields)
            mapByName.emplace(field.strName, &field);
    }
};

// The static local is built by the first caller, once even with several threads, and lives until
// the program ends. Pointers handed out by Find and Match stay valid that long.
const stCATALOG& Catalog()
{
    static const stCATALOG s_catalog;
    return s_catalog;
}
} // namespace

const std::vector<stFIELD>& All()
{
    return Catalog().vFields;
}

const stFIELD* Find(std::string_view strName)
{
    const auto& mapByName = Catalog().mapByName;
    const auto it = mapByName.find(strName);
    return it == mapByName.end() ? nullptr : it->second;
}

const char* KindName(EFieldKind eKind)
{
    switch (eKind)
    {
    case EFieldKind::Number:
        return "number";
    case EFieldKind::List:
        return "list";
    case EFieldKind::Text:
        return "text";
    case EFieldKind::Bytes:
        return "bytes";
    case EFieldKind::Ip:
        return "ip";
    }
    return "number";
}

std::vector<const stFIELD*> Match(std::string_view strPattern)
{
    std::vector<const stFIELD*> vMatches;
    const bool bWild = strPattern.find_first_of("*?") != std::string_view::npos;
    for (const stFIELD& field : All())
    {
        const std::string_view strName = field.strName;
        const bool bMatch = bWild ? GlobMatch(strPattern, strName)
                                  : strName == strPattern || (strName.size() > strPattern.size() &&
                                                              strName.starts_with(strPattern) &&
                                                              strName[strPattern.size()] == '.');
        if (bMatch)
            vMatches.push_back(&field);
    }
    return vMatches;
}

// Both ends must lie in the same block; a field reaching past the block's end gives nullptr. The
// sums are taken in 32 bits so that they do not wrap near address 0xFFFF.
const stREGBLOCK* BlockOf(const stFIELD& field)
{
    for (const stREGBLOCK& block : g_aRegBlocks)
        if (field.wAddress >= block.wAddress &&
            uint32_t(field.wAddress) + field.wBytes <= uint32_t(block.wAddress) + block.wCount)
            return &block;
    return nullptr;
}

// Covers everything from the lowest start to the highest end, including registers between the
// matches that belong to no matching field. One byte at 0x10 and two bytes at 0x14 give start 0x10
// and count 6.
stSPAN SpanOf(std::string_view strPattern)
{
    uint32_t dwStart = UINT32_MAX;
    uint32_t dwEnd = 0;
    for (const stFIELD* pField : Match(strPattern))
    {
        dwStart = std::min<uint32_t>(dwStart, pField->wAddress);
        dwEnd = std::max<uint32_t>(dwEnd, uint32_t(pField->wAddress) + pField->wBytes);
    }
    // Without a match the start is still UINT32_MAX and the end 0, which gives the empty span.
    if (dwEnd <= dwStart)
        return {};
    return {static_cast<uint16_t>(dwStart), static_cast<uint16_t>(dwEnd - dwStart)};
}

// Returns the raw value, without step or decimals. Zero also stands for a field that has no place
// or is not numeric, so the caller cannot tell these cases apart from a stored zero.
int32_t Load(const stKORDEXCONFIG& config, const stFIELD& field)
{
    const uint8_t* p = PlaceOf(config, field);
    if (p == nullptr || !field.IsNumeric())
        return 0;
    const uint32_t dwBits = (LoadLe(p, field.wBytes) >> field.byShift) & field.Mask();
    return field.bSigned ? SignExtend(dwBits, field.byBits) : static_cast<int32_t>(dwBits);
}

int32_t Load(const RegisterSpace& regs, const stFIELD& field)
{
    if (!field.IsNumeric() || uint32_t(field.wAddress) + field.wBytes > regs.size())
        return 0;
    const uint32_t dwBits =
        (LoadLe(&regs[field.wAddress], field.wBytes) >> field.byShift) & field.Mask();
    return field.bSigned ? SignExtend(dwBits, field.byBits) : static_cast<int32_t>(dwBits);
}

std::span<const uint8_t> LoadBytes(const RegisterSpace& regs, const stFIELD& field)
{
    if (uint32_t(field.wAddress) + field.wBytes > regs.size())
        return {};
    return std::span<const uint8_t>(regs).subspan(field.wAddress, field.wBytes);
}

std::span<uint8_t> BytesOf(RegisterSpace& regs, const stFIELD& field)
{
    if (uint32_t(field.wAddress) + field.wBytes > regs.size())
        return {};
    return std::span<uint8_t>(regs).subspan(field.wAddress, field.wBytes);
}

const stFIELD& Named(std::string_view strName)
{
    const stFIELD* pField = Find(strName);
    if (pField == nullptr)
        std::abort(); // a name written in the program that the catalogue lacks
    return *pField;
}

// The mask's first byte stands for address dwStart; parts of the field outside it are skipped.
// Bits are ORed in, so fields sharing a byte add up.
void AddBits(const stFIELD& field, uint32_t dwStart, std::span<uint8_t> mask)
{
    const uint32_t dwBits = field.IsNumeric() ? field.Mask() << field.byShift : 0;
    for (uint32_t i = 0; i < field.wBytes; ++i)
    {
        const uint32_t dwAddress = uint32_t(field.wAddress) + i;
        if (dwAddress < dwStart || dwAddress - dwStart >= mask.size())
            continue;
        // Numbers are little-endian values of at most four bytes; other kinds own every byte.
        uint8_t byBits = 0xFF;
        if (field.IsNumeric())
            byBits = i < 4 ? static_cast<uint8_t>(dwBits >> (8 * i)) : 0;
        mask[dwAddress - dwStart] |= byBits;
    }
}

std::vector<uint8_t> NamedBits(uint32_t dwStart, size_t nCount)
{
    // Built once over the whole 16-bit field address space: writes ask for it on every change.
    static const std::vector<uint8_t> s_vNamed = []
    {
        // The four extra bytes take in a number that starts at the very end of the address space.
        std::vector<uint8_t> v(0x10000 + 4, 0);
        for (const stFIELD& field : All())
            AddBits(field, 0, v);
        return v;
    }();
    std::vector<uint8_t> vBits(nCount, 0);
    // Addresses beyond the table keep zero, meaning that no field names them.
    for (size_t i = 0; i < nCount; ++i)
        if (dwStart + i < s_vNamed.size())
            vBits[i] = s_vNamed[dwStart + i];
    return vBits;
}

// Does not check nMin and nMax: bits beyond the field's width are dropped. ParseValue does the
// range check before it calls this.
bool Store(stKORDEXCONFIG& config, const stFIELD& field, int32_t nValue)
{
    uint8_t* p = PlaceOf(config, field);
    if (p == nullptr || !field.IsNumeric())
        return false;
    const uint32_t dwMask = field.Mask() << field.byShift;
    const uint32_t dwOld = LoadLe(p, field.wBytes);
    // Neighbouring bits in the same bytes survive. For four bits at shift 4, storing 5 over 0x3A
    // keeps the A and gives 0x5A.
    StoreLe(p, field.wBytes,
            (dwOld & ~dwMask) | ((static_cast<uint32_t>(nValue) << field.byShift) & dwMask));
    return true;
}

std::string LoadText(const stKORDEXCONFIG& config, const stFIELD& field)
{
    const uint8_t* p = PlaceOf(config, field);
    if (p == nullptr)
        return {};
    // A text that fills the whole field has no terminating NUL, so the search is bounded by the
    // field and its full length is used when none is found.
    const auto* pEnd = static_cast<const uint8_t*>(std::memchr(p, 0, field.wBytes));
    return std::string(reinterpret_cast<const char*>(p),
                       pEnd != nullptr ? size_t(pEnd - p) : size_t(field.wBytes));
}

size_t Utf8Fit(std::string_view strText, size_t nBytes)
{
    if (strText.size() <= nBytes)
        return strText.size();
    // strText[n] is the first byte left out. If it continues a character, that character began
    // earlier and must go entirely: 61 C3 A9 cut to two bytes gives 1, not 2.
    size_t n = nBytes;
    // Step back over continuation bytes so that no character is cut.
    while (n > 0 && (static_cast<uint8_t>(strText[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// Returns the number of bytes kept, which is smaller than the text when it was cut at a NUL or did
// not fit.
int StoreText(stKORDEXCONFIG& config, const stFIELD& field, std::string_view strText)
{
    uint8_t* p = PlaceOf(config, field);
    if (p == nullptr)
        return 0;
    const std::string_view strCut = strText.substr(0, strText.find('\0'));
    const size_t nFit = Utf8Fit(strCut, field.wBytes);
    // Clearing the whole field first removes the tail of a longer old text.
    std::memset(p, 0, field.wBytes);
    std::memcpy(p, strCut.data(), nFit);
    return static_cast<int>(nFit);
}

std::vector<uint8_t> LoadBytes(const stKORDEXCONFIG& config, const stFIELD& field)
{
    const uint8_t* p = PlaceOf(config, field);
    return p == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(p, p + field.wBytes);
}

bool StoreBytes(stKORDEXCONFIG& config, const stFIELD& field, std::span<const uint8_t> bytes)
{
    uint8_t* p = PlaceOf(config, field);
    if (p == nullptr || bytes.size() != field.wBytes)
        return false;
    std::memcpy(p, bytes.data(), bytes.size());
    return true;
}

namespace
{
// The first register of a span when every register of it lies side by side in the record
// (a const record gives a const place).
template <typename TConfig> auto* SpanPlace(TConfig& config, const stSPAN& span)
{
    decltype(RegisterPtr(&config, 0)) pFirst = nullptr;
    if (span.wCount != 0)
        pFirst = RegisterPtr(&config, span.wAddress);
    const uint8_t* pLast =
        pFirst != nullptr ? RegisterPtr(&config, span.wAddress + span.wCount - 1u) : nullptr;
    // Comparing the distance in memory with the distance in addresses detects a span whose ends
    // lie in parts stored apart. It is checked at the ends only.
    return pLast != nullptr && pLast - pFirst == span.wCount - 1 ? pFirst : nullptr;
}
} // namespace

std::optional<std::vector<uint8_t>> LoadSpan(const stKORDEXCONFIG& config, const stSPAN& span)
{
    const uint8_t* pFirst = SpanPlace(config, span);
    if (pFirst == nullptr)
        return std::nullopt;
    return std::vector<uint8_t>(pFirst, pFirst + span.wCount);
}

bool StoreSpan(stKORDEXCONFIG& config, const stSPAN& span, std::span<const uint8_t> bytes)
{
    uint8_t* pFirst = SpanPlace(config, span);
    if (pFirst == nullptr)
        return false;
    // Fewer bytes than the span leave its remaining registers unchanged; surplus bytes are
    // ignored.
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), span.wCount), pFirst);
    return true;
}

std::string FormatValue(const stKORDEXCONFIG& config, const stFIELD& field)
{
    switch (field.eKind)
    {
    case EFieldKind::List:
        if (const stFIELDVALUE* pValue = field.ValueOf(Load(config, field)))
            return pValue->pszName;
        // A code without a name is shown as its number.
        return std::to_string(Load(config, field));
    case EFieldKind::Number:
        return FormatFixed(int64_t(Load(config, field)) * field.nStep, field.byDecimals);
    case EFieldKind::Text:
        return LoadText(config, field);
    case EFieldKind::Bytes:
    {
        static const char s_szHex[] = "0123456789ABCDEF";
        std::string strText;
        for (uint8_t by : LoadBytes(config, field))
        {
            if (!strText.empty())
                strText += ' ';
            strText += s_szHex[by >> 4];
            strText += s_szHex[by & 15];
        }
        return strText;
    }
    case EFieldKind::Ip:
    {
        const std::vector<uint8_t> v = LoadBytes(config, field);
        if (v.size() != 4)
            return {};
        return std::to_string(v[0]) + '.' + std::to_string(v[1]) + '.' + std::to_string(v[2]) +
               '.' + std::to_string(v[3]);
    }
    }
    return {};
}

std::optional<std::vector<uint8_t>> ParseValue(const stKORDEXCONFIG& config, const stFIELD& field,
                                               std::string_view strText, std::string& strError)
{
    stKORDEXCONFIG* pCopy = new stKORDEXCONFIG(config);
    struct stFREE
    {
        stKORDEXCONFIG* p;
        ~stFREE() { delete p; }
    } guard{pCopy};

    switch (field.eKind)
    {
    case EFieldKind::List:
    case EFieldKind::Number:
    {
        int64_t nRaw = 0;
        if (const stFIELDVALUE* pValue = field.ValueNamed(strText);
            pValue != nullptr && field.eKind == EFieldKind::List)
            nRaw = pValue->nCode;
        else
        {
            const auto nScaled = ParseFixed(strText, field.byDecimals);
            if (!nScaled || *nScaled % field.nStep != 0)
            {
                strError = field.eKind == EFieldKind::List ? "unknown value name" : "not a number";
                if (nScaled && *nScaled % field.nStep != 0)
                    strError = "not a multiple of the field's step";
                return std::nullopt;
            }
            nRaw = *nScaled / field.nStep;
        }
        if (nRaw < field.nMin || nRaw > field.nMax)
        {
            strError = "out of range " +
                       FormatFixed(int64_t(field.nMin) * field.nStep, field.byDecimals) + ".." +
                       FormatFixed(int64_t(field.nMax) * field.nStep, field.byDecimals);
            return std::nullopt;
        }
        if (field.eKind == EFieldKind::List && !field.values.empty() &&
            field.ValueOf(static_cast<int32_t>(nRaw)) == nullptr)
        {
            strError = "unknown value";
            return std::nullopt;
        }
        Store(*pCopy, field, static_cast<int32_t>(nRaw));
        break;
    }
    case EFieldKind::Text:
        if (strText.size() > field.wBytes)
        {
            strError = "longer than " + std::to_string(field.wBytes) + " bytes";
            return std::nullopt;
        }
        StoreText(*pCopy, field, strText);
        break;
    case EFieldKind::Bytes:
    {
        std::vector<uint8_t> v;
        size_t i = 0;
        while (i < strText.size())
        {
            if (strText[i] == ' ')
            {
                ++i;
                continue;
            }
            const auto digit = [](char ch) -> int
            {
                if (ch >= '0' && ch <= '9')
                    return ch - '0';
                if (ch >= 'a' && ch <= 'f')
                    return ch - 'a' + 10;
                if (ch >= 'A' && ch <= 'F')
                    return ch - 'A' + 10;
                return -1;
            };
            if (i + 1 >= strText.size() || digit(strText[i]) < 0 || digit(strText[i + 1]) < 0)
            {
                strError = "not hexadecimal bytes";
                return std::nullopt;
            }
            v.push_back(static_cast<uint8_t>(digit(strText[i]) << 4 | digit(strText[i + 1])));
            i += 2;
        }
        if (v.size() != field.wBytes)
        {
            strError = "needs " + std::to_string(field.wBytes) + " bytes";
            return std::nullopt;
        }
        StoreBytes(*pCopy, field, v);
        break;
    }
    case EFieldKind::Ip:
    {
        std::vector<uint8_t> v;
        size_t nStart = 0;
        while (v.size() < 5)
        {
            const size_t nDot = strText.find('.', nStart);
            const std::string_view strPart = strText.substr(nStart, nDot - nStart);
            const auto nPart = ParseFixed(strPart, 0);
            if (!nPart || *nPart < 0 || *nPart > 255 || strPart.empty() || strPart[0] == '+' ||
                strPart[0] == '-')
                break;
            v.push_back(static_cast<uint8_t>(*nPart));
            if (nDot == std::string_view::npos)
                break;
            nStart = nDot + 1;
        }
        if (v.size() != 4 || std::count(strText.begin(), strText.end(), '.') != 3)
        {
            strError = "not an IPv4 address";
            return std::nullopt;
        }
        StoreBytes(*pCopy, field, v);
        break;
    }
    }
    return LoadBytes(*pCopy, field);
}
} // namespace FieldCatalog
