#pragma once

#include <memory>
#include <string>
#include <vector>

#include "protocol/KordexInfo.h"
#include "protocol/history/BackupHistory.h"
#include "tools/kordexctl/CtlDiff.h"

struct git_repository;

// Backups kept in a git repository: each unit's configuration file as UNIT.cfg beside its
// named settings as UNIT.txt ("name = value", sorted), one commit per run and only when
// something changed. The repository is written with libgit2: objects first, the branch moved
// last, so a run that is killed leaves either its whole commit or none.
namespace CtlGit
{
// Opening and naming are the history library's (BackupHistory.h).
using BackupHistory::CheckUnitName;
using BackupHistory::OpenRepo;
using BackupHistory::RepoPtr;
using BackupHistory::ResolveRepo;

// UNIT.txt: every named setting as get prints it, "name = value", sorted by name; control
// characters and backslashes in a value are written as \xNN and \\, so a line is a setting.
std::string SettingsText(const stKORDEXCONFIG& config);

// The lines that name what differs between two configurations, "name: a -> b" (long values
// shortened), then the register ranges outside named fields; at most nMax lines and then
// "... and N more".
std::vector<std::string> ChangeLines(const CtlDiff::stDIFF& diff, size_t nMax);

// One unit's configuration as a run read it.
struct stSNAPSHOT
{
    std::string strUnit;
    stKORDEXIDENT ident{};
    std::unique_ptr<stKORDEXCONFIG> pConfig;
    // The files' texts when already made (ConfigFile::BuildText, SettingsText); else made here.
    std::string strConfigText;
    std::string strSettingsText;
};
// What a run did to one unit.
struct stUNITCHANGE
{
    bool bNew = false;
    bool bChanged = false;
    CtlDiff::stDIFF diff;
    std::string strHeader; // "old -> new" when the file's header line changed (name, firmware)
};
struct stCOMMIT
{
    bool bCommitted = false;
    std::string strCommit;              // the new commit's id
    std::vector<stUNITCHANGE> vChanges; // one per snapshot, in order
    std::vector<std::string> vNotes;    // what the run mended first (a killed run's lock files)
    std::string strTreeError;           // the branch is right, the working tree could not follow
};

// Stores the snapshots, and commits when any unit differs from the branch's last commit. The
// message names the changed units and their changed settings, and the units listed in
// vUnreachable ("place (address): reason"). Non-bare repositories get the files in their
// working tree too, index and files brought to the branch (whatever a killed run left).
// Lock files that a killed run left are removed first (vNotes). False with a reason; the branch
// is then where it was. True when the branch holds the snapshots; strTreeError then says when
// the working tree could not follow.
bool CommitRun(git_repository* pRepo, const std::vector<stSNAPSHOT>& vSnapshots,
               const std::vector<std::string>& vUnreachable, stCOMMIT* pCommit,
               std::string* pError);

// Tests only: called at the stages of a run that writes the repository ("before-ref": the
// commit is written, the branch not yet moved; "after-ref"; "checkout": a unit's file is being
// written into the working tree), so that a test can stop or kill the run there.
void SetStageHook(void (*pfnHook)(const char* pszStage));
} // namespace CtlGit
