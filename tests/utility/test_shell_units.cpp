// The shell's rules that need no controller: controller list file, progress, COM names, edge
// snapping, picture names, dialog filters, the agent settings file and the agent start.

#include <cstring>

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include "common/IniFile.h"
#include "protocol/KordexInfo.h"
#include "tests/utility/test_shell_support.h"
#include "utility/shell/ConfigTransfer.h"
#include "utility/shell/ControllerList.h"
#include "utility/shell/LumorAgent.h"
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

TEST(ShellForm, ComTextsName)
{
    const struct
    {
        const char* pszText;
        // COM numbers start at 1 and ttyS numbers at 0, so COM3 maps to /dev/ttyS2. An empty path
        // means the text names no usable port: 0 and 300 are out of range, and lower case is
        // refused. Digits are read up to the first other character, so "COM12abc" counts as COM12.
        const char* pszPort;
    } aCases[] = {
        {"COM1", "/dev/ttyS0"}, {"COM3", "/dev/ttyS2"}, {"COM255", "/dev/ttyS254"},
        {"COM300", ""},         {"COM0", ""},           {"COM", ""},
        {"com3", ""},           {"COMx", ""},           {"COM12abc", "/dev/ttyS11"},
        {"10.0.0.5", ""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(CMainForm::ComPortPath(QString::fromLatin1(c.pszText)), c.pszPort) << c.pszText;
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

TEST_F(ShellAgent, ReloadReachesARunningAgent)
{
    const QString strRun = m_tmp.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(strRun));
    // On Unix, Qt puts a local socket with a plain name in the temporary folder, which it takes
    // from TMPDIR. Pointing it at an empty folder before the first request keeps an agent already
    // running on the machine from answering.
    qputenv("TMPDIR", strRun.toUtf8());
    EXPECT_FALSE(LumorAgent::RequestReload());

    QLocalServer server;
    ASSERT_TRUE(server.listen(QString::fromLatin1(LumorAgent::s_pszServerName)));
    QByteArray byReceived;
    QObject::connect(&server, &QLocalServer::newConnection,
                     [&]
                     {
                         QLocalSocket* pClient = server.nextPendingConnection();
                         // Data may arrive in several pieces, so each one is appended and the full
                         // text is compared later.
                         QObject::connect(pClient, &QLocalSocket::readyRead,
                                          [&byReceived, pClient]
                                          { byReceived += pClient->readAll(); });
                     });
    EXPECT_TRUE(LumorAgent::RequestReload());
    // Server and client share this thread, so the connection and its data are handled only while
    // qWaitFor runs the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return byReceived == "RELOAD\n"; }, 2000))
        << byReceived.data();
    qunsetenv("TMPDIR");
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
