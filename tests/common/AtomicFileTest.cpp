/*
 * Checks AtomicFile::Write against real files: the content it leaves, the mode, owner and group
 * that survive, the way it goes through symbolic links, and its refusals. The fixture gives a test
 * its own temporary folder, in which Put prepares old content and Read and Stat look at the
 * outcome. Entries counts what is in the folder, so a helper file left behind by a write shows up
 * as one entry too many.
 */
#include "common/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{
class CAtomicFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters inside the buffer it is given, so the template must be
        // a writable string and is read back afterwards.
        std::string strTemplate = (fs::temp_directory_path() / "kordex-atomic-XXXXXX").string();
        m_dir = ::mkdtemp(strTemplate.data());
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Put(const std::string& strName, const std::string& strText) const
    {
        // The stream is a temporary that closes at the end of this statement, so the text is in
        // the file before the path is returned.
        std::ofstream(m_dir / strName, std::ios::binary) << strText;
        return (m_dir / strName).string();
    }
    std::string Read(const fs::path& path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    size_t Entries() const
    {
        return size_t(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }
    static struct stat Stat(const std::string& strPath)
    {
        struct stat st
        {
        };
        EXPECT_EQ(::stat(strPath.c_str(), &st), 0) << strPath;
        return st;
    }

    fs::path m_dir;
};

TEST_F(CAtomicFileTest, ExistingFileKeepsItsMode)
{
    // 0444 has no write bit, so an ordinary user could not open that file for writing; Write must
    // still succeed and leave 0444 behind.
    for (mode_t nMode : {0600, 0640, 0444, 0755})
    {
        SCOPED_TRACE(nMode);
        const std::string strPath = Put("room.cfg", "old");
        ASSERT_EQ(::chmod(strPath.c_str(), nMode), 0);
        ASSERT_TRUE(AtomicFile::Write(strPath, "new"));
        EXPECT_EQ(Read(strPath), "new");
        EXPECT_EQ(Stat(strPath).st_mode & 07777, nMode);
        EXPECT_EQ(Entries(), 1u);
        // Put opens the name for writing, which an ordinary user could not do on the file the 0444
        // round leaves.
        fs::remove(strPath);
    }
}

TEST_F(CAtomicFileTest, NewFileTakesTheUmask)
{
    const mode_t nOld = ::umask(027);
    const bool bOk = AtomicFile::Write((m_dir / "new.ini").string(), "x=1\n");
    ::umask(nOld);
    // The umask belongs to the whole process, so it is put back before this check can leave the
    // test.
    ASSERT_TRUE(bOk);
    // 0666 without the bits of 027 is 0640.
    EXPECT_EQ(Stat((m_dir / "new.ini").string()).st_mode & 0777, 0640u);
}

// Links are followed to the file they finally name, relative or absolute, one or several
// deep, or to where a dangling link points; every link stays a link.
TEST_F(CAtomicFileTest, LinksAreFollowed)
{
    const struct
    {
        const char* pszCase;
        std::vector<std::pair<std::string, std::string>> vLinks; // name -> what it points to
        bool bTargetExists;
    } aCases[] = {
        {"relative", {{"link.cfg", "target.cfg"}}, true},
        {"absolute", {{"link.cfg", "@/target.cfg"}}, true},
        {"chain", {{"link.cfg", "mid.cfg"}, {"mid.cfg", "sub/../target.cfg"}}, true},
        {"dangling", {{"link.cfg", "target.cfg"}}, false},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszCase);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "sub");
        if (c.bTargetExists)
        {
            Put("target.cfg", "old");
            ASSERT_EQ(::chmod((m_dir / "target.cfg").c_str(), 0600), 0);
        }
        // "@/" stands for the test folder. Two characters are cut because joining a path to one
        // that starts with '/' would drop the folder.
        for (const auto& [strName, strTo] : c.vLinks)
            fs::create_symlink(strTo[0] == '@' ? (m_dir / strTo.substr(2)).string() : strTo,
                               m_dir / strName);
        ASSERT_TRUE(AtomicFile::Write((m_dir / "link.cfg").string(), "new"));
        for (const auto& link : c.vLinks)
            EXPECT_TRUE(fs::is_symlink(m_dir / link.first)) << link.first;
        EXPECT_EQ(Read(m_dir / "target.cfg"), "new");
        if (c.bTargetExists)
        {
            EXPECT_EQ(Stat((m_dir / "target.cfg").string()).st_mode & 0777, 0600u);
        }
        // In the chain case the name is joined but not normalised: "sub/.." stays in the answer.
        EXPECT_EQ(
            AtomicFile::ResolveTarget((m_dir / "link.cfg").string()),
            (c.vLinks.size() > 1 ? m_dir / "sub/../target.cfg" : m_dir / "target.cfg").string());
        EXPECT_EQ(Entries(), c.vLinks.size() + 2); // the links, the target and "sub"
    }
}

TEST_F(CAtomicFileTest, OwnerAndGroupAreKept)
{
    const std::string strPath = Put("LUMOR.ini", "old");
    // Only the administrator may give a file away; elsewhere the group of another of the
    // user's groups is what can be kept.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs the administrator";
    ASSERT_EQ(::chown(strPath.c_str(), 4321, 8765), 0);
    ASSERT_TRUE(AtomicFile::Write(strPath, "new"));
    const struct stat st = Stat(strPath);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
}

// What cannot be written fails with a reason and leaves everything as it was.
TEST_F(CAtomicFileTest, FailuresLeaveTheOldFile)
{
    fs::create_directories(m_dir / "folder.cfg");
    ASSERT_EQ(::mkfifo((m_dir / "pipe.cfg").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", m_dir / "null.cfg");
    const struct
    {
        std::string strPath;
        const char* pszReason;
    } aCases[] = {
        {(m_dir / "folder.cfg").string(), "is not a regular file"},
        {(m_dir / "pipe.cfg").string(), "is not a regular file"},
        {(m_dir / "null.cfg").string(), "/dev/null is not a regular file"},
        {(m_dir / "missing" / "a.cfg").string(), "No such file or directory"},
    };
    for (const auto& c : aCases)
    {
        std::string strError;
        EXPECT_FALSE(AtomicFile::Write(c.strPath, "new", true, &strError)) << c.strPath;
        // For null.cfg the reason names /dev/null, the file the link leads to, not the link.
        EXPECT_NE(strError.find(c.pszReason), std::string::npos) << strError;
    }
    EXPECT_TRUE(fs::is_directory(m_dir / "folder.cfg"));
    EXPECT_TRUE(fs::is_fifo(m_dir / "pipe.cfg"));
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
    // The folder, the pipe and the link: no helper file remains after the four refusals.
    EXPECT_EQ(Entries(), 3u);
}
} // namespace
