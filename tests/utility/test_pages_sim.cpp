// The start-up page in the running utility against the stand-in controller on loopback: what a
// click or a number does to the controller's registers.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "link/SerialPort.h"
#include "protocol/DeviceClock.h"
#include "protocol/KordexFunc.h"
#include "tests/link/LinkTimingUtil.h"
#include "tests/utility/test_pages_support.h"
#include "tests/utility/test_shell_support.h"
#include "tools/kordex-sim/KordexSim.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/TabPage.h"
#include "utility/pages/system/TabPageMOTOR.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainForm.h"
#include "utility/shell/MainFrm.h"

namespace
{
class StartupPageOnSim : public CShellTest
{
protected:
    void SetUp() override
    {
        CShellTest::SetUp();
        CKordexSim& sim = StartSim(Options());
        // Start-up block: power-on preset #1 with beep, MODE #4 with audio #2 and AUX, DC always
        // on; everything else of the page 0. Registers 0x0004-0x0007 belong to other pages.
        ASSERT_TRUE(sim.WriteRegisters(0x0001, {0x03, 0x00, 0x00}));
        ASSERT_TRUE(sim.WriteRegisters(0x0008, {0x00, 0x00, 0x00, 0x18, 0x00}));
        ASSERT_TRUE(sim.WriteRegisters(0x000E, {0x01, 0x00}));
        StartAppOn(sim);
        ASSERT_TRUE(QTest::qWaitFor(
            [this]
            {
                return Func().IsReady() && Page()->IsLoaded() && Page()->isEnabled() &&
                       Get<QWidget>(3012)->isEnabled();
            },
            10000));
        Sim().ClearLog();
    }

    CTabPage* Page() { return Form().Page(CMainForm::TAB_STARTUP); }
    template <typename T> T* Get(int nId) { return Page()->findChild<T*>(QString::number(nId)); }
    void Click(int nId)
    {
        auto* pButton = Get<QAbstractButton>(nId);
        ASSERT_NE(pButton, nullptr);
        ASSERT_TRUE(pButton->isEnabled()) << nId;
        QTest::mouseClick(pButton, Qt::LeftButton, {}, QPoint(6, pButton->height() / 2));
    }
    bool WaitRegisters(uint32_t dwAddress, const std::vector<uint8_t>& vExpected)
    {
        return QTest::qWaitFor(
            [&] { return Sim().ReadRegisters(dwAddress, vExpected.size()) == vExpected; },
            s_nWaitMs);
    }
    // Register writes that reached the controller since the log was cleared.
    size_t Writes() const
    {
        const std::vector<uint8_t> vCommands = Sim().ReceivedCommands();
        return static_cast<size_t>(std::count(vCommands.begin(), vCommands.end(), 0x0B));
    }

    // How long a request may take to reach the controller on a busy, stalled machine; a wait
    // ends as soon as it arrives.
    static constexpr int s_nWaitMs = 10000;

    stSIMOPTIONS Options() const
    {
        stSIMOPTIONS options;
        options.pTime = m_pTime;
        return options;
    }

