#pragma once

#include <string>

#include "tools/fleet/CtlConnection.h"
#include "tools/kordexctl/CtlGitStore.h"

// The backup commands that keep their backups in a git repository (CtlGitStore.h).
namespace CtlGit
{
// fleet backup --git DIR: every unit of the list read (nJobs at a time) and committed together.
int FleetBackup(const stCTLCONTEXT& ctx, const std::string& strList, int nJobs,
                const std::string& strDir, std::string* pError);
// backup --git DIR [--unit NAME]: one controller; its name is NAME, else taken from the
// controller's name as the fleet names its files.
int Backup(const stCTLCONTEXT& ctx, const std::string& strDir, const std::string& strUnit,
           std::string* pError);
} // namespace CtlGit
