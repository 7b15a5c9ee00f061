/*
 * Reads a git repository in which each controller's settings are kept as one text file, NAME.cfg,
 * in the top folder, and turns its commits into lists of units and revisions. A caller finds the
 * folder with ResolveRepo, opens it with OpenRepo, which also starts libgit2, and passes the
 * resulting handle to Units, LoadRevision or UnitRevisions. The last two fetch the file through
 * CommitConfig, the one place that goes from a commit to parsed settings. Failures come back as a
 * false or null result with a text in pError, which must point to a string. UnitName and
 * UnitOfController tie a live controller to a unit name.
 */
#include "protocol/history/BackupHistory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>

#include <git2.h>

#include "protocol/ConfigFile.h"
#include "protocol/catalog/FieldCatalog.h"

namespace fs = std::filesystem;

namespace BackupHistory
{
namespace
{
// Returns a copy rather than a view because the callers free the blob that the text lies in soon
// afterwards. A text without a line end is returned whole.
std::string HeaderOf(std::string_view text)
{
    return std::string(text.substr(0, text.find_first_of("\r\n")));
}

// Bytes a unit's name may take: a file name's 255 less an extension and a repeat number.

std::string SafeNamePart(const std::string& str)
{
    // Works byte by byte, so the bytes of a multi-byte UTF-8 character, all 0x80 or above, pass
    // unchanged. "Hall/2:B" becomes "Hall_2_B".
    std::string strOut;
    for (char c : str)
    {
        const auto by = static_cast<unsigned char>(c);
        const bool bBad = by < 0x20 || by == 0x7F ||
                          std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        strOut += bBad ? '_' : c;
    }
    // No leading dots: the name must not become "..", ".", or a hidden file.
    while (!strOut.empty() && (strOut.front() == '.' || strOut.front() == ' '))
        strOut.erase(0, 1);
    // A part made of dots and spaces alone is already empty here, and the caller has to cope with
    // an empty result.
    while (!strOut.empty() && (strOut.back() == '.' || strOut.back() == ' '))
        strOut.pop_back();
    return strOut;
}

// A null message counts as an empty one, and a message without a line feed is its own subject.
std::string SubjectOf(const char* pszMessage)
{
    const std::string_view text = pszMessage != nullptr ? pszMessage : "";
    return std::string(text.substr(0, text.find('\n')));
}
} // namespace

void stREPODELETER::operator()(git_repository* pRepo) const
{
    git_repository_free(pRepo);
}

// call_once lets several threads get here together: one runs the initialisation and the others
// wait until it is complete.
void InitLibrary()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { git_libgit2_init(); });
}

// libgit2 keeps its last error per thread, so this has to run on the thread whose call failed and
// before another failing call replaces the text. With no error recorded the result is strWhat
// alone.
std::string GitError(const std::string& strWhat)
{
    const git_error* pError = git_error_last();
    return strWhat + (pError != nullptr && pError->message != nullptr
                          ? std::string(": ") + pError->message
                          : std::string());
}

