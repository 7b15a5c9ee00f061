// Offline editing: a configuration file opened in the utility is served by a controller model
// inside the program, edited on a page and saved in the export's format.
#include <filesystem>
#include <set>
#include <sstream>

#include <QAction>
#include <QFileInfo>
#include <QRadioButton>

#include "link/KordexSock.h"
#include "tests/utility/test_shell_support.h"
#include "tools/kordexctl/CtlMain.h"
#include "utility/shell/OfflineSession.h"

namespace
{
class ShellOffline : public CShellTest
{
protected:
    QAction* Action(const char* pszName)
    {
        return m_pApp->Frame()->findChild<QAction*>(QLatin1String(pszName));
    }
};

// The sockets this process holds open ("socket:[inode]" of every descriptor).
std::set<std::string> OpenSockets()
{
    std::set<std::string> set;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code ec;
        const std::string strTarget = std::filesystem::read_symlink(entry.path(), ec).string();
        if (!ec && strTarget.starts_with("socket:"))
            set.insert(strTarget);
    }
    return set;
}

// A configuration file as a controller of this name exports it (written by a simulator that
// serves nothing).
void WriteFile(const QString& strFile, const std::string& strName, uint8_t byPadBeep)
{
    stSIMOPTIONS options;
    options.stIdent.strName = strName;
    CKordexSim sim(options);
    ASSERT_TRUE(sim.WriteRegisters(0x0001, {byPadBeep}));
    ASSERT_EQ(sim.DumpState(strFile.toStdString()), 1);
}

int Kordexctl(const std::vector<std::string>& vArgs, std::string* pOut)
{
    std::ostringstream out, err;
    const int nStatus = KordexCtlMain(vArgs, out, err, false);
    *pOut = out.str() + err.str();
    return nStatus;
}
} // namespace

TEST_F(ShellOffline, OpenChangeSaveNamesTheOneField)
{
    stSIMOPTIONS options;
    options.stIdent.strName = "ROOM-204";
    CKordexSim& sim = StartSim(options);
    const QString strFile = m_tmp.filePath(QStringLiteral("room204.env"));
    const QString strOriginal = m_tmp.filePath(QStringLiteral("original.env"));
    ASSERT_EQ(sim.DumpState(strFile.toStdString()), 1);
    ASSERT_TRUE(QFile::copy(strFile, strOriginal));
    sim.Stop();

    StartApp();
    CMsgBox::SetNextFileName(strFile);
    Action("OpenConfigurationFile")->trigger();
    ASSERT_TRUE(WaitReady());
    EXPECT_TRUE(m_pApp->Frame()->windowTitle().startsWith(QStringLiteral("room204.env - ")));
    EXPECT_FALSE(Form().Tabs()->isTabEnabled(CMainForm::TAB_UPDATE));
    EXPECT_FALSE(Form().Tabs()->isTabEnabled(CMainForm::TAB_SIC));
    EXPECT_TRUE(Form().Tabs()->isTabEnabled(CMainForm::TAB_STARTUP));
    ASSERT_TRUE(Action("SaveConfigurationFile")->isEnabled());

    // The pad beep goes from "beep" to "muted" on the start-up page.
    auto* pMuted = Form().findChild<QRadioButton*>(QStringLiteral("3032"));
    ASSERT_NE(pMuted, nullptr);
    ASSERT_FALSE(pMuted->isChecked());
    QTest::mouseClick(pMuted, Qt::LeftButton);
    ASSERT_TRUE(pMuted->isChecked());
    Action("SaveConfigurationFile")->trigger();
    EXPECT_TRUE(CMsgBox::Shown().isEmpty());

    std::string strOut;
    EXPECT_EQ(Kordexctl({"diff", strOriginal.toStdString(), strFile.toStdString()}, &strOut), 1);
    EXPECT_EQ(strOut, "startup.pad_beep: beep -> muted\n");

    // Disconnecting ends the file: the title and the pages are the controller's again.
    Click(CMainForm::IDC_CONNECT);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_pApp->Frame()->windowTitle(), m_pApp->Title());
    EXPECT_TRUE(Form().Tabs()->isTabEnabled(CMainForm::TAB_UPDATE));
    EXPECT_FALSE(Action("SaveConfigurationFile")->isEnabled());
}

