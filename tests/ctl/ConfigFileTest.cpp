/*
 * Checks the text form of a controller configuration: BuildText turns the identity and the
 * register structure into a header line and checksummed hex records, and ParseText reads such text
 * back into a structure while counting stored and ignored records. The helpers here build records
 * independently of the code under test, valid or deliberately broken, and the parse tests place
 * them behind a fixed header. Further tests cover the order and size of the writes an import
 * consists of, and ReadFile and WriteFile on real files, including what they refuse.
 */
#include "protocol/ConfigFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace ConfigFile;

namespace
{
// At most 20 characters are taken, and the zeroed structure ends a shorter name. The last four
// values are the firmware version, highest part first: 2, 5, 11, 0 is shown as v2.5.1100.
stKORDEXIDENT MakeIdent(const char* pszName, uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    stKORDEXIDENT ident{};
    for (int i = 0; pszName[i] != 0 && i < 20; ++i)
        ident.szDeviceName[i] = static_cast<uint8_t>(pszName[i]);
    ident.byFwVersion[0] = a;
    ident.byFwVersion[1] = b;
    ident.byFwVersion[2] = c;
    ident.byFwVersion[3] = d;
    return ident;
}

// The same seed gives the same bytes in each run, so a failure can be repeated. Writing over the
// structure byte by byte relies on it being plain data.
void FillRandom(stKORDEXCONFIG* pConfig, unsigned nSeed)
{
    std::mt19937 rng(nSeed);
    auto* p = reinterpret_cast<uint8_t*>(pConfig);
    for (size_t i = 0; i < sizeof(*pConfig); ++i)
        p[i] = static_cast<uint8_t>(rng());
}

// Builds one Intel HEX record: colon, byte count, address, type, data and checksum, in two-digit
// hex with four digits for the address. Nine bytes from 0x11 at 0x0040 give ":09004000", the data
// and "FA": 0x09 + 0x40 + 0xBD is 0x106, of which 06 is kept, and 0x100 - 0x06 is 0xFA. A delta of
// 1 turns that into FB, a record that is right except for its checksum.
std::string Record(uint8_t byType, uint16_t wAddress, const std::vector<uint8_t>& vData,
                   int nChecksumDelta = 0)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), ":%.2X%.4X%.2X", static_cast<unsigned>(vData.size()), wAddress,
                  byType);
    std::string str = sz;
    uint8_t bySum = static_cast<uint8_t>(vData.size() + (wAddress >> 8) + wAddress + byType);
    for (uint8_t by : vData)
    {
        std::snprintf(sz, sizeof(sz), "%.2X", by);
        str += sz;
        bySum = static_cast<uint8_t>(bySum + by);
    }
    std::snprintf(sz, sizeof(sz), "%.2X", static_cast<uint8_t>(-bySum + nChecksumDelta));
    return str + sz;
}

std::vector<uint8_t> Bytes(uint8_t byFirst, size_t nCount)
{
    std::vector<uint8_t> v(nCount);
    for (size_t i = 0; i < nCount; ++i)
        v[i] = static_cast<uint8_t>(byFirst + i);
    return v;
}

std::vector<std::string> SplitLines(const std::string& strText)
{
    std::vector<std::string> vLines;
    size_t nPos = 0;
    while (nPos < strText.size())
    {
        const size_t nEnd = strText.find("\r\n", nPos);
        EXPECT_NE(nEnd, std::string::npos) << "every line ends with CR LF";
        // npos + 2 wraps to 1, so going on would read the text again without end.
        if (nEnd == std::string::npos)
            break;
        vLines.push_back(strText.substr(nPos, nEnd - nPos));
        nPos = nEnd + 2;
    }
    return vLines;
}

const std::string s_strHeader = "/* ROOM-A-v2.5.1100 Configuration File */\r\n\r\n";

class CTempDir
{
public:
    CTempDir()
    {
        char szTemplate[] = "/tmp/kordex-cfgtest-XXXXXX";
        m_path = mkdtemp(szTemplate);
    }
    ~CTempDir() { fs::remove_all(m_path); }
    fs::path operator/(const char* psz) const { return m_path / psz; }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};
} // namespace

