/*
 * Carries out one action, restore, info, set or firmware, on the units of a list and prints one
 * combined report. Run checks what the units have in common, wraps the action in a function fn,
 * splits the list into stages and hands each stage to RunUnits, which calls fn on pool threads.
 * Each call opens its own connection and returns a stUNITRESULT into the slot of its unit. The
 * report is printed from those slots once the stages are through, so its order is that of the list
 * and not of completion.
 */
#include "tools/kordexctl/CtlFleetOps.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/TextFormat.h"
#include "common/Utf8Text.h"
#include "protocol/ConfigFile.h"
#include "protocol/firmware/FwPackage.h"
#include "protocol/firmware/Stm32Fw.h"
#include "tools/fleet/CtlPool.h"
#include "tools/fleet/CtlProgress.h"
#include "tools/kordexctl/CtlColumns.h"
#include "tools/kordexctl/CtlCommands.h"
#include "tools/kordexctl/CtlFleet.h"
#include "tools/kordexctl/CtlJson.h"
#include "tools/kordexctl/CtlNamed.h"

namespace CtlFleetOps
{
namespace
{
using CtlFleet::stFLEETUNIT;

// bOk starts as false, so a unit counts as successful only when its action says so. The three info
// strings are filled by Info on success alone, and the reports read them only when bOk is set.
struct stUNITRESULT
{
    bool bOk = false;
    std::string strText; // "ok ..." or the reason it failed
    // info: what the controller told about itself
    std::string strName;
    std::string strFirmware;
    std::string strHdmi;
};

using TextFormat::VersionText;

// Runs fn for every unit on nJobs threads; a unit's failure or slowness only occupies its own
// thread. fn gets a context for the unit whose output goes nowhere.
// Units nBegin..nEnd-1 only; the other results stay as they are.
void RunUnits(const stCTLCONTEXT& ctx, const std::vector<stFLEETUNIT>& vUnits, size_t nBegin,
              size_t nEnd, int nJobs, const std::string& strLabel,
              const std::function<stUNITRESULT(size_t, const stCTLCONTEXT&)>& fn,
              std::vector<stUNITRESULT>& vResults)
{
    // Progress goes to pErr, which keeps pOut for the report alone.
    CCtlProgress progress(*ctx.pErr, ctx.bTerminal, ctx.bQuiet, strLabel);
    CtlPool::Run(
        nBegin, nEnd, nJobs,
        [&](size_t i)
        {
            std::ostringstream sink;
            // The copy is private to this call, so pointing it at one unit cannot disturb the
            // others. The serial and file of the shared context are cleared because the unit is
            // chosen by its address.
            stCTLCONTEXT unitCtx = ctx;
            unitCtx.strHost = vUnits[i].strAddress;
            unitCtx.strSerial.clear();
            unitCtx.strFile.clear();
            unitCtx.bQuiet = true;
            // Units never print JSON themselves: Run builds the one JSON object from the results.
            unitCtx.bJson = false;
            unitCtx.bTerminal = false;
            unitCtx.pOut = &sink;
            unitCtx.pErr = &sink;
            // Needs vResults to have its full size already; each call then writes its own element
            // without a lock.
            vResults[i] = fn(i, unitCtx);
        },
        [&progress](size_t nDone, size_t nAll) { progress.Update(nDone, nAll); });
    progress.Finish();
}

stUNITRESULT Failed(std::string strReason)
{
    stUNITRESULT result;
    result.strText = std::move(strReason);
    return result;
}

stUNITRESULT Ok(std::string strText)
{
    stUNITRESULT result;
    result.bOk = true;
    result.strText = std::move(strText);
    return result;
}

// Reads only the identity, never the configuration.
stUNITRESULT Info(const stCTLCONTEXT& ctx)
{
    CCtlConnection conn(ctx);
    std::string strError;
    // Only a negative result is a failure; any other value means the connection can be used.
    if (conn.Open(&strError) < 0)
        return Failed(strError);
    stUNITRESULT result = Ok("reachable");
    // Held until the return, because ident refers to data owned by the connection, while the
    // strings in the result are made from it under the lock. Declared after conn, it is released
    // before conn is destroyed.
    auto lock = conn.Func().LockInfo();
    const stKORDEXIDENT& ident = *conn.Func().GetIdentity();
    result.strName = ConfigFile::DeviceNameUtf8(ident);
    result.strFirmware = VersionText(ident.byFwVersion);
    result.strHdmi = ConfigFile::HdmiModelUtf8(ident);
    return result;
}

// Applies the assignments to one controller. Run has already tested the words against a blank
// configuration; here they are checked again, this time on top of the values the controller holds
// now.
stUNITRESULT Set(const stCTLCONTEXT& ctx, const std::vector<std::string>& vAssignments)
{
    CCtlConnection conn(ctx);
    std::string strError;
    if (conn.Open(&strError) < 0)
        return Failed(strError);
    if (conn.IsFirmwareOnly())
        return Failed("firmware older than 2.0.0.0: no configuration");
    std::vector<CtlNamed::stCHANGE> vChanges;
    // The configuration is copied inside a short scope so that the lock is free again before
    // WriteLive uses the same connection.
    auto pWork = std::make_unique<stKORDEXCONFIG>();
    {
        auto lock = conn.Func().LockInfo();
        *pWork = *conn.Func().GetConfig();
    }
    // A failed Check skips WriteLive, so nothing is written when any assignment is rejected.
    // Either step leaves its reason in strError.
    if (!CtlNamed::Check(vAssignments, *pWork, &vChanges, &strError) ||
        CtlNamed::WriteLive(conn, vChanges, ctx, &strError) != 0)
        return Failed(strError);
    return Ok("ok, " + std::to_string(vChanges.size()) + " fields set and verified");
}


// fw is shared by all workers and must stay unchanged while they run; it is loaded once, in Run.
stUNITRESULT Firmware(const stCTLCONTEXT& ctx, const CSTM32Fw& fw, bool bIfDifferent)
{
    CCtlConnection conn(ctx);
    std::string strError;
    if (conn.Open(&strError) < 0)
        return Failed(strError);
    if (bIfDifferent)
    {
        uint32_t dwRunning = 0;
        {
            // The scope ends the lock before Upload works with the connection.
            auto lock = conn.Func().LockInfo();
            dwRunning = FwVersionValue(*conn.Func().GetIdentity());
        }
        if (dwRunning == fw.Version())
            return Ok("ok, runs " + VersionText(dwRunning) + " already");
    }
    if (CtlCommands::Upload(conn, fw, ctx, &strError) != 0)
        return Failed(strError);
    return Ok("ok, firmware " + VersionText(fw.Version()) + " uploaded");
}

// Row 0 is the heading, so unit i lands in row i + 1. A unit that failed shows "-" for what it
// could not tell, and its reason in the last column.
void PrintInfoTable(std::ostream& out, const std::vector<stFLEETUNIT>& vUnits,
                    const std::vector<stUNITRESULT>& vResults)
{
    std::vector<std::vector<std::string>> vRows = {
        {"PLACE", "ROOM", "ADDRESS", "NAME", "FIRMWARE", "HDMI MODEL", "REACHABLE"}};
    for (size_t i = 0; i < vUnits.size(); ++i)
    {
        const stUNITRESULT& r = vResults[i];
        vRows.push_back({vUnits[i].strPlace1, vUnits[i].strPlace2, vUnits[i].strAddress,
                         r.bOk ? r.strName : "-", r.bOk ? r.strFirmware : "-",
                         r.bOk ? r.strHdmi : "-", r.bOk ? "yes" : "no: " + r.strText});
    }
    CtlColumns::Print(out, std::move(vRows));
}
} // namespace

// Returns half-open index ranges that follow each other without gaps and cover every unit once.
// With 25 units, nFirst 2 and 30 percent, a batch is (25 * 30 + 99) / 100 = 8, giving 0-2, 2-10,
// 10-18 and 18-25. Without a positive nFirst there is a single range, whatever the other settings.
std::vector<std::pair<size_t, size_t>> Stages(size_t nUnits, const stSTAGES& stages)
{
    std::vector<std::pair<size_t, size_t>> vStages;
    if (stages.nFirst <= 0)
        return {{0, nUnits}};
    // A share is of the whole list, rounded up, and never less than one unit.
    const size_t nBatch =
        stages.nBatchPercent > 0
            ? std::max<size_t>(1, (nUnits * size_t(stages.nBatchPercent) + 99) / 100)
        : stages.nBatch > 0 ? size_t(stages.nBatch)
                            : size_t(stages.nFirst);
    size_t nBegin = 0;
    // nFirst sizes only the first range, then nBatch takes over. A percentage wins over a fixed
    // batch size, and with neither the first size repeats. Every size is at least 1, so the loop
    // always moves forward.
    for (size_t nSize = size_t(stages.nFirst); nBegin < nUnits; nSize = nBatch)
    {
        const size_t nEnd = std::min(nUnits, nBegin + nSize);
        vStages.emplace_back(nBegin, nEnd);
        nBegin = nEnd;
    }
    return vStages;
}

// vAction must hold the action, and for restore and firmware one more word, as both are read by
// index. Returns 0 when all units succeeded, 1 on a failure and 2 for an unknown action.
int Run(const stCTLCONTEXT& ctx, const std::string& strList, int nJobs,
        const std::vector<std::string>& vAction, bool bNetwork, const stSTAGES& stages,
        std::string* pError)
{
    std::vector<stFLEETUNIT> vUnits;
    if (!CtlFleet::LoadList(strList, &vUnits, pError))
        return 1;
    const std::string& strAction = vAction[0];
    const std::vector<std::string> vWords(vAction.begin() + 1, vAction.end());

    // The lambdas below capture locals of this function by reference, such as vFiles, vWords and
    // pFw. Anything they use must therefore be declared at this level and not inside a branch,
    // whose variables are gone by the time fn runs.
    std::function<stUNITRESULT(size_t, const stCTLCONTEXT&)> fn;
    std::string strLabel;
    // What every unit shares is checked before the first unit is touched.
    std::vector<std::string> vFiles;
    auto pFw = std::make_shared<CSTM32Fw>();
    if (strAction == "restore")
    {
        if (!std::filesystem::is_directory(vWords[0]))
        {
            *pError = "no backup folder " + vWords[0];
            return 1;
        }
        // The same naming as in the backup, so the list should be the one the backup was made
        // with, in the same order where places repeat.
        vFiles = CtlFleet::BackupFiles(vUnits, vWords[0]);
        strLabel = "restoring";
        fn = [&](size_t i, const stCTLCONTEXT& unitCtx)
        {
            // A missing file fails just this unit, before any connection to it is opened.
            if (!std::filesystem::is_regular_file(vFiles[i]))
                return Failed("no backup " + vFiles[i]);
            std::string strError;
            if (CtlCommands::Import(unitCtx, vFiles[i], bNetwork, &strError) != 0)
                return Failed(strError);
            return Ok("ok, restored from " + vFiles[i] + ", verified");
        };
    }
    else if (strAction == "info")
    {
        strLabel = "asking";
        fn = [](size_t, const stCTLCONTEXT& unitCtx)
        {
            stCTLCONTEXT infoCtx = unitCtx;
            infoCtx.bIdentityOnly = true;
            return Info(infoCtx);
        };
    }
    else if (strAction == "set")
    {
        std::vector<CtlNamed::stCHANGE> vChanges;
        // A blank configuration is enough to find faulty assignments before any controller is
        // contacted. The changes collected here are dropped; Set works them out anew for each
        // unit.
        auto pCheck = std::make_unique<stKORDEXCONFIG>();
        if (!CtlNamed::Check(vWords, *pCheck, &vChanges, pError))
        {
            *pError += "; no controller was changed";
            return 1;
        }
        strLabel = "setting";
        fn = [&](size_t, const stCTLCONTEXT& unitCtx) { return Set(unitCtx, vWords); };
    }
    else if (strAction == "firmware")
    {
        // Loaded once for the whole fleet, so a bad package ends the run before the first upload.
        const FwPackage::stFWPACKAGE package =
            FwPackage::Load(vWords[0], CtlCommands::DataFolder(), *pFw);
        if (package.nResult != FwPackage::FWP_OK)
        {
            *pError = vWords[0] + ": " + FwPackage::ResultText(package.nResult);
            return 1;
        }
        strLabel = "uploading";
        fn = [&](size_t, const stCTLCONTEXT& unitCtx)
        { return Firmware(unitCtx, *pFw, stages.bIfDifferent); };
    }
    else
    {
        *pError = "unknown fleet action " + strAction;
        return 2;
    }

    // A staged rollout runs its batches one after the other and starts none after a batch in
    // which a unit failed; one batch of everything otherwise.
    const auto vStages = Stages(vUnits.size(), strAction == "firmware" ? stages : stSTAGES{});
    // Full size from the start, as RunUnits writes by index.
    std::vector<stUNITRESULT> vResults(vUnits.size());
    std::vector<size_t> vBatchOf(vUnits.size(), 0);
    size_t nStopped = 0; // the batch after which the rollout stopped, 1-based; 0 = ran through
    for (size_t nStage = 0; nStage < vStages.size(); ++nStage)
    {
        const auto [nBegin, nEnd] = vStages[nStage];
        // Set for units that are never started too, so the report can show which batch they
        // belonged to.
        for (size_t i = nBegin; i < nEnd; ++i)
            vBatchOf[i] = nStage + 1;
        // The remaining batches still get results. With batches of 2, 8, 8 and 7 units and a
        // failure in the second, nStopped is 2 and units 10 to 24 are marked as not started.
        if (nStopped != 0)
        {
            for (size_t i = nBegin; i < nEnd; ++i)
                vResults[i] = Failed("not started: the rollout stopped after batch " +
                                     std::to_string(nStopped) + ", in which a unit failed");
            continue;
        }
        RunUnits(ctx, vUnits, nBegin, nEnd, nJobs, strLabel, fn, vResults);
        // Judged when the whole batch has finished, so a failure does not cut short the other
        // units in it. A single stage has nothing after it to hold back.
        if (vStages.size() > 1 &&
            std::any_of(vResults.begin() + ptrdiff_t(nBegin), vResults.begin() + ptrdiff_t(nEnd),
                        [](const stUNITRESULT& r) { return !r.bOk; }))
            nStopped = nStage + 1;
    }
    const size_t nOk = static_cast<size_t>(
        std::count_if(vResults.begin(), vResults.end(), [](const auto& r) { return r.bOk; }));
    std::ostream& out = *ctx.pOut;
    if (ctx.bJson)
    {
        out << "{\"action\": " << CtlJson::Quote(strAction) << ", \"units\": [";
        for (size_t i = 0; i < vUnits.size(); ++i)
        {
            const stUNITRESULT& r = vResults[i];
            out << (i == 0 ? "\n" : ",\n") << "  {" << CtlFleet::UnitJson(vUnits[i])
                << ", \"ok\": " << CtlJson::Bool(r.bOk);
            // Batch details appear only when the run was split into more than one stage.
            if (vStages.size() > 1)
                out << ", \"batch\": " << vBatchOf[i];
            if (strAction == "info")
            {
                out << ", \"reachable\": " << CtlJson::Bool(r.bOk);
                if (r.bOk)
                    out << ", \"name\": " << CtlJson::Quote(r.strName)
                        << ", \"firmware\": " << CtlJson::Quote(r.strFirmware)
                        << ", \"hdmi_model\": " << CtlJson::Quote(r.strHdmi);
            }
            // The key depends on the outcome: "text" for a success, "reason" for a failure.
            out << ", \"" << (r.bOk ? "text" : "reason") << "\": " << CtlJson::Quote(r.strText)
                << "}";
        }
        // Units that were not started are included in the failed count.
        out << "\n], \"ok\": " << nOk << ", \"failed\": " << vUnits.size() - nOk;
        if (vStages.size() > 1)
            out << ", \"batches\": " << vStages.size() << ", \"stopped_after_batch\": " << nStopped;
        out << "}\n";
    }
    else
    {
        if (strAction == "info")
            PrintInfoTable(out, vUnits, vResults);
        else
            for (size_t i = 0; i < vUnits.size(); ++i)
                out << CtlFleet::UnitTag(vUnits[i]) << ": "
                    << Utf8Text::Printable(vResults[i].bOk ? vResults[i].strText
                                                           : "failed: " + vResults[i].strText)
                    << "\n";
        out << "fleet " << strAction << ": " << nOk << " ok, " << vUnits.size() - nOk << " failed";
        // A failure in the last batch also sets nStopped, so "stopped after batch 4 of 4" can
        // appear although no unit was held back.
        if (nStopped != 0)
            out << "; stopped after batch " << nStopped << " of " << vStages.size();
        out << "\n";
    }
    if (nOk == vUnits.size())
        return 0;
    *pError = std::to_string(vUnits.size() - nOk) + " of " + std::to_string(vUnits.size()) +
              " controllers failed (" + strAction + ")";
    return 1;
}
} // namespace CtlFleetOps
