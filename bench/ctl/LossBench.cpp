// The export of kordexctl (connect, read everything, read every block again and compare) over a
// lossy line: kordex-sim loses the given share of datagrams in each direction, with its fault
// decisions seeded (as `kordex-sim --loss P --seed N`), over loopback UDP.
//
//   BM_LossyExport/P  ten exports, seeds 1..10, at P % loss; each with kordexctl's own limits
//                     (30 s to connect and read, three connect exchanges)
//
// Counters: complete (exports that wrote their file, of 10), median_ms and max_ms over the
// completed ones, lost_datagrams (what the simulator dropped, all runs together). The reported
// time is the mean of all ten runs, failed ones included.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "tools/fleet/CtlConnection.h"
#include "tools/kordex-sim/KordexSim.h"
#include "tools/kordexctl/CtlCommands.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int s_nSeeds = 10;

void BM_LossyExport(benchmark::State& state)
{
    const double fLoss = static_cast<double>(state.range(0)) / 100.0;
    const std::string strFile = (std::filesystem::temp_directory_path() /
                                 ("kordex-lossbench-" + std::to_string(getpid()) + ".env"))
                                    .string();
    std::vector<double> vDone;
    uint64_t nLost = 0;
    int nSeed = 0;
    for (auto _ : state)
    {
        ++nSeed;
        stSIMOPTIONS options;
        options.stFaults.fRxLoss = fLoss;
        options.stFaults.fTxLoss = fLoss;
        options.nSeed = static_cast<uint64_t>(nSeed);
        CKordexSim sim(options);
        const int nPort = sim.StartUdp("127.0.0.1", 0);
        std::ostringstream sink;
        stCTLCONTEXT ctx;
        ctx.pOut = &sink;
        ctx.pErr = &sink;
        ctx.bQuiet = true;
        ctx.strHost = "127.0.0.1:" + std::to_string(nPort);
        std::string strError;
        const auto tpStart = Clock::now();
        const int nStatus = CtlCommands::ExportTo(ctx, strFile, nullptr, &strError);
        const double dSeconds = std::chrono::duration<double>(Clock::now() - tpStart).count();
        state.SetIterationTime(dSeconds);
        if (nStatus == 0)
            vDone.push_back(dSeconds * 1000.0);
        else
            state.SetLabel("seed " + std::to_string(nSeed) + ": " + strError);
        const stSIMSTATS stats = sim.Stats();
        nLost += stats.nRxLost + stats.nTxLost;
    }
    std::filesystem::remove(strFile);
    std::sort(vDone.begin(), vDone.end());
    state.counters["complete"] = static_cast<double>(vDone.size());
    const size_t n = vDone.size();
    state.counters["median_ms"] = n == 0       ? 0.0
                                  : n % 2 == 1 ? vDone[n / 2]
                                               : (vDone[n / 2 - 1] + vDone[n / 2]) / 2;
    state.counters["max_ms"] = vDone.empty() ? 0.0 : vDone.back();
    state.counters["lost_datagrams"] = static_cast<double>(nLost);
}
} // namespace

BENCHMARK(BM_LossyExport)
    ->Arg(0)
    ->Arg(5)
    ->Arg(20)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(s_nSeeds);

BENCHMARK_MAIN();
