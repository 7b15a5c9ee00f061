/*
 * Builds small zip packages in a sandbox, hands them to Load and checks both the CSTM32Fw image
 * and what is left on disk. Two table tests first pin the rules for names, EntryTarget for where
 * an entry may go and VersionFromPath for the version in a file name. The load tests then follow
 * one pattern: write the package, perhaps damage it or prepare the data folder, call Load, and
 * compare the result code, the image size and the files below the root. A refused package must
 * leave the image empty and the data folder unchanged. The last test covers loading a bare image
 * file without a package.
 */
#include "protocol/firmware/FwPackage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestZip.h"

namespace fs = std::filesystem;
using namespace FwPackage;

namespace
{
// A sandbox with the data folder inside it, so that anything written beside the data folder
// shows up as a stray file.
class CSandbox
{
public:
    CSandbox()
    {
        // mkdtemp writes the chosen name over the X characters, so the template has to be a
        // writable array and not a string literal.
        char szTemplate[] = "/tmp/kordex-fwtest-XXXXXX";
        m_root = mkdtemp(szTemplate);
        // The data folder lies two levels below the root, so an entry that climbs one or two steps
        // out of it still lands inside the sandbox, where Files() reports it and the destructor
        // removes it.
        fs::create_directories(m_root / "work" / "data");
    }
    // remove_all deletes a symbolic link itself and does not go through it, so the links some
    // tests make need no cleanup of their own.
    ~CSandbox() { fs::remove_all(m_root); }
    std::string Data() const { return (m_root / "work" / "data").string(); }
    std::string Package() const { return (m_root / "pkg.zip").string(); }
    const fs::path& Root() const { return m_root; }

    // Every file below the root, relative to it, except the package.
    std::set<std::string> Files() const
    {
        // Folders are left out, and so are links to folders, because is_directory follows a link.
        // An empty result therefore does not prove that no folder was created; tests that care
        // check the folder with fs::exists.
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_root))
            if (!entry.is_directory() && entry.path() != Package())
                files.insert(fs::relative(entry.path(), m_root).string());
        return files;
    }

private:
    fs::path m_root;
};

// Reads raw bytes without skipping white space. A file that cannot be opened gives an empty vector
// just like an empty file, so a comparison proves that the file exists only when the expected
// bytes are not empty.
std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST(FwPackageNames, EntryTargets)
{
    // Backslashes count as separators, and a leading drive or slash is dropped. Parent steps
    // between separators are resolved, so "a/../../x" gives "x", but a name that still starts or
    // ends with ".." is rejected, as "../x" and "a/.." are. Device names are refused in either
    // case, with an extension or below a folder, while "COM10" and "CONSOLE.txt" only begin like
    // one and pass. The control character case is split into two literals because "\x01b" would be
    // read as the single character 0x1B.
    const struct
    {
        const char* pszName;
        const char* pszTarget; // nullptr: rejected
    } aCases[] = {
        {"ORVENT.KORDEX_v2.3.1.5.bin", "ORVENT.KORDEX_v2.3.1.5.bin"},
        {"fw/ORVENT.KORDEX.bin", "fw/ORVENT.KORDEX.bin"},
        {"C:\\fw\\ORVENT.KORDEX.bin", "fw/ORVENT.KORDEX.bin"},
        {"C:ORVENT.KORDEX.bin", "ORVENT.KORDEX.bin"},
        {"/etc/passwd", "etc/passwd"},
        {"\\\\server\\share\\x", "server/share/x"},
        {"a/../../x", "x"},
        {"a\\..\\b", "b"},
        {"a/..\\..\\b", "b"},
        {"./x", "x"},
        {"a//b", "a/b"},
        {"COM10", "COM10"},
        {"CONSOLE.txt", "CONSOLE.txt"},
        {"../x", nullptr},
        {"..\\x", nullptr},
        {"..", nullptr},
        {"a/..", nullptr},
        {"a/../", nullptr},
        {"a/..x/../../..", nullptr},
        {"", nullptr},
        {"/", nullptr},
        {"C:", nullptr},
        {"x/C:/y", nullptr},
        {"x/y:stream", nullptr},
        {"CON", nullptr},
        {"nul.txt", nullptr},
        {"fw/com1", nullptr},
        {"LPT9.bin", nullptr},
        {"a\x01"
         "b",
         nullptr},
    };
    for (const auto& c : aCases)
    {
        std::string strTarget;
        const bool bOk = EntryTarget(c.pszName, &strTarget);
        EXPECT_EQ(bOk, c.pszTarget != nullptr) << c.pszName;
        // A wrong verdict is already reported above. The target is compared only when both sides
        // have one, since a null pszTarget cannot be compared with a string.
        if (bOk && c.pszTarget != nullptr)
        {
            EXPECT_EQ(strTarget, c.pszTarget) << c.pszName;
        }
    }
}

