#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/KordexInfo.h"

struct git_repository;
struct git_commit;

// Reading and opening the backup history: a git repository that keeps each unit's
// configuration file as UNIT.cfg beside its named settings as UNIT.txt. kordexctl writes it;
// kordexctl and the utility read it through here.
namespace BackupHistory
{
// The longest name of a unit's backup file, in bytes: a file system takes 255, with room for an
// extension and a repeat number.
inline constexpr size_t s_nMaxNameBytes = 240;

// A unit's name in the repository is a plain file name: no slash or backslash, not empty, not
// starting with a dot (".", "..", ".git"), no control characters. False with a reason.
bool CheckUnitName(const std::string& strUnit, std::string* pError);

// An open repository; closes it when it goes.
struct stREPODELETER
{
    void operator()(git_repository* pRepo) const;
};
using RepoPtr = std::unique_ptr<git_repository, stREPODELETER>;

// libgit2 is set up once per process.
void InitLibrary();
// strWhat and libgit2's last error.
std::string GitError(const std::string& strWhat);

// Opens the repository at strDir exactly (no search in the folders above). With bCreate a
// missing or empty folder becomes a new repository; a folder that holds anything but a
// repository is refused.
RepoPtr OpenRepo(const std::string& strDir, bool bCreate, std::string* pError);

// The repository of the history: strGiven when not empty, else $KORDEX_BACKUP_GIT, else
// KORDEX_BACKUP_GIT of the scheduled backup's configuration ($KORDEX_BACKUP_CONF, default
// /etc/kordex/backup.conf).
bool ResolveRepo(const std::string& strGiven, std::string* pDir, std::string* pError);

// The unit's configuration file in a commit's tree: its blob id, and parsed into pConfig (with
// its header line) when pConfig is given. 1 when there, 0 when the commit has none, -1 on a
// read error.
int CommitConfig(git_repository* pRepo, const git_commit* pCommit, const std::string& strUnit,
                 void* pOid, stKORDEXCONFIG* pConfig, std::string* pHeader = nullptr);

// The unit's configuration at a revision (anything git names a commit by: an id or its
// beginning, HEAD~2, a branch).
bool LoadRevision(git_repository* pRepo, const std::string& strUnit, const std::string& strRev,
                  stKORDEXCONFIG* pConfig, std::string* pError);

// The units the last commit holds (their UNIT.cfg files), sorted by name, each with its
// configuration file's header line (which names the controller and its firmware). An empty
// repository holds none.
struct stUNIT
{
    std::string strUnit;
    std::string strHeader;
};
bool Units(git_repository* pRepo, std::vector<stUNIT>* pvUnits, std::string* pError);
// A unit's name as the fleet names its backups: the controller list's place and room ("Hall_204",
// characters a file name cannot hold replaced), else the address; cut to fit a file name with
// room for an extension and a repeat number.
std::string UnitName(const std::string& strPlace, const std::string& strRoom,
                     const std::string& strAddress);
// The unit that is this controller: the one named after its place (strPlaceUnit, when given and
// held), else the only one whose last backup names the controller in its header line; empty
// when none is, or when several controllers carry that name.
std::string UnitOfController(const std::vector<stUNIT>& vUnits, const std::string& strPlaceUnit,
                             const std::string& strDeviceName);

// One commit that changed a unit's backup.
struct stREVISION
{
    std::string strCommit;       // the commit's id
    int64_t nTime = 0;           // committer time, seconds since 1970 (UTC)
    int nOffset = 0;             // the committer's offset from UTC in minutes
    std::string strTime;         // "YYYY-MM-DD HH:MM:SS +HHMM" in the committer's clock
    std::string strSubject;      // the message's first line
    bool bFirst = false;         // the unit's first backup (nothing before it)
    std::string strHeaderBefore; // the configuration file's header lines (name, firmware)
    std::string strHeader;
    std::unique_ptr<stKORDEXCONFIG> pBefore; // null for the first backup
    std::unique_ptr<stKORDEXCONFIG> pAfter;
};
// The commits that changed the unit's backup, newest first, at most nMax of them (0: all);
// with bConfigs each one's configuration before and after. A repository without a commit, or
// one that never held the unit, is an error.
bool UnitRevisions(git_repository* pRepo, const std::string& strUnit, size_t nMax, bool bConfigs,
                   std::vector<stREVISION>* pvRevisions, std::string* pError);

// A commit time as git log shows it: "YYYY-MM-DD HH:MM:SS +HHMM", the committer's clock.
std::string TimeText(int64_t nTime, int nOffset);
} // namespace BackupHistory