TEST(ConfigFileWrite, HeaderBlocksAndEnd)
{
    const stKORDEXIDENT ident = MakeIdent("X", 2, 5, 11, 0);
    stKORDEXCONFIG config{};
    FillRandom(&config, 1);
    const std::vector<std::string> vLines = SplitLines(BuildText(ident, config));
    ASSERT_GE(vLines.size(), 3u);
    EXPECT_EQ(vLines[0], "/* X-v2.5.1100 Configuration File */");
    EXPECT_EQ(vLines[1], "");
    // The end record: no data, address 0, type 01, and 0x100 - 0x01 = 0xFF as the checksum.
    EXPECT_EQ(vLines.back(), ":00000001FF");

    // The records follow the file's block order, 16 bytes each and a shorter last one.
    std::vector<std::pair<uint16_t, size_t>> vSeen;
    for (size_t i = 2; i + 1 < vLines.size(); ++i)
    {
        stHEXRECORD record;
        ASSERT_TRUE(ParseRecord(vLines[i], &record)) << vLines[i];
        ASSERT_EQ(record.byType, 0);
        vSeen.emplace_back(record.wAddress, record.vData.size());
    }
    // A block longer than 16 bytes is split: the 29 bytes at 0x0020 come as 16 + 13, the 18 at
    // 0x0000 as 16 + 2. The block at 0x0020 stands first although its address is not the lowest.
    const std::vector<std::pair<uint16_t, size_t>> vHead = {
        {0x0020, 16}, {0x0030, 13}, {0x0000, 16}, {0x0010, 2},  {0x0040, 9},
        {0x0050, 12}, {0x0060, 16}, {0x0070, 15}, {0x0080, 16}, {0x0100, 16},
    };
    ASSERT_GT(vSeen.size(), vHead.size());
    EXPECT_EQ(std::vector(vSeen.begin(), vSeen.begin() + vHead.size()), vHead);
    // The areas are whole 16-byte records; the blocks split as their sizes demand.
    size_t nAreaRecords = 0;
    for (const auto& [wAddress, nCount] : vSeen)
        if (wAddress >= 0x1000)
        {
            ++nAreaRecords;
            EXPECT_EQ(nCount, 16u);
        }
    // The areas hold 4096 + 4096 + 1024 + 1024 = 10240 bytes, and 10240 / 16 = 640.
    EXPECT_EQ(nAreaRecords, 640u);
    // One term per block below 0x1000, 43 records together.
    EXPECT_EQ(vSeen.size() - nAreaRecords, 2u + 2 + 1 + 1 + 1 + 1 + 1 + 6 + 15 + 2 + 7 + 2 + 2);
    // The areas come in the order 0x1000, 0x2000, 0x3000, 0x3400.
    EXPECT_EQ(vSeen[vSeen.size() - 640].first, 0x1000);
    // Counted from the end: 640 less the 256 records of the first area is 384, less 256 is 128,
    // less 64 is 64.
    EXPECT_EQ(vSeen[vSeen.size() - 384].first, 0x2000);
    EXPECT_EQ(vSeen[vSeen.size() - 128].first, 0x3000);
    EXPECT_EQ(vSeen[vSeen.size() - 64].first, 0x3400);
}

// The first two version parts are written as they are and the last two as two digits each without
// a dot: 2, 3, 1, 5 becomes 2.3.0105. The longest name here fills the 20 characters MakeIdent
// takes.
TEST(ConfigFileWrite, NamesAndVersions)
{
    const struct
    {
        const char* pszName;
        uint8_t abyVersion[4];
        const char* pszHeader;
    } aCases[] = {
        {"X", {2, 5, 11, 0}, "/* X-v2.5.1100 Configuration File */"},
        {"KORDEX-101", {2, 3, 1, 5}, "/* KORDEX-101-v2.3.0105 Configuration File */"},
        {"", {0, 0, 0, 0}, "/* -v0.0.0000 Configuration File */"},
        {"ABCDEFGHIJKLMNOPQRST",
         {255, 1, 2, 3},
         "/* ABCDEFGHIJKLMNOPQRST-v255.1.0203 Configuration File */"},
    };
    for (const auto& c : aCases)
    {
        const stKORDEXIDENT ident = MakeIdent(c.pszName, c.abyVersion[0], c.abyVersion[1],
                                              c.abyVersion[2], c.abyVersion[3]);
        EXPECT_EQ(HeaderLine(ident), c.pszHeader);
    }
    // Name bytes above 0x7F are widened characters and come out as UTF-8.
    stKORDEXIDENT ident = MakeIdent("A", 2, 0, 0, 0);
    ident.szDeviceName[1] = 0xE9;
    // 0xE9 is U+00E9, which takes two bytes in UTF-8: 0xC0 + 3 and 0x80 + 0x29.
    EXPECT_EQ(DeviceNameUtf8(ident), "A\xC3\xA9");
}

