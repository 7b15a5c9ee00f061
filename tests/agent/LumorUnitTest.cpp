/*
 * Checks the agent's building blocks one at a time, without a running agent: frame bytes,
 * settings, command line, autostart entry, texts, countdown window, tray and adapter report. Many
 * tests walk a table of cases and print the case's name or input on failure, so a new case is
 * usually just a new row. The text language and the environment variables are shared by the whole
 * process, so a test that changes them sets them again before it ends. Tests that need Qt's
 * application object call AgentTest::App() first.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>

#include "agent/AdapterInfo.h"
#include "agent/LumorAutostart.h"
#include "agent/LumorOptions.h"
#include "agent/LumorSettings.h"
#include "agent/LumorTexts.h"
#include "agent/MainFrm.h"
#include "agent/TrayCtrl.h"
#include "agent/TrayIcons.h"
#include "protocol/LumorFrame.h"
#include "tests/agent/AgentTestUtil.h"

namespace
{
using Bytes = std::vector<uint8_t>;

TEST(LumorFrame, RequestsAreBuiltWithTheSevenBitChecksum)
{
    // A frame is the start byte 0xFC, the command, the payload, the checksum and the end byte
    // 0xFD. Without a payload the checksum is the command itself, hence 0x10 twice.
    EXPECT_EQ(LumorFrame::BuildSearch(), (Bytes{0xFC, 0x10, 0x10, 0xFD}));
    const uint8_t abyController[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    // 0x11 + 0x00 + 0x11 + 0x22 + 0x33 + 0x44 + 0x55 = 0x110 -> 0x10
    EXPECT_EQ(LumorFrame::BuildPoll(abyController),
              (Bytes{0xFC, 0x11, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x10, 0xFD}));
    // The payload is the number of seconds: 10 is 0x0A, and 0x12 + 0x0A = 0x1C.
    EXPECT_EQ(LumorFrame::BuildNotice(10), (Bytes{0xFC, 0x12, 0x0A, 0x1C, 0xFD}));
    // The notice carries the low 8 bits of a long countdown.
    EXPECT_EQ(LumorFrame::BuildNotice(300)[2], 0x2C);
    // 300 is 0x12C, so 0x2C is sent, and the checksum is taken over that cut value: 0x12 + 0x2C =
    // 0x3E.
    EXPECT_EQ(LumorFrame::BuildNotice(300)[3], (0x12 + 0x2C) & 0x7F);
}

// CheckFrame() answers in three ways: the frame's length when a whole reply stands at the head, 0
// when more bytes are needed, and -1 when the head cannot be a reply. A caller reading a stream
// has to keep 0 and -1 apart, since the first means wait and the second means the bytes are no
// use.
TEST(LumorFrame, CheckFrameOnTheHeadOfAStream)
{
    const Bytes vPoll = LumorFrame::Build(0x51, {0x01});
    // 14 payload bytes plus start, command, checksum and end make the 18 bytes of a search reply.
    Bytes vSearch = LumorFrame::Build(0x50, Bytes(14, 0x00));
    ASSERT_EQ(vSearch.size(), 18u);
    Bytes vBadEnd = vPoll;
    // The poll reply is FC 51 01 52 FD, so index 4 is the end byte and index 3 the checksum.
    // Flipping the lowest bit below turns 0x52 into 0x53. The length stays right in both copies,
    // so just the one byte can cause the refusal.
    vBadEnd[4] = 0x00;
    Bytes vBadSum = vPoll;
    vBadSum[3] ^= 0x01;
    const struct
    {
        const char* pszName;
        Bytes v;
        int nExpected;
    } aCases[] = {
        {"short", {0xFC, 0x51, 0x01}, 0},
        {"foreign start", {0xFA, 0x51, 0x01, 0x52, 0xFD}, -1},
        {"request command is not a reply", {0xFC, 0x11, 0x01, 0x12, 0xFD}, -1},
        {"incomplete search reply", Bytes(vSearch.begin(), vSearch.begin() + 10), 0},
        {"wrong end byte", vBadEnd, -1},
        {"wrong checksum", vBadSum, -1},
        {"poll reply", vPoll, 5},
        {"search reply", vSearch, 18},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(LumorFrame::CheckFrame(c.v.data(), c.v.size()), c.nExpected) << c.pszName;
}

TEST(LumorSettings, ParseAddress)
{
    // Only a colon separates groups, and there must be exactly six. A dash is skipped like any
    // other foreign character, so "00:11:22:33-44:55" has five groups and fails. In "123:4
    // 5:x6:7:8:9" the first group drops its 1 and gives 0x23, "4 5" gives 0x45 and "x6" gives
    // 0x06.
    const struct
    {
        const char* pszText;
        bool bOk;
        Bytes vExpected;
    } aCases[] = {
        {"00:1a:2B:3c:4D:5e", true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"0:1:2:3:4:5", true, {0, 1, 2, 3, 4, 5}},
        {"00:11:22:33:44:55", true, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"00:00:00:00:00:00", true, {0, 0, 0, 0, 0, 0}},
        // A group of three digits keeps its last two; other characters are skipped.
        {"123:4 5:x6:7:8:9", true, {0x23, 0x45, 0x06, 0x07, 0x08, 0x09}},
        {"00-1A-2B-3C-4D-5E", false, {}},
        {"00:11:22:33-44:55", false, {}},
        {"00:11:22:33:44:55:66", false, {}},
        {"", false, {}},
    };
    for (const auto& c : aCases)
    {
        // Filled with nines so that a byte the parser left alone shows up. With a zeroed array the
        // all-zero address would pass even if nothing had been written.
        uint8_t aby[6] = {9, 9, 9, 9, 9, 9};
        EXPECT_EQ(LumorSettings::ParseAddress(c.pszText, aby), c.bOk) << c.pszText;
        // After a failure the array is not looked at, so the test makes no promise about its
        // contents.
        if (c.bOk)
        {
            EXPECT_EQ(Bytes(aby, aby + 6), c.vExpected) << c.pszText;
        }
    }
}

TEST(LumorSettings, ReadAndValidity)
{
    QTemporaryDir dir;
    const QString sPath = dir.filePath("LUMOR.ini");
    // Validity and OFF_TIME are separate results: the row with cleared keys is not valid, yet its
    // 5 is still read. Without the key, or without the file, the value is 10.
    const struct
    {
        const char* pszName;
        std::vector<std::string> vLines; // empty: no file at all
        bool bValid;
        int nOffTime;
    } aCases[] = {
        {"complete, OFF_TIME missing",
         {"SYS_HAID=00:11:22:33:44:55", "WOL_HAID=66:77:88:99:AA:BB", "WOL_PORT=9"},
         true,
         10},
        {"OFF_TIME given",
         {"SYS_HAID=00:11:22:33:44:55", "WOL_HAID=66:77:88:99:AA:BB", "WOL_PORT=9", "OFF_TIME=300"},
         true,
         300},
        {"WOL_PORT 0",
         {"SYS_HAID=00:11:22:33:44:55", "WOL_HAID=66:77:88:99:AA:BB", "WOL_PORT=0"},
         false,
         10},
        {"dash in SYS_HAID",
         {"SYS_HAID=00:11:22-33:44:55", "WOL_HAID=66:77:88:99:AA:BB", "WOL_PORT=9"},
         false,
         10},
        {"keys cleared by the utility",
         {"SYS_HAID=", "WOL_HAID=", "WOL_PORT=", "RUN_PROG=", "RUN_HWND=", "OFF_TIME=5"},
         false,
         5},
        {"missing file", {}, false, 10},
    };
    for (const auto& c : aCases)
    {
        // Each case starts without a file. Otherwise the last row would read what the row before
        // it had written.
        QFile::remove(sPath);
        if (!c.vLines.empty())
            AgentTest::WriteSettings(sPath, c.vLines);
        const stLumorSettings st = LumorSettings::Read(sPath.toStdString());
        EXPECT_EQ(st.IsValid(), c.bValid) << c.pszName;
        EXPECT_EQ(st.nOffTime, c.nOffTime) << c.pszName;
    }

    // A complete file, to check the fields that the table leaves out. The window name contains a
    // space and has to come back whole.
    AgentTest::WriteSettings(sPath, {"SYS_HAID=00:11:22:33:44:55", "WOL_HAID=66:77:88:99:AA:BB",
                                     "WOL_PORT=9", "RUN_PROG=/opt/kordex/bin/kordex",
                                     "RUN_HWND=ORVENT.KORDEX UTILITY"});
    const stLumorSettings st = LumorSettings::Read(sPath.toStdString());
    EXPECT_EQ(Bytes(st.abyWolHaid, st.abyWolHaid + 6), (Bytes{0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB}));
    EXPECT_EQ(st.dwPort, 9u);
    EXPECT_EQ(st.sRunProg, "/opt/kordex/bin/kordex");
    EXPECT_EQ(st.sRunHwnd, "ORVENT.KORDEX UTILITY");
}

TEST(LumorSettings, DataFolderFollowsTheEnvironment)
{
    const QByteArray saved = qgetenv("ORVENT_DATA_DIR");
    qputenv("ORVENT_DATA_DIR", "/tmp/lumor-data-test");
    EXPECT_EQ(LumorSettings::SettingsPath(), "/tmp/lumor-data-test/LUMOR.ini");
    // Removed so that XDG_DATA_HOME decides the folder below. ORVENT_DATA_DIR is used as the data
    // folder as it stands, while XDG_DATA_HOME gets "/ORVENT" appended.
    qunsetenv("ORVENT_DATA_DIR");
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/xdg");
    EXPECT_EQ(LumorSettings::DataFolder(), "/tmp/xdg/ORVENT");
    qputenv("XDG_DATA_HOME", savedXdg);
    qputenv("ORVENT_DATA_DIR", saved);
}

TEST(LumorOptions, TargetAndDryRun)
{
    const struct
    {
        std::vector<std::string> vArgs;
        bool bError;
        uint32_t dwTarget;
        int nPort;
        std::string sDryRun;
    } aCases[] = {
        {{"lumor"}, false, 0xFFFFFFFFu, 65535, ""},
        {{"lumor", "--target=127.0.0.1:4000"}, false, 0x7F000001u, 4000, ""},
        {{"lumor", "/debug", "--dry-run-poweroff=/tmp/off.txt", "--target=127.0.0.2:1"},
         false,
         0x7F000002u,
         1,
         "/tmp/off.txt"},
        {{"lumor", "--target=127.0.0.1"}, true, 0, 0, ""},
        {{"lumor", "--target=127.0.0.1:0"}, true, 0, 0, ""},
        {{"lumor", "--target=127.0.0.1:65536"}, true, 0, 0, ""},
        {{"lumor", "--target=localhost:4000"}, true, 0, 0, ""},
        {{"lumor", "--target=127.0.0.1:4x"}, true, 0, 0, ""},
    };
    for (const auto& c : aCases)
    {
        const stLumorOptions st = LumorOptions::Parse(c.vArgs);
        // The last argument tells the rows apart, as the first one is the same in all of them.
        const std::string sWhat = c.vArgs.back();
        EXPECT_EQ(!st.sError.empty(), c.bError) << sWhat;
        // After an error only sError counts. The target and port in those rows are placeholders.
        if (c.bError)
            continue;
        EXPECT_EQ(st.dwTarget, c.dwTarget) << sWhat;
        EXPECT_EQ(st.nTargetPort, c.nPort) << sWhat;
        EXPECT_EQ(st.sDryRunFile, c.sDryRun) << sWhat;
    }
    // The switch is compared without regard to letter case but as a whole, so an argument that
    // merely begins with it does not count.
    EXPECT_TRUE(LumorOptions::Parse({"lumor", "/DEBUG"}).bDebug);
    EXPECT_FALSE(LumorOptions::Parse({"lumor", "/debugx"}).bDebug);
    EXPECT_TRUE(LumorOptions::Parse({"lumor", "--help"}).bHelp);
    EXPECT_NE(std::string(LumorOptions::HelpText()).find("--target=HOST:PORT"), std::string::npos);

    // A test that starts the agent without arguments keeps it on loopback by the environment.
    qputenv("LUMOR_TARGET", "127.0.0.1:5000");
    qputenv("LUMOR_DRY_RUN_POWEROFF", "/tmp/x");
    const stLumorOptions stEnv = LumorOptions::Parse({"lumor"});
    EXPECT_EQ(stEnv.dwTarget, 0x7F000001u);
    EXPECT_EQ(stEnv.nTargetPort, 5000);
    EXPECT_EQ(stEnv.sDryRunFile, "/tmp/x");
    // LUMOR_TARGET is still set here, so this shows that the argument wins over the environment.
    EXPECT_EQ(LumorOptions::Parse({"lumor", "--target=127.0.0.3:7"}).dwTarget, 0x7F000003u);
    // Both are removed again, because later calls of Parse() in this process would otherwise pick
    // them up.
    qunsetenv("LUMOR_TARGET");
    qunsetenv("LUMOR_DRY_RUN_POWEROFF");
}

TEST(LumorAutostart, ExecLineKeepsAnyPath)
{
    // Each path is written into an entry and read back. Quotes, backslashes, dollar signs,
    // backticks and percent signs have a meaning of their own in an Exec line, so EntryText() and
    // ExecProgram() have to escape and unescape them in matching ways.
    for (const char* pszPath :
         {"/usr/bin/lumor", "/opt/My Tools/lumor", "/tmp/a\"b$c`d\\e%f/lumor", "/tmp/100%/lumor"})
    {
        const std::string sEntry = LumorAutostart::EntryText(pszPath);
        EXPECT_NE(sEntry.find("Name=Lumor-Agent\n"), std::string::npos);
        EXPECT_EQ(LumorAutostart::ExecProgram(sEntry), pszPath) << sEntry;
    }
    // A line break would end the Exec value and start another key, so such a path gives an empty
    // text and no entry.
    EXPECT_EQ(LumorAutostart::EntryText("/tmp/a\nExec=/bin/evil"), "");
    // An Exec key counts only in the desktop entry's own group, not in another one.
    EXPECT_EQ(LumorAutostart::ExecProgram("[Other]\nExec=/bin/x\n"), "");
}

TEST(LumorAutostart, EnsureWritesOnlyWhenNotRight)
{
    AgentTest::App();
    QTemporaryDir dir;
    const std::string sFolder = dir.path().toStdString();
    const std::string sEntry = LumorAutostart::EntryPath(sFolder);
    // A real file for the executable, so that links to it can be followed.
    const QString sExe = dir.filePath("lumor");
    // Opening for writing creates the empty file, and the temporary object closes it at the end of
    // the statement.
    QFile(sExe).open(QIODevice::WriteOnly);
    const std::string sExePath = sExe.toStdString();

    // A missing entry reads as an empty string, so a comparison fails with a readable difference.
    auto ReadEntry = [&]
    {
        QFile f(QString::fromStdString(sEntry));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    auto WriteEntry = [&](const std::string& sText)
    {
        QFile f(QString::fromStdString(sEntry));
        // Truncated, so that a shorter text leaves nothing of the previous entry behind. The file
        // is closed, and so written out, when the lambda returns.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(sText.data(), static_cast<qint64>(sText.size()));
    };

    // Missing: written.
    EXPECT_EQ(LumorAutostart::Ensure(sExePath, sFolder), 1);
    EXPECT_EQ(LumorAutostart::ExecProgram(ReadEntry()), sExePath);

    // Present and right (an administrator's own entry with more keys): left as it is.
    const std::string sOwn =
        "[Desktop Entry]\nType=Application\nName=Lumor-Agent\nExec=" + sExePath + "\nX-Site=kept\n";
    WriteEntry(sOwn);
    EXPECT_EQ(LumorAutostart::Ensure(sExePath, sFolder), 1);
    EXPECT_EQ(ReadEntry(), sOwn);

    // Pointing at the same file through a link: right as well.
    const QString sLink = dir.filePath("lumor-link");
    ASSERT_TRUE(QFile::link(sExe, sLink));
    WriteEntry("[Desktop Entry]\nExec=" + sLink.toStdString() + "\n");
    EXPECT_EQ(LumorAutostart::Ensure(sExePath, sFolder), 1);
    // The entry still names the link. Had it been rewritten, it would name sExePath.
    EXPECT_EQ(LumorAutostart::ExecProgram(ReadEntry()), sLink.toStdString());

    // Another program, or the same path in other letter case (another file here): rewritten.
    for (const std::string& sOther :
         {std::string("/usr/bin/other"), QString(sExe).toUpper().toStdString()})
    {
        WriteEntry("[Desktop Entry]\nExec=" + sOther + "\n");
        EXPECT_EQ(LumorAutostart::Ensure(sExePath, sFolder), 1);
        EXPECT_EQ(LumorAutostart::ExecProgram(ReadEntry()), sExePath) << sOther;
    }

    // A folder that cannot be written: 0.
    EXPECT_EQ(LumorAutostart::Ensure(sExePath, dir.filePath("missing/folder").toStdString()), 0);
}

TEST(LumorTexts, ErrorBoxSplitAndCountdownLine)
{
    const QString s202 = LumorTexts::Load(LumorTexts::s_nAutostartError);
    // The text's last line is kept apart from the message above it. If there were no line break,
    // lastIndexOf() would give -1 and mid(0) the whole text, so the comparison would fail.
    EXPECT_EQ(s202.mid(s202.lastIndexOf('\n') + 1), QStringLiteral("LUMOR"));
    EXPECT_TRUE(s202.startsWith(QString::fromUtf8("전원제어 프로그램이")));
    EXPECT_EQ(LumorTexts::FormatSeconds(7), QString::fromUtf8("7초 후 컴퓨터를 종료합니다."));
    // The language applies to the whole process and has to be set back below, since other tests
    // expect the Korean texts.
    LumorTexts::SetEnglish(true);
    EXPECT_EQ(LumorTexts::FormatSeconds(3), QStringLiteral("It is shuting down in 3 second(s)."));
    // The balloons follow the agent's language too.
    EXPECT_EQ(LumorTexts::Load(LumorTexts::s_nCancelled),
              QStringLiteral("The shutdown was cancelled by the user."));
    const QString s202en = LumorTexts::Load(LumorTexts::s_nAutostartError);
    EXPECT_EQ(s202en.mid(s202en.lastIndexOf('\n') + 1), QStringLiteral("LUMOR"));
    // After zero the window says what became of the request.
    EXPECT_TRUE(LumorTexts::PowerOffState(1, 3, true).contains(QLatin1String("Dry run")));
    EXPECT_TRUE(LumorTexts::PowerOffState(0, 2, false).contains(QLatin1String("refused")));
    LumorTexts::SetEnglish(false);
    // The ids from the first to the last constant are taken as one unbroken range, so an id added
    // between them needs a text as well.
    for (int nId = LumorTexts::s_nNotConfigured; nId <= LumorTexts::s_nCancelled; ++nId)
        EXPECT_FALSE(LumorTexts::Load(nId).isEmpty()) << nId;
    // An unknown id gives an empty string, which callers have to be ready for.
    EXPECT_TRUE(LumorTexts::Load(999).isEmpty());
}

// The countdown window's lines wrap within its width and are placed by the font's metrics, so
// no line is cut at its ends or below its baseline, in either language.
TEST(LumorWindow, CountdownLinesFitTheWindow)
{
    AgentTest::App();
    for (const bool bEnglish : {true, false})
    {
        LumorTexts::SetEnglish(bEnglish);
        const QStringList vLines = {LumorTexts::Load(LumorTexts::s_nCountdownHead),
                                    LumorTexts::PowerOffState(0, 12, false),
                                    LumorTexts::Load(LumorTexts::s_nCountdownHint)};
        QFont font = CMainFrm::BoldFont();
        const QSize size(CMainFrm::s_nWidth, CMainFrm::s_nHeight);
        // LayoutLines() takes the font by pointer, so the metrics below are built after the call,
        // from the font as it left it. Metrics taken earlier could measure a different size.
        const std::vector<QRect> vRects = CMainFrm::LayoutLines(vLines, &font, size);
        // Stops the test here if a rectangle is missing, as the loop below indexes all three.
        ASSERT_EQ(vRects.size(), 3u);
        const QFontMetrics fm(font);
        for (int i = 0; i < 3; ++i)
        {
            const QRect& rc = vRects[static_cast<size_t>(i)];
            // The height of 10000 is just ample room: the text wraps at the line's real width, and
            // the result is the height it needs.
            const QRect rcNeeded = fm.boundingRect(QRect(0, 0, rc.width(), 10000),
                                                   Qt::AlignHCenter | Qt::TextWordWrap, vLines[i]);
            EXPECT_GE(rc.height(), rcNeeded.height()) << bEnglish << i;
            EXPECT_GE(rc.height(), fm.height()) << bEnglish << i;
            // Wrapping does not break up a single long word, which would then stick out at the
            // side. The height checks would not notice that.
            EXPECT_LE(rcNeeded.width(), rc.width()) << bEnglish << i;
            EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(rc)) << bEnglish << i;
            if (i > 0)
            {
                EXPECT_GE(rc.top(), vRects[static_cast<size_t>(i - 1)].bottom()) << bEnglish << i;
            }
        }
    }
    LumorTexts::SetEnglish(false);
}

// The countdown window is drawn in code: assistive tools hear its head line as its name and
// the seconds left with the hint as its description, kept up as the countdown runs; Escape
// cancels as a click does.
TEST(LumorWindow, CountdownWindowIsNamedAndEscapeCancels)
{
    AgentTest::App();
    CMainFrm frm;
    EXPECT_EQ(frm.accessibleName(), LumorTexts::Load(LumorTexts::s_nCountdownHead));
    const QString sLine = LumorTexts::PowerOffState(0, 12, false);
    frm.SetCountdownLine(sLine);
    // Only the start and the end are compared, which leaves the joining text between seconds and
    // hint free.
    EXPECT_TRUE(frm.accessibleDescription().startsWith(sLine));
    EXPECT_TRUE(frm.accessibleDescription().endsWith(LumorTexts::Load(LumorTexts::s_nCountdownHint)));
    int nCancels = 0;
    QObject::connect(&frm, &CMainFrm::cancelRequested, [&nCancels] { ++nCancels; });
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() delivers the key directly and returns after it was handled, so the window needs
    // neither to be shown nor to have the focus, and the count can be read at once.
    QApplication::sendEvent(&frm, &escape);
    EXPECT_EQ(nCancels, 1);
}

TEST(LumorTray, PicturesTooltipAndBalloons)
{
    AgentTest::App();
    std::vector<QImage> vImages;
    for (const int nId : {128, 202, 203, 206, 207})
    {
        const QImage img = TrayIcons::Draw(nId, 32);
        ASSERT_FALSE(img.isNull()) << nId;
        // Something is drawn, and each state looks different.
        EXPECT_NE(img.pixel(16, 16), QColor(Qt::transparent).rgba()) << nId;
        // Each picture is compared with all earlier ones, so every pair is checked once.
        for (const QImage& other : vImages)
            EXPECT_NE(img, other) << nId;
        vImages.push_back(img);
        EXPECT_FALSE(TrayIcons::Icon(nId).isNull());
    }
    // An id without a picture gives a null image, not a default one.
    EXPECT_TRUE(TrayIcons::Draw(204, 32).isNull());

    CTrayCtrl tray;
    tray.Add(128, QString());
    tray.SetTooltip(QString(200, QLatin1Char('x')));
    // The 200 characters are cut to 127, and Tooltip() returns the cut text.
    EXPECT_EQ(tray.Tooltip().size(), 127);
    tray.ShowBalloon(QStringLiteral("b"));
    EXPECT_EQ(tray.BalloonCount(), 1);
    // Hidden: the parts are kept for the next show.
    tray.Hide();
    // Changing the icon while hidden must not bring it back. The new id is stored, and IconId()
    // still returns it after Show().
    tray.SetIcon(203);
    EXPECT_TRUE(tray.IsHidden());
    tray.Show();
    EXPECT_FALSE(tray.IsHidden());
    EXPECT_EQ(tray.IconId(), 203);
    // The offscreen platform has no tray: the agent runs without an icon.
    EXPECT_FALSE(tray.IsShown());
}
} // namespace

namespace
{
TEST(LumorAdapters, ReportAndAddressCheck)
{
    // The same six bytes serve both checks: the report prints them in hex joined by dashes, and
    // HasAddress() compares them as raw bytes.
    stAdapterInfo st = AgentTest::Adapter({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
    st.sDescription = QStringLiteral("eth0");
    st.sIpAddress = QStringLiteral("192.0.2.10");
    st.sIpMask = QStringLiteral("255.255.255.0");
    const QString s = AdapterInfo::Report({st});
    EXPECT_TRUE(s.startsWith(QStringLiteral("\tHost Name . . . . . . . . . : \t")));
    EXPECT_TRUE(s.contains(QStringLiteral("\nEthernet adapter eth0:\n\n")));
    EXPECT_TRUE(s.contains(QStringLiteral("\tPhysical Address. . . . . . : 00-1A-2B-3C-4D-5E\n")));
    EXPECT_TRUE(s.contains(QStringLiteral("\tIP Address. . . . . . . . . : 192.0.2.10\n")));
    EXPECT_TRUE(s.contains(QStringLiteral("\tSubnet Mask . . . . . . . . : 255.255.255.0\n")));
    // What this platform does not know is reported empty.
    EXPECT_TRUE(s.contains(QStringLiteral("\tPrimary WINS Server . . . . : \n")));

    const uint8_t abyHere[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // Differs from abyHere in the last byte alone, so all six bytes have to be compared.
    const uint8_t abyOther[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F};
    EXPECT_TRUE(AdapterInfo::HasAddress({st}, abyHere));
    EXPECT_FALSE(AdapterInfo::HasAddress({st}, abyOther));
    // Only the first six bytes count; shorter hardware addresses never match.
    stAdapterInfo stShort = AgentTest::Adapter({0x00, 0x1A, 0x2B});
    EXPECT_FALSE(AdapterInfo::HasAddress({stShort}, abyHere));

    // The system list leaves the loopback out (its address is all zeros) and stops at ten.
    const std::vector<stAdapterInfo> vSystem = AdapterInfo::SystemAdapters();
    EXPECT_LE(vSystem.size(), 10u);
    for (const stAdapterInfo& a : vSystem)
        EXPECT_NE(a.nType, 24) << a.sName.toStdString();
}
} // namespace
