#include "protocol/ConfigFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/AtomicFile.h"
#include "common/HexDigit.h"

namespace ConfigFile
{
namespace
{
constexpr uint16_t s_wNetworkBlock = g_wNetworkBlock;
constexpr int s_nRecordBytes = 16;
// Intel HEX record types.
constexpr uint8_t s_byRecordData = 0x00;
constexpr uint8_t s_byRecordEnd = 0x01;
constexpr uint8_t s_byRecordBase = 0x04; // the upper 16 bits of the addresses that follow

// wAddress must be the start address of a listed block, not an address inside one; any other value
// yields entry 0 of the table.
const stREGBLOCK& FindBlock(uint16_t wAddress)
{
    for (const auto& block : g_aRegBlocks)
        if (block.wAddress == wAddress)
            return block;
    return g_aRegBlocks[0];
}

// Covers values up to U+FFFF in one to three bytes; surrogates must be replaced before the call.
// 0xE9 goes out as C3 A9, that is 0xC0 | 3 and 0x80 | 0x29.
void AppendUtf8(std::string& str, char32_t c)
{
    if (c < 0x80)
    {
        str += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        str += static_cast<char>(0xC0 | (c >> 6));
        str += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        str += static_cast<char>(0xE0 | (c >> 12));
        str += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        str += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendRecord(std::string& str, uint16_t wAddress, const uint8_t* pData, int nCount)
{
    char szHex[16];
    std::snprintf(szHex, sizeof(szHex), ":%.2X%.4X00", nCount, wAddress);
    str += szHex;
    // The sum runs over the count, both address bytes and the data; the type byte is 00 and adds
    // nothing. Its negative is written last, so that all bytes of a record add up to 0 modulo 256.
    // One byte 05 at 0x0020 sums to 0x26 and gives ":0100200005DA".
    uint8_t bySum = static_cast<uint8_t>(nCount + (wAddress >> 8) + (wAddress & 0xFF));
    for (int i = 0; i < nCount; ++i)
    {
        std::snprintf(szHex, sizeof(szHex), "%.2X", pData[i]);
        str += szHex;
        bySum = static_cast<uint8_t>(bySum + pData[i]);
    }
    std::snprintf(szHex, sizeof(szHex), "%.2X\r\n", static_cast<uint8_t>(-bySum));
    str += szHex;
}

bool HexByte(std::string_view text, size_t nPos, uint8_t* pbyValue)
{
    // This bound lets ParseRecord probe fixed positions in a line of unknown length: a short line
    // fails here instead of being read past its end.
    if (nPos + 2 > text.size())
        return false;
    const int nHigh = HexDigit(text[nPos]);
    const int nLow = HexDigit(text[nPos + 1]);
    if (nHigh < 0 || nLow < 0)
        return false;
    *pbyValue = static_cast<uint8_t>(nHigh << 4 | nLow);
    return true;
}

// Splits the text as a line reader with a 1,024-byte buffer does: each piece ends after a line
// feed or after s_nMaxPiece characters. A CR before the LF belongs to the line end.
class CPieceReader
{
public:
    // Keeps a view, not a copy: the text must outlive the reader and the pieces it hands out.
    explicit CPieceReader(std::string_view text) : m_text(text) {}
    bool Next(std::string_view* pPiece)
    {
        if (m_nPos >= m_text.size())
            return false;
        const size_t nRest = m_text.size() - m_nPos;
        size_t nLength = std::min(nRest, s_nMaxPiece);
        // The search stays within the piece limit, so a line of 1,500 characters comes as one
        // piece of 1,023 and a second with the remaining 477. The line feed stays part of its
        // piece.
        const size_t nFeed = m_text.substr(m_nPos, nLength).find('\n');
        if (nFeed != std::string_view::npos)
            nLength = nFeed + 1;
        *pPiece = m_text.substr(m_nPos, nLength);
        m_nPos += nLength;
        return true;
    }

private:
    std::string_view m_text;
    size_t m_nPos = 0;
};

// Record bytes [nOffset, nOffset + nCount) of stKORDEXCONFIG that a store at dwAddress touches.
bool TouchesNetworkBlock(uint32_t dwAddress, size_t nCount)
{
    // A record that starts inside the block (or just past it, as the block's address range is
    // given) is a network record; so is one whose contiguous copy runs into the block.
    const stREGBLOCK& net = FindBlock(s_wNetworkBlock);
    if (dwAddress >= s_wNetworkBlock && dwAddress <= uint32_t(s_wNetworkBlock) + net.wCount)
        return true;
    const int nOffset = RegisterOffset(dwAddress);
    if (nOffset < 0)
        return false;
    const size_t nEnd = std::min(static_cast<size_t>(nOffset) + nCount, sizeof(stKORDEXCONFIG));
    return static_cast<size_t>(nOffset) < size_t(net.wOffset) + net.wCount && nEnd > net.wOffset;
}
} // namespace

// The texts of the packed record are read element by element through the member itself,
// never through a char16_t pointer, which could be misaligned.
template <typename AT> std::string WideTextUtf8(AT at)
{
    std::string str;
    for (int i = 0; i < 20; ++i)
    {
        char32_t c = at(i);
        if (c == 0)
            break;
        // A lone surrogate has no UTF-8 form; show the replacement character.
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        AppendUtf8(str, c);
    }
    return str;
}

std::string DeviceNameUtf8(const stKORDEXIDENT& ident)
{
    return WideTextUtf8([&](int i) -> char32_t { return ident.szDeviceName[i]; });
}

std::string HdmiModelUtf8(const stKORDEXIDENT& ident)
{
    return WideTextUtf8([&](int i) -> char32_t { return ident.stHdmiInfo.szModelName[i]; });
}

std::string HeaderLine(const stKORDEXIDENT& ident)
{
    char szVersion[48];
    // The last two version bytes share one number, two digits each: 2, 5, 11, 0 becomes
    // "-v2.5.1100". ParseHeader splits it again by 100, which works only while both bytes are at
    // most 99.
    std::snprintf(szVersion, sizeof(szVersion), "-v%d.%d.%.2d%.2d", ident.byFwVersion[0],
                  ident.byFwVersion[1], ident.byFwVersion[2], ident.byFwVersion[3]);
    return "/* " + DeviceNameUtf8(ident) + szVersion + " Configuration File */";
}

bool ParseHeader(const std::string& strLine, std::string* pName, std::array<uint8_t, 4>* pFirmware)
{
    static constexpr std::string_view s_strHead = "/* ";
    static constexpr std::string_view s_strTail = " Configuration File */";
    std::string_view line = strLine;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (!line.starts_with(s_strHead) || !line.ends_with(s_strTail))
        return false;
    line = line.substr(s_strHead.size(), line.size() - s_strHead.size() - s_strTail.size());
    // The name may hold "-v" itself: the version is after the last one.
    const size_t nV = line.rfind("-v");
    if (nV == std::string_view::npos)
        return false;
    unsigned nMajor = 0, nMinor = 0, nRest = 0;
    char chEnd = 0;
    const std::string strVersion(line.substr(nV + 2));
    // The trailing %c catches leftovers: "2.5.1100" converts three items, "2.5.1100b" four, and
    // only three are accepted. The limits keep each part within a byte after the split, 1100
    // giving 11 and 0. The outputs are written only after this test, so a refused line leaves them
    // as they were.
    if (std::sscanf(strVersion.c_str(), "%u.%u.%u%c", &nMajor, &nMinor, &nRest, &chEnd) != 3 ||
        nMajor > 255 || nMinor > 255 || nRest > 9999)
        return false;
    *pName = std::string(line.substr(0, nV));
    *pFirmware = {static_cast<uint8_t>(nMajor), static_cast<uint8_t>(nMinor),
                  static_cast<uint8_t>(nRest / 100), static_cast<uint8_t>(nRest % 100)};
    return true;
}

std::string BuildText(const stKORDEXIDENT& ident, const stKORDEXCONFIG& config)
{
    std::string str;
    // About 21,300 bytes of data give some 45 KiB of text.
    str.reserve(48 * 1024);
    str += HeaderLine(ident);
    str += "\r\n\r\n";
    const auto* pBase = reinterpret_cast<const uint8_t*>(&config);
    // The blocks in address order, the network block first.
    std::vector<const stREGBLOCK*> vOrder = {&FindBlock(s_wNetworkBlock)};
    for (const stREGBLOCK& block : g_aRegBlocks)
        if (block.wAddress != s_wNetworkBlock)
            vOrder.push_back(&block);
    for (const stREGBLOCK* pBlock : vOrder)
    {
        const stREGBLOCK& block = *pBlock;
        for (int nDone = 0; nDone < block.wCount; nDone += s_nRecordBytes)
        {
            const int nCount = std::min<int>(s_nRecordBytes, block.wCount - nDone);
            AppendRecord(str, static_cast<uint16_t>(block.wAddress + nDone),
                         pBase + block.wOffset + nDone, nCount);
        }
    }
    str += ":00000001FF\r\n";
    return str;
}

int WriteText(const std::string& strPath, std::string_view text, bool bSync)
{
    return AtomicFile::Write(strPath, text, bSync) ? 1 : 0;
}

int WriteFile(const std::string& strPath, const stKORDEXIDENT& ident, const stKORDEXCONFIG& config,
              bool bSync)
{
    return WriteText(strPath, BuildText(ident, config), bSync);
}

int SyncFolder(const std::string& strFolder)
{
    return AtomicFile::SyncFolder(strFolder) ? 1 : 0;
}

bool ParseRecord(std::string_view line, stHEXRECORD* pRecord)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' ||
                             line.back() == '\t'))
        line.remove_suffix(1);
    if (line.empty() || line[0] != ':')
        return false;
    uint8_t byCount = 0, byAddrHigh = 0, byAddrLow = 0, byType = 0;
    if (!HexByte(line, 1, &byCount) || !HexByte(line, 3, &byAddrHigh) ||
        !HexByte(line, 5, &byAddrLow) || !HexByte(line, 7, &byType))
        return false;
    if (byType != s_byRecordData && byType != s_byRecordEnd && byType != s_byRecordBase)
        return false;
    // Count, address, type, data and checksum, and nothing after them.
    const size_t nExpected = 9 + 2 * size_t(byCount) + 2;
    if (line.size() != nExpected)
        return false;
    pRecord->byType = byType;
    pRecord->wAddress = static_cast<uint16_t>(byAddrHigh << 8 | byAddrLow);
    pRecord->vData.resize(byCount);
    uint8_t bySum = static_cast<uint8_t>(byCount + byAddrHigh + byAddrLow + byType);
    for (size_t i = 0; i < byCount; ++i)
    {
        if (!HexByte(line, 9 + 2 * i, &pRecord->vData[i]))
            return false;
        bySum = static_cast<uint8_t>(bySum + pRecord->vData[i]);
    }
    uint8_t byChecksum = 0;
    if (!HexByte(line, 9 + 2 * size_t(byCount), &byChecksum))
        return false;
    // Only data records are held to their checksum; the end and extended-address records are
    // taken as they stand.
    if (byType == s_byRecordData && static_cast<uint8_t>(bySum + byChecksum) != 0)
        return false;
    if (byType == s_byRecordBase && byCount != 2)
        return false;
    return true;
}

