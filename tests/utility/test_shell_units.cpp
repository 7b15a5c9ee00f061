// The shell's rules that need no controller: controller list file, progress, list texts, edge
// snapping, picture names, dialog filters, the agent settings file and the agent start.

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include "common/IniFile.h"
#include "common/InstanceClient.h"
#include "common/InstanceName.h"
#include "protocol/KordexInfo.h"
#include "tests/utility/test_shell_support.h"
#include "utility/shell/ConfigTransfer.h"
#include "utility/shell/ControllerList.h"
#include "utility/shell/InstanceServer.h"
#include "utility/shell/LinkChoice.h"
#include "utility/shell/LumorAgent.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainForm.h"
#include "utility/shell/MainFrm.h"

// ParseText turns each comma-separated row into one list text of the form "[first::second] third".
// This text is also the input AddressOf takes apart in the next test.
TEST(ShellControllerList, EntriesFromTheFile)
{
    // The rows cover what a hand-edited list may hold: blanks around fields are trimmed, rows with
    // fewer than three fields and blank lines are dropped, and a fourth field is ignored. CRLF and
    // bare LF both end a row, and the last row needs no line end.
    const QByteArray byFile = "Building,Room,Address\r\n"
                              "Hall,101,10.0.0.5:7000\r\n"
                              "  Main Hall , 2F ,  ctl-7.school.lan \r\n"
                              "too,short\r\n"
                              "\r\n"
                              "A,B,192.168.0.10,extra field\n"
                              "Lab,3,10.0.0.9";
    const QStringList vExpected = {
        QStringLiteral("[Hall::101] 10.0.0.5:7000"),
        QStringLiteral("[Main Hall::2F] ctl-7.school.lan"),
        QStringLiteral("[A::B] 192.168.0.10"),
        QStringLiteral("[Lab::3] 10.0.0.9"),
    };
    EXPECT_EQ(ControllerList::ParseText(byFile), vExpected);
    // The first line is a header even when it looks like a controller.
    EXPECT_TRUE(ControllerList::ParseText("Hall,101,10.0.0.5\r\n").isEmpty());
    // A file that can't be opened gives an empty list, the same result as a file holding only its
    // header.
    EXPECT_TRUE(ControllerList::ReadFile(QStringLiteral("/nonexistent/ORVENT-LIST.csv")).isEmpty());
}

