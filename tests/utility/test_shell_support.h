#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "link/SerialPort.h"
#include "protocol/KordexFunc.h"
#include "tests/link/LinkTimingUtil.h"
#include "tools/kordex-sim/KordexSim.h"
#include "utility/base/AccessibleCombo.h"
#include "utility/controls/MsgBox.h"
#include "utility/base/LangText.h"
#include "utility/shell/FormLink.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainForm.h"
#include "utility/shell/MainFrm.h"

// Sets an environment variable for the life of the guard, then puts back what was there.
class CEnvGuard
{
public:
    CEnvGuard(const char* pszName, const QString& strValue)
        : m_pszName(pszName), m_bWasSet(qEnvironmentVariableIsSet(pszName)),
          m_byOld(qgetenv(pszName))
    {
        qputenv(pszName, strValue.toUtf8());
    }
    ~CEnvGuard()
    {
        if (m_bWasSet)
            qputenv(m_pszName, m_byOld);
        else
            qunsetenv(m_pszName);
    }
    CEnvGuard(const CEnvGuard&) = delete;
    CEnvGuard& operator=(const CEnvGuard&) = delete;

private:
    const char* m_pszName;
    bool m_bWasSet;
    QByteArray m_byOld;
};

// One QApplication for the whole test binary (offscreen platform, set by the test runner).
inline QApplication& ShellTestApp()
{
    // A binary that also holds page tests may have made it already.
    if (auto* pApp = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *pApp;
    static int s_nArgc = 1;
    static char s_szName[] = "kordex";
    static char* s_apszArgv[] = {s_szName, nullptr};
    static QApplication* s_pApp = new QApplication(s_nArgc, s_apszArgv);
    // Lists tell assistive tools their names (installed as the utility does at start).
    static const bool s_bCombo = (AccessibleCombo::Install(), true);
    Q_UNUSED(s_bCombo);
    return *s_pApp;
}

// A utility in a folder of its own: program folder with the language files (and, when asked,
// a controller list), data folder and runtime folder (the agent's local socket) in a temporary
// folder; serial ports limited to what the test adds; dialogs answered in advance.
class CShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellTestApp();
        ASSERT_TRUE(m_tmp.isValid());
        m_strProgram = m_tmp.filePath(QStringLiteral("program"));
        m_strData = m_tmp.filePath(QStringLiteral("data"));
        m_strRuntime = m_tmp.filePath(QStringLiteral("run"));
        const QString strLanguage = m_strProgram + QStringLiteral("/language/utility");
        ASSERT_TRUE(QDir().mkpath(strLanguage));
        ASSERT_TRUE(QDir().mkpath(m_strRuntime));
        for (const char* pszName : {"Korean.ini", "English.ini"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(KORDEX_SOURCE_DIR "/language/utility/") +
                                        QLatin1String(pszName),
                                    strLanguage + QLatin1Char('/') + QLatin1String(pszName)));
        qputenv("ORVENT_DATA_DIR", m_strData.toUtf8());
        // Local sockets (the utility's own, the agent's "LUMOR") live in the runtime folder of
        // the test; other temporary files in its temporary folder.
        m_pRuntimeEnv = std::make_unique<CEnvGuard>("XDG_RUNTIME_DIR", m_strRuntime);
        qputenv("TMPDIR", m_strRuntime.toUtf8());
        qunsetenv("KORDEX_SERIAL_EXTRA");
        // Never a real serial device: only the simulator's terminals the test adds.
        CSerialPort::SetPortSource({false, {}});
        CMsgBox::SetNonInteractive(true);
        CMsgBox::ClearShown();
        LangText::SetLanguageFile(QString());
    }

    void TearDown() override
    {
        m_pApp.reset();
        for (auto& pSim : m_vSims)
            pSim->Stop();
        m_vSims.clear();
        qunsetenv("TMPDIR");
        m_pRuntimeEnv.reset();
    }

    // A simulator serving UDP on 127.0.0.1 at a free port.
    CKordexSim& StartSim(const stSIMOPTIONS& options = stSIMOPTIONS())
    {
        m_vSims.push_back(std::make_unique<CKordexSim>(options));
        CKordexSim& sim = *m_vSims.back();
        EXPECT_GT(sim.StartUdp("127.0.0.1", 0), 0);
        return sim;
    }
    // The first simulator started.
    CKordexSim& Sim() const { return *m_vSims.front(); }
    static QString Address(const CKordexSim& sim)
    {
        return QStringLiteral("127.0.0.1:%1").arg(sim.UdpPort());
    }

    void WriteControllerList(const QByteArray& byText)
    {
        QFile file(m_strProgram + QStringLiteral("/ORVENT-LIST.csv"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(byText);
    }

    // The utility up, with the window shown (offscreen).
    CMainForm& StartApp(std::vector<std::string> vArgs = {})
    {
        vArgs.insert(vArgs.begin(), "kordex");
        m_pApp = std::make_unique<CMainApp>(vArgs, m_strProgram);
        m_pApp->SetLinkTiming(m_timing);
        EXPECT_EQ(m_pApp->InitInstance(true), 1);
        return Form();
    }
    // The utility up and connecting at start to the simulator (its /ip= switch).
    CMainForm& StartAppOn(const CKordexSim& sim)
    {
        return StartApp({"/ip=" + Address(sim).toStdString()});
    }
    CMainForm& Form() { return *m_pApp->Frame()->Form(); }
    CKordexFunc& Func() { return m_pApp->Func(); }

    template <typename T> T* Control(int nId) { return Form().findChild<T*>(QString::number(nId)); }
    void Click(int nId)
    {
        QPushButton* pButton = Control<QPushButton>(nId);
        ASSERT_NE(pButton, nullptr);
        QTest::mouseClick(pButton, Qt::LeftButton);
    }
    // Types an address into the controller list and presses the connect button.
    void ConnectTyped(const QString& strText)
    {
        Control<QComboBox>(CMainForm::IDC_CONTROLLERS)->setEditText(strText);
        Click(CMainForm::IDC_CONNECT);
    }
    bool WaitReady(int nTimeoutMs = 5000)
    {
        // Ready once the form has acted on it: the pages are enabled.
        return QTest::qWaitFor([this] { return Func().IsReady() && Form().Tabs()->isEnabled(); },
                               nTimeoutMs);
    }
    bool WaitIdle(int nTimeoutMs = 5000)
    {
        return QTest::qWaitFor([this] { return !Form().Link().HasLink(); }, nTimeoutMs);
    }

    // The utility's link timings: unhurried, so that a slow answer on a busy machine is not
    // asked for again where a test counts frames.
    stLinkTiming m_timing = LinkTest::Unhurried();
    QTemporaryDir m_tmp;
    QString m_strProgram;
    QString m_strData;
    QString m_strRuntime;
    std::unique_ptr<CEnvGuard> m_pRuntimeEnv;
    std::vector<std::unique_ptr<CKordexSim>> m_vSims;
    std::unique_ptr<CMainApp> m_pApp;
};