int ParseText(std::string_view text, const char* pszDeviceName, stKORDEXCONFIG* pConfig,
              stCONFIGPARSE* pResult)
{
    stCONFIGPARSE result;
    if (pResult != nullptr)
        *pResult = result;
    CPieceReader reader(text);
    std::string_view piece;
    if (!reader.Next(&piece))
        return CF_EMPTY;
    if (pszDeviceName != nullptr && piece.find(pszDeviceName) == std::string_view::npos)
    {
        // Another controller's file has a header comment line or records; what has neither
        // is no configuration file at all, which the user is told instead.
        const size_t nStart = piece.find_first_not_of(" \t");
        if (nStart != std::string_view::npos && piece.substr(nStart).starts_with("/*"))
            return CF_WRONG_CONTROLLER;
        stHEXRECORD record;
        while (reader.Next(&piece))
            if (ParseRecord(piece, &record))
                return CF_WRONG_CONTROLLER;
        return CF_NOT_CONFIG;
    }

    // Each import starts from base 0: a base left over from another file would move all of
    // this file's data out of the register space.
    uint32_t dwBase = 0;
    stHEXRECORD record;
    while (reader.Next(&piece))
    {
        if (!ParseRecord(piece, &record))
        {
            const bool bBlank = piece.find_first_not_of(" \t\r\n") == std::string_view::npos;
            if (!bBlank)
                ++result.nIgnored;
            continue;
        }
        switch (record.byType)
        {
        case s_byRecordData:
        {
            const uint32_t dwAddress = dwBase + record.wAddress;
            if (record.vData.empty())
                break;
            if (StoreRegisters(pConfig, static_cast<int>(record.vData.size()), dwAddress,
                               record.vData.data()) > 0)
                ++result.nStored;
            if (TouchesNetworkBlock(dwAddress, record.vData.size()))
                result.bNetwork = true;
            break;
        }
        case s_byRecordEnd:
            dwBase = 0;
            break;
        case s_byRecordBase:
            dwBase = uint32_t(record.vData[0] << 8 | record.vData[1]) << 16;
            break;
        }
    }
    if (pResult != nullptr)
        *pResult = result;
    return CF_OK;
}