TEST(ShellControllerList, AddressOfAnEntry)
{
    const struct
    {
        const char* pszEntry;
        const char* pszAddress;
    } aCases[] = {
        {"[Hall::101] 10.0.0.5:7000", "10.0.0.5:7000"},
        {"[Main Hall::2 F] ctl-7", "ctl-7"},
        {"10.0.0.5", "10.0.0.5"},
        {"SERIAL", "SERIAL"},
        {"", ""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(ControllerList::AddressOf(QString::fromUtf8(c.pszEntry)),
                  QString::fromUtf8(c.pszAddress))
            << c.pszEntry;
}

TEST(ShellForm, ReadProgressRoundsHalfUp)
{
    const struct
    {
        int nIndex;
        // The values are index * 100 / 54 rounded to the nearest whole number. Index 1 gives 1.85
        // and must show 2, where plain integer division would give 1; index 53 gives 98.1 and
        // shows 98, so 100 is reached only at 54.
        int nPercent;
    } aCases[] = {{0, 0}, {1, 2}, {27, 50}, {53, 98}, {54, 100}, {13, 24}, {40, 74}};
    for (const auto& c : aCases)
        EXPECT_EQ(CMainForm::ReadProgress(c.nIndex), c.nPercent) << c.nIndex;
}

TEST(ShellLinkChoice, ListTextsChooseTheLink)
{
    using EKind = LinkChoice::EKind;
    const struct
    {
        const char* pszText;
        EKind eKind;
        const char* pszPort;
    } aCases[] = {
        {"SERIAL", EKind::SerialSearch, ""},
        {"serial", EKind::SerialSearch, ""},
        {"SERIAL ", EKind::Network, ""},
        {"COM1", EKind::SerialPort, "/dev/ttyS0"},
        {"COM3", EKind::SerialPort, "/dev/ttyS2"},
        {"COM255", EKind::SerialPort, "/dev/ttyS254"},
        {"COM12abc", EKind::SerialPort, "/dev/ttyS11"},
        {"COM 7", EKind::SerialPort, "/dev/ttyS6"},
        {"COMCOM4", EKind::SerialPort, "/dev/ttyS3"},
        // COM texts that name no port open nothing (not an address either).
        {"COM300", EKind::None, ""},
        {"COM0", EKind::None, ""},
        {"COM-2", EKind::None, ""},
        {"COM", EKind::None, ""},
        {"COMx", EKind::None, ""},
        // The name is case-sensitive: anything else is an address, checked when it is opened.
        {"com3", EKind::Network, ""},
        {"/dev/ttyUSB0", EKind::SerialPort, "/dev/ttyUSB0"},
        {"/dev/pts/7", EKind::SerialPort, "/dev/pts/7"},
        {"dev/ttyS0", EKind::Network, ""},
        {"10.0.0.5", EKind::Network, ""},
        {"127.0.0.1:7000", EKind::Network, ""},
        {"", EKind::Network, ""},
    };
    for (const auto& c : aCases)
    {
        const LinkChoice::stCHOICE choice = LinkChoice::Of(c.pszText);
        EXPECT_EQ(choice.eKind, c.eKind) << c.pszText;
        EXPECT_EQ(choice.strPort, c.pszPort) << c.pszText;
    }
    EXPECT_EQ(LinkChoice::ComPortPath("10.0.0.5"), "");
    EXPECT_EQ(LinkChoice::ComPortPath("COM2"), "/dev/ttyS1");
}

TEST(ShellLinkChoice, DeniedOnlyWhenEveryPortIs)
{
    // Paths that do not exist: the owning group cannot be told.
    const std::vector<std::string> vPorts = {"/nonexistent/ttyA", "/nonexistent/ttyB"};
    const struct
    {
        int nErrA;
        int nErrB;
        size_t nDenied;
    } aCases[] = {
        {EACCES, EACCES, 2},
        {EACCES, 0, 0},      // the search goes on with the one that opens
        {0, EACCES, 0},
        {EACCES, ENOENT, 0}, // another error is the open's to report
        {0, 0, 0},
    };
    for (const auto& c : aCases)
    {
        const LinkChoice::stDENIED denied = LinkChoice::Denied(
            vPorts, [&](const std::string& strPath) { return strPath == vPorts[0] ? c.nErrA : c.nErrB; });
        EXPECT_EQ(denied.vPorts.size(), c.nDenied) << c.nErrA << " " << c.nErrB;
        EXPECT_TRUE(denied.strGroup.empty());
    }
    EXPECT_TRUE(LinkChoice::Denied({}, [](const std::string&) { return EACCES; }).vPorts.empty());
}

TEST(ShellFrame, SnapsToTheWorkAreaEdges)
{
    // The work area spans y 30 to 1050, with 1050 as the first row below it. QRect::bottom() would
    // return 1049, so edge arithmetic based on it would land one pixel off the expected positions.
    const QRect rcWork(0, 30, 1920, 1020); // a panel above
    const QSize size(880, 760);
    const struct
    {
        QPoint ptFrame;
        // Snapping needs a gap below 15 px, and each axis is decided alone. For the right edge the
        // flush position is 1920 - 880 = 1040: x 1035 leaves a gap of 5 and moves to 1040, while x
        // 1025 leaves exactly 15 and stays. A frame past the left edge is pulled back even from 40
        // px out.
        QPoint ptExpected;
    } aCases[] = {
        {{10, 200}, {0, 200}},                      // 10 px inside the left edge
        {{14, 200}, {0, 200}},                      // just inside the distance
        {{15, 200}, {15, 200}},                     // at the distance: stays
        {{-40, 200}, {0, 200}},                     // beyond the left edge
        {{300, 38}, {300, 30}},                     // top
        {{300, 45}, {300, 45}},                     //
        {{1920 - 880 - 5, 200}, {1920 - 880, 200}}, // right edge
        {{1920 - 880 - 15, 200}, {1920 - 880 - 15, 200}},
        {{300, 1050 - 760 - 3}, {300, 1050 - 760}}, // bottom edge
        {{5, 1050 - 760 - 3}, {0, 1050 - 760}},     // corner
    };
    for (const auto& c : aCases)
        EXPECT_EQ(CMainFrm::SnapToWorkArea(QRect(c.ptFrame, size), rcWork), c.ptExpected)
            << c.ptFrame.x() << "," << c.ptFrame.y();
}

TEST(ShellFiles, PictureNames)
{
    const struct
    {
        const char* pszFile;
        int nNumber;
        // Only the last extension of the file name itself is removed, so "a.b.env" keeps "a.b" and
        // the dot in the folder "v2.5" is left alone. The number is padded to two digits.
        const char* pszPicture;
    } aCases[] = {
        {"/tmp/room101.env", 1, "/tmp/room101 (01).png"},
        {"/tmp/room101", 3, "/tmp/room101 (03).png"},
        {"/tmp/v2.5/room", 17, "/tmp/v2.5/room (17).png"},
        {"/tmp/a.b.env", 9, "/tmp/a.b (09).png"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(CConfigTransfer::PictureName(QString::fromUtf8(c.pszFile), c.nNumber),
                  QString::fromUtf8(c.pszPicture));
}

TEST(ShellFiles, DialogFilters)
{
    const struct
    {
        const char* pszWindows;
        // The Windows form alternates description and pattern, separated by bars. A pattern
        // already quoted in the description must not appear twice, semicolons become blanks, and
        // "*.*" becomes "*" because in Qt it would match only names with a dot. A description
        // without a pattern yields no filter.
        const char* pszQt;
    } aCases[] = {
        {"Configuration files (*.env)|*.env|All files (*.*)|*.*||",
         "Configuration files (*.env);;All files (*)"},
        {"Settings|*.env;*.cfg||", "Settings (*.env *.cfg)"},
        {"", ""},
        {"Lonely description", ""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(CConfigTransfer::DialogFilter(QString::fromUtf8(c.pszWindows)),
                  QString::fromUtf8(c.pszQt))
            << c.pszWindows;
}

// ---------------------------------------------------------------- agent hand-over

class ShellAgent : public ::testing::Test
{
protected:
    // Each test starts from a zeroed configuration with two distinct hardware addresses and port
    // 9, so mixing up the two address registers would show. The settings file itself doesn't exist
    // yet.
    void SetUp() override
    {
        ShellTestApp();
        ASSERT_TRUE(m_tmp.isValid());
        m_strFile = m_tmp.filePath(QStringLiteral("LUMOR.ini"));
        std::memset(&m_config, 0, sizeof m_config);
        const uint8_t abySys[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
        const uint8_t abyWol[6] = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5};
        StoreRegisters(&m_config, 6, 0x0020, abySys);
        StoreRegisters(&m_config, 6, 0x0052, abyWol);
        const uint8_t abyPort[2] = {0x09, 0x00};
        StoreRegisters(&m_config, 2, 0x0058, abyPort);
    }
    // Only bit 0x02 differs between the two states. Bit 0x01 stays set in both, so code that tests
    // the whole byte for non-zero would fail the switched-off case.
    void SetWol(bool bOn) { *RegisterPtr(&m_config, 0x005B) = bOn ? 0x02 | 0x01 : 0x01; }
    std::string Key(const char* pszKey) const
    {
        // The default text tells an absent key from one that is present but empty, which the
        // switched-off checks depend on.
        return Ini::GetString(m_strFile.toStdString(), "DEFAULT", pszKey, "<missing>");
    }

    QTemporaryDir m_tmp;
    QString m_strFile;
    stKORDEXCONFIG m_config;
};

TEST_F(ShellAgent, SettingsFileFollowsWakeOnLan)
{
    // These two keys are there before the first write, to show that WriteSettings updates the file
    // in place instead of replacing it.
    ASSERT_TRUE(Ini::WriteString(m_strFile.toStdString(), "DEFAULT", "OFF_TIME", "45"));
    ASSERT_TRUE(Ini::WriteString(m_strFile.toStdString(), "DEFAULT", "OTHER", "kept"));

    SetWol(true);
    // An off time of -1 means leave OFF_TIME alone, so the 45 written above must survive.
    ASSERT_TRUE(LumorAgent::WriteSettings(m_strFile, m_config, QStringLiteral("/opt/kordex/kordex"),
                                          QStringLiteral("ORVENT.KORDEX UTILITY"), -1));
    EXPECT_EQ(Key("SYS_HAID"), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(Key("WOL_HAID"), "A0:B1:C2:D3:E4:F5");
    EXPECT_EQ(Key("WOL_PORT"), "9");
    EXPECT_EQ(Key("RUN_PROG"), "/opt/kordex/kordex");
    EXPECT_EQ(Key("RUN_HWND"), "ORVENT.KORDEX UTILITY");
    EXPECT_EQ(Key("OFF_TIME"), "45");

    SetWol(false);
    // This second write goes to the same file, so the keys filled by the first one must now be
    // emptied, not removed. The off time is stored even with Wake-on-LAN off.
    ASSERT_TRUE(LumorAgent::WriteSettings(m_strFile, m_config, QStringLiteral("/opt/kordex/kordex"),
                                          QStringLiteral("ORVENT.KORDEX UTILITY"), 120));
    for (const char* pszKey : {"SYS_HAID", "WOL_HAID", "WOL_PORT", "RUN_PROG", "RUN_HWND"})
        EXPECT_EQ(Key(pszKey), "") << pszKey;
    EXPECT_EQ(Key("OFF_TIME"), "120");
    EXPECT_EQ(Key("OTHER"), "kept");
}

TEST_F(ShellAgent, WolPortIsLittleEndian)
{
    SetWol(true);
    // Low byte first gives 0x1234 = 4660; the swapped order would give 13330. The fixture's port
    // has a zero high byte, and this value exercises both bytes.
    const uint8_t abyPort[2] = {0x34, 0x12};
    StoreRegisters(&m_config, 2, 0x0058, abyPort);
    ASSERT_TRUE(LumorAgent::WriteSettings(m_strFile, m_config, {}, {}, -1));
    EXPECT_EQ(Key("WOL_PORT"), "4660");
}

// A local server that keeps what its clients send: a stand-in for a running program.
class CListener
{
public:
    explicit CListener(const QString& strName)
    {
        m_bListening = m_server.listen(strName);
        QObject::connect(&m_server, &QLocalServer::newConnection,
                         [this]
                         {
                             QLocalSocket* pClient = m_server.nextPendingConnection();
                             QObject::connect(pClient, &QLocalSocket::readyRead,
                                              [this, pClient]
                                              { m_byReceived += pClient->readAll(); });
                         });
    }
    bool IsListening() const { return m_bListening; }
    const QByteArray& Received() const { return m_byReceived; }

private:
    QLocalServer m_server;
    bool m_bListening = false;
    QByteArray m_byReceived;
};

// Two users on one PC: the other user's programs listen in their runtime folder, and an older
// program of theirs in the shared temporary folder. This user's runtime folder is m_strMine.
class ShellUsers : public ShellAgent
{
protected:
    void SetUp() override
    {
        ShellAgent::SetUp();
        m_strMine = m_tmp.filePath(QStringLiteral("run"));
        m_strOther = m_tmp.filePath(QStringLiteral("other-run"));
        const QString strShared = m_tmp.filePath(QStringLiteral("tmp"));
        for (const QString& str : {m_strMine, m_strOther, strShared})
            ASSERT_TRUE(QDir().mkpath(str));
        m_pTemp = std::make_unique<CEnvGuard>("TMPDIR", strShared);
        m_pRuntime = std::make_unique<CEnvGuard>("XDG_RUNTIME_DIR", m_strOther);
    }
    void TearDown() override
    {
        m_pRuntime.reset();
        m_pTemp.reset();
    }
    // From here on the programs run as this user.
    void BeMe() { qputenv("XDG_RUNTIME_DIR", m_strMine.toUtf8()); }

    QString m_strMine;
    QString m_strOther;
    std::unique_ptr<CEnvGuard> m_pTemp;
    std::unique_ptr<CEnvGuard> m_pRuntime;
};

TEST_F(ShellUsers, ReloadReachesThisUsersAgentOnly)
{
    CListener otherAgent(QString::fromStdString(AgentSocketPath()));
    CListener sharedAgent(QString::fromLatin1(g_pszAgentSocketName)); // in the temporary folder
    ASSERT_TRUE(otherAgent.IsListening());
    ASSERT_TRUE(sharedAgent.IsListening());
    BeMe();
    EXPECT_FALSE(LumorAgent::RequestReload()) << "no agent of this user runs";

    CListener agent(QString::fromStdString(AgentSocketPath()));
    ASSERT_TRUE(agent.IsListening());
    EXPECT_TRUE(agent.Received().isEmpty());
    EXPECT_TRUE(LumorAgent::RequestReload());
    EXPECT_TRUE(QTest::qWaitFor([&] { return agent.Received() == "RELOAD\n"; }, 2000))
        << agent.Received().data();
    EXPECT_TRUE(otherAgent.Received().isEmpty());
    EXPECT_TRUE(sharedAgent.Received().isEmpty());
}

TEST_F(ShellUsers, EachUserHasAUtilityOfTheirOwn)
{
    const QString strTitle = QString::fromLatin1(CMainApp::s_pszTitle);
    CInstanceServer other(strTitle);
    ASSERT_TRUE(other.Listen());
    CListener shared(QString::fromStdString(InstanceSocketName(strTitle.toStdString())));
    ASSERT_TRUE(shared.IsListening());
    int nOtherShown = 0;
    QObject::connect(&other, &CInstanceServer::showRequested, [&] { ++nOtherShown; });
    // Asked from another thread, as a second start would, while this one answers.
    const auto askToShow = [&strTitle]
    {
        auto asked = std::async(std::launch::async,
                                [strTitle] { return InstanceClient::AskToShow(strTitle.toStdString(), 2000); });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            5000));
        return asked.get();
    };

    BeMe();
    EXPECT_FALSE(askToShow()) << "no utility of this user runs";
    CInstanceServer mine(strTitle);
    ASSERT_TRUE(mine.Listen()) << "another user's utility does not hold this user's name";
    EXPECT_TRUE(mine.Name().startsWith(m_strMine + QLatin1Char('/'))) << mine.Name().toStdString();
    int nShown = 0;
    QObject::connect(&mine, &CInstanceServer::showRequested, [&] { ++nShown; });
    EXPECT_TRUE(askToShow());
    EXPECT_EQ(nShown, 1);
    EXPECT_EQ(nOtherShown, 0);
    EXPECT_TRUE(shared.Received().isEmpty());
}

TEST_F(ShellAgent, StartsTheAgentOfTheProgramFolder)
{
    const QString strMarker = m_tmp.filePath(QStringLiteral("started"));
    // The folder holds no agent program yet, so the start must report failure.
    EXPECT_FALSE(LumorAgent::StartAgent(m_tmp.path()));

    // A stand-in agent that only leaves a mark.
    QFile script(m_tmp.filePath(QString::fromLatin1(LumorAgent::s_pszProgramName)));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$#\" > '%1'\n").arg(strMarker).toUtf8());
    // The script must be closed before the start: this flushes its text, and Linux refuses to
    // execute a file that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_TRUE(LumorAgent::StartAgent(m_tmp.path()));
    // The agent runs as a separate process, so its mark appears some time after StartAgent
    // returns. The shell creates the file before echo fills it, hence the wait for a size above
    // zero and not for mere existence.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile(strMarker).size() > 0; }, 5000));
    QFile marker(strMarker);
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll().trimmed(), "0"); // no arguments
}
