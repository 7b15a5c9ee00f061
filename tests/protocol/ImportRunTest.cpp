// The import sequence without a link: what it writes, when it applies, how it reads back and
// what it reports, against a controller played by the test.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/CommandTable.h"
#include "protocol/ImportRun.h"

namespace
{
std::unique_ptr<stKORDEXCONFIG> Zeroed()
{
    auto p = std::make_unique<stKORDEXCONFIG>();
    std::memset(p.get(), 0, sizeof *p);
    return p;
}

std::string Hex4(uint32_t dw)
{
    char sz[8];
    std::snprintf(sz, sizeof(sz), "%.4X", dw);
    return sz;
}

// The controller of a run: it takes writes into its registers (except a register it keeps),
// answers every request at once, and its read answers pass a tamper on the way.
struct stPLAYED
{
    std::unique_ptr<stKORDEXCONFIG> pRegs = Zeroed();
    std::unique_ptr<stKORDEXCONFIG> pRecord = Zeroed(); // the owner's record
    uint16_t wKept = 0xFFFF;                            // a register writes do not change
    // Changes a read answer's bytes: (address, how many reads of it came before, the bytes).
    std::function<void(uint32_t, int, uint8_t*)> fnTamper;
    std::vector<int> vReadsOf = std::vector<int>(0x10000);
    // Requests answered before the link ends: the next one is lost with it.
    size_t nLoseAfter = SIZE_MAX;

    // Plays the run to its end; the sent requests, one word each: "W0000", "D1000" (the
    // delay), "A", "R0100"; "end" when the link ended, "stuck" when the run waits for nothing.
    std::string Play(CImportRun& run)
    {
        std::string strLog;
        size_t nSent = 0;
        auto lost = [&]
        {
            if (++nSent <= nLoseAfter)
                return false;
            run.OnLinkEnd();
            strLog += "end ";
            return true;
        };
        for (;;)
        {
            const CImportRun::stACTION action = run.Next();
            switch (action.eKind)
            {
            case CImportRun::eAction::Write:
            {
                strLog += "W" + Hex4(action.write.wAddress) + " ";
                if (lost())
                    break;
                uint8_t* p = RegisterPtr(pRegs.get(), action.write.wAddress);
                for (uint16_t i = 0; i < action.write.wCount; ++i)
                    if (action.write.wAddress + i != wKept)
                        p[i] = action.vBytes[i];
                run.OnAnswer(KMSG_WRITE, 1, *pRecord);
                break;
            }
            case CImportRun::eAction::Delay:
                strLog += "D" + std::to_string(action.dwDelayMs) + " ";
                run.OnDelayOver();
                break;
            case CImportRun::eAction::Apply:
                strLog += "A ";
                if (!lost())
                    run.OnAnswer(KMSG_SYSTEM, 0, *pRecord);
                break;
            case CImportRun::eAction::Read:
            {
                strLog += "R" + Hex4(action.range.wAddress) + " ";
                if (lost())
                    break;
                uint8_t* pTo = RegisterPtr(pRecord.get(), action.range.wAddress);
                std::memcpy(pTo, RegisterPtr(pRegs.get(), action.range.wAddress),
                            action.range.wCount);
                if (fnTamper)
                    fnTamper(action.range.wAddress, vReadsOf[action.range.wAddress]++, pTo);
                run.OnAnswer(KMSG_READ, int32_t(action.range.wAddress), *pRecord);
                break;
            }
            case CImportRun::eAction::Finished:
                return strLog;
            case CImportRun::eAction::Wait:
                return strLog + "stuck";
            }
        }
    }
};

size_t Count(const std::string& str, const std::string& strWord)
{
    size_t n = 0;
    for (size_t i = str.find(strWord); i != std::string::npos; i = str.find(strWord, i + 1))
        ++n;
    return n;
}
} // namespace

TEST(ImportRun, FilesAreCheckedBeforeAnythingIsWritten)
{
    const struct
    {
        int nRead;
        int nStored;
        CImportRun::eFile eWant;
    } aCases[] = {
        {ConfigFile::CF_OK, 3, CImportRun::eFile::Usable},
        {ConfigFile::CF_OK, 0, CImportRun::eFile::NoRecord},
        {ConfigFile::CF_WRONG_CONTROLLER, 0, CImportRun::eFile::WrongController},
        {ConfigFile::CF_NOT_CONFIG, 0, CImportRun::eFile::NotConfig},
        {ConfigFile::CF_EMPTY, 0, CImportRun::eFile::Unreadable},
        {ConfigFile::CF_UNREADABLE, 0, CImportRun::eFile::Unreadable},
        {ConfigFile::CF_NOT_A_FILE, 0, CImportRun::eFile::Unreadable},
        {ConfigFile::CF_TOO_LARGE, 0, CImportRun::eFile::Unreadable},
    };
    for (const auto& c : aCases)
    {
        ConfigFile::stCONFIGPARSE parse;
        parse.nStored = c.nStored;
        EXPECT_EQ(CImportRun::Check(c.nRead, parse), c.eWant) << c.nRead << " " << c.nStored;
    }
}