const char* ResultText(int nResult)
{
    switch (nResult)
    {
    case CF_OK:
        return "ok";
    case CF_EMPTY:
        return "the file is empty";
    case CF_WRONG_CONTROLLER:
        return "the file belongs to another controller";
    case CF_NOT_A_FILE:
        return "not a regular file";
    case CF_TOO_LARGE:
        return "larger than any configuration file";
    case CF_NOT_CONFIG:
        return "not a configuration file";
    default:
        return "cannot read the file";
    }
}

int ReadFile(const std::string& strPath, const char* pszDeviceName, stKORDEXCONFIG* pConfig,
             stCONFIGPARSE* pResult)
{
    // Opened without waiting (a pipe would wait for a writer) and checked before reading.
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return CF_UNREADABLE;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
    {
        ::close(fd);
        return CF_UNREADABLE;
    }
    if (!S_ISREG(st.st_mode))
    {
        ::close(fd);
        return CF_NOT_A_FILE;
    }
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > s_nMaxFileBytes)
    {
        ::close(fd);
        return CF_TOO_LARGE;
    }
    std::string strText;
    strText.reserve(static_cast<size_t>(st.st_size));
    char abyChunk[16384];
    bool bError = false;
    for (;;)
    {
        const ssize_t n = ::read(fd, abyChunk, sizeof(abyChunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            bError = true;
            break;
        }
        if (n == 0)
            break;
        // A file that grows while it is read is held to the same limit.
        if (strText.size() + static_cast<size_t>(n) > s_nMaxFileBytes)
        {
            ::close(fd);
            return CF_TOO_LARGE;
        }
        strText.append(abyChunk, static_cast<size_t>(n));
    }
    ::close(fd);
    if (bError)
        return CF_UNREADABLE;
    return ParseText(strText, pszDeviceName, pConfig, pResult);
}

std::vector<stCONFIGWRITE> ImportWrites(bool bNetwork)
{
    std::vector<stCONFIGWRITE> vWrites;
    if (bNetwork)
        vWrites.push_back({s_wNetworkBlock, FindBlock(s_wNetworkBlock).wCount, s_dwWriteTimeoutMs});
    for (int i = 0; i < g_nRegBlocksBeforeAreas; ++i)
    {
        const stREGBLOCK& block = g_aRegBlocks[i];
        if (block.wAddress != s_wNetworkBlock)
            vWrites.push_back({block.wAddress, block.wCount, s_dwWriteTimeoutMs});
    }
    for (const stREGAREA& area : g_aRegAreas)
        for (int n = 0; n < area.wSize; n += area.wPiece)
            vWrites.push_back(
                {static_cast<uint16_t>(area.wAddress + n), area.wPiece, s_dwWriteTimeoutMs});
    return vWrites;
}
} // namespace ConfigFile
