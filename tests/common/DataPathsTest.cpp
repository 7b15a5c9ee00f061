/*
 * Checks how the program's folders are found. The user data folder is worked out from environment
 * values that a lookup function supplies, so the table cases need no change to the real
 * environment. The program files and runtime folders depend on what exists on disk, so their
 * fixtures build a small tree under the temporary folder and remove it afterwards; the runtime
 * fixture reuses the tree of the program files fixture and passes it as TMPDIR.
 */
#include "common/DataPaths.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{
struct stFOLDERCASE
{
    const char* pszName;
    std::map<std::string, std::string> mapEnv;
    const char* pszFolder;
};

// GoogleTest finds this by argument type and prints the case name; without it a failure would show
// the struct's raw bytes.
void PrintTo(const stFOLDERCASE& row, std::ostream* pOut)
{
    *pOut << row.pszName;
}

class CUserDataFolder : public ::testing::TestWithParam<stFOLDERCASE>
{
};

TEST_P(CUserDataFolder, FollowsTheEnvironment)
{
    const stFOLDERCASE& row = GetParam();
    // A missing name gives a null pointer, as getenv does, while a name set to nothing gives an
    // empty text; the table has cases for both.
    const auto fnGetEnv = [&row](const char* pszName) -> const char*
    {
        const auto it = row.mapEnv.find(pszName);
        return it != row.mapEnv.end() ? it->second.c_str() : nullptr;
    };
    EXPECT_EQ(DataPaths::UserDataFolder(fnGetEnv), row.pszFolder);
}