// The header line read back gives the identity a file was exported from.
TEST(ConfigFileParse, HeaderNamesControllerAndFirmware)
{
    // The last "-v" separates name and version, so a name may contain one: "A-v1-v2.3.0405" is
    // "A-v1" with 2, 3, 4, 5. An empty name is accepted, a version that stops after two parts is
    // not, and a carriage return left at the end of the line is tolerated.
    const struct
    {
        const char* pszLine;
        bool bOk;
        const char* pszName;
        std::array<uint8_t, 4> abyFw;
    } aCases[] = {
        {"/* ROOM-204-v2.5.1100 Configuration File */\r", true, "ROOM-204", {2, 5, 11, 0}},
        {"/* A-v1-v2.3.0405 Configuration File */", true, "A-v1", {2, 3, 4, 5}},
        {"/* -v2.5.1100 Configuration File */", true, "", {2, 5, 11, 0}},
        {"/* ROOM Configuration File */", false, "", {}},
        {"/* ROOM-v2.5 Configuration File */", false, "", {}},
        {":10000000", false, "", {}},
    };
    for (const auto& c : aCases)
    {
        std::string strName;
        std::array<uint8_t, 4> abyFw{};
        EXPECT_EQ(ConfigFile::ParseHeader(c.pszLine, &strName, &abyFw), c.bOk) << c.pszLine;
        if (c.bOk)
        {
            EXPECT_EQ(strName, c.pszName);
            EXPECT_EQ(abyFw, c.abyFw);
        }
    }
}

TEST(ConfigFileRoundTrip, EveryRegisterBlockComesBack)
{
    const stKORDEXIDENT ident = MakeIdent("ROOM-A", 2, 5, 11, 0);
    stKORDEXCONFIG source{};
    FillRandom(&source, 7);
    // Starts as zeros, so a register block the text left out would differ from the random source.
    stKORDEXCONFIG target{};
    stCONFIGPARSE result;
    ASSERT_EQ(ParseText(BuildText(ident, source), "ROOM-A", &target, &result), CF_OK);
    EXPECT_TRUE(result.bNetwork);
    EXPECT_EQ(result.nIgnored, 0);
    for (const auto& block : g_aRegBlocks)
    {
        const auto* pFrom = reinterpret_cast<const uint8_t*>(&source) + block.wOffset;
        const auto* pTo = reinterpret_cast<const uint8_t*>(&target) + block.wOffset;
        EXPECT_EQ(std::memcmp(pFrom, pTo, block.wCount), 0) << std::hex << block.wAddress;
    }
    // Status and live status are not part of the file.
    EXPECT_EQ(target.byStatus[0], 0);
    EXPECT_EQ(target.byLiveStatus[0], 0);
}

// Bad lines are skipped, not fatal: the parse still returns CF_OK and nStored tells what was
// taken. White space after the checksum is allowed, further digits are not, and a record with a
// right checksum but no data stores nothing.
TEST(ConfigFileParse, RecordsStoredOrIgnored)
{
    // 9 + 1100 = 1109 characters, so the line is read as a piece of 1,023 and one of 86, and
    // neither is a record.
    const std::string strLong = ":10002000" + std::string(1100, '0');
    const struct
    {
        const char* pszWhat;
        std::string strLine;
        bool bStored;
    } aCases[] = {
        {"valid record at 0x0020", Record(0, 0x0020, Bytes(0x40, 16)), true},
        {"lower-case hex digits", ":0200200040abf3", true},
        {"trailing white space", Record(0, 0x0020, Bytes(0x40, 16)) + "  ", true},
        {"bad checksum", Record(0, 0x0020, Bytes(0x40, 16), 1), false},
        {"short line", Record(0, 0x0020, Bytes(0x40, 16)).substr(0, 20), false},
        {"count 0xFF", ":FF002000" + std::string(64, '1'), false},
        {"unknown type 02", Record(2, 0x0020, Bytes(0x40, 16)), false},
        {"unknown type 05", Record(5, 0x0020, Bytes(0x40, 4)), false},
        {"no colon", Record(0, 0x0020, Bytes(0x40, 16)).substr(1), false},
        {"colon not first", " " + Record(0, 0x0020, Bytes(0x40, 16)), false},
        {"line over 1,023 characters", strLong, false},
        {"characters after the checksum", Record(0, 0x0020, Bytes(0x40, 16)) + "00", false},
        {"not hex", ":10002000ZZ" + std::string(32, '0'), false},
        {"count 0", Record(0, 0x0020, {}), false},
    };
    for (const auto& c : aCases)
    {
        stKORDEXCONFIG config{};
        stCONFIGPARSE result;
        const std::string strText = s_strHeader + c.strLine + "\r\n:00000001FF\r\n";
        ASSERT_EQ(ParseText(strText, "ROOM-A", &config, &result), CF_OK) << c.pszWhat;
        EXPECT_EQ(result.nStored, c.bStored ? 1 : 0) << c.pszWhat;
        EXPECT_EQ(config.byReg0020[0], c.bStored ? 0x40 : 0) << c.pszWhat;
        EXPECT_EQ(result.bNetwork, c.bStored) << c.pszWhat;
    }
}

