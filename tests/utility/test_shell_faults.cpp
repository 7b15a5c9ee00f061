// The same faults on the line, through the utility's connection and through kordexctl: both
// run the one connection flow, so both must end the same way.

#include <gtest/gtest.h>

#include <QTest>

#include "protocol/KordexInfo.h"
#include "tests/ctl/CtlTestUtil.h"
#include "tests/utility/test_shell_support.h"

namespace
{
enum class EOutcome
{
    Ready,
    Lost,
    NotFound,
    Undecided,
};

const char* NameOf(EOutcome eOutcome)
{
    switch (eOutcome)
    {
    case EOutcome::Ready:
        return "ready";
    case EOutcome::Lost:
        return "lost";
    case EOutcome::NotFound:
        return "not found";
    case EOutcome::Undecided:
        break;
    }
    return "undecided";
}

struct stFAULTCASE
{
    const char* pszName;
    std::function<void(CKordexSim&)> fnFault;
    EOutcome eExpected;
};

constexpr uint8_t s_byConnect = 0x50;
constexpr uint8_t s_byRead = 0x0A;
// A read well inside the read-all, so that the link has been working before it fails.
const stREADENTRY& MidReadEntry()
{
    return GetReadAllEntry(g_nReadAllEntries / 2);
}

std::vector<stFAULTCASE> FaultCases()
{
    return {
        {"one lost answer",
         [](CKordexSim& sim) { sim.SetDrop({s_byRead, MidReadEntry().wAddress, 1}); },
         EOutcome::Ready},
        {"every answer twice",
         [](CKordexSim& sim)
         {
             stSIMFAULTS faults;
             faults.fTxDup = 1.0;
             sim.SetFaults(faults);
         },
         EOutcome::Ready},
        {"link lost in the middle of the read-all",
         [](CKordexSim& sim) { sim.SetDrop({s_byRead, MidReadEntry().wAddress, 1000}); },
         EOutcome::Lost},
        {"silent controller",
         [](CKordexSim& sim) { sim.SetDrop({s_byConnect, -1, 1000}); },
         EOutcome::NotFound},
    };
}
} // namespace

class ShellFaults : public CShellTest
{
protected:
    // The timings both programs use for real.
    void SetUp() override
    {
        CShellTest::SetUp();
        m_timing = stLinkTiming();
    }

    EOutcome ThroughTheUtility(const CKordexSim& sim)
    {
        CMainForm& form = StartApp();
        std::optional<CMainForm::ELinkEnd> end;
        QObject::connect(&form, &CMainForm::LinkEnded, [&](CMainForm::ELinkEnd e) { end = e; });
        ConnectTyped(Address(sim));
        const bool bDecided = QTest::qWaitFor(
            [&] { return end.has_value() || (Func().IsReady() && form.Tabs()->isEnabled()); },
            20000);
        EOutcome eOutcome = EOutcome::Undecided;
        if (bDecided && end.has_value())
            eOutcome = *end == CMainForm::ELinkEnd::NotFound ? EOutcome::NotFound : EOutcome::Lost;
        else if (bDecided)
            eOutcome = EOutcome::Ready;
        if (eOutcome == EOutcome::Ready)
        {
            // The entry whose answer went missing holds what the controller holds.
            const stREADENTRY& entry = MidReadEntry();
            EXPECT_EQ(Func().ReadSpan({entry.wAddress, entry.wCount}).value_or(std::vector<uint8_t>()),
                      sim.ReadRegisters(entry.wAddress, entry.wCount));
        }
        form.Disconnect();
        EXPECT_TRUE(WaitIdle());
        m_pApp.reset();
        return eOutcome;
    }

    EOutcome ThroughKordexctl(const CKordexSim& sim)
    {
        const std::string strHost = Address(sim).toStdString();
        // One connect exchange, as the utility makes: the program's repeated exchanges only
        // make a silent controller take longer to give up.
        const CtlTest::stRUN run =
            CtlTest::RunCtl({"--host", strHost, "-q", "--tries", "1", "info"}, m_timing);
        if (run.nStatus == 0)
            return EOutcome::Ready;
        if (run.strErr.find("controller not found at") != std::string::npos)
            return EOutcome::NotFound;
        if (run.strErr.find("was lost") != std::string::npos)
            return EOutcome::Lost;
        ADD_FAILURE() << "kordexctl: " << run.strErr;
        return EOutcome::Undecided;
    }
};

TEST_F(ShellFaults, UtilityAndKordexctlEndTheSameWay)
{
    for (const stFAULTCASE& fault : FaultCases())
    {
        SCOPED_TRACE(fault.pszName);
        CKordexSim& sim = StartSim();
        fault.fnFault(sim);
        const EOutcome eUtility = ThroughTheUtility(sim);
        // The rule starts afresh for the second program.
        fault.fnFault(sim);
        const EOutcome eCtl = ThroughKordexctl(sim);
        EXPECT_EQ(NameOf(eUtility), std::string(NameOf(fault.eExpected)));
        EXPECT_EQ(NameOf(eCtl), std::string(NameOf(fault.eExpected)));
    }
}
