#include "common/Utf8Text.h"

#include <cstdio>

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
