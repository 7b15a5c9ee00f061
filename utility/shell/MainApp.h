#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QLocale>
#include <QString>

#include "link/LinkTiming.h"

class CFormLink;
class CKordexFunc;
class QTranslator;
class CMainFrm;

// The application object: the values fixed at start-up (version, title, folders, settings
// files), the protocol object and the link to the controller, which live as long as the
// program. Constructed after
// the QApplication; InitInstance brings the main window up.
class CMainApp
{
public:
    static constexpr const char* s_pszVersion = "2.5.11.00";
    static constexpr const char* s_pszTitle = "ORVENT.KORDEX UTILITY";

    // vArgs are the program's arguments (program name first). An empty program folder means
    // the executable's folder; tests give a folder of their own.
    explicit CMainApp(std::vector<std::string> vArgs, QString strProgramFolder = {});
    ~CMainApp();
    CMainApp(const CMainApp&) = delete;
    CMainApp& operator=(const CMainApp&) = delete;

    // Folders, settings, fonts, protocol objects and the main window. bShow = false builds
    // the window without putting it on the screen (the scripted export). 1 on success.
    int InitInstance(bool bShow = true);

    const QString& Version() const { return m_strVersion; }
    const std::array<int, 4>& VersionNumbers() const { return m_anVersion; }
    QString Title() const { return QString::fromLatin1(s_pszTitle); }
    const QString& ProgramFolder() const { return m_strProgramFolder; }
    // Where the language files and samples are: the program folder, or for an installed
    // program without them beside it, its ../share/kordex.
    QString FilesFolder() const;
    // Ends with a '/'; empty when no data folder could be determined.
    const QString& DataFolder() const { return m_strDataFolder; }
    const QString& SettingsFile() const { return m_strSettingsFile; }
    const QString& ProgramSettingsFile() const { return m_strProgramSettingsFile; }
    QString ProgramPath() const;
    const std::vector<std::string>& Arguments() const { return m_vArgs; }

    // The language choice of the settings file ("Korean" when none is saved).
    QString Language() const;
    void SaveLanguage(const QString& strName) const;
    // The standard dialogs (file dialogs, Yes/No) in the chosen language: Qt's own translations
    // of that language when the system has them. Returns true when they were loaded.
    bool LoadQtTranslations(const QString& strLanguage);
    // The locale a language file's name stands for ("Korean" -> ko); C when none matches.
    static QLocale LocaleOf(const QString& strLanguage);

    // The maintenance switch "RTC_INIT" of section "DEBUG" in the program settings file.
    int RtcInit() const;

    // The links' timings; given before InitInstance (tests wait longer for an answer on a busy
    // machine).
    void SetLinkTiming(const stLinkTiming& timing) { m_linkTiming = timing; }

    CKordexFunc& Func() const { return *m_pFunc; }
    // The links and the connection flow.
    CFormLink& Link() const { return *m_pLink; }
    CMainFrm* Frame() const { return m_pFrame.get(); }

    // The data folder shared with the agent and kordexctl (DataPaths::UserDataFolder), with a
    // trailing '/'; empty when none can be determined.
    static QString FindDataFolder();

private:
    std::vector<std::string> m_vArgs;
    QString m_strVersion;
    std::array<int, 4> m_anVersion{};
    QString m_strProgramFolder;
    QString m_strDataFolder;
    QString m_strSettingsFile;
    QString m_strProgramSettingsFile;

    stLinkTiming m_linkTiming;
    std::unique_ptr<CKordexFunc> m_pFunc;
    std::unique_ptr<CFormLink> m_pLink;
    std::unique_ptr<CMainFrm> m_pFrame;
    std::unique_ptr<QTranslator> m_pQtTranslator;
};

// The one application object (null before its construction and after its end).
extern CMainApp* g_pMainApp;
