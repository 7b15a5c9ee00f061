// kordex-exporter on loopback: the exporter's HTTP server in this process, the simulators too.
//
//   BM_Probe             one /probe after another against one simulator over a kept-alive
//                        connection: median and 99th percentile of a scrape's time
//   BM_Scrape/targets/limit
//                        one scrape of every target at the same moment, the way Prometheus
//                        starts each target's scrape on its own (no limit on its side): the
//                        time until the last answer, and how many were answered 503 with the
//                        exporter's probe limit (32 by default, or as many as the targets)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "tools/kordex-exporter/Exporter.h"
#include "tools/kordex-exporter/ExporterServer.h"
#include "tools/kordex-sim/KordexSim.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The serving thread captures this, so a rig has to stay where it was built. Members are destroyed
// in reverse order: the server goes before the exporter it was given, and the simulators go last.
struct stRIG
{
    std::vector<std::unique_ptr<CKordexSim>> vSims;
    std::vector<CtlFleet::stFLEETUNIT> vUnits;
    std::unique_ptr<CExporter> pExporter;
    std::unique_ptr<CExporterServer> pServer;
    std::thread thServe;
    int nPort = 0;

    // The simulators start first because their ports form the unit addresses. Bind comes before
    // the thread, so nPort is set by the time the constructor returns.
    stRIG(int nUnits, int nLimit)
    {
        for (int i = 0; i < nUnits; ++i)
        {
            vSims.push_back(std::make_unique<CKordexSim>());
            vUnits.push_back(
                {"Hall", std::to_string(i),
                 "127.0.0.1:" + std::to_string(vSims.back()->StartUdp("127.0.0.1", 0))});
        }
        stEXPORTEROPTIONS options;
        options.nMaxConcurrent = nLimit;
        pExporter = std::make_unique<CExporter>(vUnits, options);
        pServer = std::make_unique<CExporterServer>(*pExporter, nLimit);
        nPort = pServer->Bind("127.0.0.1", 0);
        thServe = std::thread([this] { pServer->Serve(); });
    }
    // Stop has to come before join, which waits for Serve to return. Destroying a thread that is
    // still joinable would terminate the program.
    ~stRIG()
    {
        pServer->Stop();
        thServe.join();
    }
};

// Sorts its own copy, so the caller's order is kept, and picks an element without interpolating.
// With 500 values, 0.5 takes index 250 and 0.99 index 495; min keeps a fraction of 1 inside the
// array. The vector must not be empty, since size() - 1 would wrap.
double Percentile(std::vector<double> v, double dFraction)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(dFraction * double(v.size())))];
}

void BM_Probe(benchmark::State& state)
{
    stRIG rig(1, 32);
    httplib::Client client("127.0.0.1", rig.nPort);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const std::string strPath = "/probe?target=" + rig.vUnits[0].strAddress;
    std::vector<double> vMs;
    for (auto _ : state)
    {
        const auto tpStart = Clock::now();
        const httplib::Result result = client.Get(strPath.c_str());
        const double dSeconds = std::chrono::duration<double>(Clock::now() - tpStart).count();
        state.SetIterationTime(dSeconds);
        vMs.push_back(dSeconds * 1000);
        // An answer with status 200 is not enough: the body must also report the unit as up. The
        // newlines on both sides match a whole line, so a value such as 10 does not pass.
        if (!result || result->status != 200 ||
            result->body.find("\nkordex_up 1\n") == std::string::npos)
            state.SkipWithError("the probe failed");
    }
    state.counters["median_ms"] = Percentile(vMs, 0.5);
    state.counters["p99_ms"] = Percentile(vMs, 0.99);
}

void BM_Scrape(benchmark::State& state)
{
    const int nTargets = static_cast<int>(state.range(0));
    const int nLimit = static_cast<int>(state.range(1));
    stRIG rig(nTargets, nLimit);
    double dBusy = 0;
    for (auto _ : state)
    {
        // Atomic because the scraping threads increment them concurrently.
        std::atomic<int> nBusy{0}, nFailed{0};
        std::vector<std::thread> vThreads;
        // Started before the threads are, so creating them is part of the measured time.
        const auto tpStart = Clock::now();
        for (int i = 0; i < nTargets; ++i)
            vThreads.emplace_back(
                [&, i]
                {
                    // Each thread has its own client, hence its own connection. It captures i by
                    // value because the loop changes it; the references stay valid since the
                    // threads are joined within the iteration.
                    httplib::Client client("127.0.0.1", rig.nPort);
                    client.set_read_timeout(std::chrono::seconds(30));
                    client.set_tcp_nodelay(true);
                    const httplib::Result result =
                        client.Get(("/probe?target=" + rig.vUnits[size_t(i)].strAddress).c_str());
                    // A 503 is the probe limit at work, so it is counted apart and does not fail
                    // the run.
                    if (result && result->status == 503)
                        ++nBusy;
                    else if (!result || result->status != 200 ||
                             result->body.find("\nkordex_up 1\n") == std::string::npos)
                        ++nFailed;
                });
        for (std::thread& th : vThreads)
            th.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - tpStart).count());
        dBusy += nBusy;
        if (nFailed != 0)
            state.SkipWithError("a probe failed");
    }
    state.counters["answered_503"] = dBusy / static_cast<double>(state.iterations());
}
} // namespace

// The fixed 500 iterations supply the samples for the percentiles, leaving four above the 99th.
BENCHMARK(BM_Probe)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);
// The first pair has more targets than probe slots, the second a slot for every target.
BENCHMARK(BM_Scrape)
    ->Args({100, 32})
    ->Args({100, 100})
    ->ArgNames({"targets", "limit"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
