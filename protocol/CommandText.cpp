/*
 * Converts byte strings to the blank-separated notation and back. Both public readers run the same
 * loop in ParseText, which cuts the text at blanks, turns each token into a byte through
 * ParsePiece and stops at the first token it cannot take; only ParseWithChecksum lets the loop
 * accept CS. Reformat chains the two directions, so it also evens out the blanks and the case of
 * hex digits.
 */
#include "protocol/CommandText.h"

namespace CommandText
{
namespace
{
constexpr char s_szHex[] = "0123456789ABCDEF";

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

// Folds only the first argument, so pszName must be given in upper case. The lengths are compared
// first, which keeps b[i] in range.
bool EqualsNoCase(std::string_view a, const char* pszName)
{
    std::string_view b(pszName);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char ch = a[i];
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
        if (ch != b[i])
            return false;
    }
    return true;
}
} // namespace

std::string FormatByte(uint8_t byValue, bool bCharDisplay)
{
    if (bCharDisplay && byValue == 0x20)
        return "SP";
    if (bCharDisplay && byValue > 0x20 && byValue < 0x7F)
        return std::string(1, static_cast<char>(byValue));
    return {s_szHex[byValue >> 4], s_szHex[byValue & 0x0F]};
}

std::string Format(std::span<const uint8_t> bytes, bool bCharDisplay)
{
    std::string strText;
    strText.reserve(bytes.size() * 3);
    for (uint8_t byValue : bytes)
    {
        if (!strText.empty())
            strText += ' ';
        strText += FormatByte(byValue, bCharDisplay);
    }
    return strText;
}

bool ParsePiece(std::string_view strPiece, uint8_t& byValue)
{
    // The names are tried before the hex pair, and none of them could be a pair, since S, R and L
    // are no hex digits; "CF" still reads as 0xCF. byValue is left alone when the token is
    // refused.
    if (EqualsNoCase(strPiece, "SP"))
        byValue = 0x20;
    else if (EqualsNoCase(strPiece, "CR"))
        byValue = 0x0D;
    else if (EqualsNoCase(strPiece, "LF"))
        byValue = 0x0A;
    else if (strPiece.size() == 1)
    {
        // Only what the display shows as a character reads as one: a blank is SP, and a
        // control or non-ASCII byte would be invisible in the box.
        auto byChar = static_cast<uint8_t>(strPiece[0]);
        if (byChar <= 0x20 || byChar >= 0x7F)
            return false;
        byValue = byChar;
    }
    else if (strPiece.size() == 2)
    {
        const int nHigh = HexDigit(strPiece[0]);
        const int nLow = HexDigit(strPiece[1]);
        if (nHigh < 0 || nLow < 0)
            return false;
        byValue = static_cast<uint8_t>(nHigh << 4 | nLow);
    }
    else
        return false;
    return true;
}

namespace
{
// Leaves out byte 0 and keeps seven bits: for 02 50 57 the sum is 0x50 + 0x57 = 0xA7 and the
// result 0x27.
uint8_t FrameChecksum(const std::vector<uint8_t>& vBytes)
{
    unsigned nSum = 0;
    for (size_t i = 1; i < vBytes.size(); ++i)
        nSum += vBytes[i];
    return static_cast<uint8_t>(vBytes.size() < 2 ? 0 : nSum & 0x7F);
}

stPARSE ParseText(std::string_view strText, size_t nLimit, bool bChecksum)
{
    stPARSE result;
    std::vector<uint8_t> vBytes;
    size_t nPos = 0;
    size_t nPiece = 0;
    while (nPos < strText.size())
    {
        if (strText[nPos] == ' ')
        {
            ++nPos;
            continue;
        }
        size_t nEnd = strText.find(' ', nPos);
        if (nEnd == std::string_view::npos)
            nEnd = strText.size();
        const std::string_view strPiece = strText.substr(nPos, nEnd - nPos);
        uint8_t byValue = 0;
        bool bByte = false;
        if (bChecksum && EqualsNoCase(strPiece, "CS"))
        {
            byValue = FrameChecksum(vBytes);
            bByte = true;
        }
        else
            bByte = ParsePiece(strPiece, byValue);
        // nPiece equals the number of bytes stored so far, so it serves both as token index and as
        // limit counter. With nLimit 2, "0D 0A P" stops at token 2, offset 6, length 1. A bad
        // token past the limit is reported as BadPiece. The bytes stay in a local until the end,
        // so a refused text returns none.
        if (!bByte || nPiece >= nLimit)
        {
            result.eResult = bByte ? EParse::TooLong : EParse::BadPiece;
            result.nPiece = nPiece;
            result.nOffset = nPos;
            result.nLength = strPiece.size();
            return result;
        }
        vBytes.push_back(byValue);
        ++nPiece;
        nPos = nEnd;
    }
    result.vBytes = std::move(vBytes);
    return result;
}
} // namespace

stPARSE Parse(std::string_view strText, size_t nLimit)
{
    return ParseText(strText, nLimit, false);
}

stPARSE ParseWithChecksum(std::string_view strText, size_t nLimit)
{
    return ParseText(strText, nLimit, true);
}

std::string Reformat(std::string_view strText, bool bCharDisplay, size_t nLimit)
{
    const stPARSE parsed = Parse(strText, nLimit);
    if (!parsed.Ok())
        return std::string(strText);
    return Format(parsed.vBytes, bCharDisplay);
}
} // namespace CommandText
