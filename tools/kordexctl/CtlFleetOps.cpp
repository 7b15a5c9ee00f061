#include "tools/kordexctl/CtlFleetOps.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/Utf8Text.h"
#include "protocol/ConfigFile.h"
#include "protocol/firmware/FwPackage.h"
#include "protocol/firmware/Stm32Fw.h"
#include "tools/kordexctl/CtlCommands.h"
#include "tools/kordexctl/CtlFleet.h"
#include "tools/kordexctl/CtlJson.h"
#include "tools/kordexctl/CtlNamed.h"
#include "tools/kordexctl/CtlProgress.h"

namespace CtlFleetOps
{
namespace
{
using CtlFleet::stFLEETUNIT;

struct stUNITRESULT
{
    bool bOk = false;
    std::string strText; // "ok ..." or the reason it failed
    // info: what the controller told about itself
    std::string strName;
    std::string strFirmware;
    std::string strHdmi;
};

std::string VersionText(const uint8_t* pby)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%d.%d.%d.%d", pby[0], pby[1], pby[2], pby[3]);
    return sz;
}

// Runs fn for every unit on nJobs threads; a unit's failure or slowness only occupies its own
// thread. fn gets a context for the unit whose output goes nowhere.
std::vector<stUNITRESULT> RunUnits(const stCTLCONTEXT& ctx, const std::vector<stFLEETUNIT>& vUnits,
                                   int nJobs, const std::string& strLabel,
                                   const std::function<stUNITRESULT(size_t, const stCTLCONTEXT&)>& fn)
{
    std::vector<stUNITRESULT> vResults(vUnits.size());
    std::atomic<size_t> nNext{0};
    std::mutex mtxProgress;
    size_t nDone = 0;
    CCtlProgress progress(*ctx.pErr, ctx.bTerminal, ctx.bQuiet, strLabel);
    auto worker = [&]
    {
        for (size_t i = nNext++; i < vUnits.size(); i = nNext++)
        {
            std::ostringstream sink;
            stCTLCONTEXT unitCtx = ctx;
            unitCtx.strHost = vUnits[i].strAddress;
            unitCtx.strSerial.clear();
            unitCtx.strFile.clear();
            unitCtx.bQuiet = true;
            unitCtx.bJson = false;
            unitCtx.bTerminal = false;
            unitCtx.pOut = &sink;
            unitCtx.pErr = &sink;
            vResults[i] = fn(i, unitCtx);
            std::lock_guard<std::mutex> lock(mtxProgress);
            progress.Update(++nDone, vUnits.size());
        }
    };
    std::vector<std::thread> vThreads;
    const size_t nThreads = std::min<size_t>(static_cast<size_t>(nJobs), vUnits.size());
    for (size_t i = 0; i < nThreads; ++i)
        vThreads.emplace_back(worker);
    for (std::thread& th : vThreads)
        th.join();
    progress.Finish();
    return vResults;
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

stUNITRESULT Info(const stCTLCONTEXT& ctx)
{
    CCtlConnection conn(ctx);
    std::string strError;
    if (conn.Open(&strError) < 0)
        return Failed(strError);
    stUNITRESULT result = Ok("reachable");
    auto lock = conn.Func().LockInfo();
    const stKORDEXIDENT& ident = *conn.Func().GetIdentity();
    result.strName = ConfigFile::DeviceNameUtf8(ident);
    result.strFirmware = VersionText(ident.byFwVersion);
    result.strHdmi = ConfigFile::HdmiModelUtf8(ident);
    return result;
}

stUNITRESULT Set(const stCTLCONTEXT& ctx, const std::vector<std::string>& vAssignments)
{
    CCtlConnection conn(ctx);
    std::string strError;
    if (conn.Open(&strError) < 0)
        return Failed(strError);
    if (conn.IsFirmwareOnly())
        return Failed("firmware older than 2.0.0.0: no configuration");
    std::vector<CtlNamed::stCHANGE> vChanges;
    auto pWork = std::make_unique<stKORDEXCONFIG>();
    {
        auto lock = conn.Func().LockInfo();
        *pWork = *conn.Func().GetConfig();
    }
    if (!CtlNamed::Check(vAssignments, *pWork, &vChanges, &strError) ||
        CtlNamed::WriteLive(conn, vChanges, ctx, &strError) != 0)
        return Failed(strError);
    return Ok("ok, " + std::to_string(vChanges.size()) + " fields set and verified");
}

stUNITRESULT Firmware(const stCTLCONTEXT& ctx, const CSTM32Fw& fw)
{
    CCtlConnection conn(ctx);
    std::string strError;
    if (conn.Open(&strError) < 0)
        return Failed(strError);
    if (CtlCommands::Upload(conn, fw, ctx, &strError) != 0)
        return Failed(strError);
    return Ok("ok, firmware " + VersionText(std::array<uint8_t, 4>{
                                                static_cast<uint8_t>(fw.Version() >> 24),
                                                static_cast<uint8_t>(fw.Version() >> 16),
                                                static_cast<uint8_t>(fw.Version() >> 8),
                                                static_cast<uint8_t>(fw.Version())}
                                                .data()) +
              " uploaded");
}

void PrintInfoTable(std::ostream& out, const std::vector<stFLEETUNIT>& vUnits,
                    const std::vector<stUNITRESULT>& vResults)
{
    std::vector<std::array<std::string, 7>> vRows = {
        {"PLACE", "ROOM", "ADDRESS", "NAME", "FIRMWARE", "HDMI MODEL", "REACHABLE"}};
    for (size_t i = 0; i < vUnits.size(); ++i)
    {
        const stUNITRESULT& r = vResults[i];
        vRows.push_back({vUnits[i].strPlace1, vUnits[i].strPlace2, vUnits[i].strAddress,
                         r.bOk ? r.strName : "-", r.bOk ? r.strFirmware : "-",
                         r.bOk ? r.strHdmi : "-", r.bOk ? "yes" : "no: " + r.strText});
    }
    for (auto& row : vRows)
        for (std::string& strCell : row)
            strCell = Utf8Text::Printable(strCell);
    std::array<size_t, 7> anWidth{};
    for (const auto& row : vRows)
        for (size_t c = 0; c < row.size(); ++c)
            anWidth[c] = std::max(anWidth[c], row[c].size());
    for (const auto& row : vRows)
    {
        std::string strLine;
        for (size_t c = 0; c < row.size(); ++c)
        {
            strLine += row[c];
            if (c + 1 < row.size())
                strLine.resize(strLine.size() + anWidth[c] - row[c].size() + 2, ' ');
        }
        out << strLine << "\n";
    }
}
} // namespace

int Run(const stCTLCONTEXT& ctx, const std::string& strList, int nJobs,
        const std::vector<std::string>& vAction, bool bNetwork, std::string* pError)
{
    std::vector<stFLEETUNIT> vUnits;
    if (!CtlFleet::LoadList(strList, &vUnits, pError))
        return 1;
    const std::string& strAction = vAction[0];
    const std::vector<std::string> vWords(vAction.begin() + 1, vAction.end());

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
        vFiles = CtlFleet::BackupFiles(vUnits, vWords[0]);
        strLabel = "restoring";
        fn = [&](size_t i, const stCTLCONTEXT& unitCtx)
        {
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
        const FwPackage::stFWPACKAGE package =
            FwPackage::Load(vWords[0], CtlCommands::DataFolder(), *pFw);
        if (package.nResult != FwPackage::FWP_OK)
        {
            *pError = vWords[0] + ": " + FwPackage::ResultText(package.nResult);
            return 1;
        }
        strLabel = "uploading";
        fn = [&](size_t, const stCTLCONTEXT& unitCtx) { return Firmware(unitCtx, *pFw); };
    }
    else
    {
        *pError = "unknown fleet action " + strAction;
        return 2;
    }

    const std::vector<stUNITRESULT> vResults = RunUnits(ctx, vUnits, nJobs, strLabel, fn);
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
            if (strAction == "info")
            {
                out << ", \"reachable\": " << CtlJson::Bool(r.bOk);
                if (r.bOk)
                    out << ", \"name\": " << CtlJson::Quote(r.strName)
                        << ", \"firmware\": " << CtlJson::Quote(r.strFirmware)
                        << ", \"hdmi_model\": " << CtlJson::Quote(r.strHdmi);
            }
            out << ", \"" << (r.bOk ? "text" : "reason") << "\": " << CtlJson::Quote(r.strText)
                << "}";
        }
        out << "\n], \"ok\": " << nOk << ", \"failed\": " << vUnits.size() - nOk << "}\n";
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
        out << "fleet " << strAction << ": " << nOk << " ok, " << vUnits.size() - nOk
            << " failed\n";
    }
    if (nOk == vUnits.size())
        return 0;
    *pError = std::to_string(vUnits.size() - nOk) + " of " + std::to_string(vUnits.size()) +
              " controllers failed (" + strAction + ")";
    return 1;
}
} // namespace CtlFleetOps
