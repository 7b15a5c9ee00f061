// The cost of confirming an export by a second read, against kordex-sim.
//
//   BM_ExportUdp/0, BM_ExportPty/0  connect, read everything once and write the file (the
//                                   export as it was before the confirming read)
//   BM_ExportUdp/1, BM_ExportPty/1  the export of kordexctl: connect, read everything, read
//                                   every block again and compare, then write the file
// UDP runs over loopback; the pseudo-terminal is paced at 115200 baud. Each reports the median
// of its repetitions; "reads" is the number of read answers the confirmation took.
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "protocol/ConfigFile.h"
#include "tools/fleet/CtlConnection.h"
#include "tools/kordex-sim/KordexSim.h"
#include "tools/kordexctl/CtlCommands.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The single read: what the export did before it confirmed anything.
int SingleReadExport(const stCTLCONTEXT& ctx, const std::string& strFile)
{
    CCtlConnection conn(ctx);
    std::string strError;
    if (conn.Open(&strError) != CLinkSession::RESULT_READY)
        return 1;
    stKORDEXIDENT ident{};
    stKORDEXCONFIG config{};
    {
        auto lock = conn.Func().LockInfo();
        ident = *conn.Func().GetIdentity();
        config = *conn.Func().GetConfig();
    }
    conn.Close();
    return ConfigFile::WriteFile(strFile, ident, config) == 1 ? 0 : 1;
}

void RunExports(benchmark::State& state, const stCTLCONTEXT& ctx)
{
    const bool bConfirm = state.range(0) != 0;
    const std::string strFile =
        (std::filesystem::temp_directory_path() / ("kordex-exportbench-" + std::to_string(getpid()) + ".env"))
            .string();
    for (auto _ : state)
    {
        std::string strError;
        const auto tpStart = Clock::now();
        const int nStatus = bConfirm ? CtlCommands::ExportTo(ctx, strFile, nullptr, &strError)
                                     : SingleReadExport(ctx, strFile);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - tpStart).count());
        if (nStatus != 0)
            state.SkipWithError(strError.empty() ? "export failed" : strError.c_str());
    }
    std::filesystem::remove(strFile);
}

stCTLCONTEXT Context(std::ostream& sink)
{
    stCTLCONTEXT ctx;
    ctx.pOut = &sink;
    ctx.pErr = &sink;
    ctx.bQuiet = true;
    ctx.connectTimeout = std::chrono::seconds(120);
    return ctx;
}

void BM_ExportUdp(benchmark::State& state)
{
    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    std::ostringstream sink;
    stCTLCONTEXT ctx = Context(sink);
    ctx.strHost = "127.0.0.1:" + std::to_string(nPort);
    RunExports(state, ctx);
}

void BM_ExportPty(benchmark::State& state)
{
    stSIMOPTIONS options;
    options.nBaud = 115200;
    CKordexSim sim(options);
    std::ostringstream sink;
    stCTLCONTEXT ctx = Context(sink);
    ctx.strSerial = sim.StartPty();
    RunExports(state, ctx);
}
} // namespace

BENCHMARK(BM_ExportUdp)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportPty)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
