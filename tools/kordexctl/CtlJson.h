#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "common/Utf8Text.h"

// The few pieces of JSON the reports need: a string literal with escapes. The literal is always
// valid UTF-8: a byte that starts no character (a controller name cut by the register width)
// becomes U+FFFD, and control characters are escaped.
namespace CtlJson
{
inline std::string Quote(std::string_view str)
{
    std::string strOut = "\"";
    for (size_t i = 0; i < str.size();)
    {
        const size_t n = Utf8Text::CharLength(str, i);
        const char32_t cp = n == 0 ? 0xFFFD : Utf8Text::CodePoint(str, i, n);
        switch (cp)
        {
        case '"':
            strOut += "\\\"";
            break;
        case '\\':
            strOut += "\\\\";
            break;
        case '\n':
            strOut += "\\n";
            break;
        case '\r':
            strOut += "\\r";
            break;
        case '\t':
            strOut += "\\t";
            break;
        default:
            if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || n == 0)
            {
                char sz[8];
                std::snprintf(sz, sizeof(sz), "\\u%.4X", static_cast<unsigned>(cp));
                strOut += sz;
            }
            else
                strOut.append(str.substr(i, n));
        }
        i += n == 0 ? 1 : n;
    }
    return strOut + "\"";
}

inline std::string Bool(bool b)
{
    return b ? "true" : "false";
}
} // namespace CtlJson