TEST(FwPackageNames, VersionFromPath)
{
    const struct
    {
        const char* pszPath;
        uint32_t dwVersion;
    } aCases[] = {
        {"ORVENT.KORDEX_v2.3.1.5.bin", 0x02030105},
        {"ORVENT.KORDEX_v12.345.6", 0x0C220506},
        {"fw/v1.2/ORVENT.KORDEX_v2.0.0.1.bin", 0x02000001},
        {"ORVENT.KORDEX_v1.2.3.4.5", 0x01020304},
        {"ORVENT.KORDEX_V2.0.0.0.bin", 0},
        {"ORVENT.KORDEX.bin", 0},
        {"ORVENT.KORDEX_v2.2.9.9.bin", 0x02020909},
        {"v1234567", 0x0C594300},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(CSTM32Fw::VersionFromPath(c.pszPath), c.dwVersion) << c.pszPath;
}

TEST(FwPackageLoad, GoodPackages)
{
    // Runs the same checks with stored and with deflated entries, each in a fresh sandbox so that
    // the second run cannot pass on files of the first.
    for (bool bDeflate : {false, true})
    {
        CSandbox box;
        const auto vImage = PatternBytes(1000, 1);
        const auto vReadme = PatternBytes(40, 2);
        ASSERT_TRUE(WriteTestZip(box.Package(), {{"ORVENT.KORDEX_v2.3.1.5.bin", vImage, bDeflate},
                                                 {"docs/", {}, false},
                                                 {"docs/readme.txt", vReadme, bDeflate}}));
        CSTM32Fw fw;
        const stFWPACKAGE package = Load(box.Package(), box.Data(), fw);
        ASSERT_EQ(package.nResult, FWP_OK) << ResultText(package.nResult);
        // Blocks hold 256 bytes and a partial one counts: 1000 bytes are three full blocks, 768
        // bytes, and one of 232. For the same reason 256 bytes need one block and 257 need two.
        EXPECT_EQ(package.dwBlocks, 4u);
        EXPECT_EQ(fw.Size(), 1000u);
        EXPECT_EQ(fw.Version(), 0x02030105u);
        EXPECT_EQ(std::vector<uint8_t>(fw.Image(), fw.Image() + fw.Size()), vImage);
        // The archive has three entries, but the folder entry "docs/" is not listed as extracted.
        // The image is listed first even though its file no longer exists when Load returns.
        ASSERT_EQ(package.vExtracted.size(), 2u);
        EXPECT_EQ(package.vExtracted[0], box.Data() + "/ORVENT.KORDEX_v2.3.1.5.bin");
        // The image is held in memory; its file is gone, the other entries stay.
        EXPECT_EQ(box.Files(), std::set<std::string>{"work/data/docs/readme.txt"});
        EXPECT_EQ(ReadAll(box.Data() + "/docs/readme.txt"), vReadme);
    }
    // Block counts of the image sizes the controller takes.
    for (const auto& [dwSize, dwBlocks] : std::vector<std::pair<uint32_t, uint32_t>>{
             {1, 1}, {256, 1}, {257, 2}, {512, 2}, {1000, 4}})
        EXPECT_EQ(BlockCount(dwSize), dwBlocks) << dwSize;
}

TEST(FwPackageLoad, BadPackagesWriteNothing)
{
    const auto vImage = PatternBytes(600, 3);
    // The first file entry decides whether this is a firmware package: the tag must be in its name
    // in the exact case, and a later entry that has it does not help. A hostile name anywhere
    // refuses the whole package, even after a good image. The size case is one byte past
    // s_nMaxTotalBytes.
    const struct
    {
        const char* pszWhat;
        std::vector<stZIPENTRY> vEntries;
        int nResult;
    } aCases[] = {
        {"first entry without the tag",
         {{"firmware_v2.3.bin", vImage}, {"ORVENT.KORDEX.bin", vImage}},
         FWP_NAME},
        {"tag in the wrong case", {{"orvent.kordex.bin", vImage}}, FWP_NAME},
        {"empty first entry", {{"ORVENT.KORDEX.bin", {}}, {"readme.txt", vImage}}, FWP_EMPTY},
        // An archive without entries does not open at all.
        {"no entries", {}, FWP_OPEN},
        {"only a folder", {{"ORVENT.KORDEX/", {}}}, FWP_NO_ENTRY},
        {"parent step first", {{"../ORVENT.KORDEX.bin", vImage}}, FWP_HOSTILE},
        {"parent step later", {{"ORVENT.KORDEX.bin", vImage}, {"../evil", vImage}}, FWP_HOSTILE},
        {"backslash parent step",
         {{"ORVENT.KORDEX.bin", vImage}, {"..\\evil", vImage}},
         FWP_HOSTILE},
        {"bare parent", {{"ORVENT.KORDEX.bin", vImage}, {"..", vImage}}, FWP_HOSTILE},
        {"trailing parent", {{"ORVENT.KORDEX.bin", vImage}, {"docs/..", vImage}}, FWP_HOSTILE},
        {"drive inside", {{"ORVENT.KORDEX.bin", vImage}, {"x/D:/evil", vImage}}, FWP_HOSTILE},
        {"device name", {{"ORVENT.KORDEX.bin", vImage}, {"AUX.txt", vImage}}, FWP_HOSTILE},
        {"empty name", {{"ORVENT.KORDEX.bin", vImage}, {"", vImage}}, FWP_HOSTILE},
        {"too large",
         {{"ORVENT.KORDEX.bin", std::vector<uint8_t>(s_nMaxTotalBytes + 1), true}},
         FWP_TOO_LARGE},
    };
    for (const auto& c : aCases)
    {
        CSandbox box;
        ASSERT_TRUE(WriteTestZip(box.Package(), c.vEntries)) << c.pszWhat;
        CSTM32Fw fw;
        // Loads an image beforehand, so that the size of 0 checked below shows that a failing Load
        // clears the old image and does not merely leave an empty object empty.
        fw.LoadBytes(vImage);
        const stFWPACKAGE package = Load(box.Package(), box.Data(), fw);
        EXPECT_EQ(package.nResult, c.nResult) << c.pszWhat;
        EXPECT_EQ(fw.Size(), 0u) << c.pszWhat;
        EXPECT_TRUE(box.Files().empty()) << c.pszWhat;
    }
}

TEST(FwPackageLoad, NamesContainedInTheDataFolder)
{
    const auto vImage = PatternBytes(300, 4);
    CSandbox box;
    // Taken literally from the data folder, "a/../../../two" and "../../four" would end in the
    // sandbox root and the backslash name in "work". Files() would list them there, so the exact
    // set below proves that they were contained.
    ASSERT_TRUE(WriteTestZip(box.Package(), {{"C:\\ORVENT.KORDEX_v2.4.bin", vImage},
                                             {"/abs/one", vImage},
                                             {"a/../../../two", vImage},
                                             {"x\\..\\..\\three", vImage},
                                             {"../../four", vImage}}));
    CSTM32Fw fw;
    const stFWPACKAGE package = Load(box.Package(), box.Data(), fw);
    ASSERT_EQ(package.nResult, FWP_OK);
    // Numbers missing from the name count as 0, so v2.4 gives 0x02040000. The drive in front of
    // the name does not disturb this.
    EXPECT_EQ(fw.Version(), 0x02040000u);
    EXPECT_EQ(box.Files(), (std::set<std::string>{"work/data/abs/one", "work/data/two",
                                                  "work/data/three", "work/data/four"}));
}

TEST(FwPackageLoad, CorruptArchives)
{
    const auto vImage = PatternBytes(2000, 5);
    const struct
    {
        const char* pszWhat;
        bool bDeflate;
        size_t nFlip; // offset of the flipped byte from the image's first byte in the file
    } aCases[] = {
        {"stored entry with a changed byte", false, 100},
        {"deflated entry with a changed byte", true, 40},
    };
    for (const auto& c : aCases)
    {
        CSandbox box;
        // The flipped offset below is right only while the image is the first entry, its name
        // keeps 17 characters and its local header has no extra field. In the stored case the
        // length and the layout stay intact, so only the entry's checksum can reveal the change.
        ASSERT_TRUE(WriteTestZip(box.Package(), {{"ORVENT.KORDEX.bin", vImage, c.bDeflate},
                                                 {"readme.txt", vImage, c.bDeflate}}));
        auto vZip = ReadAll(box.Package());
        // Local header (30 bytes) and the 17-character name lead the first entry's data.
        vZip[30 + 17 + c.nFlip] ^= 0x5A;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Load opens it.
        std::ofstream(box.Package(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(vZip.data()),
                   static_cast<std::streamsize>(vZip.size()));
        CSTM32Fw fw;
        const stFWPACKAGE package = Load(box.Package(), box.Data(), fw);
        EXPECT_EQ(package.nResult, FWP_OPEN) << c.pszWhat;
        // The second entry is undamaged, yet it must not be extracted either.
        EXPECT_TRUE(box.Files().empty()) << c.pszWhat;
    }

    const struct
    {
        const char* pszWhat;
        // The string is built from a literal and ends at its first zero byte, so the truncated
        // archive is five bytes long.
        std::string strBytes;
    } aFiles[] = {
        {"not an archive", "this is not a zip file at all"},
        {"empty file", ""},
        {"truncated archive", "PK\x03\x04\x14\x00"},
    };
    for (const auto& f : aFiles)
    {
        CSandbox box;
        std::ofstream(box.Package(), std::ios::binary) << f.strBytes;
        CSTM32Fw fw;
        EXPECT_EQ(Load(box.Package(), box.Data(), fw).nResult, FWP_OPEN) << f.pszWhat;
        EXPECT_TRUE(box.Files().empty()) << f.pszWhat;
    }
    CSandbox box;
    CSTM32Fw fw;
    EXPECT_EQ(Load(box.Package() + ".missing", box.Data(), fw).nResult, FWP_OPEN);
}

TEST(FwPackageLoad, SymbolicLinksAreNotFollowed)
{
    const auto vImage = PatternBytes(300, 6);
    CSandbox box;
    fs::create_directories(box.Root() / "outside");
    // A folder link inside the data folder that points out of it.
    fs::create_directory_symlink(box.Root() / "outside", fs::path(box.Data()) / "docs");
    ASSERT_TRUE(
        WriteTestZip(box.Package(), {{"ORVENT.KORDEX.bin", vImage}, {"docs/evil", vImage}}));
    CSTM32Fw fw;
    // "docs/evil" is a harmless name and passes the name rules; only the link found on disk stops
    // it. That is why the result is FWP_WRITE and not FWP_HOSTILE.
    EXPECT_EQ(Load(box.Package(), box.Data(), fw).nResult, FWP_WRITE);
    EXPECT_TRUE(fs::is_empty(box.Root() / "outside"));

    // A file link at an entry's place is replaced by the entry, its target left alone.
    fs::remove(fs::path(box.Data()) / "docs");
    {
        std::ofstream(box.Root() / "outside" / "target") << "keep";
    }
    fs::create_symlink(box.Root() / "outside" / "target", fs::path(box.Data()) / "notes.txt");
    ASSERT_TRUE(
        WriteTestZip(box.Package(), {{"ORVENT.KORDEX.bin", vImage}, {"notes.txt", vImage}}));
    ASSERT_EQ(Load(box.Package(), box.Data(), fw).nResult, FWP_OK);
    // is_symlink looks at the path itself without following it, so this shows that a plain file
    // now stands where the link was.
    EXPECT_FALSE(fs::is_symlink(fs::path(box.Data()) / "notes.txt"));
    EXPECT_EQ(ReadAll(box.Root() / "outside" / "target"),
              (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

// Files of the data folder that a failing package would have replaced stay as they were, at
// whichever point the package fails; the settings files of the agent and the utility are never
// replaced, even by a good package.
TEST(FwPackageLoad, FailingPackageLeavesTheDataFolderAsItWas)
{
    // The three patterns use different seeds and lengths, so that the search in damage finds the
    // intended entry's bytes and not those of another one.
    const auto vImage = PatternBytes(700, 7);
    const auto vNew = PatternBytes(500, 8);
    const auto vLater = PatternBytes(400, 9);
    const auto vKept = std::vector<uint8_t>{'k', 'e', 'e', 'p'};
    // Flips a byte in the middle of an entry's stored data.
    auto damage = [](const std::string& strZip, const std::vector<uint8_t>& vData)
    {
        auto vZip = ReadAll(strZip);
        // The search works only on stored entries, whose bytes appear unchanged in the archive.
        const auto it = std::search(vZip.begin(), vZip.end(), vData.begin(), vData.end());
        // A failed ASSERT leaves only this lambda, not the test, so the test would go on with an
        // undamaged package and then also fail on the result code.
        ASSERT_NE(it, vZip.end());
        *(it + static_cast<std::ptrdiff_t>(vData.size() / 2)) ^= 0x5A;
        std::ofstream(strZip, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(vZip.data()),
                   static_cast<std::streamsize>(vZip.size()));
    };
    const struct
    {
        const char* pszWhat;
        std::vector<stZIPENTRY> vEntries;
        const std::vector<uint8_t>* pDamaged; // entry data to damage, or none
        int nResult;
    } aCases[] = {
        {"empty image after a replacing entry",
         {{"ORVENT.KORDEX.bin", {}}, {"readme.txt", vNew}},
         nullptr,
         FWP_EMPTY},
        {"damaged entry after a replacing entry",
         {{"ORVENT.KORDEX.bin", vImage}, {"readme.txt", vNew}, {"docs/notes.txt", vLater}},
         &vLater,
         FWP_OPEN},
        {"damaged replacing entry",
         {{"ORVENT.KORDEX.bin", vImage}, {"readme.txt", vNew}, {"docs/notes.txt", vLater}},
         &vNew,
         FWP_OPEN},
        {"damaged image after the settings entries",
         {{"ORVENT.KORDEX.bin", vImage}, {"LUMOR.ini", vNew}, {"kordex.ini", vNew}},
         &vImage,
         FWP_OPEN},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CSandbox box;
        const fs::path data(box.Data());
        // All three files exist before the load. The settings files are never replaced, so
        // readme.txt is the one that shows whether a failing package had already begun to replace
        // files.
        for (const char* psz : {"LUMOR.ini", "kordex.ini", "readme.txt"})
            std::ofstream(data / psz) << "keep";
        ASSERT_TRUE(WriteTestZip(box.Package(), c.vEntries));
        if (c.pDamaged != nullptr)
            damage(box.Package(), *c.pDamaged);
        CSTM32Fw fw;
        const stFWPACKAGE package = Load(box.Package(), box.Data(), fw);
        EXPECT_EQ(package.nResult, c.nResult);
        // The exact set also catches leftovers, such as a temporary file beside the data folder or
        // a new file from an entry that was read before the failure.
        EXPECT_EQ(box.Files(), (std::set<std::string>{"work/data/LUMOR.ini", "work/data/kordex.ini",
                                                      "work/data/readme.txt"}));
        for (const char* psz : {"LUMOR.ini", "kordex.ini", "readme.txt"})
            EXPECT_EQ(ReadAll(data / psz), vKept) << psz;
        // Files() does not report folders, so an empty "docs" left behind would go unnoticed
        // without this check.
        EXPECT_FALSE(fs::exists(data / "docs"));
    }

    // A place that cannot take its file (a folder where an entry goes) refuses the package
    // before any file is replaced, wherever it comes in the archive.
    for (const char* pszBlocked : {"aaa.txt", "zzz.txt"})
    {
        SCOPED_TRACE(pszBlocked);
        CSandbox box;
        const fs::path data(box.Data());
        std::ofstream(data / "readme.txt") << "keep";
        // The child folder keeps the blocked place from being empty, so it cannot simply be
        // removed or replaced, and its survival is checked below.
        fs::create_directories(data / pszBlocked / "inside");
        ASSERT_TRUE(WriteTestZip(box.Package(), {{"ORVENT.KORDEX.bin", vImage},
                                                 {"readme.txt", vNew},
                                                 {"aaa.txt", vLater},
                                                 {"zzz.txt", vLater},
                                                 {"new/file.txt", vLater}}));
        CSTM32Fw fw;
        EXPECT_EQ(Load(box.Package(), box.Data(), fw).nResult, FWP_WRITE);
        EXPECT_EQ(ReadAll(data / "readme.txt"), vKept);
        EXPECT_TRUE(fs::is_directory(data / pszBlocked / "inside"));
        EXPECT_FALSE(fs::exists(data / "new"));
        // With "aaa.txt" blocked, "zzz.txt" must be missing, and the other way round. The pair
        // puts the obstacle once before and once after another new file in the archive.
        for (const char* psz : {"aaa.txt", "zzz.txt"})
            if (std::strcmp(psz, pszBlocked) != 0)
            {
                EXPECT_FALSE(fs::exists(data / psz)) << psz;
            }
        EXPECT_EQ(fw.Size(), 0u);
    }

    // A good package: its other entries are in place, the settings files are left alone and
    // named as refused.
    CSandbox box;
    const fs::path data(box.Data());
    for (const char* psz : {"LUMOR.ini", "kordex.ini"})
        std::ofstream(data / psz) << "keep";
    // "lumor.INI" differs from the settings file only in case, so the refusal must ignore case. On
    // a case-sensitive file system it would otherwise become a second file, which the last check
    // of this test looks for.
    ASSERT_TRUE(WriteTestZip(box.Package(), {{"ORVENT.KORDEX.bin", vImage},
                                             {"lumor.INI", vNew},
                                             {"kordex.ini", vNew},
                                             {"readme.txt", vNew}}));
    CSTM32Fw fw;
    const stFWPACKAGE package = Load(box.Package(), box.Data(), fw);
    ASSERT_EQ(package.nResult, FWP_OK);
    // Refused entries do not fail the package. They are reported in archive order and in the
    // archive's spelling.
    EXPECT_EQ(package.vRefused, (std::vector<std::string>{"lumor.INI", "kordex.ini"}));
    EXPECT_EQ(ReadAll(data / "LUMOR.ini"), vKept);
    EXPECT_EQ(ReadAll(data / "kordex.ini"), vKept);
    EXPECT_EQ(ReadAll(data / "readme.txt"), vNew);
    EXPECT_FALSE(fs::exists(data / "lumor.INI"));
}

TEST(FwImage, LoadRules)
{
    CSandbox box;
    const fs::path path = box.Root() / "image.bin";
    // 513 bytes are two blocks and one byte more, so the size must be kept exactly and not rounded
    // to blocks. The name "image.bin" has no tag, which matters to a package but not to this call.
    const auto vImage = PatternBytes(513, 7);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(vImage.data()),
               static_cast<std::streamsize>(vImage.size()));
    CSTM32Fw fw;
    ASSERT_EQ(fw.Load(path.string()), 1);
    EXPECT_EQ(fw.Size(), 513u);
    // A failed load leaves nothing of the previous image.
    std::ofstream(box.Root() / "empty.bin").close();
    EXPECT_EQ(fw.Load((box.Root() / "empty.bin").string()), 0);
    EXPECT_EQ(fw.Size(), 0u);
    // Loads the good image again, because the empty file has just cleared it and the missing file
    // must also be seen to clear a loaded one.
    ASSERT_EQ(fw.Load(path.string()), 1);
    EXPECT_EQ(fw.Load((box.Root() / "missing.bin").string()), 0);
    EXPECT_EQ(fw.Size(), 0u);
}