// Guards the names that become NAME.cfg in a tree lookup. The empty test has to come first, since
// front() needs a character. The cast to unsigned char keeps UTF-8 bytes, negative where char is
// signed, from counting as control characters. pError is written only on refusal.
bool CheckUnitName(const std::string& strUnit, std::string* pError)
{
    std::string strWhy;
    if (strUnit.empty())
        strWhy = "is empty";
    else if (strUnit.find('/') != std::string::npos || strUnit.find('\\') != std::string::npos)
        strWhy = "holds a slash and would name a file outside the repository's top folder";
    else if (strUnit.front() == '.')
        strWhy = "starts with a dot";
    else if (std::any_of(strUnit.begin(), strUnit.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        strWhy = "holds control characters";
    else
        return true;
    *pError = "the unit name \"" + strUnit + "\" " + strWhy + "; refused";
    return false;
}

// With bCreate false this opens what is there and changes nothing on disk. With it true, a missing
// or empty folder becomes a new repository, while a folder that holds other files is refused. The
// file system calls take an error code so that they report trouble through their result instead of
// throwing.
RepoPtr OpenRepo(const std::string& strDir, bool bCreate, std::string* pError)
{
    InitLibrary();
    std::error_code ec;
    const bool bExists = fs::exists(strDir, ec);
    if (bExists && !fs::is_directory(strDir, ec))
    {
        *pError = strDir + " is not a folder";
        return nullptr;
    }
    git_repository* pRepo = nullptr;
    if (bExists)
    {
        // Exactly this folder: a folder inside some other repository is not that repository.
        const int nResult =
            git_repository_open_ext(&pRepo, strDir.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr);
        if (nResult == 0)
            return RepoPtr(pRepo);
        // Just the "no repository here" result may lead on to creating one. Any other error means
        // that something is there but cannot be opened, and initialising over it must not happen.
        if (nResult != GIT_ENOTFOUND)
        {
            *pError = GitError("cannot open the repository " + strDir);
            return nullptr;
        }
        if (!bCreate)
        {
            *pError = strDir + " is not a git repository";
            return nullptr;
        }
        // is_empty returns false on an error, so a folder that cannot be listed is refused like a
        // full one.
        if (!fs::is_empty(strDir, ec))
        {
            *pError = strDir + " is neither a git repository nor empty; refused (give a "
                               "repository or an empty or new folder)";
            return nullptr;
        }
    }
    else if (!bCreate)
    {
        *pError = "there is no backup repository at " + strDir;
        return nullptr;
    }
    // The 0 asks for a repository with a working tree, not a bare one.
    if (git_repository_init(&pRepo, strDir.c_str(), 0) != 0)
    {
        *pError = GitError("cannot create a repository in " + strDir);
        return nullptr;
    }
    return RepoPtr(pRepo);
}

// The sources are tried in order: the given folder, the environment variable, then the
// configuration file; an empty value counts as not set. The folder itself is not looked at here,
// that is left to OpenRepo.
bool ResolveRepo(const std::string& strGiven, std::string* pDir, std::string* pError)
{
    if (!strGiven.empty())
    {
        *pDir = strGiven;
        return true;
    }
    if (const char* psz = std::getenv("KORDEX_BACKUP_GIT"); psz != nullptr && *psz != 0)
    {
        *pDir = psz;
        return true;
    }
    const char* pszConf = std::getenv("KORDEX_BACKUP_CONF");
    const std::string strConf =
        pszConf != nullptr && *pszConf != 0 ? pszConf : "/etc/kordex/backup.conf";
    // A file that cannot be opened yields no lines, so it ends in the same error as a file without
    // the key.
    std::ifstream in(strConf);
    for (std::string strLine; std::getline(in, strLine);)
    {
        const std::string strKey = "KORDEX_BACKUP_GIT=";
        // The key must start the line and be followed directly by '=', so indented or
        // commented-out settings are passed over.
        if (!strLine.starts_with(strKey))
            continue;
        std::string strValue = strLine.substr(strKey.size());
        while (!strValue.empty() && (strValue.back() == ' ' || strValue.back() == '\r'))
            strValue.pop_back();
        // Trailing blanks had to go first, or the closing quote would not be the last character.
        // The size test keeps a lone quote from being taken for both ends. A line ending in
        // ="/srv/cfg" plus a space gives /srv/cfg.
        if (strValue.size() >= 2 && (strValue.front() == '"' || strValue.front() == '\'') &&
            strValue.back() == strValue.front())
            strValue = strValue.substr(1, strValue.size() - 2);
        // An empty value does not end the search; a later line with the same key may still supply
        // the folder.
        if (!strValue.empty())
        {
            *pDir = strValue;
            return true;
        }
    }
    *pError = "give the backup repository with --git DIR (or KORDEX_BACKUP_GIT in " + strConf + ")";
    return false;
}

// Returns 1 when the commit holds the unit's file, 0 when it does not and -1 when something could
// not be read or parsed. pOidOut must point to a git_oid and is written only if the file is there.
// With a null pConfig the file's id is all that is fetched: the content is not read and pHeader
// stays untouched, which makes comparing commits cheap.
int CommitConfig(git_repository* pRepo, const git_commit* pCommit, const std::string& strUnit,
                 void* pOidOut, stKORDEXCONFIG* pConfig, std::string* pHeader)
{
    auto* pOid = static_cast<git_oid*>(pOidOut);
    git_tree* pTree = nullptr;
    if (git_commit_tree(&pTree, pCommit) != 0)
        return -1;
    const git_tree_entry* pEntry = git_tree_entry_byname(pTree, (strUnit + ".cfg").c_str());
    int nResult = 0;
    if (pEntry != nullptr)
    {
        // The id is copied because the entry belongs to the tree, which is freed below.
        git_oid_cpy(pOid, git_tree_entry_id(pEntry));
        git_blob* pBlob = nullptr;
        nResult = -1;
        if (pConfig == nullptr)
            nResult = 1;
        else if (git_blob_lookup(&pBlob, pRepo, pOid) == 0)
        {
            const std::string_view text(static_cast<const char*>(git_blob_rawcontent(pBlob)),
                                        static_cast<size_t>(git_blob_rawsize(pBlob)));
            // Clears whatever the caller's struct held, so no old value can remain in a field the
            // parser does not set.
            std::memset(pConfig, 0, sizeof(*pConfig));
            // The header is filled in below even when the parse fails, so a -1 result can still
            // come with a header.
            nResult = ConfigFile::ParseText(text, nullptr, pConfig) == ConfigFile::CF_OK ? 1 : -1;
            if (pHeader != nullptr)
                *pHeader = HeaderOf(text);
            git_blob_free(pBlob);
        }
    }
    git_tree_free(pTree);
    return nResult;
}

// strRev may be any expression git's revision syntax knows, such as HEAD~2 or a tag name. On
// failure pConfig may already have been cleared or partly filled, so its content counts only after
// a true result.
bool LoadRevision(git_repository* pRepo, const std::string& strUnit, const std::string& strRev,
                  stKORDEXCONFIG* pConfig, std::string* pError)
{
    if (!CheckUnitName(strUnit, pError))
        return false;
    git_object* pObject = nullptr;
    if (git_revparse_single(&pObject, pRepo, strRev.c_str()) != 0)
    {
        *pError = GitError("no revision " + strRev);
        return false;
    }
    // Peeling follows an annotated tag to its commit and makes the cast below valid. It hands out
    // an object of its own, so both objects need freeing.
    git_object* pPeeled = nullptr;
    const int nPeel = git_object_peel(&pPeeled, pObject, GIT_OBJECT_COMMIT);
    git_object_free(pObject);
    if (nPeel != 0)
    {
        *pError = GitError(strRev + " is not a commit");
        return false;
    }
    git_oid oid{};
    const int nResult =
        CommitConfig(pRepo, reinterpret_cast<git_commit*>(pPeeled), strUnit, &oid, pConfig);
    git_object_free(pPeeled);
    if (nResult != 1)
    {
        *pError = nResult == 0 ? "the backup at " + strRev + " holds no unit " + strUnit
                               : "cannot read " + strUnit + ".cfg at " + strRev;
        return false;
    }
    return true;
}

// Lists the units of the newest commit, not those that only older commits hold. The contents are
// not parsed, so a file with unreadable settings is still listed with its first line.
bool Units(git_repository* pRepo, std::vector<stUNIT>* pvUnits, std::string* pError)
{
    pvUnits->clear();
    git_object* pObject = nullptr;
    if (git_revparse_single(&pObject, pRepo, "HEAD^{tree}") != 0)
        return true; // no commit yet: no unit
    const auto* pTree = reinterpret_cast<const git_tree*>(pObject);
    bool bOk = true;
    for (size_t i = 0; i < git_tree_entrycount(pTree) && bOk; ++i)
    {
        const git_tree_entry* pEntry = git_tree_entry_byindex(pTree, i);
        const std::string_view strName = git_tree_entry_name(pEntry);
        // The size test keeps the unsigned subtraction from wrapping on short names. "Plant.cfg"
        // has 9 characters and gives the first 5, "Plant"; a bare ".cfg" gives an empty name and
        // is skipped below.
        std::string strUnit(strName.substr(0, strName.size() >= 4 ? strName.size() - 4 : 0));
        std::string strIgnored;
        if (strName.size() <= 4 || !strName.ends_with(".cfg") ||
            !CheckUnitName(strUnit, &strIgnored))
            continue;
        git_blob* pBlob = nullptr;
        if (git_blob_lookup(&pBlob, pRepo, git_tree_entry_id(pEntry)) != 0)
        {
            *pError = GitError("cannot read " + std::string(strName));
            bOk = false;
            break;
        }
        const std::string_view text(static_cast<const char*>(git_blob_rawcontent(pBlob)),
                                    static_cast<size_t>(git_blob_rawsize(pBlob)));
        pvUnits->push_back({std::move(strUnit), HeaderOf(text)});
        git_blob_free(pBlob);
    }
    git_object_free(pObject);
    // Git orders entries by full file name, where "A-1.cfg" precedes "A.cfg" because '-' sorts
    // before '.'. Sorting without the extension puts "A" before "A-1".
    std::sort(pvUnits->begin(), pvUnits->end(),
              [](const stUNIT& a, const stUNIT& b) { return a.strUnit < b.strUnit; });
    return bOk;
}

// Joins place and room with an underscore, or takes whichever is not empty: "Plant 1" and "Room/2"
// give "Plant 1_Room_2". The result passes CheckUnitName. It need not be unique, since "A/B" and
// "A:B" both become "A_B".
std::string UnitName(const std::string& strPlace, const std::string& strRoom,
                     const std::string& strAddress)
{
    std::string strName = SafeNamePart(strPlace);
    const std::string strPart2 = SafeNamePart(strRoom);
    if (!strPart2.empty())
        strName += (strName.empty() ? "" : "_") + strPart2;
    if (strName.empty())
        strName = SafeNamePart(strAddress);
    // A file system takes 255 bytes a name: a long place is cut on a character boundary, with
    // room for an extension and a repeat number.
    strName.resize(FieldCatalog::Utf8Fit(strName, s_nMaxNameBytes));
    // The cut may have left a dot or blank at the end that stood in the middle before, so the end
    // is trimmed once more.
    while (!strName.empty() && (strName.back() == '.' || strName.back() == ' '))
        strName.pop_back();
    return strName.empty() ? "controller" : strName;
}

// A unit named after the controller's place wins over a match by device name. An empty result
// means that no unit fits or that the choice is not clear.
std::string UnitOfController(const std::vector<stUNIT>& vUnits, const std::string& strPlaceUnit,
                             const std::string& strDeviceName)
{
    for (const stUNIT& unit : vUnits)
        if (!strPlaceUnit.empty() && unit.strUnit == strPlaceUnit)
            return unit.strUnit;
    if (strDeviceName.empty())
        return {};
    // The header is "/* NAME-vA.B.CCDD Configuration File */".
    const std::string strStart = "/* " + strDeviceName + "-v";
    std::string strFound;
    for (const stUNIT& unit : vUnits)
        if (unit.strHeader.starts_with(strStart))
        {
            // Two units with the same device name cannot be told apart by their headers, so
            // neither is picked.
            if (!strFound.empty())
                return {};
            strFound = unit.strUnit;
        }
    return strFound;
}

// nOffset is in minutes east of UTC. Time 0 with offset -210 gives "1969-12-31 20:30:00 -0330".
std::string TimeText(int64_t nTime, int nOffset)
{
    // The committer's own clock and offset, as git log shows them.
    const std::time_t t = static_cast<std::time_t>(nTime) + nOffset * 60;
    std::tm tm{};
    // The offset is already added, so the UTC conversion is the right one; a local conversion
    // would shift the time again by this machine's zone.
    gmtime_r(&t, &tm);
    char sz[64];
    const int nAbs = nOffset < 0 ? -nOffset : nOffset;
    std::snprintf(sz, sizeof(sz), "%04d-%02d-%02d %02d:%02d:%02d %c%02d%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  nOffset < 0 ? '-' : '+', nAbs / 60, nAbs % 60);
    return sz;
}

// Walks from HEAD, children before parents, and lists the commits that changed the unit's file. If
// the file's ids from newest to oldest are b, b, a, the newest commit is left out and the other
// two are listed, the oldest with bFirst set. On a false result the list may hold the revisions
// gathered so far.
bool UnitRevisions(git_repository* pRepo, const std::string& strUnit, size_t nMax, bool bConfigs,
                   std::vector<stREVISION>* pvRevisions, std::string* pError)
{
    pvRevisions->clear();
    if (!CheckUnitName(strUnit, pError))
        return false;
    git_revwalk* pWalk = nullptr;
    if (git_revwalk_new(&pWalk, pRepo) != 0)
    {
        *pError = GitError("cannot walk the history");
        return false;
    }
    std::unique_ptr<git_revwalk, void (*)(git_revwalk*)> walk(pWalk, git_revwalk_free);
    git_revwalk_sorting(pWalk, GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
    if (git_revwalk_push_head(pWalk) != 0)
    {
        *pError = "the repository has no backup yet";
        return false;
    }
    bool bAny = false;
    for (git_oid oid; git_revwalk_next(&oid, pWalk) == 0;)
    {
        // The limit counts revisions listed, not commits walked; 0 means no limit.
        if (nMax != 0 && pvRevisions->size() >= nMax)
            break;
        git_commit* pCommit = nullptr;
        if (git_commit_lookup(&pCommit, pRepo, &oid) != 0)
        {
            *pError = GitError("cannot read a commit");
            return false;
        }
        std::unique_ptr<git_commit, void (*)(git_commit*)> commit(pCommit, git_commit_free);
        git_oid oidThis{}, oidBefore{};
        const int nThis = CommitConfig(pRepo, pCommit, strUnit, &oidThis, nullptr);
        if (nThis < 0)
        {
            *pError = GitError("cannot read a commit's tree");
            return false;
        }
        // A commit that removed the file is therefore no revision, and one that brings it back
        // later counts as a first one.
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
                return false;
            }
            nBefore = CommitConfig(pRepo, pParent, strUnit, &oidBefore, nullptr);
        }
        // Holds the parent to the end of this round, because its settings are read again further
        // down. It stays null for a root commit.
        std::unique_ptr<git_commit, void (*)(git_commit*)> parent(pParent, git_commit_free);
        // Git derives a blob's id from its content, so equal ids mean an unchanged file and
        // nothing has to be read.
        if (nBefore == 1 && git_oid_equal(&oidThis, &oidBefore))
            continue;

        stREVISION rev;
        char szId[GIT_OID_HEXSZ + 1];
        rev.strCommit = git_oid_tostr(szId, sizeof(szId), &oid);
        const git_time& when = git_commit_committer(pCommit)->when;
        rev.nTime = when.time;
        rev.nOffset = when.offset;
        rev.strTime = TimeText(when.time, when.offset);
        rev.strSubject = SubjectOf(git_commit_message(pCommit));
        rev.bFirst = nBefore != 1;
        // The header lines are read always: they name the controller and its firmware.
        rev.pAfter = std::make_unique<stKORDEXCONFIG>();
        // This reads and parses the file even when bConfigs is false, so a listed revision that
        // cannot be parsed ends the call in either case.
        if (CommitConfig(pRepo, pCommit, strUnit, &oidThis, rev.pAfter.get(), &rev.strHeader) != 1)
        {
            *pError = "cannot read " + strUnit + ".cfg of commit " + rev.strCommit;
            return false;
        }
        if (!rev.bFirst)
        {
            rev.pBefore = std::make_unique<stKORDEXCONFIG>();
            // An earlier file that cannot be parsed does not end the call. The revision stays with
            // a null pBefore although bFirst is false, so users must test the pointer and not rely
            // on bFirst.
            if (CommitConfig(pRepo, pParent, strUnit, &oidBefore, rev.pBefore.get(),
                             &rev.strHeaderBefore) != 1)
                rev.pBefore.reset();
        }
        // Dropping the settings here keeps a long history small in memory, while the header lines
        // stay.
        if (!bConfigs)
        {
            rev.pAfter.reset();
            rev.pBefore.reset();
        }
        pvRevisions->push_back(std::move(rev));
    }
    if (!bAny)
    {
        *pError = "the repository holds no backup of " + strUnit;
        return false;
    }
    return true;
}
} // namespace BackupHistory
