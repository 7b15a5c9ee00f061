// The connection's read-all (connect, identity, 54 register reads, clock, status, identity)
// against the simulator on loopback, with the traffic window closed and open. Open, the links
// report every frame to the window's ring and the window takes them into its table (the work
// its refresh timer does), which is counted in the time. Goal: open at most 10 % slower.

#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "link/KordexComm.h"
#include "link/KordexSock.h"
#include "link/LinkSession.h"
#include "tools/kordex-sim/KordexSim.h"
#include "utility/traffic/TrafficWindow.h"

namespace
{
QApplication& App()
{
    static int s_nArgc = 1;
    static char s_szName[] = "bench_traffic";
    static char* s_apszArgv[] = {s_szName, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* s_pApp = new QApplication(s_nArgc, s_apszArgv);
    return *s_pApp;
}

void BM_ReadAll(benchmark::State& state)
{
    App();
    const bool bOpen = state.range(0) != 0;
    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    const std::string strAddress = "127.0.0.1:" + std::to_string(nPort);
    CTrafficWindow window;
    if (bOpen)
        window.show();
    CKordexFunc func;
    CKordexComm comm;
    CKordexSock sock;
    CLinkSession session{func, &comm, &sock};
    for (auto _ : state)
    {
        if (session.ConnectNetwork(strAddress, std::chrono::seconds(10)) !=
            CLinkSession::RESULT_READY)
        {
            state.SkipWithError("not ready");
            break;
        }
        window.Refresh();
        state.PauseTiming();
        session.Close();
        state.ResumeTiming();
    }
    state.counters["frames"] = double(window.Ring().End());
    state.SetLabel(bOpen ? "window open" : "window closed");
}
BENCHMARK(BM_ReadAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);
} // namespace

BENCHMARK_MAIN();