const stFOLDERCASE s_aFolderCases[] = {
    {"OverrideWinsOverEverything",
     {{"ORVENT_DATA_DIR", "/srv/kordex"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/home/u"}},
     "/srv/kordex"},
    {"OverrideIsCleaned", {{"ORVENT_DATA_DIR", "/srv//kordex/./data/"}}, "/srv/kordex/data"},
    {"EmptyOverrideIsIgnored",
     {{"ORVENT_DATA_DIR", ""}, {"XDG_DATA_HOME", "/x/data"}},
     "/x/data/ORVENT"},
    {"XdgDataHome", {{"XDG_DATA_HOME", "/x/data/"}, {"HOME", "/home/u"}}, "/x/data/ORVENT"},
    {"RelativeXdgDataHomeIsIgnored",
     {{"XDG_DATA_HOME", "rel/data"}, {"HOME", "/home/u"}},
     "/home/u/.local/share/ORVENT"},
    {"EmptyXdgDataHomeFallsBackToHome",
     {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}},
     "/home/u/.local/share/ORVENT"},
    {"HomeAlone", {{"HOME", "/home/u/"}}, "/home/u/.local/share/ORVENT"},
    {"NothingGivesNoFolder", {}, ""},
    {"EmptyHomeGivesNoFolder", {{"HOME", ""}}, ""},
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rules, CUserDataFolder, ::testing::ValuesIn(s_aFolderCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

TEST(UserDataFolder, ReadsTheProcessEnvironment)
{
    const char* pszSaved = std::getenv("ORVENT_DATA_DIR");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string sSaved = pszSaved != nullptr ? pszSaved : "";
    ::setenv("ORVENT_DATA_DIR", "/tmp/kordex-data-paths/", 1);
    EXPECT_EQ(DataPaths::UserDataFolder(), "/tmp/kordex-data-paths");
    // A variable that was not set is removed again, since an empty value would not be the same
    // state.
    if (pszSaved != nullptr)
        ::setenv("ORVENT_DATA_DIR", sSaved.c_str(), 1);
    else
        ::unsetenv("ORVENT_DATA_DIR");
}

// A program folder laid out as in the build tree (files beside the program) or as installed
// (prefix/bin with the files in prefix/share/kordex).
class CProgramFilesFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process number and test name keep tests that run at the same time out of one
        // another's folders.
        m_root = fs::temp_directory_path() /
                 ("kordex-paths-" + std::to_string(::getpid()) + "-" + pInfo->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "usr/bin");
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string Bin() const { return (m_root / "usr/bin").string(); }
    void MakeFolder(const fs::path& rel) { fs::create_directories(m_root / rel); }

    fs::path m_root;
};

TEST_F(CProgramFilesFolder, BesideTheProgramComesFirst)
{
    MakeFolder("usr/bin/language/utility");
    MakeFolder("usr/share/kordex/language/utility");
    EXPECT_EQ(DataPaths::ProgramFilesFolder(Bin(), "language"), Bin());
    // The answer is the folder that holds the asked one, not the asked one itself, and it drops a
    // slash at the end of the program folder.
    EXPECT_EQ(DataPaths::ProgramFilesFolder(Bin() + "/", "language/utility"), Bin());
}

TEST_F(CProgramFilesFolder, InstalledLayoutUsesShareKordex)
{
    MakeFolder("usr/share/kordex/language/utility");
    MakeFolder("usr/share/kordex/samples");
    const std::string sShared = (m_root / "usr/share/kordex").string();
    EXPECT_EQ(DataPaths::ProgramFilesFolder(Bin(), "language/utility"), sShared);
    EXPECT_EQ(DataPaths::ProgramFilesFolder(Bin(), "samples"), sShared);
}

TEST_F(CProgramFilesFolder, NeitherGivesTheProgramFolder)
{
    // The shared folder exists but has no "language" in it, so its mere presence must not be
    // enough.
    MakeFolder("usr/share/kordex/samples");
    EXPECT_EQ(DataPaths::ProgramFilesFolder(Bin(), "language"), Bin());
}
// The runtime folder: the session's when there is one, else a folder of this user's own in
// the temporary folder, never one that another user could have made or could enter.
class CUserRuntimeFolder : public CProgramFilesFolder
{
protected:
    std::string Runtime(const std::map<std::string, std::string>& mapEnv) const
    {
        return DataPaths::UserRuntimeFolder(
            [&mapEnv](const char* pszName) -> const char*
            {
                const auto it = mapEnv.find(pszName);
                return it != mapEnv.end() ? it->second.c_str() : nullptr;
            });
    }
    std::string Own() const { return (m_root / ("kordex-" + std::to_string(::getuid()))).string(); }
    static unsigned Mode(const std::string& sPath)
    {
        struct stat st
        {
        };
        // lstat looks at the name itself and does not follow a link; a failed lookup gives 0.
        return ::lstat(sPath.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST_F(CUserRuntimeFolder, SessionFolderElseOneOfTheUsersOwn)
{
    MakeFolder("session");
    const std::string sSession = (m_root / "session").string();
    const std::string sTemp = m_root.string();
    EXPECT_EQ(Runtime({{"XDG_RUNTIME_DIR", sSession + "/"}, {"TMPDIR", sTemp}}), sSession);
    EXPECT_FALSE(fs::exists(Own())) << "nothing is made while the session has a folder";

    const std::map<std::string, std::string> aFallbacks[] = {
        {{"TMPDIR", sTemp}},
        {{"XDG_RUNTIME_DIR", "relative/run"}, {"TMPDIR", sTemp}},
        {{"XDG_RUNTIME_DIR", sTemp + "/gone"}, {"TMPDIR", sTemp}},
    };
    // The first round has to make the folder; the next two find it there and must accept it again.
    for (const auto& mapEnv : aFallbacks)
    {
        EXPECT_EQ(Runtime(mapEnv), Own());
        EXPECT_EQ(Mode(Own()), 0700u);
    }
    // A folder of this user's that others may enter is closed first.
    ASSERT_EQ(::chmod(Own().c_str(), 0755), 0);
    EXPECT_EQ(Runtime({{"TMPDIR", sTemp}}), Own());
    EXPECT_EQ(Mode(Own()), 0700u);
}

TEST_F(CUserRuntimeFolder, FolderThatIsNotTheUsersOwnIsRefused)
{
    MakeFolder("elsewhere");
    // The link leads to a folder this user owns and is still refused: what counts is the name
    // itself, not its target.
    fs::create_directory_symlink(m_root / "elsewhere", Own());
    EXPECT_EQ(Runtime({{"TMPDIR", m_root.string()}}), "") << "a symbolic link";
    // Takes away the link, not the folder behind it, to free the name for the file.
    fs::remove(Own());
    {
        std::ofstream file(Own());
    }
    EXPECT_EQ(Runtime({{"TMPDIR", m_root.string()}}), "") << "a file";
}
} // namespace