TEST(ConfigFileParse, LongLinesAreReadInPieces)
{
    // A piece of 1,023 characters that is not a record is ignored; a following piece that starts
    // with ':' is read as a record of its own.
    const std::string strRecord = Record(0, 0x0040, Bytes(0x11, 9));
    // The filler is exactly one piece long, so the record's colon is the first character of the
    // next piece; with one character more or less the record would be lost.
    const std::string strLine = std::string(1023, 'x') + strRecord;
    stKORDEXCONFIG config{};
    stCONFIGPARSE result;
    ASSERT_EQ(ParseText(s_strHeader + strLine + "\r\n", nullptr, &config, &result), CF_OK);
    EXPECT_EQ(result.nStored, 1);
    EXPECT_EQ(config.byReg0040[0], 0x11);
    // Just the filler: the header and the empty line do not count as ignored.
    EXPECT_EQ(result.nIgnored, 1);
}

TEST(ConfigFileParse, ExtendedAddressBase)
{
    const std::string strData = Record(0, 0x0040, Bytes(0x11, 9));
    // A type 04 record sets the upper 16 bits of later addresses: with 00 01 the data meant for
    // 0x0040 goes to 0x00010040, where no register lies. Its checksum is not tested: the right one
    // for 00 01 would be F9, yet the line ending in AA moves the base too. An end record puts the
    // base back to 0 without stopping the reading.
    const struct
    {
        const char* pszWhat;
        std::string strBody;
        bool bStored;
    } aCases[] = {
        {"04 0001 moves data out of range", Record(4, 0, {0x00, 0x01}) + "\r\n" + strData, false},
        {"04 0000 keeps the base", Record(4, 0, {0x00, 0x00}) + "\r\n" + strData, true},
        {"04 without a checksum test", ":020000040001AA\r\n" + strData, false},
        {"end record resets the base", Record(4, 0, {0x00, 0x01}) + "\r\n:00000001FF\r\n" + strData,
         true},
    };
    for (const auto& c : aCases)
    {
        stKORDEXCONFIG config{};
        stCONFIGPARSE result;
        ASSERT_EQ(ParseText(s_strHeader + c.strBody + "\r\n", nullptr, &config, &result), CF_OK);
        EXPECT_EQ(config.byReg0040[0], c.bStored ? 0x11 : 0) << c.pszWhat;
        EXPECT_EQ(result.nStored, c.bStored ? 1 : 0) << c.pszWhat;
    }

    // A base set by one file (without an end record) does not carry over to the next one.
    stKORDEXCONFIG config{};
    ParseText(s_strHeader + Record(4, 0, {0x00, 0x01}) + "\r\n", nullptr, &config);
    ASSERT_EQ(ParseText(s_strHeader + strData + "\r\n", nullptr, &config), CF_OK);
    EXPECT_EQ(config.byReg0040[0], 0x11);
}