// Each row plays one import: the file differs from the controller in the start-up block and
// in one area piece (and in the network block).
TEST(ImportRun, StepsFromTheWritesToTheResult)
{
    const size_t nRanges = CConfirmRead::ConfigRanges(false).size();
    const struct
    {
        const char* pszName;
        bool bDiffers;        // the file differs from the controller
        bool bNetwork;        // the user lets the network block be written
        uint16_t wKept;       // a register the controller does not take
        int nFlip;            // read answers of 0x0000 flipped: -1 none, 0 the first, 9 every one
        bool bMoveFlip;       // every flip in another byte (the reads never agree)
        size_t nLoseAfter;    // requests sent before the link ends
        const char* pszStart; // how the log starts
        CImportRun::eResult eResult;
        CImportRun::eStep eLostAt;
        size_t nReads;        // reads sent (SIZE_MAX: not checked); the file is a block's first
        const char* pszDiffs; // the differing blocks
        size_t nUnanswered;   // writes left without an answer
    } aCases[] = {
        {"nothing differs: no write, no apply", false, false, 0xFFFF, -1, false, SIZE_MAX, "R0000 ",
         CImportRun::eResult::Verified, CImportRun::eStep::Idle, nRanges, "", 0},
        {"writes, delay, apply, read-back", true, false, 0xFFFF, -1, false, SIZE_MAX,
         "W0000 W1080 D1000 A R0000 ", CImportRun::eResult::Verified, CImportRun::eStep::Idle,
         nRanges, "", 0},
        {"the network block first, with consent", true, true, 0xFFFF, -1, false, SIZE_MAX,
         "W0020 W0000 W1080 D1000 A ", CImportRun::eResult::Verified, CImportRun::eStep::Idle,
         nRanges + 1, "", 0},
        {"one damaged answer costs one read", true, false, 0xFFFF, 0, false, SIZE_MAX,
         "W0000 W1080 D1000 A R0000 ", CImportRun::eResult::Verified, CImportRun::eStep::Idle,
         nRanges + 1, "", 0},
        {"a register the controller keeps", true, false, 0x0001, -1, false, SIZE_MAX,
         "W0000 W1080 D1000 A R0000 ", CImportRun::eResult::Differs, CImportRun::eStep::Idle,
         nRanges + 1, "0x0000", 0},
        {"the same damage twice is what the controller holds", true, false, 0xFFFF, 9, false,
         SIZE_MAX, "W0000 W1080 D1000 A R0000 ", CImportRun::eResult::Differs,
         CImportRun::eStep::Idle, nRanges + 1, "0x0000", 0},
        {"reads that never agree", true, false, 0xFFFF, 9, true, SIZE_MAX,
         "W0000 W1080 D1000 A R0000 ", CImportRun::eResult::Unconfirmed, CImportRun::eStep::Idle,
         nRanges + CConfirmRead::s_nMaxReads - 2, "0x0000", 0},
        {"lost after the first write", true, false, 0xFFFF, -1, false, 1, "W0000 W1080 end",
         CImportRun::eResult::Lost, CImportRun::eStep::Writing, 0, "", 1},
        {"lost at the apply", true, false, 0xFFFF, -1, false, 2, "W0000 W1080 D1000 A end",
         CImportRun::eResult::Lost, CImportRun::eStep::Applying, 0, "", 0},
        {"lost in the read-back", true, false, 0xFFFF, -1, false, 8, "W0000 W1080 D1000 A R0000 ",
         CImportRun::eResult::Lost, CImportRun::eStep::Reading, SIZE_MAX, "", 0},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        stPLAYED ctl;
        ctl.wKept = c.wKept;
        ctl.nLoseAfter = c.nLoseAfter;
        *RegisterPtr(ctl.pRegs.get(), 0x0021) = 0x44;
        *ctl.pRecord = *ctl.pRegs;
        auto pFile = std::make_unique<stKORDEXCONFIG>(*ctl.pRegs);
        if (c.bDiffers)
        {
            *RegisterPtr(pFile.get(), 0x0001) = 0x0B;
            *RegisterPtr(pFile.get(), 0x1085) = 0x7E;
            *RegisterPtr(pFile.get(), 0x0021) = 0x11;
        }
        if (c.nFlip >= 0)
            ctl.fnTamper = [&c](uint32_t dwAddress, int nBefore, uint8_t* p)
            {
                if (dwAddress == 0x0000 && (nBefore == c.nFlip || c.nFlip == 9))
                    p[c.bMoveFlip ? 1 + nBefore : 1] ^= 0x80;
            };
        ConfigFile::stCONFIGPARSE parse;
        parse.nStored = 3;
        parse.bNetwork = true;
        CImportRun run;
        run.Begin(*pFile, *ctl.pRegs, parse, c.bNetwork);
        EXPECT_EQ(run.WritesNetwork(), c.bNetwork);
        const std::string strLog = ctl.Play(run);
        EXPECT_EQ(strLog.rfind(c.pszStart, 0), 0u) << strLog;
        EXPECT_EQ(run.Step(), CImportRun::eStep::Done) << strLog;
        EXPECT_EQ(run.Result(), c.eResult) << strLog;
        EXPECT_EQ(run.LostAt(), c.eLostAt);
        if (c.nReads != SIZE_MAX)
        {
            EXPECT_EQ(Count(strLog, "R"), c.nReads) << strLog;
        }
        // "apply" never goes out before every write was answered.
        const size_t nApply = strLog.find("A ");
        if (nApply != std::string::npos)
        {
            EXPECT_EQ(strLog.find("W", nApply), std::string::npos) << strLog;
        }
        EXPECT_EQ(run.Unacknowledged().size(), c.nUnanswered);
        if (c.eResult == CImportRun::eResult::Lost)
            continue;
        EXPECT_EQ(CConfirmRead::AddressList(run.DifferingBlocks()), c.pszDiffs);
        if (c.wKept != 0xFFFF)
        {
            ASSERT_EQ(run.Differences().size(), 1u);
            EXPECT_EQ(run.Differences().front().wAddress, c.wKept);
            EXPECT_EQ(run.Differences().front().byWant, 0x0B);
            EXPECT_EQ(run.Differences().front().byHave, 0x00);
        }
        if (c.eResult == CImportRun::eResult::Unconfirmed)
        {
            EXPECT_EQ(CConfirmRead::AddressList(run.ReadBack().Failed()), "0x0000");
        }
    }
}

