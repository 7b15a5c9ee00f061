// kordexctl's backups in a git repository against kordex-sim: commits only on change, messages
// and history by setting name, the git program reading what libgit2 wrote, diff against a
// revision and against the factory table, refused input, and runs killed half-way.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "protocol/catalog/FieldCatalog.h"
#include "tools/kordex-sim/KordexSim.h"
#include "tests/ctl/CtlTestUtil.h"
#include "tests/support/SilentPort.h"
#include "tools/kordexctl/CtlMain.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
// A scratch folder of this file's own name.
class CTempDir : public CtlTest::CTempDir
{
public:
    CTempDir() : CtlTest::CTempDir("/tmp/kordexctl-git-XXXXXX") {}
};

using CtlTest::ReadText;

std::vector<std::string> Lines(const std::string& str)
{
    std::vector<std::string> v;
    std::istringstream in(str);
    for (std::string strLine; std::getline(in, strLine);)
        v.push_back(strLine);
    return v;
}

using CtlTest::stRUN;

stRUN Ctl(std::vector<std::string> vArgs)
{
    vArgs.push_back("--quiet");
    return CtlTest::RunCtl(vArgs);
}

// A program of the test's own command line (fixed words, no input from outside the test).
stRUN Shell(const std::string& strCommand)
{
    FILE* pPipe = ::popen(strCommand.c_str(), "r");
    std::string strOut;
    char sz[4096];
    while (pPipe != nullptr && std::fgets(sz, sizeof(sz), pPipe) != nullptr)
        strOut += sz;
    const int nWait = pPipe != nullptr ? ::pclose(pPipe) : -1;
    return {WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1, strOut, {}};
}

// The git program itself, reading the repository.
stRUN Git(const std::string& strRepo, const std::string& strArgs)
{
    return Shell("git -C '" + strRepo + "' " + strArgs + " 2>&1");
}

size_t CommitCount(const std::string& strRepo)
{
    const stRUN run = Git(strRepo, "rev-list --count HEAD");
    return run.nStatus == 0 ? std::stoul(run.strOut) : 0;
}

std::string Head(const std::string& strRepo)
{
    return Git(strRepo, "rev-parse HEAD").strOut;
}


// kordexctl with the test's stage hook (PausingCtl.cpp).
std::string KordexCtlProgram()
{
    const char* pszBuild = std::getenv("KORDEX_TEST_BINARY_DIR");
    const fs::path build = pszBuild != nullptr
                               ? fs::path(pszBuild)
                               : fs::read_symlink("/proc/self/exe").parent_path() / "../..";
    return (build / "tests/ctl/kordexctl_test_pause").string();
}

// Three simulators on loopback and a fourth list entry with nobody behind it; units are
// named Hall_101, Hall_102, Hall_103 and Hall_104 in the repository.
class CtlGitFleet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::ofstream list(m_dir / "list.csv");
        list << "place,room,address\r\n";
        for (int i = 0; i < 3; ++i)
        {
            stSIMOPTIONS options;
            options.stIdent.strName = "ROOM-" + std::to_string(101 + i);
            m_vSims.push_back(std::make_unique<CKordexSim>(options));
            const int nPort = m_vSims.back()->StartUdp("127.0.0.1", 0);
            ASSERT_GT(nPort, 0);
            list << "Hall," << 101 + i << ",127.0.0.1:" << nPort << "\r\n";
        }
        list << "Hall,104,127.0.0.1:" << TestPorts::SilentUdpPort() << "\r\n";
    }
    std::string Host(size_t i) const
    {
        return "127.0.0.1:" + std::to_string(m_vSims[i]->UdpPort());
    }
    std::vector<std::string> BackupArgs() const
    {
        return {"fleet",   "--list", m_dir / "list.csv", "--jobs", "4",
                "--tries", "1",      "backup",           "--git",  Repo()};
    }
    stRUN Backup() const { return Ctl(BackupArgs()); }
    std::string Repo() const { return m_dir / "repo"; }
    stRUN Set(size_t i, const std::vector<std::string>& vAssignments) const
    {
        std::vector<std::string> v = {"--host", Host(i), "set"};
        v.insert(v.end(), vAssignments.begin(), vAssignments.end());
        return Ctl(v);
    }

    CTempDir m_dir;
    std::vector<std::unique_ptr<CKordexSim>> m_vSims;
};

