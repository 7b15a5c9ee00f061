// Offline editing: a configuration file opened in the utility is served by the stand-in
// controller, edited on a page and saved in the export's format.
#include <sstream>

#include <QAction>
#include <QRadioButton>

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
        EXPECT_FALSE(Form().HasLink());
    }
}

TEST(OfflineHeader, ParsesNameAndFirmware)
{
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
        EXPECT_EQ(COfflineSession::ParseHeader(c.pszLine, &strName, &abyFw), c.bOk) << c.pszLine;
        if (c.bOk)
        {
            EXPECT_EQ(strName, c.pszName);
            EXPECT_EQ(abyFw, c.abyFw);
        }
    }
}
