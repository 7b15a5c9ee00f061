#include "common/Utf8Text.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace Utf8Text
{
size_t CharLength(std::string_view str, size_t nAt)
{
    const auto by = [&](size_t i) { return static_cast<unsigned char>(str[nAt + i]); };
    const unsigned char c = by(0);
    if (c < 0x80)
        return 1;
    size_t n = 0;
    char32_t cLow = 0;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cLow = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cLow = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cLow = 0x10000;
    else
        return 0;
    if (nAt + n > str.size())
        return 0;
    for (size_t i = 1; i < n; ++i)
        if ((by(i) & 0xC0) != 0x80)
            return 0;
    const char32_t cp = CodePoint(str, nAt, n);
    if (cp < cLow || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

char32_t CodePoint(std::string_view str, size_t nAt, size_t nLength)
{
    const auto by = [&](size_t i) { return static_cast<unsigned char>(str[nAt + i]); };
    if (nLength == 1)
        return by(0);
    char32_t cp = by(0) & (0x7F >> nLength);
    for (size_t i = 1; i < nLength; ++i)
        cp = (cp << 6) | (by(i) & 0x3F);
    return cp;
}

bool IsValid(std::string_view str)
{
    for (size_t i = 0; i < str.size();)
    {
        const size_t n = CharLength(str, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string FromLatin1(std::string_view str)
{
    std::string strOut;
    strOut.reserve(str.size());
    for (const char ch : str)
    {
        const auto by = static_cast<unsigned char>(ch);
        if (by < 0x80)
            strOut += ch;
        else
        {
            strOut += static_cast<char>(0xC0 | (by >> 6));
            strOut += static_cast<char>(0x80 | (by & 0x3F));
        }
    }
    return strOut;
}

namespace
{
struct stRANGE
{
    char32_t cFirst;
    char32_t cLast;
};
// Characters of no width: combining marks, zero-width space and joiners, variation selectors.
constexpr stRANGE s_aZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD},   {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E},   {0x1160, 0x11FF}, {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF},   {0xD7B0, 0xD7FF}, {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};
// East Asian wide and full-width characters and the emoji blocks.
constexpr stRANGE s_aWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x26AA, 0x26AB},
    {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2753, 0x2755},   {0x2795, 0x2797},   {0x2B1B, 0x2B1C},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x3FFFD},
};
bool InRanges(char32_t c, const stRANGE* pFirst, const stRANGE* pEnd)
{
    const stRANGE* p = std::lower_bound(
        pFirst, pEnd, c, [](const stRANGE& range, char32_t cp) { return range.cLast < cp; });
    return p != pEnd && p->cFirst <= c;
}
} // namespace

size_t Columns(std::string_view str)
{
    size_t nColumns = 0;
    for (size_t i = 0; i < str.size();)
    {
        const size_t n = CharLength(str, i);
        if (n == 0)
        {
            ++nColumns;
            ++i;
            continue;
        }
        const char32_t cp = CodePoint(str, i, n);
        if (InRanges(cp, std::begin(s_aWide), std::end(s_aWide)))
            nColumns += 2;
        else if (!InRanges(cp, std::begin(s_aZeroWidth), std::end(s_aZeroWidth)))
            ++nColumns;
        i += n;
    }
    return nColumns;
}

std::string Printable(std::string_view str)
{
    std::string strOut;
    strOut.reserve(str.size());
    for (size_t i = 0; i < str.size();)
    {
        const size_t n = CharLength(str, i);
        if (n == 0)
        {
            strOut += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        const char32_t cp = CodePoint(str, i, n);
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
        {
            char sz[8];
            std::snprintf(sz, sizeof(sz), "\\x%.2X", static_cast<unsigned>(cp));
            strOut += sz;
        }
        else
            strOut.append(str.substr(i, n));
        i += n;
    }
    return strOut;
}
} // namespace Utf8Text