TEST(ConfigFileParse, ControllerCheckAndEmptyFiles)
{
    const stKORDEXIDENT ident = MakeIdent("X", 2, 5, 11, 0);
    stKORDEXCONFIG source{};
    FillRandom(&source, 3);
    const std::string strText = BuildText(ident, source);

    // The name is looked for anywhere in the first line, which is why "Configuration" passes, and
    // a null name turns the check off. Text with neither a comment header nor records is
    // CF_NOT_CONFIG, not CF_WRONG_CONTROLLER, even though the name is missing from it as well.
    const struct
    {
        const char* pszWhat;
        std::string strText;
        const char* pszName;
        int nResult;
    } aCases[] = {
        {"same controller", strText, "X", CF_OK},
        {"another controller", strText, "Y", CF_WRONG_CONTROLLER},
        {"name found elsewhere in the first line", strText, "Configuration", CF_OK},
        {"name only in a later line", "/* header */\r\n/* Y */\r\n", "Y", CF_WRONG_CONTROLLER},
        {"records of another controller without a header", strText.substr(strText.find(':')), "Y",
         CF_WRONG_CONTROLLER},
        {"random bytes", std::string("\x8f\x02\xfe\r\nZ\x01:\x7f\n\xc3", 11), "Y", CF_NOT_CONFIG},
        {"another kind of text", "[PROJECTOR]\r\nNAME=X\r\n", "Y", CF_NOT_CONFIG},
        {"no check asked for", strText, nullptr, CF_OK},
        {"empty text", "", "X", CF_EMPTY},
    };
    for (const auto& c : aCases)
    {
        stKORDEXCONFIG config{};
        EXPECT_EQ(ParseText(c.strText, c.pszName, &config), c.nResult) << c.pszWhat;
        if (c.nResult != CF_OK)
        {
            // A refused text must leave the caller's structure untouched, which here means still
            // zero throughout.
            const stKORDEXCONFIG zero{};
            EXPECT_EQ(std::memcmp(&config, &zero, sizeof(zero)), 0) << c.pszWhat;
        }
    }
}

TEST(ConfigFileParse, NetworkBlockDetection)
{
    // The network block is 29 bytes, 0x0020 to 0x003C. The record of 16 bytes at 0x0010 ends at
    // address 0x001F, yet it counts: the block at 0x0000 has 18 bytes, so 2 of the 16 belong there
    // and the rest run on into the network registers. With 2 bytes it stays inside its own block
    // and does not count.
    const struct
    {
        const char* pszWhat;
        std::string strLine;
        bool bNetwork;
    } aCases[] = {
        {"record outside the block", Record(0, 0x0040, Bytes(1, 9)), false},
        {"record at the block's second line", Record(0, 0x0030, Bytes(1, 13)), true},
        {"record at 0x003C", Record(0, 0x003C, Bytes(1, 1)), true},
        {"record whose copy runs into the block", Record(0, 0x0010, Bytes(1, 16)), true},
        {"record ending before the block", Record(0, 0x0010, Bytes(1, 2)), false},
        {"bad record in the block", Record(0, 0x0020, Bytes(1, 4), 1), false},
    };
    for (const auto& c : aCases)
    {
        stKORDEXCONFIG config{};
        stCONFIGPARSE result;
        ParseText(s_strHeader + c.strLine + "\r\n", nullptr, &config, &result);
        EXPECT_EQ(result.bNetwork, c.bNetwork) << c.pszWhat;
    }
}

TEST(ConfigFileImport, WriteSequence)
{
    for (bool bNetwork : {false, true})
    {
        // With the network flag one write of 29 bytes is added at the very front; the other writes
        // stay as they are.
        const std::vector<stCONFIGWRITE> vWrites = ImportWrites(bNetwork);
        ASSERT_FALSE(vWrites.empty());
        EXPECT_EQ(vWrites.front().wAddress, bNetwork ? 0x0020 : 0x0000);
        std::vector<uint16_t> vBlocks;
        size_t nBytes = 0;
        int nNetwork = 0;
        for (const auto& w : vWrites)
        {
            EXPECT_EQ(w.dwTimeoutMs, 500u);
            nBytes += w.wCount;
            nNetwork += w.wAddress == 0x0020;
            if (w.wAddress < 0x1000)
                vBlocks.push_back(w.wAddress);
            // Every write lands on one register block and stays inside it.
            const int nOffset = RegisterOffset(w.wAddress);
            ASSERT_GE(nOffset, 0);
            EXPECT_EQ(RegisterOffset(w.wAddress + w.wCount - 1u), nOffset + w.wCount - 1);
        }
        EXPECT_EQ(nNetwork, bNetwork ? 1 : 0);
        std::vector<uint16_t> vOrder = {0x0000, 0x0040, 0x0050, 0x0060, 0x0070, 0x0080,
                                        0x0100, 0x0200, 0x0300, 0x0400, 0x0700, 0x0780};
        if (bNetwork)
            vOrder.insert(vOrder.begin(), 0x0020);
        EXPECT_EQ(vBlocks, vOrder);
        // 604 bytes are the twelve blocks besides the network one; with the areas that makes
        // 10,844 bytes, or 10,873 with the network block.
        EXPECT_EQ(nBytes, (bNetwork ? 29u : 0u) + 604u + 4096 + 4096 + 1024 + 1024);
        // 32 + 32 writes of 128 bytes, then 16 + 16 of 64, in address order.
        const size_t nHead = vOrder.size();
        ASSERT_EQ(vWrites.size(), nHead + 96);
        for (size_t i = 0; i < 96; ++i)
        {
            const stCONFIGWRITE& w = vWrites[nHead + i];
            // i = 33 gives 0x2000 + 128 = 0x2080, and i = 81 gives 0x3400 + 64 = 0x3440.
            const uint16_t wExpect = i < 32   ? 0x1000 + 128 * i
                                     : i < 64 ? 0x2000 + 128 * (i - 32)
                                     : i < 80 ? 0x3000 + 64 * (i - 64)
                                              : 0x3400 + 64 * (i - 80);
            EXPECT_EQ(w.wAddress, wExpect) << i;
            EXPECT_EQ(w.wCount, i < 64 ? 128 : 64) << i;
        }
    }
}

