#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "tests/agent/UdpPeer.h"
#ifdef KORDEX_TEST_WITH_UTILITY
#include "protocol/KordexInfo.h"
#include "utility/shell/LumorAgent.h"
#endif

namespace
{
// The lumor program as a user runs it: single instance, reload over its local socket, the
// autostart entry. Every copy sends only to a loopback sink and never powers anything off; its
// socket, data and autostart folders are inside the test's temporary folder.
class LumorProcessTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int s_nArgc = 1;
        static char s_szName[] = "test_agent_process";
        static char* s_apszArgv[] = {s_szName, nullptr};
        if (QCoreApplication::instance() == nullptr)
            new QCoreApplication(s_nArgc, s_apszArgv);
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_sink.IsOpen());
        m_sProgram = qEnvironmentVariable("KORDEX_TEST_BINARY_DIR") + "/agent/lumor";
        ASSERT_TRUE(QFileInfo(m_sProgram).isExecutable()) << m_sProgram.toStdString();
        for (const char* psz : {"tmp", "data", "autostart"})
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromLatin1(psz)));
        m_sTarget = QStringLiteral("127.0.0.1:%1").arg(m_sink.Port());
        m_sDryRun = m_dir.filePath("poweroff.txt");
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("XDG_RUNTIME_DIR",
                     m_dir.filePath("tmp")); // the local socket "LUMOR" lives here
        m_env.insert("ORVENT_DATA_DIR", m_dir.filePath("data"));
        m_env.insert("LUMOR_AUTOSTART_DIR", m_dir.filePath("autostart"));
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        // Also for copies started without arguments.
        m_env.insert("LUMOR_TARGET", m_sTarget);
        m_env.insert("LUMOR_DRY_RUN_POWEROFF", m_sDryRun);
    }

    void TearDown() override
    {
        // Copies still running are ended by a reload with cleared keys, else by their pid.
        for (auto& pProcess : m_vProcesses)
        {
            if (pProcess->state() == QProcess::NotRunning)
                continue;
            WriteSettings(false);
            Reload();
            if (!pProcess->waitForFinished(3000))
            {
                pProcess->kill();
                pProcess->waitForFinished(3000);
            }
        }
    }

    QString SocketPath() const { return m_dir.filePath("tmp/LUMOR"); }
    QString EntryPath() const { return m_dir.filePath("autostart/Lumor-Agent.desktop"); }

    void WriteSettings(bool bValid)
    {
        QFile file(m_dir.filePath("data/LUMOR.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bValid ? "[DEFAULT]\nSYS_HAID=00:11:22:33:44:55\nWOL_HAID=66:77:88:99:AA:BB\n"
                            "WOL_PORT=9\nOFF_TIME=10\n"
                          : "[DEFAULT]\nSYS_HAID=\nWOL_HAID=\nWOL_PORT=\nRUN_PROG=\nRUN_HWND=\n");
    }

    QProcess* Launch()
    {
        auto pProcess = std::make_unique<QProcess>();
        pProcess->setProcessEnvironment(m_env);
        pProcess->setProgram(m_sProgram);
        pProcess->setArguments({QStringLiteral("--target=") + m_sTarget,
                                QStringLiteral("--dry-run-poweroff=") + m_sDryRun});
        pProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pProcess->start();
        EXPECT_TRUE(pProcess->waitForStarted(5000));
        m_vProcesses.push_back(std::move(pProcess));
        return m_vProcesses.back().get();
    }

    bool Listening() const
    {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        return socket.waitForConnected(200);
    }

    bool WaitListening(QProcess* pProcess)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000)
        {
            if (Listening())
                return true;
            if (pProcess->state() == QProcess::NotRunning)
                return false;
            QThread::msleep(20);
        }
        return false;
    }

    // Sends the utility's request line; returns the agent's answer line.
    QByteArray Reload()
    {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        if (!socket.waitForConnected(1000))
            return QByteArray();
        socket.write("RELOAD\n");
        socket.waitForBytesWritten(1000);
        QElapsedTimer timer;
        timer.start();
        while (!socket.canReadLine() && timer.elapsed() < 3000 &&
               socket.state() == QLocalSocket::ConnectedState)
            socket.waitForReadyRead(100);
        return socket.readLine().trimmed();
    }

    QTemporaryDir m_dir;
    CUdpPeer m_sink;
    QString m_sProgram;
    QString m_sTarget;
    QString m_sDryRun;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_vProcesses;
};

TEST_F(LumorProcessTest, RunsAloneRegistersAutostartAndEndsOnClearedKeys)
{
    WriteSettings(true);
    QProcess* pFirst = Launch();
    ASSERT_TRUE(WaitListening(pFirst));
    // The search goes to the loopback target given on the command line.
    EXPECT_EQ(m_sink.Receive(3000), (std::vector<uint8_t>{0xFC, 0x10, 0x10, 0xFD}));

    // The autostart entry names this executable.
    QFile entry(EntryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains("Name=Lumor-Agent\n"));
    EXPECT_TRUE(text.contains("Exec=" + QFileInfo(m_sProgram).canonicalFilePath().toUtf8() + "\n"))
        << text.constData();

    // A second copy ends without a word; the first keeps running.
    QProcess* pSecond = Launch();
    EXPECT_TRUE(pSecond->waitForFinished(5000));
    EXPECT_EQ(pSecond->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pSecond->exitCode(), 0);
    EXPECT_EQ(pFirst->state(), QProcess::Running);

    // A reload with valid settings keeps it; with cleared keys it ends.
    EXPECT_EQ(Reload(), QByteArray("1"));
    EXPECT_EQ(pFirst->state(), QProcess::Running);
    WriteSettings(false);
    EXPECT_EQ(Reload(), QByteArray("0"));
    EXPECT_TRUE(pFirst->waitForFinished(5000));
    EXPECT_EQ(pFirst->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(m_sDryRun));
}

