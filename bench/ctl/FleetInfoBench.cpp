// fleet info against kordex-sim: every unit opened for its identity and live status only
// (connect, identity, status block; no read-all), N at a time.
//
//   BM_FleetInfo/units/jobs  one "fleet info" run over that many simulators (all in this
//                            process, each on its own loopback port) with --jobs; reports the
//                            median wall time of its repetitions, the time per unit and the
//                            processor time of the whole process (client and simulators)
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "tools/kordex-sim/KordexSim.h"
#include "tools/kordexctl/CtlMain.h"

namespace
{
using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_FleetInfo(benchmark::State& state)
{
    const int nUnits = static_cast<int>(state.range(0));
    const int nJobs = static_cast<int>(state.range(1));
    char szTemplate[] = "/tmp/kordex-fleetinfo-XXXXXX";
    const std::filesystem::path dir = mkdtemp(szTemplate);
    std::vector<std::unique_ptr<CKordexSim>> vSims;
    {
        std::ofstream list(dir / "ORVENT-LIST.csv");
        list << "Building,Room,Address\r\n";
        for (int i = 0; i < nUnits; ++i)
        {
            stSIMOPTIONS options;
            options.stIdent.strName = "ROOM-" + std::to_string(i);
            vSims.push_back(std::make_unique<CKordexSim>(options));
            list << "Hall," << i << ",127.0.0.1:" << vSims.back()->StartUdp("127.0.0.1", 0)
                 << "\r\n";
        }
    }
    double fCpu = 0;
    for (auto _ : state)
    {
        std::ostringstream out, err;
        const double fCpuStart = ProcessCpuSeconds();
        const auto tpStart = Clock::now();
        const int nStatus =
            KordexCtlMain({"fleet", "--list", (dir / "ORVENT-LIST.csv").string(), "--jobs",
                           std::to_string(nJobs), "-q", "info"},
                          out, err, false);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - tpStart).count());
        fCpu += ProcessCpuSeconds() - fCpuStart;
        if (nStatus != 0)
            state.SkipWithError(err.str().c_str());
    }
    state.counters["process_cpu_ms"] = fCpu * 1000 / static_cast<double>(state.iterations());
    state.counters["units"] = nUnits;
    std::filesystem::remove_all(dir);
}
} // namespace

BENCHMARK(BM_FleetInfo)
    ->Args({100, 32})
    ->Args({100, 8})
    ->Args({100, 1})
    ->ArgNames({"units", "jobs"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
