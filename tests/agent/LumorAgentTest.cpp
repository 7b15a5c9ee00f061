/*
 * Checks how the agent moves between searching, linked, failed and counting down, and what the
 * user sees in each case. The fixture writes a settings file, replaces power-off, adapter list,
 * message box and program start with recording callbacks, and creates the agent on first use.
 * Tests then load it, feed it replies, timeouts and ticks, and compare tray, countdown window and
 * recorded calls. In these tests the tray state is 207 after a load, 203 once linked, 206 during a
 * countdown and 202 after a failure.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "agent/LumorAgent.h"
#include "agent/LumorAutostart.h"
#include "agent/LumorTexts.h"
#include "agent/MainFrm.h"
#include "agent/TrayCtrl.h"
#include "protocol/LumorFrame.h"
#include "tests/agent/AgentTestUtil.h"
#include "tests/agent/UdpPeer.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// The same address stands in WOL_HAID in WriteSettings and in the adapter made by SetUp; Linked()
// needs all three to agree.
const Bytes s_vWolMac = {0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};
constexpr uint32_t s_dwController = 0x7F000001u;

// Builds a search reply whose 14 payload bytes are zero except for the address at offsets 6 to 11.
// Callers pass .data() of the temporary straight into OnSearchReply; it lives until the end of
// that statement, so the pointer must not be kept.
Bytes SearchReply(const Bytes& vMac)
{
    Bytes vPayload(14, 0x00);
    std::copy(vMac.begin(), vMac.end(), vPayload.begin() + 6);
    return LumorFrame::Build(LumorFrame::s_byReplySearch, vPayload);
}

QString Text(int nId)
{
    return LumorTexts::Load(nId);
}

// The agent's logic driven by hand: replies, timeouts and timer ticks are delivered by direct
// calls. Its link sends only to a loopback sink.
class LumorAgentTest : public ::testing::Test
{
protected:
    // The widgets among the members need the application before the fixture is built.
    static void SetUpTestSuite() { AgentTest::App(); }

    // Runs before any agent exists, so a test can still change m_config before its first call of
    // Agent(). The callbacks capture this and read the members when they are called, so later
    // changes to m_vAdapters or m_nPowerResult take effect without rebuilding the agent.
    void SetUp() override
    {
        ASSERT_TRUE(m_sink.IsOpen());
        m_sSettings = m_dir.filePath("LUMOR.ini");
        WriteSettings(3);
        m_config.dwTarget = AgentTest::s_dwLoopback;
        m_config.nTargetPort = m_sink.Port();
        m_config.sSettingsPath = m_sSettings.toStdString();
        m_config.sAutostartFolder = m_dir.path().toStdString();
        m_config.sExePath = m_dir.filePath("lumor").toStdString();
        m_config.fnPowerOff = [this]
        {
            ++m_nPowerOffs;
            return m_nPowerResult;
        };
        m_config.fnAdapters = [this] { return m_vAdapters; };
        m_config.fnMessageBox = [this](const QString& sText, const QString& sCaption) {
            m_vBoxes.push_back({sText, sCaption});
        };
        m_config.fnOpenProgram = [this](const std::string& sTitle, const std::string& sProgram)
        { m_vOpened.push_back(sTitle + "|" + sProgram); };
        m_vAdapters = {AgentTest::Adapter({0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB})};
    }

    // Replaces the whole file. An agent that is already loaded is given the new values through
    // Reload(), as in the lost sequence test.
    void WriteSettings(int nOffTime, const std::string& sSysHaid = "00:11:22:33:44:55")
    {
        AgentTest::WriteSettings(m_sSettings,
                                 {"SYS_HAID=" + sSysHaid, "WOL_HAID=66:77:88:99:AA:BB",
                                  "WOL_PORT=9", "OFF_TIME=" + std::to_string(nOffTime),
                                  "RUN_PROG=/opt/kordex/kordex", "RUN_HWND=ORVENT.KORDEX UTILITY"});
    }

    // Creates the agent on the first call and returns the same one afterwards. After
    // m_pAgent.reset() the next call builds a fresh agent on the same tray and window.
    CLumorAgent& Agent()
    {
        if (!m_pAgent)
            m_pAgent = std::make_unique<CLumorAgent>(m_config, &m_tray, &m_frame);
        return *m_pAgent;
    }

    // Loaded, and linked by a search reply for this PC's adapter.
    CLumorAgent& Linked()
    {
        CLumorAgent& agent = Agent();
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns a reference.
        EXPECT_EQ(agent.Load(), 1);
        agent.OnSearchReply(SearchReply(s_vWolMac).data(), s_dwController, 65535);
        EXPECT_TRUE(agent.Link()->IsLinked());
        return agent;
    }

    QTemporaryDir m_dir;
    QString m_sSettings;
    CUdpPeer m_sink;
    stLumorAgentConfig m_config;
    std::vector<stAdapterInfo> m_vAdapters;
    std::vector<std::pair<QString, QString>> m_vBoxes;
    std::vector<std::string> m_vOpened;
    int m_nPowerOffs = 0;
    int m_nPowerResult = 1;
    CTrayCtrl m_tray;
    CMainFrm m_frame;
    // Declared last so that it is destroyed first: the agent was given pointers to m_tray and
    // m_frame, and its callbacks use the members above.
    std::unique_ptr<CLumorAgent> m_pAgent;
};

TEST_F(LumorAgentTest, LoadOpensTheLinkOrEndsOnInvalidSettings)
{
    CLumorAgent& agent = Agent();
    EXPECT_EQ(agent.Load(), 1);
    EXPECT_EQ(agent.TrayState(), 207);
    EXPECT_EQ(m_tray.IconId(), 207);
    EXPECT_EQ(m_tray.Tooltip(), Text(316));
    EXPECT_EQ(m_tray.BalloonCount(), 0);
    EXPECT_TRUE(agent.SearchTimerRunning());
    ASSERT_NE(agent.Link(), nullptr);
    EXPECT_FALSE(agent.Link()->IsLinked());
    EXPECT_TRUE(m_vBoxes.empty());
    EXPECT_TRUE(QFile::exists(
        QString::fromStdString(LumorAutostart::EntryPath(m_config.sAutostartFolder))));

    // The utility cleared the keys: reload ends the agent and hides its icon.
    AgentTest::WriteSettings(m_sSettings,
                             {"SYS_HAID=", "WOL_HAID=", "WOL_PORT=", "RUN_PROG=", "RUN_HWND="});
    // The spy has to be connected before Reload(), since it records only signals emitted after its
    // creation.
    QSignalSpy spyEnd(&agent, &CLumorAgent::endRequested);
    EXPECT_EQ(agent.Reload(), 0);
    EXPECT_EQ(spyEnd.count(), 1);
    EXPECT_TRUE(m_tray.IsHidden());
    EXPECT_EQ(agent.TrayState(), 0);
    // The link is gone after a failed reload, so Link() must not be dereferenced from here on.
    EXPECT_EQ(agent.Link(), nullptr);
    EXPECT_FALSE(agent.SearchTimerRunning());
}

TEST_F(LumorAgentTest, AutostartFailureShowsTheBoxAndKeepsRunning)
{
    // Set before the first Agent() call, while the configuration has not yet been handed over. The
    // parent folders do not exist either.
    m_config.sAutostartFolder = m_dir.filePath("no/such/folder").toStdString();
    CLumorAgent& agent = Agent();
    EXPECT_EQ(agent.Load(), 1);
    ASSERT_EQ(m_vBoxes.size(), 1u);
    EXPECT_EQ(m_vBoxes[0].second, QStringLiteral("LUMOR"));
    EXPECT_TRUE(m_vBoxes[0].first.startsWith(QString::fromUtf8("전원제어 프로그램이")));
    EXPECT_TRUE(m_vBoxes[0].first.endsWith(QString::fromUtf8("주십시오.")));
    EXPECT_EQ(agent.TrayState(), 207);
    // Shown again on every load while the entry cannot be written.
    agent.Reload();
    EXPECT_EQ(m_vBoxes.size(), 2u);
}

TEST_F(LumorAgentTest, SearchReplies)
{
    CLumorAgent& agent = Agent();
    ASSERT_EQ(agent.Load(), 1);

    // For another PC: nothing changes, not even the tray.
    agent.OnSearchReply(SearchReply({0x66, 0x77, 0x88, 0x99, 0xAA, 0xBC}).data(), s_dwController, 65535);
    EXPECT_EQ(agent.TrayState(), 207);
    EXPECT_EQ(m_tray.BalloonCount(), 0);
    EXPECT_TRUE(agent.SearchTimerRunning());
    EXPECT_FALSE(agent.Link()->IsLinked());

    // For this PC's WOL_HAID, but no such adapter here: text 319 on every reply.
    m_vAdapters = {AgentTest::Adapter({0x02, 0, 0, 0, 0, 1})};
    for (int i = 1; i <= 2; ++i)
    {
        // The balloon count must equal i, so the second identical reply has to show its balloon
        // again even though the tray state stays at 202.
        agent.OnSearchReply(SearchReply(s_vWolMac).data(), s_dwController, 65535);
        EXPECT_EQ(agent.TrayState(), 202);
        EXPECT_EQ(m_tray.Tooltip(), Text(319));
        EXPECT_EQ(m_tray.LastBalloon(), Text(319));
        EXPECT_EQ(m_tray.BalloonCount(), i);
        EXPECT_FALSE(agent.Link()->IsLinked());
        EXPECT_FALSE(agent.SearchTimerRunning());
    }

    // The adapter is here: connected, and the sender becomes the linked controller.
    m_vAdapters.push_back(AgentTest::Adapter({0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB}));
    // A sender other than s_dwController shows that the linked address is taken from the reply and
    // is not a fixed value.
    agent.OnSearchReply(SearchReply(s_vWolMac).data(), 0x7F000005u, 65535);
    EXPECT_EQ(agent.TrayState(), 203);
    EXPECT_EQ(m_tray.Tooltip(), Text(314));
    EXPECT_EQ(m_tray.LastBalloon(), Text(314));
    EXPECT_TRUE(agent.Link()->IsLinked());
    EXPECT_EQ(agent.Link()->LinkedController(), 0x7F000005u);
    EXPECT_EQ(agent.Link()->LinkedPort(), 65535);
}

TEST_F(LumorAgentTest, SearchTimeoutAndLostSequence)
{
    CLumorAgent& agent = Agent();
    ASSERT_EQ(agent.Load(), 1);
    agent.OnSearchTimeout();
    EXPECT_EQ(agent.TrayState(), 202);
    EXPECT_EQ(m_tray.LastBalloon(), Text(317));
    EXPECT_FALSE(agent.SearchTimerRunning());

    // Only the lost poll sequence counts; other pending values are ignored.
    agent.OnSearchReply(SearchReply(s_vWolMac).data(), s_dwController, 65535);
    // The link is up again at this point, so staying at 203 shows that the value 0 was ignored.
    agent.OnRxTimeout(0);
    EXPECT_EQ(agent.TrayState(), 203);
    agent.OnRxTimeout(0x11);
    EXPECT_EQ(agent.TrayState(), 202);
    EXPECT_EQ(m_tray.Tooltip(), Text(318));
    EXPECT_EQ(m_tray.LastBalloon(), Text(318));

    // A controller address of all zeros keeps the agent silent: no not-found message.
    WriteSettings(3, "00:00:00:00:00:00");
    ASSERT_EQ(agent.Reload(), 1);
    // Counted after the reload, so that a balloon from the reload itself cannot hide or imitate
    // one from the timeout.
    const int nBalloons = m_tray.BalloonCount();
    agent.OnSearchTimeout();
    EXPECT_EQ(agent.TrayState(), 207);
    EXPECT_EQ(m_tray.BalloonCount(), nBalloons);
    EXPECT_EQ(agent.Link()->SendNotice(10), 0);
}

TEST_F(LumorAgentTest, PowerRequestStartsOnceAndWithdrawalStops)
{
    CLumorAgent& agent = Linked();
    agent.OnPollReply(1);
    EXPECT_TRUE(agent.CountdownMark());
    EXPECT_TRUE(agent.CountdownRunning());
    EXPECT_EQ(agent.TrayState(), 206);
    EXPECT_EQ(m_tray.LastBalloon(), Text(315));
    EXPECT_TRUE(m_frame.isVisible());
    EXPECT_EQ(m_frame.Line(1), LumorTexts::FormatSeconds(3));
    // The window shows the value before it is counted down: with OFF_TIME=3 the start displays 3
    // and leaves 2, and the tick below displays 2 and leaves 1.
    EXPECT_EQ(agent.Counter(), 2);

    // Repeated requests do not restart the countdown.
    agent.OnCountdownTick();
    // Had this request restarted the countdown, the counter would be back at 2 and the window
    // would show 3 again.
    agent.OnPollReply(1);
    EXPECT_EQ(agent.Counter(), 1);
    EXPECT_EQ(m_frame.Line(1), LumorTexts::FormatSeconds(2));

    // Withdrawn: stopped, hidden, connected again without a balloon.
    const int nBalloons = m_tray.BalloonCount();
    agent.OnPollReply(0);
    EXPECT_FALSE(agent.CountdownMark());
    EXPECT_FALSE(agent.CountdownRunning());
    EXPECT_FALSE(m_frame.isVisible());
    EXPECT_TRUE(m_frame.Line(1).isEmpty());
    EXPECT_EQ(agent.TrayState(), 203);
    EXPECT_EQ(m_tray.Tooltip(), Text(314));
    EXPECT_EQ(m_tray.BalloonCount(), nBalloons);
    // Values other than 1 without a countdown change nothing.
    agent.OnPollReply(2);
    EXPECT_EQ(m_tray.BalloonCount(), nBalloons);
    EXPECT_EQ(m_nPowerOffs, 0);
}

TEST_F(LumorAgentTest, UserCancelIgnoresRequestsUntilWithdrawn)
{
    CLumorAgent& agent = Linked();
    agent.OnPollReply(1);
    ASSERT_TRUE(m_frame.isVisible());
    // A click on the countdown window cancels.
    QTest::mouseClick(&m_frame, Qt::LeftButton);
    EXPECT_FALSE(m_frame.isVisible());
    EXPECT_FALSE(agent.CountdownRunning());
    EXPECT_EQ(agent.TrayState(), 203);
    EXPECT_EQ(m_tray.Tooltip(), Text(314));
    EXPECT_EQ(m_tray.LastBalloon(), Text(320));

    // The controller is still asking, but the user's cancel holds. Only the 0 below ends that
    // request, after which the next 1 counts as a new one.
    agent.OnPollReply(1);
    EXPECT_FALSE(agent.CountdownRunning());
    EXPECT_FALSE(m_frame.isVisible());
    agent.OnPollReply(0);
    agent.OnPollReply(1);
    EXPECT_TRUE(agent.CountdownRunning());
    EXPECT_TRUE(m_frame.isVisible());
    EXPECT_EQ(m_nPowerOffs, 0);
}

TEST_F(LumorAgentTest, CountdownEndsInRepeatedPowerOffRequests)
{
    // An OFF_TIME of 2 needs two ticks: the start shows 2, the first tick shows 1, the second
    // finds 0 and asks for power off. With 0 or a negative time the start itself asks. A result of
    // 0 must not change the timing.
    const struct
    {
        int nOffTime;
        int nResult;
        int nTicksBeforeOff; // ticks after the start before the first request
    } aCases[] = {
        {2, 1, 2},
        {2, 0, 2},
        {0, 1, 0},
        {-5, 1, 0},
    };
    for (const auto& c : aCases)
    {
        // Each case needs an agent without a running countdown, and the settings must be written
        // before Linked() loads them.
        m_pAgent.reset();
        m_nPowerOffs = 0;
        m_nPowerResult = c.nResult;
        WriteSettings(c.nOffTime);
        CLumorAgent& agent = Linked();
        agent.OnPollReply(1);
        for (int i = 0; i < c.nTicksBeforeOff; ++i)
        {
            EXPECT_EQ(m_nPowerOffs, 0) << c.nOffTime;
            agent.OnCountdownTick();
        }
        EXPECT_EQ(m_nPowerOffs, 1) << c.nOffTime;
        // The line shows the counter after its decrement: times 2 and 0 both reach 0 and give -1,
        // while -5 gives -6. One more tick lowers it by one again.
        const int nAfter = std::min(c.nOffTime, 0) - 1;
        EXPECT_EQ(m_frame.Line(1), QString::asprintf("SYSTEM OFF %d = %d", nAfter, c.nResult));
        // The timer goes on: every further second asks again.
        EXPECT_TRUE(agent.CountdownRunning());
        agent.OnCountdownTick();
        EXPECT_EQ(m_nPowerOffs, 2);
        EXPECT_EQ(m_frame.Line(1), QString::asprintf("SYSTEM OFF %d = %d", nAfter - 1, c.nResult));
    }
}

TEST_F(LumorAgentTest, OpeningTheConfigurationProgram)
{
    CLumorAgent& agent = Agent();
    ASSERT_EQ(agent.Load(), 1);
    // The balloon of the connected state does nothing.
    agent.OnSearchReply(SearchReply(s_vWolMac).data(), s_dwController, 65535);
    emit m_tray.balloonClicked();
    EXPECT_TRUE(m_vOpened.empty());
    // The balloon of an error state opens it; so do "Open" and a double click.
    agent.OnRxTimeout(0x11);
    emit m_tray.balloonClicked();
    emit m_tray.openRequested();
    // Exactly two entries: one from the balloon, one from "Open". The earlier click in the
    // connected state added none.
    ASSERT_EQ(m_vOpened.size(), 2u);
    EXPECT_EQ(m_vOpened[0], "ORVENT.KORDEX UTILITY|/opt/kordex/kordex");
}

TEST_F(LumorAgentTest, CountdownWindowLooks)
{
    CLumorAgent& agent = Linked();
    agent.OnPollReply(1);
    EXPECT_EQ(m_frame.size(), QSize(360, 120));
    EXPECT_EQ(m_frame.windowTitle(), QStringLiteral("LUMOR"));
    EXPECT_TRUE(m_frame.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(m_frame.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(m_frame.Line(0), Text(310));
    EXPECT_EQ(m_frame.Line(2), Text(312));
    const QRect rcWork = QGuiApplication::primaryScreen()->availableGeometry();
    // Centring an even-sized window in the work area can round by a pixel in each direction, hence
    // the tolerance of 2.
    EXPECT_LE((m_frame.geometry().center() - rcWork.center()).manhattanLength(), 2);
    // The corners are cut round.
    EXPECT_FALSE(m_frame.mask().contains(QPoint(0, 0)));
    // The middle of the 360 by 120 window must stay inside the mask, or an empty mask would pass
    // the corner check.
    EXPECT_TRUE(m_frame.mask().contains(QPoint(180, 60)));
    const QImage img = m_frame.grab().toImage();
    EXPECT_FALSE(img.isNull());
}
} // namespace