// Another user of the PC runs an agent (in their runtime folder, or an older one in the shared
// temporary folder): this user's agent starts all the same, in its own runtime folder.
TEST_F(LumorProcessTest, AnotherUsersAgentDoesNotHoldThisUsersPlace)
{
    for (const char* psz : {"other", "shared"})
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromLatin1(psz)));
    m_env.insert("TMPDIR", m_dir.filePath("shared"));
    QLocalServer otherAgent;
    QLocalServer sharedAgent;
    ASSERT_TRUE(otherAgent.listen(m_dir.filePath("other/LUMOR")));
    ASSERT_TRUE(sharedAgent.listen(m_dir.filePath("shared/LUMOR")));
    WriteSettings(true);
    QProcess* pAgent = Launch();
    ASSERT_TRUE(WaitListening(pAgent));
    EXPECT_EQ(pAgent->state(), QProcess::Running);
}

TEST_F(LumorProcessTest, InvalidSettingsEndAtOnceWithoutTrace)
{
    for (const bool bFile : {false, true})
    {
        if (bFile)
            WriteSettings(false);
        QProcess* pProcess = Launch();
        EXPECT_TRUE(pProcess->waitForFinished(5000));
        EXPECT_EQ(pProcess->exitCode(), 0);
        EXPECT_FALSE(QFile::exists(EntryPath()));
        EXPECT_TRUE(m_sink.Receive(100).empty());
    }
}

TEST_F(LumorProcessTest, HelpNamesTheSafetyOptions)
{
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.start(m_sProgram, {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(5000));
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_TRUE(out.contains("--target=HOST:PORT"));
    EXPECT_TRUE(out.contains("--dry-run-poweroff=FILE"));
    EXPECT_EQ(process.exitCode(), 0);
    process.start(m_sProgram, {QStringLiteral("--target=nowhere")});
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_NE(process.exitCode(), 0);
}

#ifdef KORDEX_TEST_WITH_UTILITY
// The utility's hand-over: it reaches a running agent, and starts one when none runs.
TEST_F(LumorProcessTest, UtilityRefreshReachesOrStartsTheAgent)
{
    // The utility looks the agent up by the fixed name, in this process's runtime folder; the
    // agent it starts inherits the loopback target and the dry run from this environment.
    const QStringList vKeys = {"XDG_RUNTIME_DIR", "ORVENT_DATA_DIR", "LUMOR_AUTOSTART_DIR",
                               "QT_QPA_PLATFORM", "LUMOR_TARGET",    "LUMOR_DRY_RUN_POWEROFF"};
    std::vector<std::pair<QByteArray, QByteArray>> vSaved;
    for (const QString& sKey : vKeys)
    {
        vSaved.emplace_back(sKey.toUtf8(), qgetenv(sKey.toUtf8().constData()));
        qputenv(sKey.toUtf8().constData(), m_env.value(sKey).toUtf8());
    }
    const QString sIni = m_dir.filePath("data/LUMOR.ini");

    // No agent runs: the refresh finds none and starts the program from its folder.
    stKORDEXCONFIG config{};
    const uint8_t abySys[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const uint8_t abyWol[6] = {0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};
    std::copy(abySys, abySys + 6, RegisterPtr(&config, 0x0020));
    std::copy(abyWol, abyWol + 6, RegisterPtr(&config, 0x0052));
    RegisterPtr(&config, 0x0058)[0] = 9;
    RegisterPtr(&config, 0x005B)[0] = 0x02;
    ASSERT_TRUE(LumorAgent::WriteSettings(sIni, config, "/opt/kordex/kordex", "KORDEX", 5));
    EXPECT_FALSE(LumorAgent::RequestReload());
    ASSERT_TRUE(LumorAgent::StartAgent(QFileInfo(m_sProgram).absolutePath()));
    QElapsedTimer timer;
    timer.start();
    while (!Listening() && timer.elapsed() < 5000)
        QThread::msleep(20);
    ASSERT_TRUE(Listening());
    EXPECT_EQ(m_sink.Receive(3000), (std::vector<uint8_t>{0xFC, 0x10, 0x10, 0xFD}));

    // Wake-on-LAN switched off: the keys are cleared and the running agent ends on reload.
    RegisterPtr(&config, 0x005B)[0] = 0x00;
    ASSERT_TRUE(LumorAgent::WriteSettings(sIni, config, "/opt/kordex/kordex", "KORDEX", -1));
    EXPECT_TRUE(LumorAgent::RequestReload());
    timer.restart();
    while (Listening() && timer.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_FALSE(Listening());

    for (const auto& [key, value] : vSaved)
        value.isNull() ? qunsetenv(key.constData()) : qputenv(key.constData(), value);
}
#endif
} // namespace