    // The controller's motors run on this clock: a travel ends when the test moves it on.
    std::shared_ptr<CManualDeviceClock> m_pTime = std::make_shared<CManualDeviceClock>();
};

TEST_F(StartupPageOnSim, PageShowsTheControllersSettings)
{
    Form().Tabs()->setCurrentIndex(CMainForm::TAB_STARTUP);
    EXPECT_TRUE(Get<QAbstractButton>(3013)->isChecked());
    EXPECT_TRUE(Get<QAbstractButton>(3033)->isChecked());
    EXPECT_TRUE(Get<QAbstractButton>(3043)->isChecked());
    EXPECT_TRUE(Get<QAbstractButton>(3067)->isChecked());
    EXPECT_TRUE(Get<QAbstractButton>(3113)->isChecked());
    EXPECT_FALSE(Get<QWidget>(3122)->isEnabled());
    EXPECT_EQ(Writes(), 0u);
}

TEST_F(StartupPageOnSim, ClicksChangeTheControllersRegisters)
{
    struct stCASE
    {
        const char* pszName;
        int nId;
        uint32_t dwAddress;
        std::vector<uint8_t> vExpected;
    };
    const stCASE aCases[] = {
        {"radio: USB-C for MODE #4 keeps audio and AUX", 3101, 0x000B, {0x1B}},
        {"radio: power-on standby keeps the beep", 3012, 0x0001, {0x01}},
        {"check box: AUX to MODE #5", 3044, 0x000C, {0x10}},
        {"DC radio: follow the system writes the word", 3114, 0x000E, {0x02, 0x00}},
        {"check box: sensor coupled to the system", 3151, 0x0002, {0x08}},
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        Click(c.nId);
        EXPECT_TRUE(WaitRegisters(c.dwAddress, c.vExpected));
    }
    EXPECT_TRUE(Get<QWidget>(3122)->isEnabled());
    EXPECT_TRUE(Get<QWidget>(3153)->isEnabled());
}

// Another program sets the front lamp bit after the utility read everything; a click on the
// beep radio of the same register keeps it, and the page shows it once the register was read.
TEST_F(StartupPageOnSim, AClickKeepsWhatAnotherProgramWroteToTheSameRegister)
{
    Form().Tabs()->setCurrentIndex(CMainForm::TAB_STARTUP);
    ASSERT_TRUE(Get<QAbstractButton>(3022)->isChecked()) << "front lamp always on";
    ASSERT_TRUE(Sim().WriteRegisters(0x0001, {0x0B})); // + lamp off after 1 min, behind our back
    Sim().ClearLog();

    Click(3032); // pad beep muted
    EXPECT_TRUE(WaitRegisters(0x0001, {0x0A})) << "lamp bit kept, beep bit cleared";
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return Get<QAbstractButton>(3023)->isChecked(); }, s_nWaitMs))
        << "the page shows the other program's choice";
    EXPECT_TRUE(Get<QAbstractButton>(3032)->isChecked());
    EXPECT_TRUE(Get<QAbstractButton>(3013)->isChecked()) << "power-on preset #1 unchanged";
    std::vector<uint8_t> vRegisterCommands;
    for (const uint8_t byCommand : Sim().ReceivedCommands())
        if (byCommand == 0x0A || byCommand == 0x0B)
            vRegisterCommands.push_back(byCommand);
    EXPECT_EQ(vRegisterCommands, (std::vector<uint8_t>{0x0A, 0x0B})) << "one read, then the write";
}

TEST_F(StartupPageOnSim, NumberIsWrittenOnceAfterTheLastChange)
{
    Click(3114);
    ASSERT_TRUE(WaitRegisters(0x000E, {0x02, 0x00}));
    Sim().ClearLog();

    auto* pSpin = Get<QSpinBox>(3122);
    ASSERT_NE(pSpin, nullptr);
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(pSpin, Qt::Key_Up);
    // The burst of changes waits for one timer; firing it through the seam writes once, and
    // nothing is left to write afterwards.
    ASSERT_TRUE(Page()->FireEditTimer(3121));
    EXPECT_FALSE(Page()->IsEditTimerActive(3121));
    EXPECT_TRUE(WaitRegisters(0x000E, {0x02, 0x03}));
    EXPECT_EQ(Writes(), 1u);
}

// The travel measurement end to end: the simulator's motor runs for the time its registers
// hold and stops by itself; the count taken at "done" lands in both travel registers.
TEST_F(StartupPageOnSim, MotorTravelIsMeasuredOnTheController)
{
    ASSERT_TRUE(Sim().WriteRegisters(0x0045, {0, 7, 0, 7}));
    auto* pMotors = static_cast<CTabPageMOTOR*>(Form().Page(5));
    Form().Tabs()->setCurrentIndex(5);
    auto click = [pMotors](int nId)
    {
        auto* pButton = pMotors->findChild<QAbstractButton*>(QString::number(nId));
        ASSERT_NE(pButton, nullptr);
        pButton->click();
    };
    click(2812); // up
    ASSERT_TRUE(QTest::qWaitFor([this] { return Sim().MotorState(1).nAction == 1; }, s_nWaitMs));
    m_pTime->Advance(std::chrono::seconds(7));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Sim().MotorState(1).nAction == 0; }, s_nWaitMs))
        << "stops by itself at the top";
    EXPECT_EQ(Sim().MotorState(1).dPosition, 0.0);

    click(2813); // check: lower and count
    ASSERT_TRUE(QTest::qWaitFor([this] { return Sim().MotorState(1).nAction == 2; }, s_nWaitMs));
    for (int i = 0; i < 7; ++i)
        pMotors->Tick(1);
    EXPECT_EQ(Sim().MotorState(1).nAction, 2) << "the travel lasts 7 s of the controller's time";
    m_pTime->Advance(std::chrono::seconds(7));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Sim().MotorState(1).nAction == 0; }, s_nWaitMs));
    EXPECT_EQ(Sim().MotorState(1).dPosition, 1.0);
    click(2814); // done
    EXPECT_TRUE(WaitRegisters(0x0046, {8}));
    EXPECT_TRUE(WaitRegisters(0x0048, {8}));
}
} // namespace
