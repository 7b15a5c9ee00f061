/*
 * Reads a unit's stored configurations back out of a git repository, either as a list of its
 * revisions with their differences or as the one configuration a revision holds. Both ways check
 * the asked name, open the repository, gather unit names from commit trees and let
 * CtlUnitMatch::Find pick one before that unit's data is loaded. The listing gathers names from
 * the commits reachable from HEAD, so a unit whose file is gone from the latest tree can still be
 * found; a single revision offers just the names in its own tree. LoadSide sits on top and decides
 * which kind of source a side of a comparison is.
 */
#include "tools/kordexctl/CtlHistory.h"

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include <git2.h>

#include "protocol/history/BackupHistory.h"
#include "protocol/FactoryDefaults.h"
#include "tools/kordexctl/CtlDiff.h"
#include "tools/kordexctl/CtlGitStore.h"
#include "tools/kordexctl/CtlJson.h"
#include "tools/kordexctl/CtlNamed.h"
#include "tools/kordexctl/CtlUnitMatch.h"

namespace CtlHistory
{
namespace
{
using BackupHistory::GitError;

// "PLACE/ROOM" asks for a unit by its list entry; anything else must be a plain unit name.
bool CheckAsked(const std::string& strAsked, std::string* pError)
{
    // One slash with text on both sides passes, as in "A/B". "../x" fails on its leading dot,
    // "A/.." on the dot after the slash and "A/B/C" on its second slash; these go on to
    // CheckUnitName like a name without a slash.
    const size_t nSlash = strAsked.find('/');
    if (nSlash != std::string::npos && nSlash > 0 && nSlash + 1 < strAsked.size() &&
        strAsked.find('/', nSlash + 1) == std::string::npos && strAsked.front() != '.' &&
        strAsked[nSlash + 1] != '.' && strAsked.find('\\') == std::string::npos)
        return true;
    return CtlGit::CheckUnitName(strAsked, pError);
}

// The units whose backups a commit's tree holds (every commit's, from HEAD back, when
// pCommit is null), sorted.
bool UnitNames(git_repository* pRepo, const git_commit* pCommit, std::vector<std::string>* pvNames)
{
    // The set merges a unit that many commits hold into one name and supplies the sorted order.
    std::set<std::string> setNames;
    auto collect = [&setNames](const git_commit* pFrom)
    {
        git_tree* pTree = nullptr;
        if (git_commit_tree(&pTree, pFrom) != 0)
            return false;
        for (size_t i = 0; i < git_tree_entrycount(pTree); ++i)
        {
            // The entry and its name belong to the tree, so the name is copied before the tree is
            // freed.
            const std::string strEntry = git_tree_entry_name(git_tree_entry_byindex(pTree, i));
            // "K1.cfg" gives "K1". A bare ".cfg" has no unit name and is skipped, and the .txt
            // beside each .cfg is passed over.
            if (strEntry.size() > 4 && strEntry.ends_with(".cfg"))
                setNames.insert(strEntry.substr(0, strEntry.size() - 4));
        }
        git_tree_free(pTree);
        return true;
    };
    if (pCommit != nullptr)
    {
        if (!collect(pCommit))
            return false;
    }
    else
    {
        git_revwalk* pWalk = nullptr;
        if (git_revwalk_new(&pWalk, pRepo) != 0)
            return false;
        // Owning the walker here frees it on the early returns inside the loop as well.
        std::unique_ptr<git_revwalk, void (*)(git_revwalk*)> walk(pWalk, git_revwalk_free);
        if (git_revwalk_push_head(pWalk) == 0)
            for (git_oid oid; git_revwalk_next(&oid, pWalk) == 0;)
            {
                git_commit* pEach = nullptr;
                if (git_commit_lookup(&pEach, pRepo, &oid) != 0)
                    return false;
                const bool bOk = collect(pEach);
                // The commit is freed before the result is looked at, so a tree that cannot be
                // read does not leak it.
                git_commit_free(pEach);
                if (!bOk)
                    return false;
            }
    }
    pvNames->assign(setNames.begin(), setNames.end());
    return true;
}

// The caller's RepoPtr owns the repository; libgit2 objects looked up through it have to be freed
// before it is.
bool OpenForReading(const stCTLCONTEXT& ctx, CtlGit::RepoPtr* pRepo, std::string* pError)
{
    std::string strDir;
    if (!CtlGit::ResolveRepo(ctx.strGit, &strDir, pError))
        return false;
    *pRepo = CtlGit::OpenRepo(strDir, false, pError);
    return *pRepo != nullptr;
}
} // namespace

int History(const stCTLCONTEXT& ctx, const std::string& strAsked, std::string* pError)
{
    if (!CheckAsked(strAsked, pError))
        return 2;
    CtlGit::RepoPtr pRepo;
    if (!OpenForReading(ctx, &pRepo, pError))
        return 1;
    // An unborn HEAD means no commit exists. Catching it here gives a plain reason instead of a
    // failed match against an empty list of names.
    if (git_repository_head_unborn(pRepo.get()) == 1)
    {
        *pError = "the repository has no backup yet";
        return 1;
    }
    std::vector<std::string> vUnits;
    if (!UnitNames(pRepo.get(), nullptr, &vUnits))
    {
        *pError = GitError("cannot read the history");
        return 1;
    }
    const CtlUnitMatch::stMATCH match = CtlUnitMatch::Find(strAsked, vUnits);
    // An empty strUnit means that no single unit was settled on, and strProblem carries the text
    // for the user.
    if (match.strUnit.empty())
    {
        *pError = match.strProblem;
        return 1;
    }
    const std::string& strUnit = match.strUnit;
    // The revisions are collected completely before the first output, so a failure up to here
    // leaves ctx.pOut untouched and JSON is not cut off halfway.
    std::vector<BackupHistory::stREVISION> vRevisions;
    if (!BackupHistory::UnitRevisions(pRepo.get(), strUnit, 0, true, &vRevisions, pError))
        return 1;
    std::ostream& out = *ctx.pOut;
    if (ctx.bJson)
        out << "[";
    size_t nShown = 0;
    for (const BackupHistory::stREVISION& rev : vRevisions)
    {
        // Without a pBefore the diff stays empty. The JSON loop over vFields relies on this, since
        // it dereferences pBefore for each field.
        CtlDiff::stDIFF diff;
        if (rev.pBefore != nullptr)
            diff = CtlDiff::Compare(*rev.pBefore, *rev.pAfter);
        // The header line names the controller and its firmware.
        const bool bHeader = !rev.bFirst && rev.strHeaderBefore != rev.strHeader;
        if (ctx.bJson)
        {
            // The separator goes in front of each object, "\n" for the first and ",\n" for later
            // ones, so no comma trails the last.
            out << (nShown == 0 ? "\n" : ",\n") << "  {\"commit\": \"" << rev.strCommit
                << "\", \"time\": " << CtlJson::Quote(rev.strTime)
                << ", \"first\": " << CtlJson::Bool(rev.bFirst);
            if (bHeader)
                out << ", \"header\": {\"a\": " << CtlJson::Quote(rev.strHeaderBefore)
                    << ", \"b\": " << CtlJson::Quote(rev.strHeader) << "}";
            out << ", \"fields\": [";
            for (size_t i = 0; i < diff.vFields.size(); ++i)
                out << (i == 0 ? "" : ", ")
                    << "{\"name\": " << CtlJson::Quote(diff.vFields[i].pField->strName)
                    << ", \"a\": " << CtlNamed::ValueJson(*rev.pBefore, *diff.vFields[i].pField)
                    << ", \"b\": " << CtlNamed::ValueJson(*rev.pAfter, *diff.vFields[i].pField)
                    << "}";
            out << "], \"ranges\": [";
            for (size_t i = 0; i < diff.vRanges.size(); ++i)
                out << (i == 0 ? "" : ", ") << "{\"first\": " << diff.vRanges[i].wFirst
                    << ", \"last\": " << diff.vRanges[i].wLast << "}";
            out << "]}";
        }
        else
        {
            out << rev.strCommit << "  " << rev.strTime << "\n";
            if (rev.bFirst)
                out << "  first backup\n";
            if (bHeader)
                out << "  header: " << rev.strHeaderBefore << " -> " << rev.strHeader << "\n";
            // SIZE_MAX lifts the line limit, so a listing does not end in "... and N more".
            for (const std::string& strLine : CtlGit::ChangeLines(diff, SIZE_MAX))
                out << "  " << strLine << "\n";
        }
        ++nShown;
    }
    // With nothing shown the output is "[]"; otherwise the bracket stands on a line of its own.
    if (ctx.bJson)
        out << (nShown == 0 ? "]\n" : "\n]\n");
    return 0;
}

bool LoadRevision(const stCTLCONTEXT& ctx, const std::string& strAsked, const std::string& strRev,
                  stKORDEXCONFIG* pConfig, std::string* pError)
{
    if (!CheckAsked(strAsked, pError))
        return false;
    CtlGit::RepoPtr pRepo;
    if (!OpenForReading(ctx, &pRepo, pError))
        return false;
    // The unit is looked for among those the revision holds.
    git_object* pPeeled = nullptr;
    {
        // A revision may name something other than a commit. Peeling follows an annotated tag to
        // its commit and fails for a file or a tree.
        git_object* pObject = nullptr;
        if (git_revparse_single(&pObject, pRepo.get(), strRev.c_str()) != 0)
        {
            *pError = GitError("no revision " + strRev);
            return false;
        }
        const int nPeel = git_object_peel(&pPeeled, pObject, GIT_OBJECT_COMMIT);
        // Peeling returns an object of its own, so the parsed one is released here whether or not
        // it worked.
        git_object_free(pObject);
        if (nPeel != 0)
        {
            *pError = GitError(strRev + " is not a commit");
            return false;
        }
    }
    // Declared after pRepo, so it is destroyed first, while the repository is still open.
    std::unique_ptr<git_object, void (*)(git_object*)> peeled(pPeeled, git_object_free);
    std::vector<std::string> vUnits;
    // The cast holds because the peel above succeeded for GIT_OBJECT_COMMIT.
    if (!UnitNames(pRepo.get(), reinterpret_cast<git_commit*>(pPeeled), &vUnits))
    {
        *pError = GitError("cannot read the backup at " + strRev);
        return false;
    }
    const CtlUnitMatch::stMATCH match =
        CtlUnitMatch::Find(strAsked, vUnits, "the backup at " + strRev + " holds no unit ");
    if (match.strUnit.empty())
    {
        *pError = match.strProblem;
        return false;
    }
    // The matched name goes on, not the asked one, which may have been PLACE/ROOM or a room alone.
    return BackupHistory::LoadRevision(pRepo.get(), match.strUnit, strRev, pConfig, pError);
}

bool LoadSide(const stCTLCONTEXT& ctx, const std::string& strWhich, stKORDEXCONFIG* pConfig,
              std::string* pError)
{
    // This word is taken before the disk is looked at; a file called "defaults" can still be given
    // as "./defaults".
    if (strWhich == "defaults")
    {
        FactoryDefaults::ToConfig(pConfig);
        return true;
    }
    std::error_code ec;
    // The last '@' divides unit and revision: "K1@HEAD~2" becomes "K1" and "HEAD~2". An existing
    // file with '@' in its name is still read as a file, and the error_code overload makes a
    // failed lookup count as "no such file" instead of throwing.
    const size_t nAt = strWhich.rfind('@');
    if (strWhich == "live" || nAt == std::string::npos || std::filesystem::exists(strWhich, ec))
        return CtlNamed::LoadSource(ctx, strWhich, pConfig, pError);
    return LoadRevision(ctx, strWhich.substr(0, nAt), strWhich.substr(nAt + 1), pConfig, pError);
}
} // namespace CtlHistory
