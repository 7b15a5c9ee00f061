#include "common/TextFormat.h"

#include <cstdio>
#include <cstring>

#include "common/HexDigit.h"

namespace TextFormat
{
std::string Hex4(uint32_t dw)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), "0x%.4X", dw);
    return sz;
}

std::string VersionText(const uint8_t* pbyVersion)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%d.%d.%d.%d", pbyVersion[0], pbyVersion[1], pbyVersion[2],
                  pbyVersion[3]);
    return sz;
}

std::string VersionText(uint32_t dwVersion)
{
    const uint8_t aby[4] = {static_cast<uint8_t>(dwVersion >> 24),
                            static_cast<uint8_t>(dwVersion >> 16),
                            static_cast<uint8_t>(dwVersion >> 8), static_cast<uint8_t>(dwVersion)};
    return VersionText(aby);
}

std::string FormatMac(const uint8_t* pbyAddress)
{
    char szText[18];
    std::snprintf(szText, sizeof szText, "%.2X:%.2X:%.2X:%.2X:%.2X:%.2X", pbyAddress[0],
                  pbyAddress[1], pbyAddress[2], pbyAddress[3], pbyAddress[4], pbyAddress[5]);
    return szText;
}

bool ParseMac(std::string_view strText, uint8_t* pbyAddress)
{
    uint8_t aby[6] = {};
    int nByte = 0;
    bool bOk = !strText.empty();
    for (char ch : strText)
    {
        if (ch == ':')
        {
            if (++nByte >= 6)
            {
                bOk = false;
                break;
            }
            continue;
        }
        const int nDigit = HexDigit(ch);
        if (nDigit >= 0)
            aby[nByte] = static_cast<uint8_t>(aby[nByte] << 4 | nDigit);
    }
    if (!bOk || nByte != 5)
    {
        std::memset(pbyAddress, 0, 6);
        return false;
    }
    std::memcpy(pbyAddress, aby, 6);
    return true;
}
} // namespace TextFormat
