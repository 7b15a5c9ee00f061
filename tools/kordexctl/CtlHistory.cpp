#include "tools/kordexctl/CtlHistory.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include <git2.h>

#include "protocol/ConfigFile.h"
#include "protocol/FactoryDefaults.h"
#include "tools/kordexctl/CtlDiff.h"
#include "tools/kordexctl/CtlGit.h"
#include "tools/kordexctl/CtlJson.h"
#include "tools/kordexctl/CtlNamed.h"
#include "tools/kordexctl/CtlUnitMatch.h"

namespace CtlHistory
{
namespace
{
std::string GitError(const std::string& strWhat)
{
    const git_error* pError = git_error_last();
    return strWhat + (pError != nullptr && pError->message != nullptr
                          ? std::string(": ") + pError->message
                          : std::string());
}

// The unit's configuration file in a commit's tree. Returns 1 when there, 0 when the commit
// has none, -1 on a read error.
int CommitConfig(git_repository* pRepo, const git_commit* pCommit, const std::string& strUnit,
                 git_oid* pOid, stKORDEXCONFIG* pConfig, std::string* pHeader = nullptr)
{
    git_tree* pTree = nullptr;
    if (git_commit_tree(&pTree, pCommit) != 0)
        return -1;
    const git_tree_entry* pEntry = git_tree_entry_byname(pTree, (strUnit + ".cfg").c_str());
    int nResult = 0;
    if (pEntry != nullptr)
    {
        git_oid_cpy(pOid, git_tree_entry_id(pEntry));
        git_blob* pBlob = nullptr;
        nResult = -1;
        if (pConfig == nullptr)
            nResult = 1;
        else if (git_blob_lookup(&pBlob, pRepo, pOid) == 0)
        {
            const std::string_view text(static_cast<const char*>(git_blob_rawcontent(pBlob)),
                                        static_cast<size_t>(git_blob_rawsize(pBlob)));
            std::memset(pConfig, 0, sizeof(*pConfig));
            nResult = ConfigFile::ParseText(text, nullptr, pConfig) == ConfigFile::CF_OK ? 1 : -1;
            if (pHeader != nullptr)
                *pHeader = std::string(text.substr(0, text.find_first_of("\r\n")));
            git_blob_free(pBlob);
        }
    }
    git_tree_free(pTree);
    return nResult;
}

std::string TimeText(const git_time& when)
{
    // The committer's own clock and offset, as git log shows them.
    const std::time_t t = static_cast<std::time_t>(when.time) + when.offset * 60;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char sz[64];
    const int nOffset = when.offset < 0 ? -when.offset : when.offset;
    std::snprintf(sz, sizeof(sz), "%04d-%02d-%02d %02d:%02d:%02d %c%02d%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  when.offset < 0 ? '-' : '+', nOffset / 60, nOffset % 60);
    return sz;
}

// "PLACE/ROOM" asks for a unit by its list entry; anything else must be a plain unit name.
bool CheckAsked(const std::string& strAsked, std::string* pError)
{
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
    std::set<std::string> setNames;
    auto collect = [&setNames](const git_commit* pFrom)
    {
        git_tree* pTree = nullptr;
        if (git_commit_tree(&pTree, pFrom) != 0)
            return false;
        for (size_t i = 0; i < git_tree_entrycount(pTree); ++i)
        {
            const std::string strEntry = git_tree_entry_name(git_tree_entry_byindex(pTree, i));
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
        std::unique_ptr<git_revwalk, void (*)(git_revwalk*)> walk(pWalk, git_revwalk_free);
        if (git_revwalk_push_head(pWalk) == 0)
            for (git_oid oid; git_revwalk_next(&oid, pWalk) == 0;)
            {
                git_commit* pEach = nullptr;
                if (git_commit_lookup(&pEach, pRepo, &oid) != 0)
                    return false;
                const bool bOk = collect(pEach);
                git_commit_free(pEach);
                if (!bOk)
                    return false;
            }
    }
    pvNames->assign(setNames.begin(), setNames.end());
    return true;
}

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
    std::vector<std::string> vUnits;
    if (!UnitNames(pRepo.get(), nullptr, &vUnits))
    {
        *pError = GitError("cannot read the history");
        return 1;
    }
    if (git_repository_head_unborn(pRepo.get()) == 1)
    {
        *pError = "the repository has no backup yet";
        return 1;
    }
    const CtlUnitMatch::stMATCH match = CtlUnitMatch::Find(strAsked, vUnits);
    if (match.strUnit.empty())
    {
        *pError = match.strProblem;
        return 1;
    }
    const std::string& strUnit = match.strUnit;
    git_revwalk* pWalk = nullptr;
    if (git_revwalk_new(&pWalk, pRepo.get()) != 0)
    {
        *pError = GitError("cannot walk the history");
        return 1;
    }
    std::unique_ptr<git_revwalk, void (*)(git_revwalk*)> walk(pWalk, git_revwalk_free);
    git_revwalk_sorting(pWalk, GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
    if (git_revwalk_push_head(pWalk) != 0)
    {
        *pError = "the repository has no backup yet";
        return 1;
    }
    std::ostream& out = *ctx.pOut;
    auto pThis = std::make_unique<stKORDEXCONFIG>();
    auto pBefore = std::make_unique<stKORDEXCONFIG>();
    size_t nShown = 0;
    bool bAny = false;
    if (ctx.bJson)
        out << "[";
    for (git_oid oid; git_revwalk_next(&oid, pWalk) == 0;)
    {
        git_commit* pCommit = nullptr;
        if (git_commit_lookup(&pCommit, pRepo.get(), &oid) != 0)
        {
            *pError = GitError("cannot read a commit");
            return 1;
        }
        std::unique_ptr<git_commit, void (*)(git_commit*)> commit(pCommit, git_commit_free);
        git_oid oidThis{}, oidBefore{};
        const int nThis = CommitConfig(pRepo.get(), pCommit, strUnit, &oidThis, nullptr);
        if (nThis < 0)
        {
            *pError = GitError("cannot read a commit's tree");
            return 1;
        }
        if (nThis == 0)
            continue;
        bAny = true;
        // A commit changed the unit when its first parent held another file or none.
        git_commit* pParent = nullptr;
        int nBefore = 0;
        if (git_commit_parentcount(pCommit) > 0)
        {
            if (git_commit_parent(&pParent, pCommit, 0) != 0)
            {
                *pError = GitError("cannot read a commit's parent");
                return 1;
            }
            nBefore = CommitConfig(pRepo.get(), pParent, strUnit, &oidBefore, nullptr);
        }
        if (nBefore == 1 && git_oid_equal(&oidThis, &oidBefore))
        {
            git_commit_free(pParent);
            continue;
        }
        std::string strHeaderThis, strHeaderBefore;
        CommitConfig(pRepo.get(), pCommit, strUnit, &oidThis, pThis.get(), &strHeaderThis);
        CtlDiff::stDIFF diff;
        const bool bFirst = nBefore != 1;
        if (!bFirst && CommitConfig(pRepo.get(), pParent, strUnit, &oidBefore, pBefore.get(),
                                    &strHeaderBefore) == 1)
            diff = CtlDiff::Compare(*pBefore, *pThis);
        // The header line names the controller and its firmware.
        const bool bHeader = !bFirst && strHeaderBefore != strHeaderThis;
        git_commit_free(pParent);

        char szId[GIT_OID_HEXSZ + 1];
        git_oid_tostr(szId, sizeof(szId), &oid);
        const std::string strTime = TimeText(git_commit_committer(pCommit)->when);
        if (ctx.bJson)
        {
            out << (nShown == 0 ? "\n" : ",\n") << "  {\"commit\": \"" << szId
                << "\", \"time\": " << CtlJson::Quote(strTime)
                << ", \"first\": " << CtlJson::Bool(bFirst);
            if (bHeader)
                out << ", \"header\": {\"a\": " << CtlJson::Quote(strHeaderBefore)
                    << ", \"b\": " << CtlJson::Quote(strHeaderThis) << "}";
            out << ", \"fields\": [";
            for (size_t i = 0; i < diff.vFields.size(); ++i)
                out << (i == 0 ? "" : ", ")
                    << "{\"name\": " << CtlJson::Quote(diff.vFields[i].pField->strName)
                    << ", \"a\": " << CtlNamed::ValueJson(*pBefore, *diff.vFields[i].pField)
                    << ", \"b\": " << CtlNamed::ValueJson(*pThis, *diff.vFields[i].pField) << "}";
            out << "], \"ranges\": [";
            for (size_t i = 0; i < diff.vRanges.size(); ++i)
                out << (i == 0 ? "" : ", ") << "{\"first\": " << diff.vRanges[i].wFirst
                    << ", \"last\": " << diff.vRanges[i].wLast << "}";
            out << "]}";
        }
        else
        {
            out << szId << "  " << strTime << "\n";
            if (bFirst)
                out << "  first backup\n";
            if (bHeader)
                out << "  header: " << strHeaderBefore << " -> " << strHeaderThis << "\n";
            for (const std::string& strLine : CtlGit::ChangeLines(diff, SIZE_MAX))
                out << "  " << strLine << "\n";
        }
        ++nShown;
    }
    if (ctx.bJson)
        out << (nShown == 0 ? "]\n" : "\n]\n");
    if (!bAny)
    {
        *pError = "the repository holds no backup of " + strUnit;
        return 1;
    }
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
    git_object* pObject = nullptr;
    if (git_revparse_single(&pObject, pRepo.get(), strRev.c_str()) != 0)
    {
        *pError = GitError("no revision " + strRev);
        return false;
    }
    git_object* pPeeled = nullptr;
    const int nPeel = git_object_peel(&pPeeled, pObject, GIT_OBJECT_COMMIT);
    git_object_free(pObject);
    if (nPeel != 0)
    {
        *pError = GitError(strRev + " is not a commit");
        return false;
    }
    std::unique_ptr<git_object, void (*)(git_object*)> peeled(pPeeled, git_object_free);
    const auto* pCommit = reinterpret_cast<git_commit*>(pPeeled);
    std::vector<std::string> vUnits;
    if (!UnitNames(pRepo.get(), pCommit, &vUnits))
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
    const std::string& strUnit = match.strUnit;
    git_oid oid{};
    const int nResult = CommitConfig(pRepo.get(), pCommit, strUnit, &oid, pConfig);
    if (nResult != 1)
    {
        *pError = "cannot read " + strUnit + ".cfg at " + strRev;
        return false;
    }
    return true;
}

bool LoadSide(const stCTLCONTEXT& ctx, const std::string& strWhich, stKORDEXCONFIG* pConfig,
              std::string* pError)
{
    if (strWhich == "defaults")
    {
        FactoryDefaults::ToConfig(pConfig);
        return true;
    }
    std::error_code ec;
    const size_t nAt = strWhich.rfind('@');
    if (strWhich == "live" || nAt == std::string::npos || std::filesystem::exists(strWhich, ec))
        return CtlNamed::LoadSource(ctx, strWhich, pConfig, pError);
    return LoadRevision(ctx, strWhich.substr(0, nAt), strWhich.substr(nAt + 1), pConfig, pError);
}
} // namespace CtlHistory