TEST_F(CtlGitFleet, CommitsOnlyWhatChangedAndNamesTheSetting)
{
    // The first run commits every reachable unit; the unreachable one is named in its message
    // and in the report, and the run's status says one was not backed up.
    stRUN first = Backup();
    EXPECT_EQ(first.nStatus, 1) << first.strErr;
    EXPECT_NE(first.strOut.find("Hall_104: not found"), std::string::npos) << first.strOut;
    EXPECT_NE(first.strOut.find("3 ok (3 changed), 1 not found"), std::string::npos)
        << first.strOut;
    ASSERT_EQ(CommitCount(Repo()), 1u);
    EXPECT_NE(Git(Repo(), "log -1 --format=%B").strOut.find("Hall_104 (127.0.0.1:"),
              std::string::npos);

    // Nothing changed: no commit, and the report says so.
    const stRUN same = Backup();
    EXPECT_NE(same.strOut.find("no change, no commit"), std::string::npos) << same.strOut;
    EXPECT_EQ(CommitCount(Repo()), 1u);

    ASSERT_EQ(Set(1, {"startup.amp_delay=7 s"}).nStatus, 0);
    const stRUN changed = Backup();
    EXPECT_NE(changed.strOut.find("Hall_102: changed: 1 setting"), std::string::npos)
        << changed.strOut;
    ASSERT_EQ(CommitCount(Repo()), 2u);

    // The git program reads what was written: a sound repository, the message naming the one
    // changed unit and setting, only that unit's files in the commit, the working tree clean.
    EXPECT_EQ(Git(Repo(), "fsck --strict --no-dangling").nStatus, 0);
    const std::string strMessage = Git(Repo(), "log -1 --format=%B").strOut;
    EXPECT_TRUE(strMessage.starts_with("backup: Hall_102 changed\n")) << strMessage;
    EXPECT_NE(strMessage.find("  startup.amp_delay: 2 s -> 7 s\n"), std::string::npos)
        << strMessage;
    EXPECT_EQ(strMessage.find("Hall_101"), std::string::npos) << strMessage;
    EXPECT_NE(strMessage.find("Hall_104 (127.0.0.1:"), std::string::npos) << strMessage;
    EXPECT_EQ(Git(Repo(), "show --format= --name-only HEAD").strOut,
              "Hall_102.cfg\nHall_102.txt\n");
    EXPECT_EQ(Git(Repo(), "status --porcelain").strOut, "");
    const std::string strPatch = Git(Repo(), "log -1 -p --format= -- Hall_102.txt").strOut;
    EXPECT_NE(strPatch.find("\n-startup.amp_delay = 2 s\n+startup.amp_delay = 7 s\n"),
              std::string::npos)
        << strPatch;

    // UNIT.txt is the get form, sorted; UNIT.cfg is the export.
    const std::vector<std::string> vSettings = Lines(ReadText(m_dir / "repo/Hall_102.txt"));
    EXPECT_TRUE(std::is_sorted(vSettings.begin(), vSettings.end()));
    const stRUN get = Ctl({"--host", Host(1), "get", "startup.amp_delay"});
    EXPECT_NE(std::find(vSettings.begin(), vSettings.end(), Lines(get.strOut).at(0)),
              vSettings.end());
    ASSERT_EQ(Ctl({"--host", Host(1), "export", m_dir / "export.env"}).nStatus, 0);
    EXPECT_EQ(ReadText(m_dir / "repo/Hall_102.cfg"), ReadText(m_dir / "export.env"));

    // history lists the commits git log lists for the unit, newest first, with the setting.
    const stRUN history = Ctl({"history", "Hall_102", "--git", Repo()});
    ASSERT_EQ(history.nStatus, 0) << history.strErr;
    std::vector<std::string> vHistoryIds;
    for (const std::string& strLine : Lines(history.strOut))
        if (!strLine.starts_with(" "))
            vHistoryIds.push_back(strLine.substr(0, 40));
    EXPECT_EQ(vHistoryIds, Lines(Git(Repo(), "log --format=%H -- Hall_102.cfg").strOut));
    ASSERT_EQ(vHistoryIds.size(), 2u);
    EXPECT_EQ(Lines(history.strOut).at(1), "  startup.amp_delay: 2 s -> 7 s");
    const stRUN other = Ctl({"history", "Hall_101", "--git", Repo()});
    EXPECT_EQ(Lines(other.strOut).size(), 2u) << other.strOut; // its first backup only

    // The unit as the controller list names it, or by its room alone, gives the same history;
    // a name that matches none lists the near ones.
    for (const char* pszAsked : {"Hall/102", "102", "hall_102"})
    {
        const stRUN run = Ctl({"history", pszAsked, "--git", Repo()});
        EXPECT_EQ(run.nStatus, 0) << pszAsked << ": " << run.strErr;
        EXPECT_EQ(run.strOut, history.strOut) << pszAsked;
    }
    const stRUN none = Ctl({"history", "Hall/105", "--git", Repo()});
    EXPECT_EQ(none.nStatus, 1);
    EXPECT_NE(none.strErr.find("holds no backup of Hall/105 (near: Hall_101, Hall_102, Hall_103"),
              std::string::npos)
        << none.strErr;

    // diff against a revision agrees: the older commit differs from the controller by that
    // setting, the newer one not at all, and the two commits by that setting.
    const struct
    {
        std::vector<std::string> vArgs;
        int nStatus;
        std::string strOut;
    } aDiffs[] = {
        {{"--host", Host(1), "diff", "Hall_102@" + vHistoryIds[1], "live"},
         1,
         "startup.amp_delay: 2 s -> 7 s\n"},
        {{"--host", Host(1), "diff", "Hall_102@HEAD", "live"}, 0, ""},
        {{"diff", "Hall_102@HEAD~1", "Hall_102@" + vHistoryIds[0].substr(0, 12)},
         1,
         "startup.amp_delay: 2 s -> 7 s\n"},
        {{"--host", Host(0), "diff", "live", "Hall_101@HEAD"}, 0, ""},
        {{"--host", Host(0), "diff", "live", "Hall/101@HEAD"}, 0, ""},
    };
    for (const auto& d : aDiffs)
    {
        std::vector<std::string> vArgs = d.vArgs;
        vArgs.insert(vArgs.end(), {"--git", Repo()});
        const stRUN run = Ctl(vArgs);
        EXPECT_EQ(run.nStatus, d.nStatus) << d.vArgs[d.vArgs.size() - 2] << run.strErr;
        EXPECT_EQ(run.strOut, d.strOut) << d.vArgs[d.vArgs.size() - 2];
    }

    // The repository is found through the scheduled backup's configuration file too.
    std::ofstream(m_dir / "backup.conf") << "# test\nKORDEX_BACKUP_GIT=\"" << Repo() << "\"\n";
    ::setenv("KORDEX_BACKUP_CONF", (m_dir / "backup.conf").c_str(), 1);
    const stRUN fromConf = Ctl({"history", "Hall_102"});
    ::unsetenv("KORDEX_BACKUP_CONF");
    EXPECT_EQ(fromConf.strOut, history.strOut) << fromConf.strErr;
}

