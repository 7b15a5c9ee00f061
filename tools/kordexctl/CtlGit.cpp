/*
 * Reads controllers over the network and stores what was read as one git commit, for a whole list
 * or for a single unit. Both entry points open the repository before contacting a controller, so
 * an unusable folder is reported early. They let go of the turn while they read and open the
 * repository again in a second turn for CommitRun. In the fleet run, pool workers fill one slot of
 * vReads per unit; the code after the pool turns the good slots into snapshots and the others into
 * lines for the commit message. Results are reported in list order, and the exit status is decided
 * last.
 */
#include "tools/kordexctl/CtlGit.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "common/Utf8Text.h"
#include "protocol/ConfigFile.h"
#include "tools/fleet/CtlPool.h"
#include "tools/fleet/CtlProgress.h"
#include "tools/kordexctl/CtlCommands.h"
#include "tools/kordexctl/CtlFleet.h"
#include "tools/kordexctl/CtlJson.h"
#include "tools/kordexctl/CtlUnitName.h"

namespace fs = std::filesystem;

namespace CtlGit
{
namespace
{
// Runs that write one repository take turns, with the repository's folder as the lock (an
// advisory lock on its descriptor, released when the run ends however it ends): backups at
// once, as the forks of an Ansible play make them, create the repository once and each puts
// its commit on top of the other's instead of failing because the branch moved. A run that
// holds the turn far longer than a commit takes (stopped, hung on a disk) is not waited for:
// after s_turnWait the run goes on without the turn, and the branch, which moves only from the
// commit a run started on, still keeps every commit.
constexpr auto s_turnWait = std::chrono::seconds(10);
// Scope guard for a run's turn on the repository. It may end up without the turn (folder not
// opened, lock refused, time run out) and tells nobody, so code inside the scope must not count on
// being alone.
class CRepoTurn
{
public:
    // Creates the folder first, because the lock needs something to open even before a repository
    // exists. If it cannot be opened, m_fd stays negative, the wait is skipped and the following
    // OpenRepo runs without the turn.
    explicit CRepoTurn(const std::string& strDir)
    {
        std::error_code ec;
        fs::create_directories(strDir, ec);
        // The lock belongs to the open file, so a copy inherited by a started program would keep
        // the turn; O_CLOEXEC closes it there.
        m_fd = ::open(strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const auto tpEnd = std::chrono::steady_clock::now() + s_turnWait;
        // Tries every 5 ms instead of blocking, as a blocking flock could not keep to the
        // deadline. A busy lock or a signal means another try; any other error, such as a file
        // system without locks, ends the wait at once.
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0 &&
               (errno == EINTR || errno == EWOULDBLOCK) && std::chrono::steady_clock::now() < tpEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~CRepoTurn()
    {
        // Closing the descriptor is what gives the turn back; there is no separate unlock.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice and end the turn early.
    CRepoTurn(const CRepoTurn&) = delete;
    CRepoTurn& operator=(const CRepoTurn&) = delete;

private:
    int m_fd = -1;
};

// What one unit's read gave. It starts as FAILED, so a slot that a worker leaves early counts as a
// failure and needs only a reason. The configuration is held by pointer, so it can move into a
// snapshot without being copied.
struct stREAD
{
    enum eKIND
    {
        OK,
        NOT_FOUND,
        FAILED,
    } eKind = FAILED;
    std::string strReason;
    stKORDEXIDENT ident{};
    std::unique_ptr<stKORDEXCONFIG> pConfig;
    std::string strConfigText;
    std::string strSettingsText;
};

// ReadConfirmed's return value only tells success from failure; nOpen is what separates a
// controller that was not found from one that failed in another way.
stREAD ReadUnit(const stCTLCONTEXT& ctx)
{
    stREAD read;
    read.pConfig = std::make_unique<stKORDEXCONFIG>();
    int nOpen = 0;
    if (CtlCommands::ReadConfirmed(ctx, &read.ident, read.pConfig.get(), &nOpen, &read.strReason) ==
        0)
    {
        // The files' texts are made here, on the unit's own thread.
        read.eKind = stREAD::OK;
        // Both texts come from the same read as the configuration, and CommitRun stores them as
        // they are instead of building them again under the turn.
        read.strConfigText = ConfigFile::BuildText(read.ident, *read.pConfig);
        read.strSettingsText = SettingsText(*read.pConfig);
    }
    else if (nOpen == CLinkSession::RESULT_NOT_FOUND)
    {
        read.eKind = stREAD::NOT_FOUND;
        read.strReason = "not found";
    }
    return read;
}

// The order of the tests matters: a first backup has no diff to look at, so bNew is asked before
// the diff. An equal diff on a changed unit means that only the header or the settings list
// differs. Three fields and one range give "changed: 3 settings, registers outside named fields".
std::string ChangeText(const stUNITCHANGE& change)
{
    if (!change.bChanged)
        return "unchanged";
    if (change.bNew)
        return "first backup";
    if (change.diff.Equal())
        return change.strHeader.empty() ? "settings list rewritten" : "header changed";
    const size_t nFields = change.diff.vFields.size();
    std::string str =
        "changed: " + std::to_string(nFields) + (nFields == 1 ? " setting" : " settings");
    if (!change.diff.vRanges.empty())
        str += ", registers outside named fields";
    return str;
}

// The run's end as the summary says it: never "no change" when nothing could be stored.
std::string CommitText(const stCOMMIT& commit, bool bStored, const std::string& strError)
{
    std::string str = commit.bCommitted ? "commit " + commit.strCommit
                      : bStored         ? "no change, no commit"
                                        : "nothing stored: " + strError;
    // CommitRun touches the working tree only once the branch holds the snapshots, so a tree error
    // is an addition to a stored result and not a replacement for it.
    if (bStored && !commit.strTreeError.empty())
        str += "; " + commit.strTreeError;
    return Utf8Text::Printable(str);
}

// The opening bracket alone has size 1, so a larger size means an element is already there and a
// comma is due. No notes give "[]".
std::string NotesJson(const stCOMMIT& commit)
{
    std::string str = "[";
    for (const std::string& strNote : commit.vNotes)
        str += (str.size() > 1 ? ", " : "") + CtlJson::Quote(strNote);
    return str + "]";
}

void PrintNotes(const stCTLCONTEXT& ctx, const stCOMMIT& commit)
{
    for (const std::string& strNote : commit.vNotes)
        *ctx.pOut << "note: " << Utf8Text::Printable(strNote) << "\n";
}
} // namespace

// Returns 0 only when the branch holds the snapshots, the working tree followed and every unit of
// the list was read. Units that failed do not stop the others from being committed.
int FleetBackup(const stCTLCONTEXT& ctx, const std::string& strList, int nJobs,
                const std::string& strDir, std::string* pError)
{
    std::vector<CtlFleet::stFLEETUNIT> vUnits;
    if (!CtlFleet::LoadList(strList, &vUnits, pError))
        return 1;
    {
        // The inner scope ends the turn before the reads start; otherwise slow controllers would
        // keep other runs waiting.
        CRepoTurn turn(strDir);
        if (!OpenRepo(strDir, true, pError))
            return 1;
    }
    // An empty strName marks a unit that cannot be backed up, with the reason in strNote. A note
    // beside a usable name is only added to the unit's result.
    const std::vector<CtlUnitName::stNAME> vNames = CtlUnitName::ForList(vUnits);

    // Sized before the pool starts, and the worker for unit i writes slot i alone, so the slots
    // need no lock and do not move while workers run.
    std::vector<stREAD> vReads(vUnits.size());
    {
        CCtlProgress progress(*ctx.pErr, ctx.bTerminal, ctx.bQuiet, "backing up");
        CtlPool::Run(
            0, vUnits.size(), nJobs,
            [&](size_t i)
            {
                if (vNames[i].strName.empty())
                {
                    // The kind stays FAILED and the controller is not contacted.
                    vReads[i].strReason = vNames[i].strNote;
                    return;
                }
                // Both output streams of the unit's context go to a sink of its own that is thrown
                // away. Units read side by side would otherwise mix their lines into the report or
                // break the JSON.
                std::ostringstream sink;
                stCTLCONTEXT unitCtx = ctx;
                unitCtx.strHost = vUnits[i].strAddress;
                // The address from the list picks the controller; a serial number from the
                // command's own context must not stand beside it.
                unitCtx.strSerial.clear();
                unitCtx.bQuiet = true;
                unitCtx.bTerminal = false;
                unitCtx.pOut = &sink;
                unitCtx.pErr = &sink;
                vReads[i] = ReadUnit(unitCtx);
            },
            [&](size_t nDone, size_t nAll) { progress.Update(nDone, nAll); });
        progress.Finish();
    }

    std::vector<stSNAPSHOT> vSnapshots;
    // Maps a list index to its snapshot, as units that failed have none. Reads of OK, FAILED, OK
    // give 0, SIZE_MAX, 1.
    std::vector<size_t> vSnapshotOf(vUnits.size(), SIZE_MAX);
    std::vector<std::string> vUnreachable;
    for (size_t i = 0; i < vUnits.size(); ++i)
    {
        // A unit without a usable name still needs something to be called in the commit message.
        const std::string strName =
            vNames[i].strName.empty() ? CtlFleet::BackupName(vUnits[i]) : vNames[i].strName;
        if (vReads[i].eKind == stREAD::OK)
        {
            vSnapshotOf[i] = vSnapshots.size();
            // The move empties the slot's configuration and texts. The report below uses only the
            // slot's kind and reason, which stay valid.
            vSnapshots.push_back({vNames[i].strName, vReads[i].ident, std::move(vReads[i].pConfig),
                                  std::move(vReads[i].strConfigText),
                                  std::move(vReads[i].strSettingsText)});
        }
        else
            vUnreachable.push_back(strName + " (" + Utf8Text::Printable(vUnits[i].strAddress) +
                                   "): " + Utf8Text::Printable(vReads[i].strReason));
    }
    stCOMMIT commit;
    std::string strCommitError;
    // With nothing read there is nothing to commit, and that is not a storage error: the run then
    // ends with the count of units not backed up.
    bool bDone = vSnapshots.empty();
    if (!bDone)
    {
        // Opened again in this run's turn: the branch is where the last run left it.
        CRepoTurn turn(strDir);
        RepoPtr pRepo = OpenRepo(strDir, true, &strCommitError);
        bDone = pRepo && CommitRun(pRepo.get(), vSnapshots, vUnreachable, &commit, &strCommitError);
    }
    // True when the branch holds every snapshot (committed now, or unchanged since); a commit
    // that was made holds them even when it could not be synced to the disk.
    const bool bStored = bDone || commit.bCommitted;

    int nOk = 0, nChanged = 0, nNotFound = 0, nFailed = 0;
    for (size_t i = 0; i < vUnits.size(); ++i)
    {
        const stREAD& read = vReads[i];
        std::string strResult, strText;
        if (read.eKind != stREAD::OK)
        {
            strResult = read.eKind == stREAD::NOT_FOUND ? "not_found" : "failed";
            strText = read.eKind == stREAD::NOT_FOUND ? "not found" : "failed: " + read.strReason;
            // The conditional picks which counter is raised. A unit raises exactly one of nOk,
            // nNotFound and nFailed, so the three add up to the length of the list.
            ++(read.eKind == stREAD::NOT_FOUND ? nNotFound : nFailed);
        }
        else if (!bStored)
        {
            // A unit that was read but not stored has no backup, so it counts as failed and
            // carries the store's error.
            strResult = "failed";
            strText = "failed: read, but not stored (" + strCommitError + ")";
            ++nFailed;
        }
        else
        {
            // The index is valid here: the read was OK, so a snapshot was made, and CommitRun
            // sizes vChanges to match the snapshots.
            const stUNITCHANGE& change = commit.vChanges[vSnapshotOf[i]];
            strResult = change.bChanged ? "changed" : "unchanged";
            strText = ChangeText(change);
            ++nOk;
            // Adds 0 or 1. Changed units are a part of nOk, not a group beside it.
            nChanged += change.bChanged;
        }
        if (read.eKind == stREAD::OK && !vNames[i].strNote.empty())
            strText += " (" + vNames[i].strNote + ")";
        if (ctx.bJson)
            *ctx.pOut << (i == 0 ? "{\"action\": \"backup\", \"units\": [\n" : ",\n") << "  {"
                      << CtlFleet::UnitJson(vUnits[i]) << ", \"unit\": "
                      << (vNames[i].strName.empty() ? "null" : CtlJson::Quote(vNames[i].strName))
                      << ", \"result\": \"" << strResult
                      << "\", \"text\": " << CtlJson::Quote(strText) << "}";
        else
            *ctx.pOut << CtlFleet::UnitTag(vUnits[i]) << " "
                      << Utf8Text::Printable(vNames[i].strName.empty() ? "-" : vNames[i].strName)
                      << ": " << Utf8Text::Printable(strText) << "\n";
    }
    if (ctx.bJson)
        *ctx.pOut << "\n], \"ok\": " << nOk << ", \"changed\": " << nChanged
                  << ", \"not_found\": " << nNotFound << ", \"failed\": " << nFailed
                  << ", \"commit\": "
                  << (commit.bCommitted ? CtlJson::Quote(commit.strCommit) : "null")
                  << ", \"stored\": " << CtlJson::Bool(bStored) << ", \"working_tree\": "
                  << (commit.strTreeError.empty() ? "null" : CtlJson::Quote(commit.strTreeError))
                  << ", \"notes\": " << NotesJson(commit) << "}\n";
    else
    {
        PrintNotes(ctx, commit);
        *ctx.pOut << "fleet backup: " << nOk << " ok (" << nChanged << " changed), " << nNotFound
                  << " not found, " << nFailed << " failed; "
                  << CommitText(commit, bStored, strCommitError) << "\n";
    }
    // The report above is already written in full, so an error return hides no unit's result. Only
    // one error reaches the caller: a failed store comes before a working tree left behind, and
    // that before missing units.
    if (!bStored)
    {
        *pError = strCommitError;
        return 1;
    }
    if (!commit.strTreeError.empty())
    {
        *pError = commit.strTreeError;
        return 1;
    }
    // With 5 units of which 4 were stored, the error reads "1 of 5 controllers were not backed
    // up".
    if (nOk != static_cast<int>(vUnits.size()))
    {
        *pError = std::to_string(vUnits.size() - nOk) + " of " + std::to_string(vUnits.size()) +
                  " controllers were not backed up";
        return 1;
    }
    return 0;
}

// Returns 2 for an unusable name, before the repository or the controller is touched, and 1 for
// failures after that.
int Backup(const stCTLCONTEXT& ctx, const std::string& strDir, const std::string& strUnit,
           std::string* pError)
{
    // A given name is cut like the fleet's names: a file system takes 255 bytes a name.
    const std::string strGiven = CtlUnitName::Given(strUnit);
    // The test is on strUnit as it was given: a name that Given cuts down to nothing is still
    // checked, not taken as no name at all.
    if (!strUnit.empty() && !CheckUnitName(strGiven, pError))
        return 2;
    {
        CRepoTurn turn(strDir);
        if (!OpenRepo(strDir, true, pError))
            return 1;
    }
    stREAD read = ReadUnit(ctx);
    if (read.eKind != stREAD::OK)
    {
        *pError = read.strReason;
        return 1;
    }
    // Made only after the read, because without a given name it comes from the controller's
    // identity, together with the host or, when that is empty, the serial number.
    const std::string strName =
        !strGiven.empty()
            ? strGiven
            : CtlUnitName::ForController(ConfigFile::DeviceNameUtf8(read.ident),
                                         ctx.strHost.empty() ? ctx.strSerial : ctx.strHost);
    std::vector<stSNAPSHOT> vSnapshots;
    vSnapshots.push_back({strName, read.ident, std::move(read.pConfig),
                          std::move(read.strConfigText), std::move(read.strSettingsText)});
    stCOMMIT commit;
    {
        CRepoTurn turn(strDir);
        RepoPtr pRepo = OpenRepo(strDir, true, pError);
        if (!pRepo || !CommitRun(pRepo.get(), vSnapshots, {}, &commit, pError))
            return 1;
    }
    // One snapshot went in, so a successful CommitRun leaves exactly one change.
    const stUNITCHANGE& change = commit.vChanges[0];
    if (ctx.bJson)
        *ctx.pOut << "{\"unit\": " << CtlJson::Quote(strName) << ", \"result\": \""
                  << (change.bChanged ? "changed" : "unchanged")
                  << "\", \"text\": " << CtlJson::Quote(ChangeText(change)) << ", \"commit\": "
                  << (commit.bCommitted ? CtlJson::Quote(commit.strCommit) : "null")
                  << ", \"working_tree\": "
                  << (commit.strTreeError.empty() ? "null" : CtlJson::Quote(commit.strTreeError))
                  << ", \"notes\": " << NotesJson(commit) << "}\n";
    else
    {
        PrintNotes(ctx, commit);
        *ctx.pOut << Utf8Text::Printable(strName) << ": " << ChangeText(change) << "; "
                  << CommitText(commit, true, "") << "\n";
    }
    // The commit stands at this point; the status is 1 because the files in the folder do not
    // match it.
    if (!commit.strTreeError.empty())
    {
        *pError = commit.strTreeError;
        return 1;
    }
    return 0;
}
} // namespace CtlGit
