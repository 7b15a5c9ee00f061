/*
 * Exports the configuration of each listed unit into one folder and reports how each went. Backup
 * loads the list, settles all file names, then lets pool workers export, each filling the result
 * slot of its own unit. Only after the pool is done and the folder is synced does it print, in
 * list order. BackupFiles also serves the fleet restore, so a change to its naming changes which
 * files a restore looks for.
 */
#include "tools/kordexctl/CtlFleet.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "common/Utf8Text.h"
#include "protocol/ConfigFile.h"
#include "protocol/catalog/FieldCatalog.h"
#include "protocol/history/BackupHistory.h"
#include "tools/fleet/CtlPool.h"
#include "tools/fleet/CtlProgress.h"
#include "tools/kordexctl/CtlCommands.h"
#include "tools/kordexctl/CtlJson.h"

namespace CtlFleet
{
namespace
{
// Starts as FAILED, so a slot that was never filled cannot count as a backup.
struct stRESULT
{
    enum eKIND
    {
        OK,
        NOT_FOUND,
        FAILED,
    } eKind = FAILED;
    std::string strText;
};
} // namespace

std::string UnitJson(const stFLEETUNIT& unit)
{
    // Has no surrounding braces, so that callers can append their own members to the same object.
    return "\"place\": " + CtlJson::Quote(unit.strPlace1) + ", \"room\": " +
           CtlJson::Quote(unit.strPlace2) + ", \"address\": " + CtlJson::Quote(unit.strAddress);
}

std::string UnitTag(const stFLEETUNIT& unit)
{
    return "[" + Utf8Text::Printable(unit.strPlace1) + "::" + Utf8Text::Printable(unit.strPlace2) +
           "] " + Utf8Text::Printable(unit.strAddress);
}

// BackupFiles relies on the extension being exactly four characters long.
std::string BackupName(const stFLEETUNIT& unit)
{
    return BackupHistory::UnitName(unit.strPlace1, unit.strPlace2, unit.strAddress) + ".env";
}

std::vector<std::string> BackupFiles(const std::vector<stFLEETUNIT>& vUnits,
                                     const std::string& strDir)
{
    // Two units at the same place get their own files.
    std::vector<std::string> vFiles;
    std::set<std::string> setUsed;
    for (const stFLEETUNIT& unit : vUnits)
    {
        std::string strName = BackupName(unit);
        // insert() reports false in second while the name is taken, so n grows until a free one is
        // found. The suffix goes in front of ".env".
        for (int n = 2; !setUsed.insert(strName).second; ++n)
            strName = BackupName(unit).insert(BackupName(unit).size() - 4, "-" + std::to_string(n));
        vFiles.push_back((std::filesystem::path(strDir) / strName).string());
    }
    return vFiles;
}

int Backup(const stCTLCONTEXT& ctx, const std::string& strList, int nJobs,
           const std::string& strDir, std::string* pError)
{
    std::vector<stFLEETUNIT> vUnits;
    if (!LoadList(strList, &vUnits, pError))
        return 1;
    std::error_code ec;
    // The error code is not looked at; the directory test below decides, so a folder that already
    // exists is fine.
    std::filesystem::create_directories(strDir, ec);
    if (!std::filesystem::is_directory(strDir))
    {
        *pError = "cannot create the folder " + strDir;
        return 1;
    }

    // Settled before any worker starts, so that no two units write to the same file.
    const std::vector<std::string> vFiles = BackupFiles(vUnits, strDir);

    // Sized up front: workers write to separate elements and the vector never reallocates under
    // them.
    std::vector<stRESULT> vResults(vUnits.size());
    CCtlProgress progress(*ctx.pErr, ctx.bTerminal, ctx.bQuiet, "backing up");
    CtlPool::Run(
        0, vUnits.size(), nJobs,
        [&](size_t i)
        {
            // Each unit works on its own copy of the context, selected by address alone. Its
            // output goes to a local sink, since messages from parallel exports would otherwise
            // mix with the report.
            stCTLCONTEXT unitCtx = ctx;
            unitCtx.strHost = vUnits[i].strAddress;
            unitCtx.strSerial.clear();
            unitCtx.bQuiet = true;
            std::ostringstream sink;
            unitCtx.pOut = &sink;
            unitCtx.pErr = &sink;
            int nOpen = 0;
            std::string strError;
            stRESULT& result = vResults[i];
            // The false leaves out the sync per file; the folder sync after the pool covers them
            // all. On failure nOpen tells a controller that was not found from other errors.
            if (CtlCommands::ExportTo(unitCtx, vFiles[i], &nOpen, &strError, false) == 0)
            {
                result.eKind = stRESULT::OK;
                result.strText = "ok " + vFiles[i];
            }
            else if (nOpen == CLinkSession::RESULT_NOT_FOUND)
            {
                result.eKind = stRESULT::NOT_FOUND;
                result.strText = "not found";
            }
            else
            {
                result.eKind = stRESULT::FAILED;
                result.strText = "failed: " + strError;
            }
        },
        [&progress](size_t nDone, size_t nAll) { progress.Update(nDone, nAll); });
    progress.Finish();
    // The files go to the disk together, before any of them is reported as backed up.
    if (ConfigFile::SyncFolder(strDir) != 1)
        for (stRESULT& result : vResults)
            if (result.eKind == stRESULT::OK)
                result = {stRESULT::FAILED, "failed: the backup could not be written to the disk"};

    int nOk = 0, nNotFound = 0, nFailed = 0;
    for (size_t i = 0; i < vUnits.size(); ++i)
    {
        if (ctx.bJson)
            *ctx.pOut << (i == 0 ? "{\"action\": \"backup\", \"units\": [\n" : ",\n")
                      << "  {" << UnitJson(vUnits[i]) << ", \"result\": \""
                      << (vResults[i].eKind == stRESULT::OK          ? "ok"
                          : vResults[i].eKind == stRESULT::NOT_FOUND ? "not_found"
                                                                     : "failed")
                      << "\", \"text\": " << CtlJson::Quote(vResults[i].strText) << "}";
        else
            *ctx.pOut << UnitTag(vUnits[i]) << ": " << Utf8Text::Printable(vResults[i].strText)
                      << "\n";
        (vResults[i].eKind == stRESULT::OK          ? nOk
         : vResults[i].eKind == stRESULT::NOT_FOUND ? nNotFound
                                                    : nFailed)++;
    }
    if (ctx.bJson)
        *ctx.pOut << "\n], \"ok\": " << nOk << ", \"not_found\": " << nNotFound
                  << ", \"failed\": " << nFailed << "}\n";
    else
        *ctx.pOut << "fleet backup: " << nOk << " ok, " << nNotFound << " not found, "
                  << nFailed << " failed\n";
    // Units not found count against success too: 7 ok, 2 not found and 1 failed out of 10 gives "3
    // of 10 controllers were not backed up".
    if (nOk == static_cast<int>(vUnits.size()))
        return 0;
    *pError = std::to_string(vUnits.size() - nOk) + " of " + std::to_string(vUnits.size()) +
              " controllers were not backed up";
    return 1;
}
} // namespace CtlFleet