TEST_F(CtlGitFleet, MessageCountsWhatItDoesNotName)
{
    ASSERT_EQ(Backup().nStatus, 1);
    // Twelve fields of one unit: the message names ten and counts the rest.
    const std::vector<std::string> vAssignments = {
        "startup.amp_delay=9 s",           "startup.pad_beep=muted",
        "hdmi.mode1.out1.source=hdmi_in2", "hdmi.mode1.out2.source=hdmi_in3",
        "hdmi.mode1.out3.source=hdmi_in4", "hdmi.mode1.out4.source=hdmi_in2",
        "hdmi.mode2.out1.source=hdmi_in3", "hdmi.mode2.out2.source=hdmi_in4",
        "hdmi.mode2.out3.source=hdmi_in1", "hdmi.mode2.out4.source=hdmi_in3",
        "hdmi.mode3.out1.source=hdmi_in2", "hdmi.mode3.out2.source=hdmi_in3"};
    const stRUN set = Set(2, vAssignments);
    ASSERT_EQ(set.nStatus, 0) << set.strErr;
    ASSERT_EQ(Set(0, {"startup.pad_beep=muted"}).nStatus, 0);
    Backup();
    const std::string strMessage = Git(Repo(), "log -1 --format=%B").strOut;
    EXPECT_TRUE(strMessage.starts_with("backup: Hall_101, Hall_103 changed (2 units)\n"))
        << strMessage;
    EXPECT_NE(strMessage.find("Hall_103: 12 settings changed\n"), std::string::npos);
    EXPECT_NE(strMessage.find("  ... and 2 more\n"), std::string::npos) << strMessage;
    // history names every one.
    const stRUN history = Ctl({"history", "Hall_103", "--git", Repo()});
    for (const std::string& str : vAssignments)
        EXPECT_NE(history.strOut.find("  " + str.substr(0, str.find('=')) + ": "),
                  std::string::npos)
            << str;

    // A firmware update changes no setting, but the file's header: said as such.
    stDEVIDENT ident = m_vSims[1]->Identity();
    ident.abyFwVersion = {2, 6, 0, 3};
    m_vSims[1]->SetIdentity(ident);
    const stRUN update = Backup();
    EXPECT_NE(update.strOut.find("Hall_102: header changed"), std::string::npos) << update.strOut;
    const std::string strUpdate = Git(Repo(), "log -1 --format=%B").strOut;
    EXPECT_NE(strUpdate.find("Hall_102: 0 settings changed\n  header: /* "), std::string::npos)
        << strUpdate;
    const stRUN updates = Ctl({"history", "Hall_102", "--git", Repo()});
    EXPECT_NE(updates.strOut.find("\n  header: /* "), std::string::npos) << updates.strOut;
}