// The record shows the file while the writes go out (a network block that is not written
// stays the controller's), and after the read-back what the confirmed reads gave, not a
// damaged answer that came in last.
TEST(ImportRun, TheRecordHoldsTheFileThenTheConfirmedReadBack)
{
    auto pHeld = Zeroed();
    *RegisterPtr(pHeld.get(), 0x0021) = 0x44;
    auto pFile = std::make_unique<stKORDEXCONFIG>(*pHeld);
    *RegisterPtr(pFile.get(), 0x0001) = 0x0B;
    *RegisterPtr(pFile.get(), 0x0021) = 0x11;
    ConfigFile::stCONFIGPARSE parse;
    parse.nStored = 2;
    parse.bNetwork = true;
    for (bool bNetwork : {false, true})
    {
        CImportRun run;
        run.Begin(*pFile, *pHeld, parse, bNetwork);
        auto pRecord = std::make_unique<stKORDEXCONFIG>(*pHeld);
        run.Store(*pRecord);
        EXPECT_EQ(*RegisterPtr(pRecord.get(), 0x0001), 0x0B);
        EXPECT_EQ(*RegisterPtr(pRecord.get(), 0x0021), bNetwork ? 0x11 : 0x44) << bNetwork;
    }

    stPLAYED ctl;
    *ctl.pRegs = *pHeld;
    *ctl.pRecord = *pHeld;
    CImportRun run;
    run.Begin(*pFile, *pHeld, parse, false);
    ASSERT_EQ(ctl.Play(run).find("stuck"), std::string::npos);
    ASSERT_EQ(run.Result(), CImportRun::eResult::Verified);
    // A late repeat of a read answer, damaged on the way.
    *RegisterPtr(ctl.pRecord.get(), 0x0001) = 0x8B;
    run.OnAnswer(KMSG_READ, 0x0000, *ctl.pRecord);
    run.StoreReadBack(*ctl.pRecord);
    EXPECT_EQ(*RegisterPtr(ctl.pRecord.get(), 0x0001), 0x0B);
}
