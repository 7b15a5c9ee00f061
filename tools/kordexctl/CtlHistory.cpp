#include "tools/kordexctl/CtlHistory.h"

#include <filesystem>
#include <memory>

#include "protocol/history/BackupHistory.h"
#include "protocol/FactoryDefaults.h"
#include "tools/kordexctl/CtlDiff.h"
#include "tools/kordexctl/CtlGit.h"
#include "tools/kordexctl/CtlJson.h"
#include "tools/kordexctl/CtlNamed.h"

namespace CtlHistory
{
namespace
{
bool OpenForReading(const stCTLCONTEXT& ctx, CtlGit::RepoPtr* pRepo, std::string* pError)
{
    std::string strDir;
    if (!CtlGit::ResolveRepo(ctx.strGit, &strDir, pError))
        return false;
    *pRepo = CtlGit::OpenRepo(strDir, false, pError);
    return *pRepo != nullptr;
}
} // namespace

int History(const stCTLCONTEXT& ctx, const std::string& strUnit, std::string* pError)
{
    if (!CtlGit::CheckUnitName(strUnit, pError))
        return 2;
    CtlGit::RepoPtr pRepo;
    if (!OpenForReading(ctx, &pRepo, pError))
        return 1;
    std::vector<BackupHistory::stREVISION> vRevisions;
    if (!BackupHistory::UnitRevisions(pRepo.get(), strUnit, 0, true, &vRevisions, pError))
        return 1;
    std::ostream& out = *ctx.pOut;
    if (ctx.bJson)
        out << "[";
    size_t nShown = 0;
    for (const BackupHistory::stREVISION& rev : vRevisions)
    {
        CtlDiff::stDIFF diff;
        if (rev.pBefore != nullptr)
            diff = CtlDiff::Compare(*rev.pBefore, *rev.pAfter);
        // The header line names the controller and its firmware.
        const bool bHeader = !rev.bFirst && rev.strHeaderBefore != rev.strHeader;
        if (ctx.bJson)
        {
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
            for (const std::string& strLine : CtlGit::ChangeLines(diff, SIZE_MAX))
                out << "  " << strLine << "\n";
        }
        ++nShown;
    }
    if (ctx.bJson)
        out << (nShown == 0 ? "]\n" : "\n]\n");
    return 0;
}

bool LoadRevision(const stCTLCONTEXT& ctx, const std::string& strUnit, const std::string& strRev,
                  stKORDEXCONFIG* pConfig, std::string* pError)
{
    if (!CtlGit::CheckUnitName(strUnit, pError))
        return false;
    CtlGit::RepoPtr pRepo;
    if (!OpenForReading(ctx, &pRepo, pError))
        return false;
    return BackupHistory::LoadRevision(pRepo.get(), strUnit, strRev, pConfig, pError);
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