TEST_F(CtlGitFleet, ControlBytesInTextsStayOnTheirLine)
{
    // A controller's text with a line end and a backslash: still one line per setting.
    const auto& all = FieldCatalog::All();
    const auto itText =
        std::find_if(all.begin(), all.end(),
                     [](const stFIELD& f) { return f.eKind == EFieldKind::Text && f.wBytes >= 8; });
    ASSERT_NE(itText, all.end());
    ASSERT_TRUE(m_vSims[0]->WriteRegisters(itText->wAddress, {'A', '\n', 'b', ' ', '=', '\\', 0}));
    Backup();
    const std::vector<std::string> vLines = Lines(ReadText(m_dir / "repo/Hall_101.txt"));
    EXPECT_EQ(vLines.size(), all.size());
    EXPECT_NE(std::find(vLines.begin(), vLines.end(), itText->strName + " = A\\x0Ab =\\\\"),
              vLines.end());
}

TEST_F(CtlGitFleet, DefaultsAgainstLiveAndFile)
{
    // A fresh controller holds the factory table.
    const stRUN fresh = Ctl({"--host", Host(0), "diff", "defaults", "live"});
    EXPECT_EQ(fresh.nStatus, 0) << fresh.strErr;
    EXPECT_EQ(fresh.strOut, "");

    ASSERT_EQ(Set(0, {"startup.amp_delay=5 s", "hdmi.mode2.out3.source=usb_c_in"}).nStatus, 0);
    const stRUN changed = Ctl({"--host", Host(0), "diff", "defaults", "live"});
    EXPECT_EQ(changed.nStatus, 1);
    std::vector<std::string> vLines = Lines(changed.strOut);
    std::sort(vLines.begin(), vLines.end());
    EXPECT_EQ(vLines, (std::vector<std::string>{"hdmi.mode2.out3.source: hdmi_in2 -> usb_c_in",
                                                "startup.amp_delay: 2 s -> 5 s"}));

    // The same from an export, and against a factory reset.
    ASSERT_EQ(Ctl({"--host", Host(0), "export", m_dir / "room.env"}).nStatus, 0);
    EXPECT_EQ(Ctl({"diff", "defaults", m_dir / "room.env"}).strOut, changed.strOut);
    m_vSims[0]->FactoryShipment();
    EXPECT_EQ(Ctl({"--host", Host(0), "diff", "live", "defaults"}).nStatus, 0);
}

TEST_F(CtlGitFleet, RefusedInput)
{
    // A folder with something in it that is no repository is left alone.
    fs::create_directories(m_dir / "notes");
    std::ofstream(m_dir / "notes/todo.txt") << "keep\n";
    std::ofstream(m_dir / "plain") << "a file\n";
    const struct
    {
        std::vector<std::string> vArgs;
        int nStatus;
        const char* pszErr;
    } aCases[] = {
        {{"fleet", "--list", m_dir / "list.csv", "backup", "--git", m_dir / "notes"},
         1,
         "neither a git repository nor empty"},
        {{"--host", Host(0), "backup", "--git", m_dir / "notes"}, 1, "neither a git repository"},
        {{"--host", Host(0), "backup", "--git", m_dir / "plain"}, 1, "is not a folder"},
        {{"history", "../x", "--git", Repo()}, 2, "holds a slash"},
        {{"history", "/abs", "--git", Repo()}, 2, "holds a slash"},
        {{"history", "a/.b", "--git", Repo()}, 2, "holds a slash"},
        {{"history", "a/b/c", "--git", Repo()}, 2, "holds a slash"},
        {{"history", ".git", "--git", Repo()}, 2, "starts with a dot"},
        {{"history", "..", "--git", Repo()}, 2, "starts with a dot"},
        {{"diff", "../x@HEAD", "defaults", "--git", Repo()}, 2, "holds a slash"},
        {{"--host", Host(0), "backup", "--git", Repo(), "--unit", "../x"}, 2, "holds a slash"},
        {{"--host", Host(0), "backup", "--git", Repo(), "--unit", "/abs"}, 2, "holds a slash"},
        {{"history", "Hall_101", "--git", m_dir / "missing"}, 1, "no backup repository"},
        {{"history", "Hall_101", "--git", m_dir / "notes"}, 1, "not a git repository"},
        {{"fleet", "--list", m_dir / "list.csv", "backup", "out", "--git", Repo()},
         2,
         "either a folder or --git"},
        {{"--host", Host(0), "backup"}, 2, "backup needs --git"},
        {{"--host", Host(0), "info", "--git", Repo()}, 2, "--git belongs to"},
        {{"history", "Hall_101", "--unit", "x", "--git", Repo()}, 2, "--unit belongs to"},
    };
    for (const auto& c : aCases)
    {
        const stRUN run = Ctl(c.vArgs);
        EXPECT_EQ(run.nStatus, c.nStatus) << c.pszErr << ": " << run.strErr;
        EXPECT_NE(run.strErr.find(c.pszErr), std::string::npos) << run.strErr;
    }
    EXPECT_FALSE(fs::exists(Repo()));
    EXPECT_FALSE(fs::exists(m_dir / "notes/.git"));
    EXPECT_EQ(ReadText(m_dir / "notes/todo.txt"), "keep\n");

    // One unit on its own: named after the controller, or as asked.
    const stRUN own = Ctl({"--host", Host(0), "backup", "--git", Repo()});
    EXPECT_EQ(own.nStatus, 0) << own.strErr;
    EXPECT_EQ(own.strOut.substr(0, 26), "ROOM-101: first backup; co");
    EXPECT_EQ(Ctl({"--host", Host(0), "backup", "--git", Repo(), "--unit", "lectern"}).nStatus, 0);
    EXPECT_TRUE(fs::exists(m_dir / "repo/lectern.cfg"));
    EXPECT_EQ(CommitCount(Repo()), 2u);
}

