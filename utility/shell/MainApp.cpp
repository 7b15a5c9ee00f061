/*
 * Brings the program up in a fixed order and takes it down in reverse. The constructor settles
 * version, arguments and program folder; InitInstance then derives the settings paths and creates
 * the protocol object, the link and the window. Func() and Link() dereference pointers that
 * InitInstance fills, so they may be used only after it has got that far. The language choice
 * lives in the user's settings file, the maintenance switch in the one beside the program.
 */
#include "utility/shell/MainApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

#include "common/DataPaths.h"
#include "common/DebugTrace.h"
#include "common/IniFile.h"
#include "protocol/KordexFunc.h"
#include "utility/base/AccessibleCombo.h"
#include "utility/base/AccessiblePages.h"
#include "utility/shell/ControllerList.h"
#include "utility/shell/FormLink.h"
#include "utility/shell/MainFrm.h"
#include "utility/base/UiFonts.h"

CMainApp* g_pMainApp = nullptr;

CMainApp::CMainApp(std::vector<std::string> vArgs, QString strProgramFolder)
    : m_vArgs(std::move(vArgs)), m_strVersion(QString::fromLatin1(s_pszVersion)),
      m_strProgramFolder(std::move(strProgramFolder))
{
    g_pMainApp = this;
    if (m_strProgramFolder.isEmpty())
        m_strProgramFolder = QCoreApplication::applicationDirPath();
    // Paths are built by appending '/', so trailing ones go: "/opt/x//" becomes "/opt/x". A lone
    // "/" stays.
    while (m_strProgramFolder.size() > 1 && m_strProgramFolder.endsWith(QLatin1Char('/')))
        m_strProgramFolder.chop(1);
    const QStringList vParts = m_strVersion.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < vParts.size(); ++i)
        m_anVersion[static_cast<size_t>(i)] = vParts[i].toInt();

    std::vector<const char*> vArgv;
    for (const std::string& sArg : m_vArgs)
        vArgv.push_back(sArg.c_str());
    Trace::SetArguments(static_cast<int>(vArgv.size()), vArgv.data());
}

CMainApp::~CMainApp()
{
    // The window goes first: it closes the links, which then notify nobody; then the links go,
    // and only then the protocol object.
    m_pFrame.reset();
    m_pLink.reset();
    m_pFunc.reset();
    UiFonts::Uninstall();
    // Clears the global only if it still points here, so a later object's registration survives.
    if (g_pMainApp == this)
        g_pMainApp = nullptr;
}

QString CMainApp::FindDataFolder()
{
    const std::string sFolder = DataPaths::UserDataFolder();
    // An empty folder must stay empty: with the slash added it would name the file system's root.
    if (sFolder.empty())
        return {};
    return QString::fromStdString(sFolder) + QLatin1Char('/');
}

QString CMainApp::FilesFolder() const
{
    return QString::fromStdString(
        DataPaths::ProgramFilesFolder(m_strProgramFolder.toStdString(), "language"));
}

QString CMainApp::ProgramPath() const
{
    return QCoreApplication::applicationFilePath();
}

int CMainApp::InitInstance(bool bShow)
{
    // Before the first list exists (see AccessibleCombo).
    AccessibleCombo::Install();
    AccessiblePages::Install();
    // Both settings files take the executable's name, so a renamed program reads different ones.
    // Only the last suffix is dropped: "a.b.exe" gives "a.b".
    const QString strBaseName = QFileInfo(ProgramPath()).completeBaseName();
    m_strDataFolder = FindDataFolder();
    // Without a data folder the start goes on, and the empty settings path makes Language() and
    // SaveLanguage() fall back. A folder that cannot be created ends the start.
    if (!m_strDataFolder.isEmpty())
    {
        m_strSettingsFile = m_strDataFolder + strBaseName + QLatin1String(".ini");
        if (!QDir().mkpath(m_strDataFolder))
            return 0;
    }
    m_strProgramSettingsFile =
        m_strProgramFolder + QLatin1Char('/') + strBaseName + QLatin1String(".ini");

    UiFonts::Install({m_strProgramFolder, m_strProgramFolder + QLatin1String("/fonts")});

    // The link holds on to the protocol object and the form binds references to both, so this
    // order must stay.
    m_pFunc = std::make_unique<CKordexFunc>();
    m_pLink = std::make_unique<CFormLink>(*m_pFunc, m_linkTiming);

    m_pFrame = std::make_unique<CMainFrm>(*this);
    if (!m_pFrame->Create())
        return 0;
    if (bShow)
        m_pFrame->show();
    else
    {
        // Laid out and paintable, but never on a screen.
        m_pFrame->setAttribute(Qt::WA_DontShowOnScreen);
        m_pFrame->show();
    }
    m_pFrame->OnShown();
    return 1;
}

QString CMainApp::Language() const
{
    if (m_strSettingsFile.isEmpty())
        return QStringLiteral("Korean");
    return QString::fromStdString(
        Ini::GetString(m_strSettingsFile.toStdString(), s_pszTitle, "Language", "Korean"));
}

void CMainApp::SaveLanguage(const QString& strName) const
{
    // CMainForm::ApplyLanguage calls this for the choice restored at start-up too, not just for a
    // new one.
    if (m_strSettingsFile.isEmpty())
        return;
    Ini::WriteString(m_strSettingsFile.toStdString(), s_pszTitle, "Language",
                     strName.toStdString());
}

QLocale CMainApp::LocaleOf(const QString& strLanguage)
{
    // Compares with Qt's English language names, so "korean" matches but "Deutsch" does not and
    // ends as C.
    for (int n = QLocale::AnyLanguage + 1; n <= QLocale::LastLanguage; ++n)
    {
        const auto eLanguage = static_cast<QLocale::Language>(n);
        if (QLocale::languageToString(eLanguage).compare(strLanguage, Qt::CaseInsensitive) == 0)
            return QLocale(eLanguage);
    }
    return QLocale::c();
}

bool CMainApp::LoadQtTranslations(const QString& strLanguage)
{
    // The previous translator goes first, so a failure further down leaves Qt's built-in texts
    // instead of the former language.
    if (m_pQtTranslator)
    {
        QCoreApplication::removeTranslator(m_pQtTranslator.get());
        m_pQtTranslator.reset();
    }
    const QLocale locale = LocaleOf(strLanguage);
    if (locale.language() == QLocale::C || QCoreApplication::instance() == nullptr)
        return false;
    auto pTranslator = std::make_unique<QTranslator>();
    if (!pTranslator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Qt does not take ownership of an installed translator; the member keeps it alive until the
    // next switch.
    QCoreApplication::installTranslator(pTranslator.get());
    m_pQtTranslator = std::move(pTranslator);
    return true;
}

int CMainApp::RtcInit() const
{
    return Ini::GetInt(m_strProgramSettingsFile.toStdString(), "DEBUG", "RTC_INIT", 0);
}