TEST(ConfigFileDisk, WriteReplacesAndReadsBack)
{
    CTempDir dir;
    const std::string strPath = dir / "room.cfg";
    {
        std::ofstream old(strPath);
        old << "old content that is longer than nothing";
    }
    const stKORDEXIDENT ident = MakeIdent("ROOM-A", 2, 5, 11, 0);
    stKORDEXCONFIG source{};
    FillRandom(&source, 11);
    ASSERT_EQ(WriteFile(strPath, ident, source), 1);
    std::ifstream in(strPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), BuildText(ident, source));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

    stKORDEXCONFIG target{};
    EXPECT_EQ(ReadFile(strPath, "ROOM-A", &target), CF_OK);
    EXPECT_EQ(std::memcmp(target.byArea2000, source.byArea2000, sizeof(source.byArea2000)), 0);

    // Unreadable and empty files fail before anything is stored.
    EXPECT_EQ(ReadFile(dir / "missing.cfg", "ROOM-A", &target), CF_UNREADABLE);
    EXPECT_EQ(ReadFile(dir.Path().string(), "ROOM-A", &target), CF_NOT_A_FILE);
    std::ofstream(dir / "empty.cfg").close();
    EXPECT_EQ(ReadFile(dir / "empty.cfg", "ROOM-A", &target), CF_EMPTY);
    // Only regular files are read, and none larger than a configuration can be: a pipe
    // without a writer and an endless device are refused before a byte is read.
    ASSERT_EQ(::mkfifo((dir / "fifo.cfg").c_str(), 0600), 0);
    EXPECT_EQ(ReadFile(dir / "fifo.cfg", "ROOM-A", &target), CF_NOT_A_FILE);
    fs::create_symlink("/dev/zero", dir / "zero.cfg");
    EXPECT_EQ(ReadFile(dir / "zero.cfg", "ROOM-A", &target), CF_NOT_A_FILE);
    {
        std::ofstream big(dir / "big.cfg", std::ios::binary);
        // The header alone would pass; with s_nMaxFileBytes characters behind it the file is over
        // the limit by the header and its line end.
        big << HeaderLine(ident) << "\r\n" << std::string(s_nMaxFileBytes, ':');
    }
    EXPECT_EQ(ReadFile(dir / "big.cfg", "ROOM-A", &target), CF_TOO_LARGE);
    // CR-only line ends: the whole file reads as a few long pieces, none a record.
    std::string strCrOnly = BuildText(ident, source);
    strCrOnly.erase(std::remove(strCrOnly.begin(), strCrOnly.end(), '\n'), strCrOnly.end());
    std::ofstream(dir / "cr.cfg", std::ios::binary) << strCrOnly;
    stCONFIGPARSE parse;
    // The first piece still holds the header with the name, so the result is CF_OK although
    // nothing was stored; a caller who needs to know must look at nStored.
    EXPECT_EQ(ReadFile(dir / "cr.cfg", "ROOM-A", &target, &parse), CF_OK);
    EXPECT_EQ(parse.nStored, 0);
    EXPECT_GT(parse.nIgnored, 0);
    // A file that cannot be created leaves nothing behind.
    EXPECT_EQ(WriteFile(dir / "no/such/folder.cfg", ident, source), 0);
}