TEST_F(CtlGitFleet, RowsOfOnePlaceKeepTheirOwnHistories)
{
    // Two controllers of one room, told apart by their settings; a third row repeats the first.
    ASSERT_EQ(Set(0, {"startup.amp_delay=12 s"}).nStatus, 0);
    auto list = [&](const std::vector<size_t>& vOrder)
    {
        std::ofstream out(m_dir / "rows.csv");
        out << "place,room,address\n";
        for (const size_t i : vOrder)
            out << (i == 2 ? "Annex,Lab," : "Big Hall,Lecture,") << Host(i % 3) << "\n";
    };
    auto backup = [&] {
        return Ctl(
            {"fleet", "--list", m_dir / "rows.csv", "--tries", "1", "backup", "--git", Repo()});
    };
    list({0, 1, 2});
    const stRUN first = backup();
    EXPECT_EQ(first.nStatus, 0) << first.strErr << first.strOut;
    const std::string strA = "Big Hall_Lecture_127.0.0.1_" + std::to_string(m_vSims[0]->UdpPort());
    const std::string strB = "Big Hall_Lecture_127.0.0.1_" + std::to_string(m_vSims[1]->UdpPort());
    EXPECT_NE(first.strOut.find(strA + ": first backup (named " + strA +
                                ": 1 other row has the place Big Hall_Lecture)"),
              std::string::npos)
        << first.strOut;
    EXPECT_NE(Git(Repo(), "show 'HEAD:" + strA + ".txt'").strOut.find("amp_delay = 12 s\n"),
              std::string::npos);
    EXPECT_NE(Git(Repo(), "show 'HEAD:" + strB + ".txt'").strOut.find("amp_delay = 2 s\n"),
              std::string::npos);
    // A place of its own keeps the plain name an older repository has.
    EXPECT_TRUE(fs::exists(m_dir / "repo/Annex_Lab.cfg"));

    // The rows the other way round: nothing changed, nothing is claimed.
    list({2, 1, 0});
    const stRUN reordered = backup();
    EXPECT_EQ(reordered.nStatus, 0) << reordered.strErr;
    EXPECT_NE(reordered.strOut.find("no change, no commit"), std::string::npos) << reordered.strOut;
    EXPECT_EQ(CommitCount(Repo()), 1u);
    const stRUN diff = Ctl({"--host", Host(0), "diff", strA + "@HEAD", "live", "--git", Repo()});
    EXPECT_EQ(diff.nStatus, 0) << diff.strOut;

    // The same controller listed twice cannot be told apart: said, and not backed up.
    list({0, 1, 0});
    const stRUN twice = backup();
    EXPECT_EQ(twice.nStatus, 1);
    EXPECT_NE(twice.strOut.find("failed: not backed up: 1 other row of the list would be kept as " +
                                strA + " too (the same place and address)"),
              std::string::npos)
        << twice.strOut;
    EXPECT_EQ(CommitCount(Repo()), 1u);
}