TEST_F(ShellOffline, FilesThatCannotBeOpened)
{
    const QString strText = m_tmp.filePath(QStringLiteral("notes.env"));
    {
        QFile file(strText);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("/* ROOM-1-v2.5.1100 Configuration File */\r\n\r\nno records here\r\n");
    }
    StartApp();
    for (const QString& strFile : {strText, m_tmp.filePath(QStringLiteral("missing.env"))})
    {
        CMsgBox::ClearShown();
        EXPECT_FALSE(m_pApp->Frame()->OpenFile(strFile));
        ASSERT_EQ(CMsgBox::Shown().size(), 1);
        EXPECT_TRUE(CMsgBox::Shown()[0].strBody.contains(strFile));
        EXPECT_FALSE(m_pApp->Frame()->Offline()->IsOpen());
        EXPECT_FALSE(Form().Link().HasLink());
    }
}

// The whole edit runs with no socket: nothing is opened from the file's opening to its saving,
// and the network link stays closed.
TEST_F(ShellOffline, OpenEditSaveWithNoSocketOpen)
{
    const QString strFile = m_tmp.filePath(QStringLiteral("room7.env"));
    const QString strOriginal = m_tmp.filePath(QStringLiteral("original.env"));
    WriteFile(strFile, "ROOM-7", 0x01);
    ASSERT_TRUE(QFile::copy(strFile, strOriginal));
    StartApp();
    const std::set<std::string> setBefore = OpenSockets();

    ASSERT_TRUE(m_pApp->Frame()->OpenFile(strFile));
    ASSERT_TRUE(WaitReady());
    EXPECT_TRUE(Form().Link().IsLocalAttached());
    EXPECT_TRUE(Form().LinkStateText().contains(QStringLiteral("room7.env")));
    EXPECT_FALSE(Control<QPushButton>(CMainForm::IDC_FACTORYRESET)->isEnabled());
    auto* pMuted = Form().findChild<QRadioButton*>(QStringLiteral("3032"));
    ASSERT_NE(pMuted, nullptr);
    QTest::mouseClick(pMuted, Qt::LeftButton);
    ASSERT_TRUE(pMuted->isChecked());
    EXPECT_EQ(OpenSockets(), setBefore);
    Action("SaveConfigurationFile")->trigger();
    EXPECT_TRUE(CMsgBox::Shown().isEmpty());
    EXPECT_EQ(OpenSockets(), setBefore);
    EXPECT_FALSE(m_pApp->Link().IsSocketOpen());

    std::string strOut;
    EXPECT_EQ(Kordexctl({"diff", strOriginal.toStdString(), strFile.toStdString()}, &strOut), 1);
    EXPECT_EQ(strOut, "startup.pad_beep: beep -> muted\n");
}

// A file opened while connected ends that connection; another file opened then takes the
// first one's place, and the pages show its contents.
TEST_F(ShellOffline, OpeningReplacesTheConnectionAndTheFileBefore)
{
    const QString strFirst = m_tmp.filePath(QStringLiteral("first.env"));
    const QString strSecond = m_tmp.filePath(QStringLiteral("second.env"));
    WriteFile(strFirst, "FIRST", 0x01);
    WriteFile(strSecond, "SECOND", 0x00);
    CKordexSim& sim = StartSim();
    StartApp();
    ConnectTyped(Address(sim));
    ASSERT_TRUE(WaitReady());

    ASSERT_TRUE(m_pApp->Frame()->OpenFile(strFirst));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_pApp->Frame()->windowTitle().startsWith(
                                             QStringLiteral("first.env - ")); }));
    EXPECT_FALSE(m_pApp->Link().IsSocketOpen());
    ASSERT_TRUE(m_pApp->Frame()->OpenFile(strSecond));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_pApp->Frame()->windowTitle().startsWith(
                                             QStringLiteral("second.env - ")); }));
    ASSERT_TRUE(WaitReady());
    EXPECT_TRUE(Form().findChild<QRadioButton*>(QStringLiteral("3032"))->isChecked());
    EXPECT_EQ(m_pApp->Frame()->Offline()->File(), QFileInfo(strSecond).absoluteFilePath());
}
