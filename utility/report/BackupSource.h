#pragma once

#include <string>

#include <QString>

class CKordexFunc;
class CMainApp;

// Where the utility finds the backup history, and which unit in it is the controller.
namespace BackupSource
{
// The repository chosen in the utility (its settings file, "BackupGit"); empty when none was,
// and then the history library's own rule applies ($KORDEX_BACKUP_GIT, the scheduled backup's
// configuration).
QString Repository(const CMainApp& app);
void SaveRepository(const CMainApp& app, const QString& strDir);
// The repository to read: the given folder, else the rule above; empty when there is none.
std::string Resolve(const QString& strGiven);
// The unit a fleet backup names after the controller list's entry ("[Hall::204] 10.0.4.21" is
// "Hall_204"; an entry without a place is named after its address).
std::string PlaceUnit(const QString& strControllerEntry);
// The controller's name as its configuration file's header gives it (empty without one).
std::string DeviceName(const CKordexFunc& func);
} // namespace BackupSource