TEST_F(CtlGitFleet, ReportsAreUtf8WithoutControlCharacters)
{
    // A list saved in Latin-1 ("Salé"), with an escape sequence and a carriage return in places.
    {
        std::ofstream out(m_dir / "latin1.csv", std::ios::binary);
        out << "place,room,address\r\n"
            << "Sal\xE9,Room \x1B[2J1," << Host(0) << "\r\n"
            << "Hall\rX,2\x9B," << Host(1) << "\r\n";
    }
    for (const bool bJson : {true, false})
    {
        SCOPED_TRACE(bJson ? "json" : "text");
        std::vector<std::string> vArgs = {
            "fleet", "--list", m_dir / "latin1.csv", "--tries", "1", "backup", "--git", Repo()};
        if (bJson)
            vArgs.insert(vArgs.begin(), "--json");
        const stRUN run = Ctl(vArgs);
        EXPECT_EQ(run.nStatus, 0) << run.strErr;
        for (size_t i = 0; i < run.strOut.size(); ++i)
        {
            const auto by = static_cast<unsigned char>(run.strOut[i]);
            const bool bC1 = by == 0xC2 && i + 1 < run.strOut.size() &&
                             static_cast<unsigned char>(run.strOut[i + 1]) < 0xA0;
            EXPECT_TRUE((by >= 0x20 && by != 0x7F && !bC1) || by == '\n')
                << "a control character in the report at " << i << ": " << run.strOut;
        }
        if (bJson)
        {
            // Python's reader takes only valid UTF-8 and valid JSON.
            std::ofstream(m_dir / "report.json") << run.strOut;
            const stRUN check =
                Shell("python3 -c 'import json,sys; print(json.load(open(sys.argv[1], "
                      "encoding=\"utf-8\"))[\"units\"][0][\"place\"])' " +
                      m_dir / "report.json" + " 2>&1");
            EXPECT_EQ(check.nStatus, 0) << check.strOut << run.strOut;
            EXPECT_EQ(check.strOut, "Sal\u00e9\n");
        }
        else
        {
            EXPECT_NE(run.strOut.find("[Sal\u00e9::Room \\x1B[2J1] "), std::string::npos)
                << run.strOut;
            EXPECT_NE(run.strOut.find("[Hall\\x0DX::2\\x9B] "), std::string::npos) << run.strOut;
        }
    }
    EXPECT_TRUE(fs::exists(m_dir / "repo/Sal\u00e9_Room _[2J1.cfg"));
}

TEST_F(CtlGitFleet, LongUnitNameIsCutLikeTheFleets)
{
    const struct
    {
        std::string strUnit;
        std::string strKept;
    } aCases[] = {
        {std::string(300, 'u'), std::string(240, 'u')},
        // Cut on a character boundary: 120 two-byte characters.
        {[]
         {
             std::string str;
             for (int i = 0; i < 150; ++i)
                 str += "\u00e9";
             return str;
         }(),
         []
         {
             std::string str;
             for (int i = 0; i < 120; ++i)
                 str += "\u00e9";
             return str;
         }()},
    };
    for (const auto& c : aCases)
    {
        const stRUN run = Ctl({"--host", Host(0), "backup", "--git", Repo(), "--unit", c.strUnit});
        EXPECT_EQ(run.nStatus, 0) << run.strErr;
        EXPECT_TRUE(fs::exists(m_dir / ("repo/" + c.strKept + ".cfg")));
    }
    // The git program can take the repository elsewhere.
    const stRUN clone = Git(m_dir / ".", "clone -q '" + Repo() + "' '" + m_dir / "clone" + "'");
    EXPECT_EQ(clone.nStatus, 0) << clone.strOut;
    EXPECT_TRUE(fs::exists(m_dir / ("clone/" + aCases[0].strKept + ".txt")));
}

// kordexctl as a program, killed while it runs: the repository stays sound with either the
// run's whole commit or none of it, and the next run finishes the job.
class CtlGitKilled : public CtlGitFleet
{
protected:
    // Starts the program's backup run; returns its pid.
    pid_t Start(const std::string& strPause) const
    {
        const std::string strProgram = KordexCtlProgram();
        std::vector<std::string> vArgs = {strProgram};
        for (const std::string& str : BackupArgs())
            vArgs.push_back(str);
        vArgs.push_back("--quiet");
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            if (!strPause.empty())
                ::setenv("KORDEXCTL_TEST_PAUSE", strPause.c_str(), 1);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            std::vector<char*> vArgv;
            for (std::string& str : vArgs)
                vArgv.push_back(str.data());
            vArgv.push_back(nullptr);
            ::execv(vArgv[0], vArgv.data());
            ::_exit(127);
        }
        return pid;
    }
    static void Kill(pid_t pid)
    {
        ::kill(pid, SIGKILL);
        int nStatus = 0;
        ::waitpid(pid, &nStatus, 0);
    }
    // Runs the program until it stops itself at the stage; returns its pid.
    pid_t StopAt(const std::string& strStage) const
    {
        const pid_t pid = Start(strStage);
        int nStatus = 0;
        EXPECT_EQ(::waitpid(pid, &nStatus, WUNTRACED), pid);
        EXPECT_TRUE(WIFSTOPPED(nStatus)) << "the run ended before " << strStage;
        return pid;
    }
    void KillAt(const std::string& strStage) { Kill(StopAt(strStage)); }
    void ExpectSound() const
    {
        const stRUN fsck = Git(Repo(), "fsck --strict --no-dangling");
        EXPECT_EQ(fsck.nStatus, 0) << fsck.strOut;
    }
};

