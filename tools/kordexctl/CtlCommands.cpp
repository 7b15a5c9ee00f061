/*
 * Carries out commands on one controller: report, confirmed export, import, firmware upload,
 * clock, and raw register reads and writes. A command opens its own CCtlConnection through
 * OpenReady, queues requests on the connection's CKordexFunc and waits for the answers. It returns
 * 0 on success, 1 on failure and, for raw reads and writes, 2 when its words are unusable, with
 * the reason in *pError. The configuration record is shared with the link's receiving thread, so
 * it is read and changed under LockInfo. Results go to pOut; progress, notes and warnings go to
 * pErr, so that JSON output stays parseable.
 */
#include "tools/kordexctl/CtlCommands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/DataPaths.h"
#include "common/TextFormat.h"
#include "protocol/ConfigFile.h"
#include "protocol/ConfigImport.h"
#include "protocol/ConfirmRead.h"
#include "protocol/ImportRun.h"
#include "protocol/LiveStatus.h"
#include "protocol/firmware/FwPackage.h"
#include "protocol/firmware/FwUpload.h"
#include "tools/fleet/CtlProgress.h"
#include "tools/kordexctl/CtlJson.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace CtlCommands
{
namespace
{
// Three attempts of 1000 ms each and some room for the loop.
constexpr auto s_answerTimeout = 5s;
// The firmware upload gives up on its own after six failures per block; this only guards
// against a controller that falls silent in a way the link does not notice.
constexpr auto s_fwStallTimeout = 15s;
using TextFormat::VersionText;


using TextFormat::Hex4;

// Passes on the result of Open, except that a firmware-only link counts as a failure with a reason
// when bNeedConfig is set. Callers that pass true compare the result with RESULT_READY; those that
// pass false reject negative results and so can also work on a firmware-only link.
int OpenReady(CCtlConnection& conn, bool bNeedConfig, std::string* pError)
{
    const int nResult = conn.Open(pError);
    if (nResult < 0)
        return nResult;
    if (bNeedConfig && conn.IsFirmwareOnly())
    {
        *pError = "the controller's firmware is older than 2.0.0.0 and has no configuration "
                  "to read; only a firmware update is possible";
        return CLinkSession::RESULT_FIRMWARE_ONLY;
    }
    return nResult;
}

const char* MotorText(int n)
{
    switch (n)
    {
    case 0:
        return "stopped";
    case 1:
        return "up";
    case 2:
        return "down";
    default:
        return "?";
    }
}

// Prints from the decoded state, not from raw registers. Preset, mode and projector inputs are
// shown one higher than decoded, so nMode 0 prints as "mode #1", while the HDMI routes are printed
// as they are.
void PrintStatus(std::ostream& out, const stKORDEXCONFIG& config)
{
    const LiveStatus::stSTATE state = LiveStatus::Decode(config);
    char sz[160];
    std::snprintf(sz, sizeof(sz), "system:      %s, start preset #%d, mode #%d\n",
                  state.bOn ? "on" : "off", state.bPreset2 ? 2 : 1, state.nMode + 1);
    out << sz;
    // The array takes its size from LiveStatus, so a larger s_nProjectors needs a label added
    // here; otherwise the new entry is a null pointer handed to %s. The channel names below depend
    // on s_nLevels in the same way.
    static const char* const s_apszProjectors[LiveStatus::s_nProjectors] = {
        "projector:  ", "projector 1:", "projector 2:"};
    for (int p = 0; p < LiveStatus::s_nProjectors; ++p)
    {
        const LiveStatus::stPROJECTOR& projector = state.aProjectors[size_t(p)];
        std::snprintf(sz, sizeof(sz), "%s %s, input #%d, picture %s\n", s_apszProjectors[p],
                      projector.bPower ? "on" : "off", projector.nInput + 1,
                      projector.bCut ? "cut" : "shown");
        out << sz;
    }
    std::snprintf(sz, sizeof(sz),
                  "hdmi out:    #1 <- in %d, #2 <- in %d, #3 <- in %d, #4 <- in %d\n",
                  state.anRoutes[0], state.anRoutes[1], state.anRoutes[2], state.anRoutes[3]);
    out << sz;
    std::snprintf(sz, sizeof(sz), "motors:      #1 %s, #2 %s\n", MotorText(state.anMotors[0]),
                  MotorText(state.anMotors[1]));
    out << sz;
    out << "volumes:    ";
    static const char* const s_apszChannels[LiveStatus::s_nLevels] = {
        "mode 1", "mode 2", "mode 3", "mode 4", "mode 5", "mic 1", "mic 2"};
    for (int i = 0; i < LiveStatus::s_nLevels; ++i)
    {
        // The low seven bits are the level and the top bit is the mute flag: 0x85 prints as "5
        // (muted)". The separator below counts on seven channels, with a comma after the first six
        // and a line end after the last.
        const uint8_t byLevel = state.abyLevels[size_t(i)];
        std::snprintf(sz, sizeof(sz), " %s %d%s%s", s_apszChannels[i], byLevel & 0x7F,
                      (byLevel & 0x80) ? " (muted)" : "", i < 6 ? "," : "\n");
        out << sz;
    }
}

// Reads every block of the confirmation again until each is confirmed or given up. The reads
// are queued at once; every answer is taken on the link's receiving thread, under the record
// lock, right after it was stored, and a block whose reads differ is queued again from there.
// The wait ends as soon as nothing is awaited, the link is lost, or no read is left in flight.
bool ConfirmReads(CCtlConnection& conn, const stCTLCONTEXT& ctx, CConfirmRead& confirm,
                  const char* pszWhat, std::string* pError)
{
    CKordexFunc& func = conn.Func();
    // The handler is installed before the first read is queued, so that no answer can arrive
    // without being counted.
    conn.SetDirect(
        [&](int nMsg, int32_t nResult)
        {
            if (nMsg != KMSG_READ)
                return false;
            auto lock = func.LockInfo();
            const stKORDEXCONFIG* pConfig = func.GetConfig();
            if (pConfig == nullptr)
                return false;
            // The result of a read answer is the register address it was for, which is how the
            // block is found; the bytes themselves are taken from the record.
            confirm.OnAnswer(static_cast<uint32_t>(nResult), *pConfig);
            // The repeat reads are queued while the lock is still held. The wait below takes the
            // same lock, so it can't look at the queue between an answer and its repeat and
            // mistake that gap for a stall.
            for (const auto& range : confirm.TakeReads())
                func.ReadBlock(range.wAddress, range.wCount);
            return false;
        },
        nullptr);
    {
        // confirm is used by this thread and the link's thread, so the lock covers the whole first
        // batch. An answer that comes early waits here until all of these reads are queued.
        auto lock = func.LockInfo();
        for (const auto& range : confirm.TakeReads())
            func.ReadBlock(range.wAddress, range.wCount);
    }
    bool bStalled = false;
    bool bDone = false;
    {
        CCtlProgress progress(*ctx.pErr, ctx.bTerminal, ctx.bQuiet, pszWhat);
        auto ended = [&]
        {
            auto lock = func.LockInfo();
            progress.Update(confirm.BlockCount() - confirm.Pending().size(), confirm.BlockCount());
            // Completion is tested before the queue: after the last confirmed block the queue may
            // well be empty too, and that must not count as a stall.
            if (confirm.IsDone())
                return true;
            IKordexLink* pLink = func.ActiveLink();
            bStalled = pLink == nullptr || pLink->QueuedFrames() == 0;
            return bStalled;
        };
        bDone = conn.Wait(ended, ctx.connectTimeout, pError);
    }
    // The handler refers to locals of this call and to the caller's confirm, so it has to be gone
    // before either ends.
    conn.SetDirect(nullptr, nullptr);
    auto lock = func.LockInfo();
    // The wait also succeeds when the reads stalled, so bDone alone does not mean that the blocks
    // were settled. Blocks that ran out of reads are settled too, and they are reported as failed
    // here.
    if (bDone && !bStalled)
    {
        const auto vFailed = confirm.Failed();
        if (vFailed.empty())
            return true;
        *pError = std::string(pszWhat) + ": the reads of " + CConfirmRead::AddressList(vFailed) +
                  " never agreed twice in " + std::to_string(CConfirmRead::s_nMaxReads) + " reads";
        return false;
    }
    // The list is made before Abandon() so that the message names the blocks that were open when
    // the wait ended.
    const std::string strPending = CConfirmRead::AddressList(confirm.Pending());
    confirm.Abandon();
    if (bStalled)
        *pError = std::string(pszWhat) + ": no read in flight for " + strPending;
    else
        *pError = std::string(pszWhat) + ": " + *pError + " (unconfirmed: " + strPending + ")";
    return false;
}
} // namespace

std::string DataFolder()
{
    return DataPaths::UserDataFolder();
}

// Takes one to eight hex digits, with or without 0x, so the value fits in 32 bits: "1F" and "0x1F"
// both give 31. A bare "0x" is refused as empty. On failure *pdwAddress is left alone.
bool ParseAddress(const std::string& str, uint32_t* pdwAddress)
{
    std::string strHex = str;
    if (strHex.starts_with("0x") || strHex.starts_with("0X"))
        strHex.erase(0, 2);
    if (strHex.empty() || strHex.size() > 8)
        return false;
    // Each character is checked because strtoul by itself would accept leading blanks or a sign
    // and quietly stop at the first bad character.
    for (char c : strHex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    *pdwAddress = static_cast<uint32_t>(std::strtoul(strHex.c_str(), nullptr, 16));
    return true;
}

// Unlike an address, a count without 0x is decimal: "10" is ten and "0x10" sixteen.
bool ParseCount(const std::string& str, uint32_t* pdwCount)
{
    if (str.starts_with("0x") || str.starts_with("0X"))
        return ParseAddress(str, pdwCount);
    // Nine decimal digits reach 999999999 at most, which fits in 32 bits; a tenth digit could
    // overflow.
    if (str.empty() || str.size() > 9)
        return false;
    for (char c : str)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    *pdwCount = static_cast<uint32_t>(std::strtoul(str.c_str(), nullptr, 10));
    return true;
}

// Separators are dropped before the digits are paired, so they need not fall between bytes:
// "12:34", "1234" and "1 234" all give 0x12 0x34. An 0x prefix is refused because x is not a hex
// digit. The output vector is replaced only when the whole text is good.
bool ParseHexBytes(const std::string& str, std::vector<uint8_t>* pvBytes)
{
    std::string strDigits;
    for (char c : str)
    {
        if (c == ' ' || c == ':' || c == ',' || c == '-' || c == '\t')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        strDigits += c;
    }
    // An odd number of digits would leave half a byte, so "12 3" is refused, as is text with no
    // digits at all.
    if (strDigits.empty() || strDigits.size() % 2 != 0)
        return false;
    pvBytes->clear();
    for (size_t i = 0; i < strDigits.size(); i += 2)
        pvBytes->push_back(
            static_cast<uint8_t>(std::strtoul(strDigits.substr(i, 2).c_str(), nullptr, 16)));
    return true;
}

// Writes 16 bytes to a line, each line with its address, the hex bytes and their text. Twenty
// bytes give two lines, the second with 4 bytes and 12 gaps of three blanks, so that its text
// column starts below the first one's. Zero bytes give an empty string.
std::string HexDump(uint32_t dwAddress, const uint8_t* pBytes, size_t nCount)
{
    std::string str;
    char sz[16];
    for (size_t nLine = 0; nLine < nCount; nLine += 16)
    {
        // Four digits are the minimum, not a limit: an address above FFFF prints in full and, with
        // eight digits, the colon and the terminator, still fits in sz.
        std::snprintf(sz, sizeof(sz), "%.4X:", static_cast<unsigned>(dwAddress + nLine));
        str += sz;
        std::string strText;
        for (size_t i = nLine; i < nLine + 16; ++i)
        {
            if (i < nCount)
            {
                std::snprintf(sz, sizeof(sz), " %.2X", pBytes[i]);
                str += sz;
                strText += std::isprint(pBytes[i]) ? static_cast<char>(pBytes[i]) : '.';
            }
            else
                str += "   ";
        }
        str += "  |" + strText + "|\n";
    }
    return str;
}

// Builds the object without a line end, which the caller adds. Text values pass through
// CtlJson::Quote, since names read from a controller may hold characters that JSON needs escaped.
std::string InfoJson(const std::string& strLink, const stKORDEXIDENT& ident, bool bFirmwareOnly)
{
    return "{\"name\": " + CtlJson::Quote(ConfigFile::DeviceNameUtf8(ident)) +
           ", \"link\": " + CtlJson::Quote(strLink) +
           ", \"firmware\": " + CtlJson::Quote(VersionText(ident.byFwVersion)) +
           ", \"hdmi_model\": " + CtlJson::Quote(ConfigFile::HdmiModelUtf8(ident)) +
           ", \"firmware_only\": " + CtlJson::Bool(bFirmwareOnly) + "}";
}

// Works on a firmware-only link as well, where it reports the identity but no status.
int Info(const stCTLCONTEXT& ctx, std::string* pError)
{
    CCtlConnection conn(ctx);
    if (OpenReady(conn, false, pError) < 0)
        return 1;
    stKORDEXIDENT ident{};
    stKORDEXCONFIG config{};
    {
        // Both structures are copied under the lock and printed afterwards, so slow output does
        // not hold up the link's thread.
        auto lock = conn.Func().LockInfo();
        ident = *conn.Func().GetIdentity();
        config = *conn.Func().GetConfig();
    }
    std::ostream& out = *ctx.pOut;
    if (ctx.bJson)
    {
        out << InfoJson(conn.Describe(), ident, conn.IsFirmwareOnly()) << "\n";
        return 0;
    }
    out << "controller:  " << ConfigFile::DeviceNameUtf8(ident) << "\n"
        << "link:        " << conn.Describe() << "\n"
        << "firmware:    " << VersionText(ident.byFwVersion) << "\n"
        << "hdmi model:  " << ConfigFile::HdmiModelUtf8(ident) << " (" << int(ident.byIdentExtra[0])
        << " " << int(ident.byIdentExtra[1]) << " " << int(ident.byIdentExtra[2]) << " "
        << int(ident.byIdentExtra[3]) << ")\n";
    if (conn.IsFirmwareOnly())
    {
        out << "state:       firmware below 2.0.0.0: no configuration, firmware update only\n";
        return 0;
    }
    PrintStatus(out, config);
    return 0;
}

// Gives a configuration in which each block was seen the same at least twice. *pIdent and *pConfig
// are set on success only, while *pnOpenResult, when asked for, is set as soon as opening has
// ended, so the caller can tell a failed open from a failed confirmation.
int ReadConfirmed(const stCTLCONTEXT& ctx, stKORDEXIDENT* pIdent, stKORDEXCONFIG* pConfig,
                  int* pnOpenResult, std::string* pError)
{
    CCtlConnection conn(ctx);
    const int nOpen = OpenReady(conn, true, pError);
    if (pnOpenResult != nullptr)
        *pnOpenResult = nOpen;
    if (nOpen != CLinkSession::RESULT_READY)
        return 1;
    // The read-all gave the first read of every block; nothing is written before a second read
    // agrees with it.
    stKORDEXIDENT ident{};
    CConfirmRead confirm;
    {
        auto lock = conn.Func().LockInfo();
        ident = *conn.Func().GetIdentity();
        confirm.Begin(*conn.Func().GetConfig(), CConfirmRead::ConfigRanges());
    }
    if (!ConfirmReads(conn, ctx, confirm, "confirming", pError))
    {
        *pError += "; nothing was written";
        return 1;
    }
    // The link can be closed before the results are handed over because ident and confirm hold
    // their own data by now.
    conn.Close();
    *pIdent = ident;
    *pConfig = confirm.Result();
    return 0;
}

// Writes the file on each successful read, without comparing it with what is there; Export is the
// variant that leaves an unchanged file alone.
int ExportTo(const stCTLCONTEXT& ctx, const std::string& strFile, int* pnOpenResult,
             std::string* pError, bool bSync)
{
    stKORDEXIDENT ident{};
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    if (ReadConfirmed(ctx, &ident, pConfig.get(), pnOpenResult, pError) != 0)
        return 1;
    if (ConfigFile::WriteFile(strFile, ident, *pConfig, bSync) != 1)
    {
        *pError = "cannot write " + strFile;
        return 1;
    }
    return 0;
}

int Export(const stCTLCONTEXT& ctx, const std::string& strFile, std::string* pError)
{
    stKORDEXIDENT ident{};
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    if (ReadConfirmed(ctx, &ident, pConfig.get(), nullptr, pError) != 0)
        return 1;
    // The text holds no date: the same configuration gives the same file, which is then left
    // alone (its time, and a "changed" that means something to the caller).
    const std::string strText = ConfigFile::BuildText(ident, *pConfig);
    std::string strHeld;
    {
        // Binary mode keeps line ends as they are, so the comparison is byte for byte. A missing,
        // unreadable or empty file leaves strHeld empty, which differs from the new text and leads
        // to a write.
        std::ifstream in(strFile, std::ios::binary);
        std::ostringstream text;
        if (in && (text << in.rdbuf()))
            strHeld = text.str();
    }
    const bool bChanged = strHeld != strText;
    if (bChanged && ConfigFile::WriteText(strFile, strText) != 1)
    {
        *pError = "cannot write " + strFile;
        return 1;
    }
    if (ctx.bJson)
        *ctx.pOut << "{\"file\": " << CtlJson::Quote(strFile)
                  << ", \"changed\": " << CtlJson::Bool(bChanged) << "}\n";
    if (!ctx.bQuiet)
        *ctx.pErr << (bChanged ? "exported to " : "unchanged: ") << strFile << "\n";
    return 0;
}

// Runs in stages: parse and check the file, write the blocks that differ, send apply, then read
// back and compare. CImportRun decides what comes next and this function does the sending and
// waiting. Success is reported only after the values read back match the file.
int Import(const stCTLCONTEXT& ctx, const std::string& strFile, bool bNetwork, std::string* pError)
{
    CCtlConnection conn(ctx);
    if (OpenReady(conn, true, pError) != CLinkSession::RESULT_READY)
        return 1;
    CKordexFunc& func = conn.Func();

    // The file is parsed into a copy of the record, so that nothing changes when it is refused.
    auto pFile = std::make_unique<stKORDEXCONFIG>();
    auto pHeld = std::make_unique<stKORDEXCONFIG>();
    std::string strName;
    {
        // The file is parsed over the controller's current values, so a register it does not
        // mention keeps its value and causes no write. pHeld stays as read, for run.Begin to
        // compare with.
        auto lock = func.LockInfo();
        *pFile = *func.GetConfig();
        *pHeld = *pFile;
        strName = ConfigFile::DeviceNameUtf8(*func.GetIdentity());
    }
    ConfigFile::stCONFIGPARSE parse;
    const int nRead = ConfigFile::ReadFile(strFile, strName.c_str(), pFile.get(), &parse);
    const CImportRun::eFile eFile = CImportRun::Check(nRead, parse);
    // NoRecord is let through here so that the warning about ignored lines still comes out; it is
    // refused just below, before anything is written.
    if (eFile != CImportRun::eFile::Usable && eFile != CImportRun::eFile::NoRecord)
    {
        *pError = eFile == CImportRun::eFile::WrongController
                      ? strFile + " is not a configuration of the controller \"" + strName + "\""
                      : strFile + ": " + ConfigFile::ResultText(nRead);
        *pError += "; nothing was written";
        return 1;
    }
    if (parse.nIgnored != 0 && !ctx.bQuiet)
        *ctx.pErr << "warning: " << parse.nIgnored << " line" << (parse.nIgnored == 1 ? "" : "s")
                  << " of " << strFile << " " << (parse.nIgnored == 1 ? "was" : "were")
                  << " ignored (not a valid record)\n";
    if (eFile == CImportRun::eFile::NoRecord)
    {
        *pError = strFile + " holds no record that could be used (" +
                  std::to_string(parse.nIgnored) + " lines ignored); nothing was written";
        return 1;
    }
    auto pRun = std::make_unique<CImportRun>();
    CImportRun& run = *pRun;
    run.Begin(*pFile, *pHeld, parse, bNetwork);
    // Taken from the run, not from bNetwork, so that the closing message counts and names what the
    // run was set to write.
    const bool bWriteNetwork = run.WritesNetwork();
    if (run.FileHasNetwork() && !bNetwork && !ctx.bQuiet)
        *ctx.pErr << "the file's network settings are not written (use --network)\n";
    const std::vector<ConfigFile::stCONFIGWRITE>& vWrites = run.Writes();
    {
        auto lock = func.LockInfo();
        if (stKORDEXCONFIG* pConfig = func.GetConfig())
            run.Store(*pConfig);
    }

    // When the file already matches the controller there is nothing to write or apply, but the
    // blocks are still read back and compared.
    if (!vWrites.empty())
    {
        // Every write is queued at once; the link sends them one after the other, each with
        // the tries asked for before the link counts as lost.
        const int nAttempts = func.AttemptLimit();
        // The limit belongs to the link, not to this call, so the old value is put back both when
        // queueing fails and when the wait is over, before the reads of the verification.
        func.SetAttemptLimit(ctx.nTries);
        const auto tpQueued = std::chrono::steady_clock::now();
        // Counting starts before the first write is queued: answers left from opening the link are
        // skipped, and those that arrive while the queue is still being filled are not lost.
        size_t nRxSeen = conn.RxCount();
        CImportRun::stACTION action = run.Next();
        // Next() hands out one write per call; the loop ends at the first action of another kind.
        for (; action.eKind == CImportRun::eAction::Write; action = run.Next())
            if (func.WriteBlock(action.write.wAddress, action.vBytes.data(), action.write.wCount,
                                action.write.dwTimeoutMs) != 1)
            {
                func.SetAttemptLimit(nAttempts);
                *pError = "cannot queue the write of " + Hex4(action.write.wAddress);
                return 1;
            }
        // The answers the loop has seen since the writes were queued go to the run.
        auto feed = [&]
        {
            auto lock = func.LockInfo();
            // nRxSeen lives outside the lambda, so each answer reaches the run once however often
            // the wait calls this.
            for (; nRxSeen < conn.RxCount(); ++nRxSeen)
                run.OnAnswer(conn.Rx(nRxSeen).nMsg, conn.Rx(nRxSeen).nResult, *func.GetConfig());
        };
        bool bWritten = false;
        {
            CCtlProgress progress(*ctx.pErr, ctx.bTerminal, ctx.bQuiet, "writing");
            auto countAcks = [&]
            {
                // New answers are fed first, so the count drawn and the step tested are up to
                // date.
                feed();
                progress.Update(run.Acknowledged(), vWrites.size());
                return run.Step() != CImportRun::eStep::Writing;
            };
            // The wait ends early when the link is lost (a write failed every try).
            const auto timeout = std::chrono::milliseconds(
                vWrites.size() * (size_t(ctx.nTries) * ConfigFile::s_dwWriteTimeoutMs + 100) + 2000);
            // The limit covers each write using up its tries one after the other. With 10 writes,
            // 3 tries and a write timeout of T ms it is 10 * (3T + 100) + 2000 = 30T + 3000 ms.
            bWritten = conn.Wait(countAcks, timeout, pError);
        }
        func.SetAttemptLimit(nAttempts);
        if (!bWritten)
        {
            // Writes that were acknowledged stay in the controller, and apply is not sent after a
            // partial import. The missing blocks are listed by address.
            run.OnLinkEnd();
            const size_t nAcks = run.Acknowledged();
            std::string strMissing;
            for (const ConfigFile::stCONFIGWRITE& write : run.Unacknowledged())
                strMissing += (strMissing.empty() ? "" : ", ") + Hex4(write.wAddress);
            *ctx.pOut << "not written: " << strMissing << "\n";
            *pError = "writing: " + *pError + " after " + std::to_string(nAcks) + " of " +
                      std::to_string(vWrites.size()) + " writes; " +
                      std::to_string(vWrites.size() - nAcks) +
                      " blocks were not written (run the import again to write them)";
            return 1;
        }
        // "apply" follows the writes after the controller's delay.
        action = run.Next();
        const auto delay = std::chrono::milliseconds(action.dwDelayMs);
        // The delay counts from the moment the writes were queued, not from the last
        // acknowledgement: with a delay of 500 ms and writes that took 700 ms, this ends at once.
        // The extra 100 ms lets the condition come true before the wait itself times out.
        conn.Wait([&] { return std::chrono::steady_clock::now() - tpQueued >= delay; },
                  delay + 100ms, pError);
        run.OnDelayOver();
        int32_t nApplied = 0;
        // The order of the tests matters: the command is sent only if the run agrees that apply is
        // due, and an answer is awaited only if the command was queued.
        if (run.Next().eKind != CImportRun::eAction::Apply || func.SystemCommand(KSYS_APPLY) != 1 ||
            !conn.WaitAnswer(KMSG_SYSTEM, s_answerTimeout, &nApplied, pError))
        {
            *pError = "apply: " + *pError;
            return 1;
        }
        // The lock ends with this block. ConfirmReads below waits for answers whose handler takes
        // the same lock on the link's thread.
        auto lock = func.LockInfo();
        run.OnAnswer(KMSG_SYSTEM, nApplied, *func.GetConfig());
    }

    // Read the import's blocks back: the frame checksum is only 7 bits wide, so a block counts
    // as read when a read equals the file or two reads agree.
    if (!ConfirmReads(conn, ctx, run.ReadBack(), "verifying", pError))
        return 1;
    const std::vector<ConfigImport::stDIFF> vDiffs = run.Differences();
    const size_t nDiffs = vDiffs.size();
    // The list stops at s_nListed registers, but the error below gives the full count and the
    // blocks concerned.
    for (size_t i = 0; i < nDiffs && i < ConfigImport::s_nListed; ++i)
        *ctx.pOut << "register " << ConfigImport::Describe(vDiffs[i]) << "\n";
    if (nDiffs > ConfigImport::s_nListed)
        *ctx.pOut << "... and " << nDiffs - ConfigImport::s_nListed << " more\n";
    if (nDiffs != 0)
    {
        *pError = std::to_string(nDiffs) + " registers differ from the file after the import (" +
                  CConfirmRead::AddressList(run.DifferingBlocks()) + ")";
        return 1;
    }
    if (!ctx.bQuiet)
        *ctx.pErr << "imported " << strFile << " (" << vWrites.size() << " of "
                  << ConfigFile::ImportWrites(bWriteNetwork).size() << " blocks differed and were written, "
                  << (bWriteNetwork ? "with" : "without") << " the network block), verified\n";
    return 0;
}

// Loads the package before connecting, so an unusable one fails without touching the controller.
// FW_CHECK never uploads, FW_IF_DIFFERENT uploads when the versions are unequal, and FW_ALWAYS
// uploads regardless.
int Firmware(const stCTLCONTEXT& ctx, const std::string& strPackage, eFWMODE eMode,
             std::string* pError)
{
    const std::string strDataFolder = DataFolder();
    if (strDataFolder.empty())
    {
        *pError = "no data folder to extract the package into (set ORVENT_DATA_DIR or HOME)";
        return 1;
    }
    CSTM32Fw fw;
    const FwPackage::stFWPACKAGE package = FwPackage::Load(strPackage, strDataFolder, fw);
    if (package.nResult != FwPackage::FWP_OK)
    {
        *pError = strPackage + ": " + FwPackage::ResultText(package.nResult);
        return 1;
    }

    for (const std::string& strRefused : package.vRefused)
        *ctx.pErr << "not extracted: " << strRefused
                  << " (a package may not replace the agent's or the utility's settings)\n";

    // The version is all that decides; the configuration is not read for it.
    stCTLCONTEXT openCtx = ctx;
    // Reading the identity alone is used for network links in the two modes that may end without
    // an upload.
    openCtx.bIdentityOnly = eMode != FW_ALWAYS && !ctx.strHost.empty();
    CCtlConnection conn(openCtx);
    if (OpenReady(conn, false, pError) < 0)
        return 1;
    uint32_t dwRunning = 0;
    {
        auto lock = conn.Func().LockInfo();
        dwRunning = FwVersionValue(*conn.Func().GetIdentity());
    }
    // This tests for inequality, not for a newer version, so a package older than the running
    // firmware also counts as different.
    const bool bDiffers = dwRunning != fw.Version();
    // In check mode "changed" means that an upload would change the firmware; otherwise it means
    // that one was done.
    auto report = [&](bool bUploaded)
    {
        if (ctx.bJson)
            *ctx.pOut << "{\"link\": " << CtlJson::Quote(conn.Describe())
                      << ", \"running\": " << CtlJson::Quote(VersionText(dwRunning))
                      << ", \"package\": " << CtlJson::Quote(VersionText(fw.Version()))
                      << ", \"check\": " << CtlJson::Bool(eMode == FW_CHECK)
                      << ", \"changed\": " << CtlJson::Bool(bUploaded) << "}\n";
    };
    if (eMode == FW_CHECK || (eMode == FW_IF_DIFFERENT && !bDiffers))
    {
        // FW_IF_DIFFERENT gets here only with equal versions, so nothing would change and the
        // value is false.
        const bool bWould = eMode == FW_CHECK ? bDiffers : false;
        report(bWould);
        if (!ctx.bQuiet)
            *ctx.pErr << "firmware " << VersionText(dwRunning)
                      << (bDiffers ? (eMode == FW_CHECK ? " would be replaced by " : " -> ")
                                   : " is the package's version; nothing to upload")
                      << (bDiffers ? VersionText(fw.Version()) : std::string()) << "\n";
        return 0;
    }
    if (openCtx.bIdentityOnly)
    {
        // The upload runs on a link opened the usual way, as a plain upload does.
        conn.Close();
        // The second call passes FW_ALWAYS, which turns bIdentityOnly off, so it goes one level
        // deep at most. It loads the package and reads the running version afresh.
        return Firmware(ctx, strPackage, FW_ALWAYS, pError);
    }
    if (!ctx.bQuiet)
    {
        *ctx.pErr << "firmware " << VersionText(dwRunning) << " -> " << VersionText(fw.Version())
                  << ", " << fw.Size() << " bytes in " << package.dwBlocks << " blocks\n";
        if (FwPackage::CrossesDataReset(dwRunning, fw.Version()))
            *ctx.pErr << "note: this update crosses firmware 2.3.0.1; the controller's settings "
                         "are reset to their defaults\n";
    }

    const int nStatus = Upload(conn, fw, ctx, pError);
    if (nStatus == 0)
        report(true);
    return nStatus;
}

// Returns 0 only when the upload reaches FWU_DONE. The lambdas below capture locals by reference
// and some run on the link's thread, which is why the values they share are atomic and why the
// handlers are taken down before the function ends.
int Upload(CCtlConnection& conn, const CSTM32Fw& fw, const stCTLCONTEXT& ctx, std::string* pError)
{
    CFwUpload upload(conn.Func());
    upload.SetSendOnReply(true);
    CCtlProgress progress(*ctx.pErr, ctx.bTerminal, ctx.bQuiet, "uploading");
    CLinkSession& session = conn.Session();
    // Starts at the present time, so a controller that never answers is also caught by the stall
    // limit.
    std::atomic<Clock::rep> nLastMove{Clock::now().time_since_epoch().count()};
    std::atomic<int> nFinishStatus{0};
    // No percentage equals this value, so the first progress report is always drawn.
    std::atomic<uint32_t> dwShown{UINT32_MAX};
    // Block answers drive the upload straight from the link's thread; the loop only draws the
    // progress (when the shown value changes) and watches for the end.
    upload.SetProgress(
        [&](uint32_t dwPos, uint32_t dwBlocks)
        {
            // The product is made in 64 bits because a position above about 42.9 million times 100
            // no longer fits in 32. Position 150 of 600 gives 25, and a total of zero gives 0
            // instead of a division by zero.
            const uint32_t dwStep = dwBlocks == 0 ? 0 : uint32_t(uint64_t(dwPos) * 100 / dwBlocks);
            // exchange returns the value shown before, so many blocks within the same percent post
            // one redraw. The drawing itself is left to the session's loop.
            if (dwShown.exchange(dwStep) != dwStep)
                session.Post([&progress, dwPos, dwBlocks] { progress.Update(dwPos, dwBlocks); });
        });
    upload.SetStateChanged(
        [&](CFwUpload::eSTATE, int nStatus)
        {
            nFinishStatus = nStatus;
            // The empty task is there to wake the loop, so that the end is noticed promptly. The
            // status is stored before it.
            session.Post([] {});
        });
    conn.SetDirect(
        [&](int nMsg, int32_t nResult)
        {
            // An answer of any kind counts as a sign of life, not just a block reply; timeouts do
            // not.
            nLastMove = Clock::now().time_since_epoch().count();
            if (nMsg != KMSG_FW_DATA)
                return false;
            upload.OnBlockReply(static_cast<uint32_t>(nResult));
            return true;
        },
        [&](int nReason)
        {
            if (nReason == KMSG_FW_DATA)
                upload.OnBlockTimeout();
        });
    // The finish reply is not taken by the direct handler, which returns false for it, and is
    // handled here instead.
    conn.OnData(
        [&](int nMsg, int32_t nResult)
        {
            if (nMsg == KMSG_FW_END)
                upload.OnFinishReply(nResult);
        });
    if (upload.Start(fw) != 1)
    {
        conn.SetDirect(nullptr, nullptr);
        *pError = "the upload could not start";
        return 1;
    }
    // A stall ends the wait as well, with the state still unfinished; the default case of the
    // switch below then reports it. The hour given to Wait limits the upload as a whole.
    auto ended = [&]
    {
        const auto eState = upload.State();
        const Clock::time_point tpLastMove{Clock::duration(nLastMove.load())};
        return eState == CFwUpload::FWU_DONE || eState == CFwUpload::FWU_FAILED ||
               eState == CFwUpload::FWU_RESET || Clock::now() - tpLastMove > s_fwStallTimeout;
    };
    const bool bEnded = conn.Wait(ended, std::chrono::hours(1), pError);
    // The order counts: first the direct handlers go, so the link's thread stops feeding the
    // upload, then the upload is stopped, and only then is its final state read.
    conn.SetDirect(nullptr, nullptr);
    upload.Stop();
    const auto eState = upload.State();
    conn.OnData(nullptr);
    // Progress still queued refers to this call's objects.
    session.RunFor(std::chrono::milliseconds(0));
    progress.Finish();
    // Wait failed by itself, through a lost link or the hour running out, and has left its reason
    // in *pError.
    if (!bEnded)
    {
        *pError = "firmware upload: " + *pError;
        return 1;
    }
    switch (eState)
    {
    case CFwUpload::FWU_DONE:
        // The controller restarts with the new firmware; the link ends here.
        conn.Close();
        if (!ctx.bQuiet)
            *ctx.pErr << "firmware update complete; connect again once the controller has "
                         "restarted\n";
        return 0;
    case CFwUpload::FWU_FAILED:
        *pError = "the controller reported that the firmware update failed (status " +
                  std::to_string(nFinishStatus) + ")";
        return 1;
    case CFwUpload::FWU_RESET:
        *pError = "the firmware upload stopped after six failures for the block at offset " +
                  std::to_string(upload.CurrentOffset());
        return 1;
    default:
        *pError = "the controller stopped answering during the firmware upload";
        return 1;
    }
}

// Sets or requests the time, then waits for the answer that belongs to that request. Either way
// the clock printed is the one held after the answer, so setting also shows what the controller
// took.
int Clock(const stCTLCONTEXT& ctx, bool bSetNow, std::string* pError)
{
    CCtlConnection conn(ctx);
    if (OpenReady(conn, false, pError) < 0)
        return 1;
    CKordexFunc& func = conn.Func();
    const int nSent = bSetNow ? func.SetClockNow() : func.RequestClock();
    if (nSent != 1 || !conn.WaitAnswer(bSetNow ? KMSG_CLOCK_SET : KMSG_CLOCK_GET, s_answerTimeout,
                                       nullptr, pError))
        return 1;
    const stKORDEXCLOCK clock = func.GetClock();
    // Month 0 marks a clock that is not valid. After a plain query that is a result and returns 0;
    // after setting the time it is a failure and returns 1.
    if (clock.nMonth == 0)
    {
        *ctx.pOut << "the controller has no valid clock\n";
        return bSetNow ? (*pError = "the controller did not take the time", 1) : 0;
    }
    static const char* const s_apszDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
    char sz[80];
    // Day 0 is Sunday; a number outside 0 to 6 prints "?" instead of reading past the table.
    std::snprintf(sz, sizeof(sz), "%.4d-%.2d-%.2d %.2d:%.2d:%.2d %s\n", clock.nYear, clock.nMonth,
                  clock.nDay, clock.nHour, clock.nMinute, clock.nSecond,
                  clock.nDayOfWeek >= 0 && clock.nDayOfWeek < 7 ? s_apszDays[clock.nDayOfWeek]
                                                                : "?");
    *ctx.pOut << sz;
    return 0;
}

// The words are checked before a connection is opened, so a mistake returns 2 without contacting
// the controller.
int Read(const stCTLCONTEXT& ctx, const std::string& strAddress, const std::string& strCount,
         std::string* pError)
{
    uint32_t dwAddress = 0;
    uint32_t dwCount = 0;
    if (!ParseAddress(strAddress, &dwAddress))
    {
        *pError = "not a hex register address: " + strAddress;
        return 2;
    }
    if (!ParseCount(strCount, &dwCount) || dwCount == 0 || dwCount > 0xFFFF)
    {
        *pError = "the count must be 1..65535: " + strCount;
        return 2;
    }
    // The answer is stored contiguously from the address's place in the record, which is where
    // it is taken from again.
    const int nOffset = RegisterOffset(dwAddress);
    if (nOffset < 0)
    {
        *pError = Hex4(dwAddress) + " is not a register the configuration record holds";
        return 2;
    }
    // The answer must end inside the record: if the register lay 10 bytes before its end, a count
    // of 10 would pass and 11 be refused. nOffset is known not to be negative here, so the
    // subtraction can't wrap.
    if (dwCount > sizeof(stKORDEXCONFIG) - static_cast<size_t>(nOffset))
    {
        *pError = "at most " + std::to_string(sizeof(stKORDEXCONFIG) - nOffset) +
                  " bytes can be read from " + Hex4(dwAddress);
        return 2;
    }
    CCtlConnection conn(ctx);
    if (OpenReady(conn, false, pError) < 0)
        return 1;
    CKordexFunc& func = conn.Func();
    bool bAnswered = false;
    // The address is compared so that an answer to some other read does not end the wait.
    conn.OnData(
        [&](int nMsg, int32_t nResult)
        {
            if (nMsg == KMSG_READ && static_cast<uint32_t>(nResult) == dwAddress)
                bAnswered = true;
        });
    if (func.ReadBlock(dwAddress, static_cast<int>(dwCount)) != 1 ||
        !conn.Wait([&] { return bAnswered; }, s_answerTimeout, pError))
        return 1;
    std::vector<uint8_t> vBytes(dwCount);
    {
        auto lock = func.LockInfo();
        // The bytes are copied out under the lock, and the dump is made from the copy.
        std::memcpy(vBytes.data(), reinterpret_cast<const uint8_t*>(func.GetConfig()) + nOffset,
                    dwCount);
    }
    *ctx.pOut << HexDump(dwAddress, vBytes.data(), vBytes.size());
    return 0;
}

// Sends the bytes as one write and waits for its acknowledgement; they are not read back. The
// address is sent as given, without the lookup in the record that Read needs for finding its
// answer.
int Write(const stCTLCONTEXT& ctx, const std::string& strAddress, const std::string& strBytes,
          std::string* pError)
{
    uint32_t dwAddress = 0;
    std::vector<uint8_t> vBytes;
    if (!ParseAddress(strAddress, &dwAddress))
    {
        *pError = "not a hex register address: " + strAddress;
        return 2;
    }
    if (!ParseHexBytes(strBytes, &vBytes))
    {
        *pError = "not a list of hex bytes: " + strBytes;
        return 2;
    }
    // Longer input is refused, not split, so one command is always one write frame.
    if (vBytes.size() > static_cast<size_t>(KordexFrame::s_nMaxWriteData))
    {
        *pError =
            "at most " + std::to_string(KordexFrame::s_nMaxWriteData) + " bytes go in one write";
        return 2;
    }
    CCtlConnection conn(ctx);
    if (OpenReady(conn, false, pError) < 0)
        return 1;
    if (conn.Func().WriteBlock(dwAddress, vBytes.data(), static_cast<int>(vBytes.size()),
                               KTIMEOUT_DEFAULT) != 1 ||
        !conn.WaitAnswer(KMSG_WRITE, s_answerTimeout, nullptr, pError))
        return 1;
    if (!ctx.bQuiet)
        *ctx.pErr << "wrote " << vBytes.size() << " bytes at " << Hex4(dwAddress) << "\n";
    return 0;
}
} // namespace CtlCommands
