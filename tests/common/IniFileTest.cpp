/*
 * Checks reading and writing of INI files, both through a loaded object and through the one-call
 * functions that take a path. Tables of small file texts fix the rules for trimming, quotes,
 * duplicates, length limits and number parsing, and the exact bytes a write must leave. Further
 * tests cover what happens on disk: file mode, symbolic links, failed writes and several threads
 * writing to one file. Each test works in its own temporary folder.
 */
#include "common/IniFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{
// A fresh folder per test under the system's temporary folder, removed afterwards.
class CIniFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together keep test processes running side by side from sharing
        // a folder.
        m_dir = fs::temp_directory_path() /
                ("kordex-ini-" + std::to_string(::getpid()) + "-" + pInfo->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Put(const std::string& sText, const std::string& sName = "a.ini")
    {
        const fs::path path = m_dir / sName;
        // Binary mode leaves the CR LF and NUL bytes of the tables as they are. The unnamed stream
        // is destroyed at the end of this statement, so the file is flushed and closed before its
        // path is handed out.
        std::ofstream(path, std::ios::binary) << sText;
        return path.string();
    }
    static std::string Read(const std::string& sPath)
    {
        std::ifstream in(sPath, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path m_dir;
};

struct stReadCase
{
    const char* pszName;
    std::string sFile;
    std::string sSection;
    std::string sKey;
    std::string sExpected; // the default is "<def>"
    // Counted in bytes, not in characters.
    size_t nMaxLen = 8191;
};

// For duplicates the first one counts, even for whole sections: a key that stands only in the
// second [a] is not found. In the split case the value takes four bytes, and a limit of three
// would leave two of the last character's three bytes, so only "a" remains. The row with a NUL
// byte gives explicit lengths, 10 and 3, because a plain literal would end at the NUL.
const std::vector<stReadCase> s_vReadCases = {
    {"plain", "[A]\nk=v\n", "A", "k", "v"},
    {"section and key ignore case", "[String]\nIDS_OK=Ok\n", "STRING", "ids_ok", "Ok"},
    {"names asked for are trimmed", "[A]\nk=v\n", " A ", " k\t", "v"},
    {"blanks around names and value", "  [ A ]  \n  k  =  v w  \n", "A", "k", "v w"},
    {"one pair of double quotes removed", "[A]\nk= \"  v  \" \n", "A", "k", "  v  "},
    {"only one pair removed", "[A]\nk=\"\"v\"\"\n", "A", "k", "\"v\""},
    {"single quotes removed too", "[A]\nk='v'\n", "A", "k", "v"},
    {"unmatched quote kept", "[A]\nk=\"v\n", "A", "k", "\"v"},
    {"lone quote kept", "[A]\nk=\"\n", "A", "k", "\""},
    {"semicolon inside a value is text", "[A]\nk=v ; not a comment\n", "A", "k",
     "v ; not a comment"},
    {"comment line is not a key", "[A]\n;k=v\n", "A", ";k", "<def>"},
    {"indented comment line", "[A]\n   ; k=v\nk=w\n", "A", "k", "w"},
    {"first duplicate key wins", "[A]\nk=1\nK=2\n", "A", "k", "1"},
    {"first duplicate section wins", "[A]\nk=1\n[B]\n[a]\nk=2\nj=3\n", "A", "j", "<def>"},
    {"missing key", "[A]\nk=v\n", "A", "x", "<def>"},
    {"missing section", "[A]\nk=v\n", "B", "k", "<def>"},
    {"key of another section", "[A]\nk=v\n[B]\nj=w\n", "A", "j", "<def>"},
    {"empty value is not the default", "[A]\nk=\n", "A", "k", ""},
    {"line without equals sign ignored", "[A]\nk\n", "A", "k", "<def>"},
    {"empty key ignored", "[A]\n=v\n", "A", "", "<def>"},
    {"first equals sign splits", "[A]\nk=a=b\n", "A", "k", "a=b"},
    {"CR LF line endings", "[A]\r\nk=v\r\nj=w\r\n", "A", "k", "v"},
    {"no final line break", "[A]\nk=v", "A", "k", "v"},
    {"byte-order mark tolerated", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
    {"UTF-8 value", "[STRING]\nIDS_X=\xED\x95\x9C\xEA\xB8\x80\n", "STRING", "IDS_X",
     "\xED\x95\x9C\xEA\xB8\x80"},
    {"cut at the length", "[A]\nk=abcdef\n", "A", "k", "abc", 3},
    {"cut never splits a character", "[A]\nk=a\xED\x95\x9C\n", "A", "k", "a", 3},
    {"default is cut too", "[A]\n", "A", "k", "<de", 3},
    {"section header without bracket", "[A\nk=v\n", "A", "k", "v"},
    {"last bracket closes the header", "[A]x]\nk=v\n", "A]x", "k", "v"},
    {"value with NUL byte kept", std::string("[A]\nk=a\0b\n", 10), "A", "k",
     std::string("a\0b", 3)},
};

TEST_F(CIniFileTest, ReadsValuesLikeTheProfileFunctions)
{
    for (const auto& c : s_vReadCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string sPath = Put(c.sFile);
        CIniFile ini;
        ASSERT_TRUE(ini.Load(sPath));
        EXPECT_EQ(ini.GetString(c.sSection, c.sKey, "<def>", c.nMaxLen), c.sExpected);
        // The one-call function must agree with the loaded object on every row.
        EXPECT_EQ(Ini::GetString(sPath, c.sSection, c.sKey, "<def>", c.nMaxLen), c.sExpected);
        // "<def>", or "<de" when the limit is three, is the default coming back, so in those rows
        // the key must be reported as absent.
        EXPECT_EQ(ini.Has(c.sSection, c.sKey), c.sExpected != "<def>" && c.sExpected != "<de");
    }
}

TEST_F(CIniFileTest, ReadsIntegersLikeTheProfileFunctions)
{
    // An empty value or missing key gives the default, -1 here, but text that does not start with
    // a number gives 0. Parsing stops at the first character that does not fit, so "12abc" is 12
    // and "0x1F" is 0. Large numbers wrap at 32 bits: 4294967295 becomes -1, 4294967296 becomes 0
    // and 2147483648 becomes the smallest int.
    const struct
    {
        const char* pszValue; // nullptr: key missing
        int nExpected;
    } aCases[] = {
        {"42", 42},       {"  42  ", 42},     {"+7", 7},         {"-15", -15},
        {"12abc", 12},    {"abc", 0},         {"0x1F", 0},       {"\"9\"", 9},
        {"", -1},         {nullptr, -1},      {"- 5", 0},        {"007", 7},
        {"65535", 65535}, {"4294967295", -1}, {"4294967296", 0}, {"2147483648", INT32_MIN},
    };
    for (const auto& c : aCases)
    {
        // The missing-key row has a null pointer, which must not reach the trace message as a
        // string.
        SCOPED_TRACE(c.pszValue ? c.pszValue : "(missing)");
        const std::string sPath = Put(
            c.pszValue ? std::string("[DEFAULT]\nWOL_PORT=") + c.pszValue + "\n" : "[DEFAULT]\n");
        EXPECT_EQ(Ini::GetInt(sPath, "default", "wol_port", -1), c.nExpected);
    }
}

TEST_F(CIniFileTest, MissingFileGivesDefaultsAndAnEmptyObject)
{
    CIniFile ini;
    EXPECT_FALSE(ini.Load((m_dir / "none.ini").string()));
    EXPECT_EQ(ini.GetString("A", "k", "d"), "d");
    EXPECT_EQ(ini.GetInt("A", "k", 5), 5);
    EXPECT_TRUE(ini.Keys("A").empty());

    // A second Load of a missing file forgets what the first one read.
    ASSERT_TRUE(ini.Load(Put("[A]\nk=v\n")));
    EXPECT_FALSE(ini.Load((m_dir / "none.ini").string()));
    EXPECT_FALSE(ini.Has("A", "k"));
}

TEST_F(CIniFileTest, KeysListsEachKeyOnceInFileOrder)
{
    CIniFile ini;
    // "B" repeats "b" when case is ignored, so it is not listed again. The commented line is no
    // key, and the second [a] adds nothing because the first section of a name wins.
    ASSERT_TRUE(ini.Load(Put("[A]\nb=1\n; c=0\na=2\nB=3\n[B]\nz=1\n[a]\nq=1\n")));
    EXPECT_EQ(ini.Keys("a"), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(ini.Keys("C").empty());
}

struct stWriteCase
{
    const char* pszName;
    std::string sBefore; // empty: no file
    std::string sSection;
    std::string sKey;
    std::string sValue;
    std::string sAfter;
};

// A replaced line is written anew as key=value without the old blanks, but keeps the file's
// spelling of the key: asking for "K" turns "k = old " into "k=new". A new key goes directly
// behind the section's last key, ahead of the blank line and of a comment that belongs to the next
// section. Each CR or LF inside a name or value becomes one blank, so the CR LF before "j=1"
// leaves two.
const std::vector<stWriteCase> s_vWriteCases = {
    {"new file", "", "DEFAULT", "WOL_PORT", "9", "[DEFAULT]\nWOL_PORT=9\n"},
    {"replaces only that key, keeps comments and order",
     "; settings\n[A]\nx=1\n; note\nk = old \ny=2\n\n[B]\nk=3\n", "a", "K", "new",
     "; settings\n[A]\nx=1\n; note\nk=new\ny=2\n\n[B]\nk=3\n"},
    {"first duplicate key replaced", "[A]\nk=1\nk=2\n", "A", "k", "3", "[A]\nk=3\nk=2\n"},
    {"new key goes after the section's last key", "[A]\nx=1\n\n; about B\n[B]\ny=2\n", "A", "k",
     "v", "[A]\nx=1\nk=v\n\n; about B\n[B]\ny=2\n"},
    {"new key in an empty section", "[A]\n[B]\ny=2\n", "A", "k", "v", "[A]\nk=v\n[B]\ny=2\n"},
    {"new section appended after a blank line", "[A]\nx=1\n", "B", "k", "v",
     "[A]\nx=1\n\n[B]\nk=v\n"},
    {"CR LF file stays CR LF", "[A]\r\nx=1\r\n", "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n"},
    {"byte-order mark kept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
    {"missing final line break added", "[A]\nx=1", "A", "x", "2", "[A]\nx=2\n"},
    {"line breaks in the value cannot forge keys", "[A]\n", "A", "k", "v\n[B]\r\nj=1",
     "[A]\nk=v [B]  j=1\n"},
    {"line breaks in the names cannot forge sections", "", "A]\nx", "k\nj", "v", "[A] x]\nk j=v\n"},
};

TEST_F(CIniFileTest, WriteStringReplacesOnlyItsKey)
{
    for (const auto& c : s_vWriteCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string sPath = (m_dir / "w.ini").string();
        // The rows share one file name, so the previous row's result has to go, above all for rows
        // that start without a file.
        fs::remove(sPath);
        if (!c.sBefore.empty())
            Put(c.sBefore, "w.ini");
        ASSERT_TRUE(Ini::WriteString(sPath, c.sSection, c.sKey, c.sValue));
        EXPECT_EQ(Read(sPath), c.sAfter);
    }
}

TEST_F(CIniFileTest, WrittenValuesReadBack)
{
    CIniFile ini;
    ini.SetString("DEFAULT", "SYS_HAID", "00:11:22:33:44:55");
    ini.SetString("DEFAULT", "OFF_TIME", "30");
    // Names that differ only in case address the same entry. The value changes to 60, while the
    // key keeps its first spelling and its place, as the key list below shows.
    ini.SetString("default", "off_time", "60");
    ini.SetString("STRING", "IDS_X", "\xED\x95\x9C");
    const std::string sPath = (m_dir / "r.ini").string();
    ASSERT_TRUE(ini.Save(sPath));

    CIniFile back;
    ASSERT_TRUE(back.Load(sPath));
    EXPECT_EQ(back.GetString("DEFAULT", "SYS_HAID"), "00:11:22:33:44:55");
    EXPECT_EQ(back.GetInt("DEFAULT", "OFF_TIME", 0), 60);
    EXPECT_EQ(back.GetString("STRING", "IDS_X"), "\xED\x95\x9C");
    EXPECT_EQ(back.Keys("DEFAULT"), (std::vector<std::string>{"SYS_HAID", "OFF_TIME"}));
}

TEST_F(CIniFileTest, SaveIsAtomicAndKeepsTheFileMode)
{
    const std::string sPath = Put("[A]\nx=1\n");
    // 0640 has to survive the save, even though saving may put a newly created file in the old
    // one's place.
    ASSERT_EQ(::chmod(sPath.c_str(), 0640), 0);
    ASSERT_TRUE(Ini::WriteString(sPath, "A", "x", "2"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(sPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);

    // Writing through a symbolic link updates the target and keeps the link.
    const fs::path link = m_dir / "link.ini";
    fs::create_symlink(sPath, link);
    ASSERT_TRUE(Ini::WriteString(link.string(), "A", "x", "3"));
    EXPECT_TRUE(fs::is_symlink(link));
    // Read through the original path, so a write that landed anywhere but in the link's target
    // would be noticed.
    EXPECT_EQ(Ini::GetInt(sPath, "A", "x", 0), 3);
}

TEST_F(CIniFileTest, WriteFailsWithoutTouchingWhatItCannotRead)
{
    // Folder missing: nothing is created.
    EXPECT_FALSE(Ini::WriteString((m_dir / "no" / "a.ini").string(), "A", "k", "v"));
    // The missing parent folder must not be created as a side effect.
    EXPECT_FALSE(fs::exists(m_dir / "no"));
    // A folder in place of the file is not replaced.
    fs::create_directories(m_dir / "dir.ini");
    EXPECT_FALSE(Ini::WriteString((m_dir / "dir.ini").string(), "A", "k", "v"));
    EXPECT_TRUE(fs::is_directory(m_dir / "dir.ini"));
}

TEST_F(CIniFileTest, ConcurrentWritesToOneFileKeepEveryKey)
{
    // A write reads the file, changes one key and saves the whole text. If two writes overlapped,
    // the later save would drop the key added by the other one. The 4 threads write 10 different
    // keys each, so 40 must be present at the end.
    const std::string sPath = (m_dir / "c.ini").string();
    std::vector<std::thread> vThreads;
    for (int t = 0; t < 4; ++t)
        vThreads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 10; ++i)
                    Ini::WriteString(sPath, "S", "k" + std::to_string(t) + "_" + std::to_string(i),
                                     std::to_string(i));
            });
    for (auto& th : vThreads)
        th.join();
    CIniFile ini;
    ASSERT_TRUE(ini.Load(sPath));
    EXPECT_EQ(ini.Keys("S").size(), 40u);
}
} // namespace