TEST_F(CtlGitKilled, BeforeTheBranchMovesNothingIsCommitted)
{
    ASSERT_EQ(Backup().nStatus, 1);
    const std::string strBefore = Head(Repo());
    ASSERT_EQ(Set(2, {"startup.amp_delay=11 s"}).nStatus, 0);

    KillAt("before-ref");
    ExpectSound();
    EXPECT_EQ(Head(Repo()), strBefore);
    EXPECT_EQ(Git(Repo(), "status --porcelain").strOut, "");

    // The next run commits the change as if nothing had happened.
    Backup();
    EXPECT_EQ(CommitCount(Repo()), 2u);
    EXPECT_NE(Git(Repo(), "log -1 --format=%B").strOut.find("startup.amp_delay: 2 s -> 11 s"),
              std::string::npos);
    ExpectSound();
}

TEST_F(CtlGitKilled, AfterTheBranchMovedTheCommitIsWhole)
{
    ASSERT_EQ(Backup().nStatus, 1);
    ASSERT_EQ(Set(2, {"startup.amp_delay=12 s"}).nStatus, 0);

    KillAt("after-ref");
    ExpectSound();
    EXPECT_EQ(CommitCount(Repo()), 2u);
    EXPECT_NE(Git(Repo(), "log -1 --format=%B").strOut.find("startup.amp_delay: 2 s -> 12 s"),
              std::string::npos);
    EXPECT_NE(Git(Repo(), "show HEAD:Hall_103.txt").strOut.find("startup.amp_delay = 12 s\n"),
              std::string::npos);

    // The working tree fell behind the branch; the next run brings it level without a commit.
    const stRUN next = Backup();
    EXPECT_NE(next.strOut.find("no change, no commit"), std::string::npos) << next.strOut;
    EXPECT_EQ(CommitCount(Repo()), 2u);
    EXPECT_EQ(Git(Repo(), "status --porcelain").strOut, "");
}

TEST_F(CtlGitKilled, KilledAtAnyMomentLeavesOldOrNew)
{
    ASSERT_EQ(Backup().nStatus, 1);
    std::mt19937 rng(27);
    for (int nRound = 0; nRound < 6; ++nRound)
    {
        const std::string strOld = Head(Repo());
        const std::string strDelay = std::to_string(20 + nRound) + " s";
        ASSERT_EQ(Set(nRound % 3, {"startup.amp_delay=" + strDelay}).nStatus, 0);
        const pid_t pid = Start("");
        ASSERT_GT(pid, 0);
        // Where the kill lands does not decide the result: old or new are both sound.
        std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 400));
        Kill(pid);
        ExpectSound();
        const std::string strNow = Head(Repo());
        if (strNow != strOld)
        {
            EXPECT_EQ(Git(Repo(), "rev-parse HEAD~1").strOut, strOld);
            EXPECT_NE(Git(Repo(), "log -1 --format=%B").strOut.find(" -> " + strDelay + "\n"),
                      std::string::npos);
        }
        // Whatever the kill left, the next run leaves the change committed.
        Backup();
        const std::string strFile = "Hall_10" + std::to_string(1 + nRound % 3) + ".txt";
        EXPECT_NE(Git(Repo(), "show HEAD:" + strFile).strOut.find("amp_delay = " + strDelay),
                  std::string::npos);
        EXPECT_EQ(Git(Repo(), "status --porcelain").strOut, "");
    }
    ExpectSound();
}

TEST_F(CtlGitKilled, TwoRunsAtOnceLoseNoCommit)
{
    ASSERT_EQ(Backup().nStatus, 1);
    ASSERT_EQ(Set(0, {"startup.amp_delay=13 s"}).nStatus, 0);
    // The first run has written its commit and waits to move the branch; a second run commits
    // beside it.
    const pid_t pid = StopAt("before-ref");
    ASSERT_EQ(Set(1, {"startup.amp_delay=14 s"}).nStatus, 0);
    Backup();
    const std::string strSecond = Head(Repo());
    ASSERT_EQ(CommitCount(Repo()), 2u);

    // The first run goes on: it must not move the branch over the second's commit.
    ::kill(pid, SIGCONT);
    int nStatus = 0;
    ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1) << nStatus;
    EXPECT_EQ(Head(Repo()), strSecond);
    const std::string strMessage = Git(Repo(), "log -1 --format=%B").strOut;
    EXPECT_NE(strMessage.find("2 s -> 13 s"), std::string::npos) << strMessage;
    EXPECT_NE(strMessage.find("2 s -> 14 s"), std::string::npos) << strMessage;
    ExpectSound();
}
} // namespace

