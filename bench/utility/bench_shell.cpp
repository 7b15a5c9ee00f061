// The kordex program as a user meets it: from process start to its window painted, and its
// resident memory once the controller (the simulator on loopback) is ready. The program runs
// on the offscreen platform with its data folder in a temporary folder, and reports each point
// itself (KORDEX_BENCH) before it ends.

#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "tools/kordex-sim/KordexSim.h"

namespace
{
QCoreApplication& App()
{
    static int s_nArgc = 1;
    static char s_szName[] = "bench_shell";
    static char* s_apszArgv[] = {s_szName, nullptr};
    static QCoreApplication* s_pApp = new QCoreApplication(s_nArgc, s_apszArgv);
    return *s_pApp;
}

struct stRUN
{
    double dSeconds = 0.0; // from start to the report line
    long nRssKb = 0;
    bool bOk = false;
};

// Starts the program, waits for its report line and for its end.
stRUN RunProgram(const char* pszBench, const QStringList& vArgs)
{
    App();
    QTemporaryDir tmp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVENT_DATA_DIR"), tmp.path());
    env.insert(QStringLiteral("KORDEX_BENCH"), QString::fromLatin1(pszBench));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);

    stRUN run;
    const auto tpStart = std::chrono::steady_clock::now();
    process.start(QStringLiteral(KORDEX_PROGRAM), vArgs);
    const QByteArray byWanted = QByteArray("kordex: ") + pszBench;
    QByteArray byOut;
    while (process.waitForReadyRead(10000))
    {
        byOut += process.readAllStandardOutput();
        const qsizetype nAt = byOut.indexOf(byWanted);
        if (nAt >= 0 && byOut.indexOf('\n', nAt) > 0)
        {
            run.dSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - tpStart).count();
            const qsizetype nRss = byOut.indexOf("rss_kb=", nAt);
            run.nRssKb = byOut.mid(nRss + 7, byOut.indexOf('\n', nRss) - nRss - 7).toLong();
            run.bOk = true;
            break;
        }
    }
    // The program ends by itself right after its report.
    process.waitForFinished(10000);
    return run;
}

void BM_StartToShown(benchmark::State& state)
{
    long nRssKb = 0;
    for (auto _ : state)
    {
        const stRUN run = RunProgram("shown", {});
        if (!run.bOk)
        {
            state.SkipWithError("the program did not report its window");
            break;
        }
        state.SetIterationTime(run.dSeconds);
        nRssKb = run.nRssKb;
    }
    state.counters["rss_MB"] = static_cast<double>(nRssKb) / 1024.0;
}

void BM_ReadyOverLoopback(benchmark::State& state)
{
    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    long nRssKb = 0;
    for (auto _ : state)
    {
        const stRUN run = RunProgram("ready", {QStringLiteral("/ip=127.0.0.1:%1").arg(nPort)});
        if (!run.bOk)
        {
            state.SkipWithError("the program did not report a ready controller");
            break;
        }
        state.SetIterationTime(run.dSeconds);
        nRssKb = run.nRssKb;
    }
    sim.Stop();
    state.counters["rss_MB"] = static_cast<double>(nRssKb) / 1024.0;
}
} // namespace

// Ten program starts each; the median is the figure that counts.
BENCHMARK(BM_StartToShown)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadyOverLoopback)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
