#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The few pieces of JSON the reports need: a string literal with escapes. Text that is not valid
// UTF-8 (a controller name cut by the register width) keeps its bytes; the reader decides.
namespace CtlJson
{
inline std::string Quote(std::string_view str)
{
    std::string strOut = "\"";
    for (const char ch : str)
    {
        const auto by = static_cast<unsigned char>(ch);
        switch (ch)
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
            if (by < 0x20 || by == 0x7F)
            {
                char sz[8];
                std::snprintf(sz, sizeof(sz), "\\u%.4X", by);
                strOut += sz;
            }
            else
                strOut += ch;
        }
    }
    return strOut + "\"";
}

inline std::string Bool(bool b)
{
    return b ? "true" : "false";
}
} // namespace CtlJson