TEST_F(CtlGitKilled, KilledWhileTheWorkingTreeIsWrittenIsMendedNextRun)
{
    ASSERT_EQ(Backup().nStatus, 1);
    ASSERT_EQ(Set(1, {"startup.amp_delay=15 s"}).nStatus, 0);
    // The branch has moved; the unit's file is being written into the working tree, and the
    // kill lands as the index is written: its lock file stays behind.
    const pid_t pid = StopAt("checkout");
    const std::string strLock = Repo() + "/.git/index.lock";
    std::ofstream(strLock) << "";
    Kill(pid);
    ExpectSound();
    EXPECT_NE(Git(Repo(), "show HEAD:Hall_102.txt").strOut.find("amp_delay = 15 s\n"),
              std::string::npos);

    // The next run removes the lock the kill left, says so, and brings index and files to the
    // branch; its report does not contradict itself.
    const stRUN next = Backup();
    EXPECT_EQ(next.nStatus, 1) << next.strErr; // Hall_104 is still not found
    EXPECT_NE(
        next.strOut.find("note: removed " + strLock + ", left by a backup run that was killed"),
        std::string::npos)
        << next.strOut;
    EXPECT_EQ(next.strOut.find("not stored"), std::string::npos) << next.strOut;
    EXPECT_NE(next.strOut.find("3 ok (0 changed), 1 not found, 0 failed; no change, no commit"),
              std::string::npos)
        << next.strOut;
    EXPECT_EQ(Git(Repo(), "status --porcelain").strOut, "");
    EXPECT_FALSE(fs::exists(Repo() + "/.git/index.lock"));
    EXPECT_EQ(CommitCount(Repo()), 2u);
    ExpectSound();
}

TEST_F(CtlGitKilled, KilledWhileTheBranchMovesIsMendedNextRun)
{
    ASSERT_EQ(Backup().nStatus, 1);
    const std::string strBefore = Head(Repo());
    ASSERT_EQ(Set(0, {"startup.amp_delay=16 s"}).nStatus, 0);
    // Killed as it takes the branch's lock: the lock file stays behind.
    const pid_t pid = StopAt("before-ref");
    const std::string strBranch = Git(Repo(), "symbolic-ref HEAD").strOut;
    const std::string strLock =
        Repo() + "/.git/" + strBranch.substr(0, strBranch.size() - 1) + ".lock";
    std::ofstream(strLock) << "";
    Kill(pid);
    EXPECT_EQ(Head(Repo()), strBefore);

    const stRUN next = Backup();
    EXPECT_NE(
        next.strOut.find("note: removed " + strLock + ", left by a backup run that was killed"),
        std::string::npos)
        << next.strOut << next.strErr;
    EXPECT_EQ(CommitCount(Repo()), 2u);
    EXPECT_NE(Git(Repo(), "log -1 --format=%B").strOut.find("startup.amp_delay: 2 s -> 16 s"),
              std::string::npos);
    EXPECT_EQ(Git(Repo(), "status --porcelain").strOut, "");
    ExpectSound();
}

TEST_F(CtlGitKilled, LockOfAnotherProgramIsNamedNotRemoved)
{
    ASSERT_EQ(Backup().nStatus, 1);
    ASSERT_EQ(Set(2, {"startup.amp_delay=17 s"}).nStatus, 0);
    // A git program at work (or one killed): not ours to remove.
    const std::string strLock = Repo() + "/.git/index.lock";
    std::ofstream(strLock) << "";
    const stRUN blocked = Backup();
    EXPECT_EQ(blocked.nStatus, 1);
    EXPECT_TRUE(fs::exists(strLock));
    EXPECT_NE(blocked.strErr.find("remove that file (rm '" + strLock + "')"), std::string::npos)
        << blocked.strErr;
    // Every unit that was read says it was not stored, and so does the summary.
    EXPECT_NE(blocked.strOut.find("Hall_103: failed: read, but not stored"), std::string::npos)
        << blocked.strOut;
    EXPECT_EQ(blocked.strOut.find("no change"), std::string::npos) << blocked.strOut;
    EXPECT_NE(blocked.strOut.find("0 ok (0 changed), 1 not found, 3 failed; nothing stored: "),
              std::string::npos)
        << blocked.strOut;
    EXPECT_EQ(CommitCount(Repo()), 1u);

    fs::remove(strLock);
    Backup();
    EXPECT_NE(Git(Repo(), "log -1 --format=%B").strOut.find("startup.amp_delay: 2 s -> 17 s"),
              std::string::npos);
    ExpectSound();
}
