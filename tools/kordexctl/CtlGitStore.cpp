/*
 * Stores snapshots of controllers as UNIT.cfg and UNIT.txt in a git repository and tells what
 * changed against the branch's last commit. CommitRun clears leftover locks, puts the new files
 * over the parent's tree, writes the commit, syncs the objects and only then moves the branch; the
 * working tree follows last. A failure before the move therefore leaves the branch as it was, and
 * a failure after it leaves the commit standing. The run's mark is updated before each step that
 * takes git's lock files.
 */
#include "tools/kordexctl/CtlGitStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include <git2.h>

#include "common/TextFormat.h"
#include "protocol/ConfigFile.h"
#include "protocol/catalog/FieldCatalog.h"
#include "tools/kordexctl/CtlGitRun.h"
#include "tools/kordexctl/CtlNamed.h"

namespace CtlGit
{
namespace
{
// Changed settings named per unit in a commit message before the rest is counted.
constexpr size_t s_nMessageSettings = 10;
// A value longer than this is shortened in messages and history.
constexpr size_t s_nMaxValue = 40;

// The free function is part of the type, so the pointers below carry no extra data, and every
// early return in CommitRun releases what it holds.
template <typename T, void (*Free)(T*)> struct stFREE
{
    void operator()(T* p) const { Free(p); }
};
using TreePtr = std::unique_ptr<git_tree, stFREE<git_tree, git_tree_free>>;
using CommitPtr = std::unique_ptr<git_commit, stFREE<git_commit, git_commit_free>>;
using RefPtr = std::unique_ptr<git_reference, stFREE<git_reference, git_reference_free>>;
using BuilderPtr = std::unique_ptr<git_treebuilder, stFREE<git_treebuilder, git_treebuilder_free>>;
using SignaturePtr = std::unique_ptr<git_signature, stFREE<git_signature, git_signature_free>>;

using BackupHistory::GitError;

// A value as one line: a controller's texts may hold line ends or other control bytes, which
// would otherwise start a line of their own in UNIT.txt or a commit message.
std::string OneLine(const std::string& str)
{
    std::string strOut;
    for (const char ch : str)
    {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass as a control
        // byte; as unsigned it is copied unchanged.
        const auto by = static_cast<unsigned char>(ch);
        // Backslashes are doubled so that escapes stay unambiguous: a line feed becomes \x0A,
        // while the typed text \x0A becomes \\x0A.
        if (ch == '\\')
            strOut += "\\\\";
        else if (by < 0x20 || by == 0x7F)
        {
            char sz[8];
            std::snprintf(sz, sizeof(sz), "\\x%.2X", by);
            strOut += sz;
        }
        else
            strOut += ch;
    }
    return strOut;
}

std::string Shorten(const std::string& str)
{
    // Escaped before it is measured, so the limit holds for what is printed. 40 bytes stay whole;
    // 41 become the first 37 and three dots, 40 again.
    const std::string strLine = OneLine(str);
    return strLine.size() <= s_nMaxValue ? strLine : strLine.substr(0, s_nMaxValue - 3) + "...";
}

using TextFormat::Hex4;

// Null unless SetStageHook was called. Lets a caller act at fixed points of a run: before the
// branch moves, while files are checked out, and after the move.
void (*s_pfnStageHook)(const char*) = nullptr;

void Stage(const char* pszStage)
{
    if (s_pfnStageHook != nullptr)
        s_pfnStageHook(pszStage);
}

// The lock files a run may leave when it is killed: git's index, the branch and its logs.
std::vector<std::string> RefLocks(const std::string& strBranch)
{
    // For refs/heads/main these are refs/heads/main.lock, logs/refs/heads/main.lock and
    // logs/HEAD.lock. Recover and the stage before the branch move both use this list; a lock
    // missing here would not be recognised as a dead run's.
    return {strBranch + ".lock", "logs/" + strBranch + ".lock", "logs/HEAD.lock"};
}

// Text without a line end is taken whole, as substr accepts npos as the length.
std::string HeaderOf(std::string_view text)
{
    return std::string(text.substr(0, text.find_first_of("\r\n")));
}

// The unit's configuration file in a tree, parsed, with its header line; false when the tree
// has none.
bool LoadTreeConfig(git_repository* pRepo, const git_tree* pTree, const std::string& strUnit,
                    stKORDEXCONFIG* pConfig, std::string* pHeader)
{
    if (pTree == nullptr)
        return false;
    const git_tree_entry* pEntry = git_tree_entry_byname(pTree, (strUnit + ".cfg").c_str());
    git_blob* pBlob = nullptr;
    if (pEntry == nullptr || git_blob_lookup(&pBlob, pRepo, git_tree_entry_id(pEntry)) != 0)
        return false;
    // The view points into the blob's own memory, so parsing and copying the header must come
    // before the blob is freed.
    const std::string_view text(static_cast<const char*>(git_blob_rawcontent(pBlob)),
                                static_cast<size_t>(git_blob_rawsize(pBlob)));
    // The caller reuses one buffer for all units; without clearing it, values the file does not
    // set could be left over from the unit before.
    std::memset(pConfig, 0, sizeof(*pConfig));
    const int nResult = ConfigFile::ParseText(text, nullptr, pConfig);
    *pHeader = HeaderOf(text);
    git_blob_free(pBlob);
    return nResult == ConfigFile::CF_OK;
}

// An object id is a hash of the content, so equal ids mean equal files and nothing has to be read.
// With no parent tree, nothing is the same.
bool SameEntry(const git_tree* pTree, const std::string& strName, const git_oid& oid)
{
    const git_tree_entry* pEntry =
        pTree != nullptr ? git_tree_entry_byname(pTree, strName.c_str()) : nullptr;
    return pEntry != nullptr && git_oid_equal(git_tree_entry_id(pEntry), &oid);
}

std::string CommitMessage(const std::vector<stSNAPSHOT>& vSnapshots,
                          const std::vector<stUNITCHANGE>& vChanges,
                          const std::vector<std::string>& vUnreachable)
{
    std::vector<std::string> vNames;
    for (size_t i = 0; i < vSnapshots.size(); ++i)
        if (vChanges[i].bChanged)
            vNames.push_back(vSnapshots[i].strUnit);
    // The subject names the units while it stays short, then counts the rest.
    std::string strSubject = "backup: ";
    for (size_t i = 0; i < vNames.size(); ++i)
    {
        const std::string strRest = " and " + std::to_string(vNames.size() - i) + " more";
        // The first name is written whatever its length. After that, with 50 characters so far, a
        // name of 12 and " and 3 more" (11), the sum 50 + 12 + 2 + 11 = 75 is over 72, so the
        // count replaces the name. The count includes the name left out; the ending added below is
        // not part of the limit.
        if (i > 0 && strSubject.size() + vNames[i].size() + 2 + strRest.size() > 72)
        {
            strSubject += strRest;
            break;
        }
        strSubject += (i == 0 ? "" : ", ") + vNames[i];
    }
    // One unit gives "backup: A changed", three give "backup: A, B, C changed (3 units)".
    strSubject +=
        vNames.size() == 1 ? " changed" : " changed (" + std::to_string(vNames.size()) + " units)";
    std::string strMessage = strSubject + "\n";
    for (size_t i = 0; i < vSnapshots.size(); ++i)
    {
        const stUNITCHANGE& change = vChanges[i];
        if (!change.bChanged)
            continue;
        strMessage += "\n" + vSnapshots[i].strUnit + ": ";
        if (change.bNew)
        {
            strMessage += "first backup\n";
            continue;
        }
        const size_t nFields = change.diff.vFields.size();
        // Counts named fields only. A unit whose header alone changed reads "0 settings changed",
        // and the header line below explains why it is listed.
        strMessage +=
            std::to_string(nFields) + (nFields == 1 ? " setting" : " settings") + " changed\n";
        if (!change.strHeader.empty())
            strMessage += "  header: " + OneLine(change.strHeader) + "\n";
        for (const std::string& strLine : ChangeLines(change.diff, s_nMessageSettings))
            strMessage += "  " + strLine + "\n";
    }
    // These units reach the history only together with a commit; a run in which no unit changed
    // writes no message.
    if (!vUnreachable.empty())
    {
        strMessage += "\nnot backed up:\n";
        for (const std::string& str : vUnreachable)
            strMessage += "  " + str + "\n";
    }
    return strMessage;
}

// The files of a snapshot in the working tree of a non-bare repository follow the branch:
// first their index entries (a run killed while it wrote the tree can leave the index behind a
// file that already matches the branch, which a checkout alone would not mend), then the files.
bool CheckoutUnits(git_repository* pRepo, const std::vector<stSNAPSHOT>& vSnapshots,
                   CGitRunMark& mark, std::string* pError)
{
    // A bare repository has no working tree, so there is nothing to bring up to date.
    if (git_repository_is_bare(pRepo))
        return true;
    std::vector<std::string> vPaths = {".gitattributes"};
    for (const stSNAPSHOT& snap : vSnapshots)
    {
        vPaths.push_back(snap.strUnit + ".cfg");
        vPaths.push_back(snap.strUnit + ".txt");
    }
    // Taken only after vPaths is complete: another push_back could move the strings and leave
    // these pointers dangling. vPaths must also outlive both git calls.
    std::vector<char*> vPtrs;
    for (std::string& str : vPaths)
        vPtrs.push_back(str.data());
    const git_strarray paths{vPtrs.data(), vPtrs.size()};
    git_object* pHeadRaw = nullptr;
    if (git_revparse_single(&pHeadRaw, pRepo, "HEAD^{commit}") != 0)
    {
        *pError = GitError("the working tree could not be brought to the branch");
        return false;
    }
    std::unique_ptr<git_object, stFREE<git_object, git_object_free>> pHead(pHeadRaw);
    // The reset and the checkout both write the index, which git guards with index.lock. Named in
    // the mark first, a lock left by a kill can be removed by the next run.
    mark.Stage({"index.lock"});
    git_checkout_options opts;
    git_checkout_options_init(&opts, GIT_CHECKOUT_OPTIONS_VERSION);
    // Only this run's files are touched; they belong to the backup, not to an editor.
    opts.checkout_strategy = GIT_CHECKOUT_FORCE | GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
    // With pathspec matching off, the checkout takes the paths literally, so a unit name with a
    // wildcard character does not reach other files.
    opts.paths = paths;
    opts.progress_cb = [](const char* pszPath, size_t, size_t, void*)
    {
        // Progress reported without a path stands for no file, so the hook is not told.
        if (pszPath != nullptr)
            Stage("checkout");
    };
    // The order carries the repair: the index entries are set to HEAD first, and the checkout then
    // compares files with a correct index. If the reset fails, no file is touched.
    const bool bOk =
        git_reset_default(pRepo, pHead.get(), &paths) == 0 && git_checkout_head(pRepo, &opts) == 0;
    if (!bOk)
        *pError = GitError("the working tree could not be brought to the branch");
    // Neither call holds the lock any more, so from here a lock file must not be taken for this
    // run's.
    mark.Stage({});
    return bOk;
}

// Written into a new repository: the configuration files' Intel HEX lines say nothing to a
// reader, so git diff and git log -p show the settings files only.
constexpr std::string_view s_strAttributes =
    "# kordexctl backups: read the changes in UNIT.txt; UNIT.cfg is the configuration file.\n"
    "*.cfg -diff\n";
} // namespace

// One line for each catalog field, sorted, so the text does not depend on the catalog's order and
// a changed value shows as one changed line in git. Changing the format here makes the next backup
// of every unit differ, even with the same registers.
std::string SettingsText(const stKORDEXCONFIG& config)
{
    std::vector<std::string> vLines;
    for (const stFIELD& field : FieldCatalog::All())
        vLines.push_back(field.strName + " = " + OneLine(CtlNamed::ValueText(config, field)) +
                         "\n");
    std::sort(vLines.begin(), vLines.end());
    std::string strText;
    for (const std::string& str : vLines)
        strText += str;
    return strText;
}

// Named fields come first and ranges last, so the ranges are cut first. With 12 fields, one range
// and nMax 10, the result is 10 lines and "... and 3 more", one line above nMax.
std::vector<std::string> ChangeLines(const CtlDiff::stDIFF& diff, size_t nMax)
{
    std::vector<std::string> vLines;
    for (const CtlDiff::stFIELDDIFF& d : diff.vFields)
        vLines.push_back(d.pField->strName + ": " + Shorten(d.strA) + " -> " + Shorten(d.strB));
    // A range of one register is printed as one address, a longer one as first..last, both ends
    // included.
    for (const CtlDiff::stRANGEDIFF& r : diff.vRanges)
        vLines.push_back(
            (r.wFirst == r.wLast ? Hex4(r.wFirst) : Hex4(r.wFirst) + ".." + Hex4(r.wLast)) +
            ": registers outside named fields differ");
    if (vLines.size() > nMax)
    {
        const size_t nMore = vLines.size() - nMax;
        vLines.resize(nMax);
        vLines.push_back("... and " + std::to_string(nMore) + " more");
    }
    return vLines;
}

// A plain global without a lock, so it should be set while no CommitRun is at work. Null switches
// the hook off.
void SetStageHook(void (*pfnHook)(const char* pszStage))
{
    s_pfnStageHook = pfnHook;
}

// True means the branch holds every snapshot, by a new commit or because nothing changed. False
// with bCommitted set means the commit was made but the moved branch could not be synced;
// FleetBackup relies on that difference. Trouble with the working tree goes to strTreeError and
// does not make the result false.
bool CommitRun(git_repository* pRepo, const std::vector<stSNAPSHOT>& vSnapshots,
               const std::vector<std::string>& vUnreachable, stCOMMIT* pCommit, std::string* pError)
{
    *pCommit = stCOMMIT{};
    // Entry i belongs to snapshot i; the callers and CommitMessage index both lists alike.
    pCommit->vChanges.resize(vSnapshots.size());
    // Declared first, so it lives through every later step and is removed on each way out.
    CGitRunMark mark(git_repository_path(pRepo));

    // The branch HEAD names, and its last commit unless the repository is new.
    git_reference* pHeadRaw = nullptr;
    // Looks up HEAD itself and does not follow it, as in a new repository the branch it names does
    // not exist yet.
    if (git_reference_lookup(&pHeadRaw, pRepo, "HEAD") != 0)
    {
        *pError = GitError("the repository has no HEAD");
        return false;
    }
    RefPtr pHead(pHeadRaw);
    std::string strBranch;
    // A detached HEAD names a commit and not a branch, so there would be nothing to move to the
    // new commit.
    if (git_reference_type(pHead.get()) == GIT_REFERENCE_SYMBOLIC)
        strBranch = git_reference_symbolic_target(pHead.get());
    else
    {
        *pError = "the repository's HEAD is detached; check out a branch first";
        return false;
    }
    std::vector<std::string> vLocks = RefLocks(strBranch);
    // The checkout at the end needs the index too, so a leftover index.lock is dealt with now,
    // before anything is written.
    vLocks.push_back("index.lock");
    if (!mark.Recover(vLocks, &pCommit->vNotes, pError))
        return false;
    CommitPtr pParent;
    TreePtr pParentTree;
    git_oid oidParent{};
    bool bHasParent = false;
    // In a new repository the name has no id yet; bHasParent stays false and the run makes a first
    // commit without a parent.
    if (git_reference_name_to_id(&oidParent, pRepo, strBranch.c_str()) == 0)
    {
        git_commit* pCommitRaw = nullptr;
        git_tree* pTreeRaw = nullptr;
        if (git_commit_lookup(&pCommitRaw, pRepo, &oidParent) != 0 ||
            git_commit_tree(&pTreeRaw, pCommitRaw) != 0)
        {
            // The raw pointer is still null when the lookup itself failed, which git_commit_free
            // accepts.
            git_commit_free(pCommitRaw);
            *pError = GitError("cannot read the last commit of " + strBranch);
            return false;
        }
        pParent.reset(pCommitRaw);
        pParentTree.reset(pTreeRaw);
        bHasParent = true;
    }

    git_treebuilder* pBuilderRaw = nullptr;
    // Starting from the parent's tree keeps the files of units that are not in this run. Without a
    // parent the builder starts empty.
    if (git_treebuilder_new(&pBuilderRaw, pRepo, pParentTree.get()) != 0)
    {
        *pError = GitError("cannot build a tree");
        return false;
    }
    BuilderPtr pBuilder(pBuilderRaw);
    // Replaces an entry of the same name. The blob goes into the object store at once, but nothing
    // refers to it until the commit is written, so a run that stops in between changes no backup.
    auto insert = [&](const std::string& strName, std::string_view text, git_oid* pOid)
    {
        return git_blob_create_from_buffer(pOid, pRepo, text.data(), text.size()) == 0 &&
               git_treebuilder_insert(nullptr, pBuilder.get(), strName.c_str(), pOid,
                                      GIT_FILEMODE_BLOB) == 0;
    };
    bool bAny = false;
    auto pOld = std::make_unique<stKORDEXCONFIG>();
    for (size_t i = 0; i < vSnapshots.size(); ++i)
    {
        const stSNAPSHOT& snap = vSnapshots[i];
        // The name becomes a tree entry and a file name, so it is checked here for every caller,
        // whatever the caller checked before.
        if (!CheckUnitName(snap.strUnit, pError))
            return false;
        git_oid oidCfg{}, oidTxt{};
        // A filled strConfigText stands for both texts, made by the thread that read the unit;
        // otherwise both are built here.
        const bool bTexts = !snap.strConfigText.empty();
        if (!insert(snap.strUnit + ".cfg",
                    bTexts ? snap.strConfigText : ConfigFile::BuildText(snap.ident, *snap.pConfig),
                    &oidCfg) ||
            !insert(snap.strUnit + ".txt",
                    bTexts ? snap.strSettingsText : SettingsText(*snap.pConfig), &oidTxt))
        {
            *pError = GitError("cannot store the backup of " + snap.strUnit);
            return false;
        }
        stUNITCHANGE& change = pCommit->vChanges[i];
        // Both files must match: the settings list can differ while the .cfg is the same, for
        // instance after a change in how values are written.
        if (SameEntry(pParentTree.get(), snap.strUnit + ".cfg", oidCfg) &&
            SameEntry(pParentTree.get(), snap.strUnit + ".txt", oidTxt))
            continue;
        change.bChanged = true;
        bAny = true;
        std::string strOldHeader;
        // Also false when the stored file cannot be parsed; without old values to compare, such a
        // unit is reported as new.
        if (LoadTreeConfig(pRepo, pParentTree.get(), snap.strUnit, pOld.get(), &strOldHeader))
        {
            // The stored configuration goes in first, so the change lines read from old to new.
            change.diff = CtlDiff::Compare(*pOld, *snap.pConfig);
            // The header names the controller and its firmware: an update shows here.
            const std::string strHeader = HeaderOf(
                bTexts ? snap.strConfigText : ConfigFile::BuildText(snap.ident, *snap.pConfig));
            if (strHeader != strOldHeader)
                change.strHeader = strOldHeader + " -> " + strHeader;
        }
        else
            change.bNew = true;
    }
    // No empty commits. The working tree is still brought to the branch, which repairs files that
    // an earlier, killed run left behind.
    if (!bAny)
    {
        CheckoutUnits(pRepo, vSnapshots, mark, &pCommit->strTreeError);
        return true;
    }
    git_oid oidAttributes{};
    // Added with the first commit only; later commits keep whatever the parent's tree holds under
    // this name.
    if (!bHasParent && !insert(".gitattributes", s_strAttributes, &oidAttributes))
    {
        *pError = GitError("cannot store .gitattributes");
        return false;
    }

    git_oid oidTree{};
    git_tree* pTreeRaw = nullptr;
    if (git_treebuilder_write(&oidTree, pBuilder.get()) != 0 ||
        git_tree_lookup(&pTreeRaw, pRepo, &oidTree) != 0)
    {
        *pError = GitError("cannot write the tree");
        return false;
    }
    TreePtr pTree(pTreeRaw);
    git_signature* pSigRaw = nullptr;
    // The name and e-mail from git's configuration are used when set; the fixed signature lets the
    // backup work on a machine without them.
    if (git_signature_default(&pSigRaw, pRepo) != 0 &&
        git_signature_now(&pSigRaw, "kordexctl", "kordexctl@localhost") != 0)
    {
        *pError = GitError("cannot make the commit's signature");
        return false;
    }
    SignaturePtr pSig(pSigRaw);
    const std::string strMessage = CommitMessage(vSnapshots, pCommit->vChanges, vUnreachable);
    // Holds a null pointer for a first commit; the parent count of 0 keeps git from reading it.
    const git_commit* apParents[1] = {pParent.get()};
    git_oid oidCommit{};
    // The commit is written without moving the branch; moving it is the last step.
    if (git_commit_create(&oidCommit, pRepo, nullptr, pSig.get(), pSig.get(), nullptr,
                          strMessage.c_str(), pTree.get(), bHasParent ? 1 : 0, apParents) != 0)
    {
        *pError = GitError("cannot write the commit");
        return false;
    }
    // Everything the commit names is on the disk before the branch names the commit.
    if (ConfigFile::SyncFolder(git_repository_path(pRepo)) != 1)
    {
        *pError = "the new objects could not be written to the disk; the branch was not moved";
        return false;
    }
    // Moved only from the commit this run started on: a run beside it fails instead of
    // losing the other's commit.
    mark.Stage(RefLocks(strBranch));
    Stage("before-ref");
    git_reference* pNewRaw = nullptr;
    // With a parent, the move is allowed only while the branch still points at oidParent: if this
    // run started on A and another moved the branch to B, it fails and B stays. Without a parent
    // the force flag is 0, so it fails if the branch has been created meanwhile.
    if (git_reference_create_matching(&pNewRaw, pRepo, strBranch.c_str(), &oidCommit,
                                      bHasParent ? 1 : 0, bHasParent ? &oidParent : nullptr,
                                      "kordexctl backup") != 0)
    {
        *pError = GitError("cannot move " + strBranch + " to the new commit");
        mark.Stage({});
        return false;
    }
    mark.Stage({});
    git_reference_free(pNewRaw);
    // Set before the second sync, so that a caller learns of the commit even if that sync fails.
    pCommit->bCommitted = true;
    char szId[GIT_OID_HEXSZ + 1];
    pCommit->strCommit = git_oid_tostr(szId, sizeof(szId), &oidCommit);
    if (ConfigFile::SyncFolder(git_repository_path(pRepo)) != 1)
    {
        *pError = "the commit was made, but the moved branch could not be written to the disk";
        return false;
    }
    Stage("after-ref");
    // The result is not used: the commit stands either way, and the callers find the reason in
    // strTreeError.
    CheckoutUnits(pRepo, vSnapshots, mark, &pCommit->strTreeError);
    return true;
}
} // namespace CtlGit
