// The fleet backup of 100 simulators into a git repository, beside the plain backup into a
// folder. Every run reads each unit twice (the confirming read), so most of the time is the
// wire; what git adds is hashing, storing and committing.
//
//   BM_FleetBackup/plain     "fleet backup DIR": one file per unit
//   BM_FleetBackup/git_same  "fleet backup --git": nothing changed, so no commit
//   BM_FleetBackup/git_one   one setting of one unit changed before each run: one commit
//   BM_FleetBackup/git_all   one setting of every unit changed before each run: a commit
//                            naming all 100
// Each reports the median wall time of a run, the time per unit and the process's processor
// time (client and simulators together).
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

#include "protocol/catalog/FieldCatalog.h"
#include "tools/kordex-sim/KordexSim.h"
#include "tools/kordexctl/CtlMain.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int s_nUnits = 100;
constexpr int s_nJobs = 32;

double ProcessCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

enum eMODE
{
    PLAIN,
    GIT_SAME,
    GIT_ONE,
    GIT_ALL,
};

void BM_FleetBackup(benchmark::State& state, eMODE eMode)
{
    char szTemplate[] = "/tmp/kordex-gitbackup-XXXXXX";
    const std::filesystem::path dir = mkdtemp(szTemplate);
    std::vector<std::unique_ptr<CKordexSim>> vSims;
    {
        std::ofstream list(dir / "ORVENT-LIST.csv");
        list << "Building,Room,Address\r\n";
        for (int i = 0; i < s_nUnits; ++i)
        {
            stSIMOPTIONS options;
            options.stIdent.strName = "ROOM-" + std::to_string(i);
            vSims.push_back(std::make_unique<CKordexSim>(options));
            list << "Hall," << i << ",127.0.0.1:" << vSims.back()->StartUdp("127.0.0.1", 0)
                 << "\r\n";
        }
    }
    const std::string strList = (dir / "ORVENT-LIST.csv").string();
    const std::string strTarget = (dir / (eMode == PLAIN ? "plain" : "repo")).string();
    auto run = [&]
    {
        std::ostringstream out, err;
        std::vector<std::string> vArgs = {
            "fleet", "--list", strList, "--jobs", std::to_string(s_nJobs), "-q", "backup"};
        if (eMode != PLAIN)
            vArgs.push_back("--git");
        vArgs.push_back(strTarget);
        const int nStatus = KordexCtlMain(vArgs, out, err, false);
        return std::make_pair(nStatus, err.str());
    };
    // The repository holds every unit before the measured runs start.
    if (eMode != PLAIN)
        run();
    double fCpu = 0;
    // A whole-byte field at the bottom of its byte: the amplifier delay in seconds.
    const stFIELD* pDelay = FieldCatalog::Find("startup.amp_delay");
    uint8_t byDelay = 3;
    for (auto _ : state)
    {
        // The change is made on the simulators directly, outside the measured time.
        byDelay = static_cast<uint8_t>(byDelay % 30 + 1);
        const uint16_t wAddress = pDelay->wAddress;
        if (eMode == GIT_ONE)
            vSims[0]->WriteRegisters(wAddress, {byDelay});
        else if (eMode == GIT_ALL)
            for (auto& pSim : vSims)
                pSim->WriteRegisters(wAddress, {byDelay});
        const double fCpuStart = ProcessCpuSeconds();
        const auto tpStart = Clock::now();
        const auto [nStatus, strErr] = run();
        const double fSeconds = std::chrono::duration<double>(Clock::now() - tpStart).count();
        state.SetIterationTime(fSeconds);
        fCpu += ProcessCpuSeconds() - fCpuStart;
        if (nStatus != 0)
            state.SkipWithError(strErr.c_str());
    }
    const double fIterations = static_cast<double>(state.iterations());
    state.counters["process_cpu_ms"] = fCpu * 1000 / fIterations;
    state.counters["units"] = s_nUnits;
    std::filesystem::remove_all(dir);
}
} // namespace

#define KORDEX_BACKUP_BENCH(NAME, MODE)                                                            \
    BENCHMARK_CAPTURE(BM_FleetBackup, NAME, MODE)                                                  \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseManualTime()                                                                          \
        ->Iterations(1)                                                                            \
        ->Repetitions(5)                                                                           \
        ->ReportAggregatesOnly(true)
KORDEX_BACKUP_BENCH(plain, PLAIN);
KORDEX_BACKUP_BENCH(git_same, GIT_SAME);
KORDEX_BACKUP_BENCH(git_one, GIT_ONE);
KORDEX_BACKUP_BENCH(git_all, GIT_ALL);

BENCHMARK_MAIN();
