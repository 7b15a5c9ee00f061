/*
 * Runs the agent against a simulated controller over loopback UDP and checks linking, polling,
 * loss of the link, the shutdown countdown and its cancelling. Each test gets a fresh simulator,
 * settings file, tray and frame from the fixture, adjusts them, and only then starts the agent.
 * From there agent and simulator exchange frames while the test turns the event loop in WaitFor,
 * so nothing moves on between waits. Results are read from both ends: the agent's state, tray and
 * frame, and the frames and notices the simulator recorded.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "agent/LumorAgent.h"
#include "agent/LumorTexts.h"
#include "agent/MainFrm.h"
#include "agent/PowerOff.h"
#include "agent/TrayCtrl.h"
#include "protocol/LumorFrame.h"
#include "tests/agent/AgentTestUtil.h"
#include "tests/agent/UdpPeer.h"
#include "tools/kordex-sim/KordexSim.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// These two addresses appear again as text in WriteSettings, and the second one also as the
// adapter in SetUp. The agent links only while they agree, so change them together.
const Bytes s_vSysMac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
const Bytes s_vWolMac = {0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};

QString Text(int nId)
{
    return LumorTexts::Load(nId);
}

// The agent against the stand-in controller on loopback, with short periods.
class LumorSimTest : public ::testing::Test
{
protected:
    // The fixture holds a tray and a frame as members, and Qt needs its application object before
    // a widget is constructed; this hook runs before the first fixture is.
    static void SetUpTestSuite() { AgentTest::App(); }

    void SetUp() override
    {
        m_nPort = m_sim.StartUdp("127.0.0.1", 0);
        ASSERT_GT(m_nPort, 0);
        ASSERT_TRUE(m_sim.WriteRegisters(0x0020, s_vSysMac));
        ASSERT_TRUE(m_sim.WriteRegisters(0x0052, s_vWolMac));
        m_sim.SetPowerRequest(0);
        m_sSettings = m_dir.filePath("LUMOR.ini");
        // A default only. The agent reads the file in Start, so a test that wants another OFF_TIME
        // writes it again before that.
        WriteSettings(3);
        // Loopback only: the simulator's port, never the broadcast.
        m_config.dwTarget = AgentTest::s_dwLoopback;
        m_config.nTargetPort = m_nPort;
        m_config.sSettingsPath = m_sSettings.toStdString();
        m_config.sAutostartFolder = m_dir.path().toStdString();
        m_config.sExePath = m_dir.filePath("lumor").toStdString();
        // Counts the call instead of switching the PC off; the comma expression makes the lambda
        // return 1.
        m_config.fnPowerOff = [this] { return ++m_nPowerOffs, 1; };
        // Reads the member at call time, so a test can change the adapter list after SetUp.
        m_config.fnAdapters = [this] { return m_vAdapters; };
        m_config.fnMessageBox = [](const QString&, const QString&) {};
        m_config.fnOpenProgram = [](const std::string&, const std::string&) {};
        // WaitFor gives up after 3000 ms by default, so several periods together must stay well
        // below that.
        m_config.timing.nPeriodMs = 100;
        m_config.timing.nReplyTimeoutMs = 50;
        m_config.timing.nStepMs = 20;
        m_config.nTickMs = 100;
        m_config.nSearchTimeoutMs = 5000;
        m_vAdapters = {AgentTest::Adapter({0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB})};
    }

    void TearDown() override
    {
        // The agent goes first, while the simulator it talks to is still running.
        m_pAgent.reset();
        m_sim.Stop();
    }

    void WriteSettings(int nOffTime)
    {
        AgentTest::WriteSettings(m_sSettings,
                                 {"SYS_HAID=00:11:22:33:44:55", "WOL_HAID=66:77:88:99:AA:BB",
                                  "WOL_PORT=9", "OFF_TIME=" + std::to_string(nOffTime)});
    }

    CLumorAgent& Start()
    {
        m_pAgent = std::make_unique<CLumorAgent>(m_config, &m_tray, &m_frame);
        EXPECT_EQ(m_pAgent->Load(), 1);
        return *m_pAgent;
    }

    // State 203 goes with an established link. A failed wait is recorded but does not stop the
    // test, because a function that returns a value cannot use ASSERT.
    CLumorAgent& StartLinked()
    {
        CLumorAgent& agent = Start();
        EXPECT_TRUE(AgentTest::WaitFor([&] { return agent.TrayState() == 203; }));
        return agent;
    }

    // Agent frames with this command that reached the simulator.
    size_t AgentFrames(uint8_t byCommand)
    {
        size_t n = 0;
        for (const stSIMFRAME& st : m_sim.ReceivedFrames())
            n += st.bAgent && st.Command() == byCommand ? 1 : 0;
        return n;
    }

    // Runs the event loop until nMore further polls reached the simulator.
    bool WaitPolls(size_t nMore)
    {
        // The count covers the simulator's whole record, so the goal is fixed before waiting: with
        // 7 polls seen and nMore 3, it waits for 10.
        const size_t nTarget = AgentFrames(LumorFrame::s_byCmdPoll) + nMore;
        return AgentTest::WaitFor([&] { return AgentFrames(LumorFrame::s_byCmdPoll) >= nTarget; });
    }

    CKordexSim m_sim;
    int m_nPort = 0;
    QTemporaryDir m_dir;
    QString m_sSettings;
    stLumorAgentConfig m_config;
    std::vector<stAdapterInfo> m_vAdapters;
    int m_nPowerOffs = 0;
    CTrayCtrl m_tray;
    CMainFrm m_frame;
    // Declared last and so destroyed first, before the tray and frame it points to.
    std::unique_ptr<CLumorAgent> m_pAgent;
};

TEST_F(LumorSimTest, SearchLinkPollLoseAndSearchAgain)
{
    CLumorAgent& agent = StartLinked();
    EXPECT_EQ(m_tray.Tooltip(), Text(314));
    EXPECT_GE(AgentFrames(LumorFrame::s_byCmdSearch), 1u);
    ASSERT_TRUE(WaitPolls(3));
    for (const stSIMFRAME& st : m_sim.ReceivedFrames())
        if (st.bAgent && st.Command() == LumorFrame::s_byCmdPoll)
        {
            ASSERT_EQ(st.vFrame, LumorFrame::BuildPoll({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
        }
    EXPECT_EQ(agent.TrayState(), 203);

    // The controller goes quiet: lost after the fourth missed poll, then searching again.
    stSIMFAULTS stQuiet;
    // Drops everything the simulator sends, while the agent's own frames still arrive and can be
    // counted.
    stQuiet.fTxLoss = 1.0;
    m_sim.SetFaults(stQuiet);
    ASSERT_TRUE(AgentTest::WaitFor([&] { return agent.TrayState() == 202; }));
    EXPECT_EQ(m_tray.Tooltip(), Text(318));
    EXPECT_EQ(m_tray.LastBalloon(), Text(318));
    EXPECT_FALSE(agent.Link()->IsLinked());
    // Searches from the first linking are already in the record, so only a rise above this number
    // proves a new search.
    const size_t nSearches = AgentFrames(LumorFrame::s_byCmdSearch);
    ASSERT_TRUE(
        AgentTest::WaitFor([&] { return AgentFrames(LumorFrame::s_byCmdSearch) > nSearches; }));

    // It answers again: linked again.
    m_sim.SetFaults(stSIMFAULTS());
    ASSERT_TRUE(AgentTest::WaitFor([&] { return agent.TrayState() == 203; }));
    EXPECT_TRUE(agent.Link()->IsLinked());
}

TEST_F(LumorSimTest, SearchReplyForAnotherAdapterChangesNothing)
{
    // Only the last byte differs, BC instead of BB, and only in the controller; settings and
    // adapter still agree with each other.
    ASSERT_TRUE(m_sim.WriteRegisters(0x0052, {0x66, 0x77, 0x88, 0x99, 0xAA, 0xBC}));
    CLumorAgent& agent = Start();
    const int nBalloons = m_tray.BalloonCount();
    // By the fourth search the earlier ones have had time to be answered, so an unchanged state is
    // not just a reply still on its way.
    ASSERT_TRUE(AgentTest::WaitFor([&] { return AgentFrames(LumorFrame::s_byCmdSearch) >= 4; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(agent.TrayState(), 207);
    EXPECT_EQ(m_tray.BalloonCount(), nBalloons);
    EXPECT_FALSE(agent.Link()->IsLinked());
    EXPECT_EQ(AgentFrames(LumorFrame::s_byCmdPoll), 0u);
}

TEST_F(LumorSimTest, AdapterMissingShowsTextOnEveryReply)
{
    // Controller and settings still match here; just the PC's own adapter is missing.
    m_vAdapters.clear();
    CLumorAgent& agent = Start();
    ASSERT_TRUE(AgentTest::WaitFor([&] { return m_tray.BalloonCount() >= 3; }));
    EXPECT_EQ(agent.TrayState(), 202);
    EXPECT_EQ(m_tray.Tooltip(), Text(319));
    EXPECT_EQ(m_tray.LastBalloon(), Text(319));
    EXPECT_FALSE(agent.Link()->IsLinked());
    EXPECT_EQ(AgentFrames(LumorFrame::s_byCmdPoll), 0u);
}

TEST_F(LumorSimTest, PowerRequestCountsDownOnceAndWithdrawalStops)
{
    // 300 does not fit in a byte: it is 0x12C, of which the notice carries 0x2C (44). At 100 ms a
    // tick it also lasts about 30 s, so the countdown cannot run out during the test.
    WriteSettings(300);
    CLumorAgent& agent = StartLinked();
    m_sim.SetPowerRequest(1);
    ASSERT_TRUE(AgentTest::WaitFor([&] { return agent.CountdownMark(); }));
    EXPECT_EQ(agent.TrayState(), 206);
    EXPECT_TRUE(m_frame.isVisible());
    ASSERT_TRUE(AgentTest::WaitFor([&] { return m_sim.ShutdownNotices() == 1; }));
    // The low 8 bits of 300.
    EXPECT_EQ(m_sim.LastShutdownSeconds(), 0x2C);

    // Further requests neither restart the countdown nor send another notice.
    agent.OnCountdownTick();
    const int nCounter = agent.Counter();
    // The tick made by hand guarantees a value below 300, so a restarted countdown would show as a
    // jump back up.
    ASSERT_LT(nCounter, 300);
    ASSERT_TRUE(WaitPolls(4));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_sim.ShutdownNotices(), 1);
    // Not an equality, since the agent's own timer may tick while the polls are awaited.
    EXPECT_LE(agent.Counter(), nCounter) << "not counted down afresh";

    m_sim.SetPowerRequest(0);
    ASSERT_TRUE(AgentTest::WaitFor([&] { return !agent.CountdownMark(); }));
    EXPECT_FALSE(m_frame.isVisible());
    EXPECT_FALSE(agent.CountdownRunning());
    EXPECT_EQ(agent.TrayState(), 203);
    EXPECT_EQ(m_nPowerOffs, 0);
}

TEST_F(LumorSimTest, RequestFromAnotherSenderStartsNothing)
{
    CLumorAgent& agent = StartLinked();
    CUdpPeer other("127.0.0.2");
    ASSERT_TRUE(other.IsOpen());
    ASSERT_NE(agent.Link()->LocalPort(), 0);
    for (int i = 0; i < 3; ++i)
    {
        // A well-formed poll reply sent straight to the agent's port, leaving the sender as the
        // reason to ignore it.
        ASSERT_TRUE(other.SendTo(agent.Link()->LocalPort(),
                                 LumorFrame::Build(LumorFrame::s_byReplyPoll, {0x01})));
        ASSERT_TRUE(WaitPolls(1));
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(agent.CountdownMark());
    EXPECT_EQ(agent.TrayState(), 203);
    EXPECT_EQ(m_sim.ShutdownNotices(), 0);
}

TEST_F(LumorSimTest, UserCancelHoldsUntilTheRequestIsWithdrawn)
{
    WriteSettings(100);
    CLumorAgent& agent = StartLinked();
    m_sim.SetPowerRequest(1);
    ASSERT_TRUE(AgentTest::WaitFor([&] { return m_frame.isVisible(); }));
    QTest::mouseClick(&m_frame, Qt::LeftButton);
    EXPECT_FALSE(m_frame.isVisible());
    EXPECT_EQ(m_tray.LastBalloon(), Text(320));
    // The controller keeps requesting during these polls, and the cancelled countdown must not
    // come back.
    ASSERT_TRUE(WaitPolls(4));
    QCoreApplication::processEvents();
    EXPECT_FALSE(agent.CountdownRunning());
    EXPECT_FALSE(m_frame.isVisible());

    m_sim.SetPowerRequest(0);
    // The agent has to see the withdrawal before the request is raised again; otherwise it could
    // miss the gap and the cancel would still hold.
    ASSERT_TRUE(AgentTest::WaitFor([&] { return !agent.CountdownMark(); }));
    m_sim.SetPowerRequest(1);
    ASSERT_TRUE(AgentTest::WaitFor([&] { return agent.CountdownRunning(); }));
    EXPECT_TRUE(m_frame.isVisible());
    // One notice for each countdown: the cancelled one and the new one.
    ASSERT_TRUE(AgentTest::WaitFor([&] { return m_sim.ShutdownNotices() == 2; }));
}

TEST_F(LumorSimTest, DryRunFileGetsThePowerOffAfterOffTime)
{
    const QString sDryRun = m_dir.filePath("poweroff.txt");
    m_config.fnPowerOff = PowerOff::DryRun(sDryRun);
    // An hour between ticks keeps the timer out of the test, so the file's absence can be checked
    // before the single tick made by hand.
    m_config.nTickMs = 3600 * 1000; // the test gives the countdown its seconds
    WriteSettings(1);
    CLumorAgent& agent = StartLinked();
    m_sim.SetPowerRequest(1);
    // The countdown comes first, showing its one second; the power-off follows on the next
    // tick.
    ASSERT_TRUE(AgentTest::WaitFor([&] { return agent.CountdownRunning(); }));
    EXPECT_FALSE(QFile::exists(sDryRun));
    agent.OnCountdownTick();
    ASSERT_TRUE(QFile::exists(sDryRun));
    QFile file(sDryRun);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Only the end is compared, which leaves the text before it free to vary.
    EXPECT_TRUE(text.endsWith(" PowerOff\n")) << text.constData();
    EXPECT_TRUE(m_frame.Line(1).startsWith(QStringLiteral("SYSTEM OFF -1 = 1")));
}
} // namespace
