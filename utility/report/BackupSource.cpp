/*
 * Links the utility's settings and controller list to the backup history library. The stored
 * folder is read and saved through the settings file, and the other functions turn user text or
 * the controller's identity into the names that the library looks up.
 */
#include "utility/report/BackupSource.h"

#include <QRegularExpression>

#include "common/IniFile.h"
#include "protocol/ConfigFile.h"
#include "protocol/KordexFunc.h"
#include "protocol/history/BackupHistory.h"
#include "utility/shell/MainApp.h"

namespace BackupSource
{
namespace
{
constexpr const char* s_pszKey = "BackupGit";
} // namespace

QString Repository(const CMainApp& app)
{
    if (app.SettingsFile().isEmpty())
        return {};
    return QString::fromStdString(
        Ini::GetString(app.SettingsFile().toStdString(), CMainApp::s_pszTitle, s_pszKey, ""));
}

void SaveRepository(const CMainApp& app, const QString& strDir)
{
    // Unchanged text is not written again.
    if (app.SettingsFile().isEmpty() || strDir == Repository(app))
        return;
    Ini::WriteString(app.SettingsFile().toStdString(), CMainApp::s_pszTitle, s_pszKey,
                     strDir.toStdString());
}

std::string Resolve(const QString& strGiven)
{
    std::string strDir, strError;
    // The error text is dropped; callers see a failure as an empty string.
    return BackupHistory::ResolveRepo(strGiven.trimmed().toStdString(), &strDir, &strError)
               ? strDir
               : std::string();
}

std::string PlaceUnit(const QString& strControllerEntry)
{
    // The first group is greedy, so "[A::B::204] x" splits at the last "::" into "A::B" and "204".
    static const QRegularExpression s_re(QStringLiteral("^\\[(.*)::(.*)\\]\\s*(.*)$"));
    const QString strEntry = strControllerEntry.trimmed();
    if (strEntry.isEmpty())
        return {};
    const QRegularExpressionMatch match = s_re.match(strEntry);
    if (!match.hasMatch())
        return BackupHistory::UnitName("", "", strEntry.toStdString());
    return BackupHistory::UnitName(match.captured(1).trimmed().toStdString(),
                                   match.captured(2).trimmed().toStdString(),
                                   match.captured(3).trimmed().toStdString());
}

std::string DeviceName(const CKordexFunc& func)
{
    // The lock covers pIdent until the name has been built as a string of its own.
    auto lock = func.LockInfo();
    const stKORDEXIDENT* pIdent = func.GetIdentity();
    return pIdent != nullptr ? ConfigFile::DeviceNameUtf8(*pIdent) : std::string();
}
} // namespace BackupSource
