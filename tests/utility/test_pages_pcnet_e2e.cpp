// End to end: the start modes page hands the wake-on-LAN settings over, the utility's hand-over
// writes LUMOR.ini and starts the agent program, and that agent links to the stand-in controller
// on loopback. The agent only ever sends to the simulator's port and powers nothing off (dry
// run); its data, autostart and socket folders are inside the test's temporary folder.
#include <algorithm>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include "common/AdapterList.h"
#include "tests/utility/test_pages_support.h"
#include "tools/kordex-sim/KordexSim.h"
#include "utility/base/PageAgent.h"
#include "utility/pages/system/TabPageDEF.h"
#include "utility/shell/LumorAgent.h"

namespace
{
constexpr uint8_t s_byAgentPoll = 0x11;

class PcControlEndToEnd : public CPageTest<CTabPageDEF>
{
protected:
    void TearDown() override
    {
        PageAgent::SetHandler({});
        if (m_pAgent && m_pAgent->state() != QProcess::NotRunning)
        {
            // Ended by its own pid.
            m_pAgent->terminate();
            if (!m_pAgent->waitForFinished(3000))
            {
                m_pAgent->kill();
                m_pAgent->waitForFinished(3000);
            }
        }
        m_sim.Stop();
        CPageTest::TearDown();
    }

    size_t AgentPolls() const
    {
        size_t n = 0;
        for (const stSIMFRAME& st : m_sim.ReceivedFrames())
            n += st.bAgent && st.Command() == s_byAgentPoll ? 1 : 0;
        return n;
    }

    QTemporaryDir m_dir;
    CKordexSim m_sim;
    std::unique_ptr<QProcess> m_pAgent;
};

TEST_F(PcControlEndToEnd, UtilityWritesSettingsAndTheStartedAgentLinks)
{
    // The agent recognises this PC by a real adapter's address.
    const std::vector<stADAPTER> vAdapters = AdapterList::WakeTargets(AdapterList::System());
    if (vAdapters.empty())
        GTEST_SKIP() << "no adapter with a six-byte hardware address";
    const QString strProgram = qEnvironmentVariable("KORDEX_TEST_BINARY_DIR") + "/agent/lumor";
    ASSERT_TRUE(QFileInfo(strProgram).isExecutable()) << strProgram.toStdString();
    for (const char* psz : {"tmp", "data", "autostart"})
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromLatin1(psz)));
    const int nPort = m_sim.StartUdp("127.0.0.1", 0);
    ASSERT_GT(nPort, 0);

    // The controller's record as the utility read it: serial link (the utility runs on this PC),
    // WOL chosen, the controller's own address.
    const std::vector<uint8_t> vSysMac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    for (size_t i = 0; i < 6; ++i)
        m_link.Reg(0x0020 + uint32_t(i)) = vSysMac[i];
    m_link.Reg(0x005B) = 0x02;
    m_link.Reg(0x0058) = 9;
    m_link.Reg(0x005A) = 30;
    m_func.AttachNetwork(nullptr);
    m_func.AttachSerial(&m_link);

    const QString strIni = m_dir.filePath("data/LUMOR.ini");
    PageAgent::SetHandler(
        [&](int nOffTime)
        {
            {
                auto lock = m_func.LockInfo();
                EXPECT_TRUE(LumorAgent::WriteSettings(strIni, *m_func.GetConfig(),
                                                      "/opt/kordex/kordex", "KORDEX", nOffTime));
            }
            if (m_pAgent)
                return 1;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_RUNTIME_DIR", m_dir.filePath("tmp"));
            env.insert("ORVENT_DATA_DIR", m_dir.filePath("data"));
            env.insert("LUMOR_AUTOSTART_DIR", m_dir.filePath("autostart"));
            env.insert("QT_QPA_PLATFORM", "offscreen");
            m_pAgent = std::make_unique<QProcess>();
            m_pAgent->setProcessEnvironment(env);
            m_pAgent->setProgram(strProgram);
            m_pAgent->setArguments({QStringLiteral("--target=127.0.0.1:%1").arg(nPort),
                                    QStringLiteral("--dry-run-poweroff=") +
                                        m_dir.filePath("poweroff.txt")});
            m_pAgent->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_pAgent->start();
            return m_pAgent->waitForStarted(5000) ? 1 : 0;
        });

    Show();
    QCoreApplication::processEvents();
    // The installer picks this PC's adapter; the page writes it to the controller (here the
    // simulator takes the same bytes) and hands the settings over with the off wait.
    m_pPage->ChooseAdapter(0);
    const std::vector<uint8_t> vWolMac(vAdapters[0].abyAddress, vAdapters[0].abyAddress + 6);
    ASSERT_TRUE(m_sim.WriteRegisters(0x0020, vSysMac));
    ASSERT_TRUE(m_sim.WriteRegisters(0x0052, vWolMac));
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_pAgent != nullptr);

    QFile file(strIni);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ini = file.readAll();
    EXPECT_TRUE(ini.contains("SYS_HAID=00:11:22:33:44:55")) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QByteArray("WOL_HAID=") +
                             QByteArray::fromStdString(AdapterList::FormatMac(vWolMac.data()))));
    EXPECT_TRUE(ini.contains("OFF_TIME=30"));

    // The started agent searches, is answered and polls: linked. The deadline is a generous
    // one (a loaded machine starts a program slowly); an agent that ended stops the wait.
    const auto polled = [](const std::vector<stSIMFRAME>& vFrames)
    {
        return std::any_of(vFrames.begin(), vFrames.end(), [](const stSIMFRAME& st)
                           { return st.bAgent && st.Command() == s_byAgentPoll; });
    };
    bool bPolled = false;
    for (int i = 0; i < 90 && !bPolled && m_pAgent->state() != QProcess::NotRunning; ++i)
        bPolled = m_sim.WaitForLog(polled, std::chrono::seconds(1));
    EXPECT_TRUE(bPolled);
    EXPECT_GT(AgentPolls(), 0u);
    EXPECT_FALSE(QFile::exists(m_dir.filePath("poweroff.txt")));
    m_func.AttachSerial(nullptr);
}
} // namespace
