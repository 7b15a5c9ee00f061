// What the stand-in controller costs: answering in-process, a round trip over loopback UDP, a
// whole read-all, and a paced pseudo-terminal against its wire time.

#include <benchmark/benchmark.h>

#include <memory>

#include "protocol/KordexInfo.h"
#include "tests/sim/SimTestUtil.h"
#include "tools/kordex-sim/KordexSim.h"

namespace
{
using SimTest::ReadRequest;

void BM_HandleRead256(benchmark::State& state)
{
    CKordexDevice device(SimTest::Factory());
    const std::vector<uint8_t> vRequest = ReadRequest(0x1000, 256);
    for (auto _ : state)
        benchmark::DoNotOptimize(device.Handle(vRequest.data(), vRequest.size()));
}
BENCHMARK(BM_HandleRead256);

void BM_UdpIdentityRoundTrip(benchmark::State& state)
{
    CKordexSim sim;
    SimTest::CUdpClient client(sim.StartUdp("127.0.0.1", 0));
    const std::vector<uint8_t> vRequest = SimTest::Request(0x45);
    for (auto _ : state)
        if (client.Exchange(vRequest).size() != 53)
            state.SkipWithError("no answer");
}
BENCHMARK(BM_UdpIdentityRoundTrip)->UseRealTime();

// The 54 reads of the read-all table, one in flight at a time, as the utility does them.
void BM_UdpReadAll(benchmark::State& state)
{
    CKordexSim sim;
    SimTest::CUdpClient client(sim.StartUdp("127.0.0.1", 0));
    for (auto _ : state)
        for (int i = 0; i < g_nReadAllEntries; ++i)
        {
            const stREADENTRY& entry = GetReadAllEntry(i);
            if (client.Exchange(ReadRequest(entry.wAddress, entry.wCount)).empty())
                state.SkipWithError("no answer");
        }
    state.SetItemsProcessed(state.iterations() * g_nReadAllEntries);
}
BENCHMARK(BM_UdpReadAll)->UseRealTime()->Unit(benchmark::kMillisecond);

// A 256-byte read over the paced terminal: 11 + 267 bytes at 10 bits each. The counter
// "wire_ms" is that wire time, to compare with the measured time per iteration.
void BM_PtyRead256Paced(benchmark::State& state)
{
    const int nBaud = static_cast<int>(state.range(0));
    stSIMOPTIONS stOptions;
    stOptions.nBaud = nBaud;
    CKordexSim sim(stOptions);
    SimTest::CPtyClient client(sim.StartPty(), nBaud);
    const std::vector<uint8_t> vRequest = ReadRequest(0x1000, 256);
    for (auto _ : state)
        if (client.Exchange(vRequest, 5000).size() != 267)
            state.SkipWithError("no answer");
    state.counters["wire_ms"] = (11.0 + 267.0) * 10.0 * 1000.0 / nBaud;
}
BENCHMARK(BM_PtyRead256Paced)->Arg(115200)->Arg(9600)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PtyRead256Unpaced(benchmark::State& state)
{
    CKordexSim sim;
    SimTest::CPtyClient client(sim.StartPty(), 115200);
    const std::vector<uint8_t> vRequest = ReadRequest(0x1000, 256);
    for (auto _ : state)
        if (client.Exchange(vRequest).size() != 267)
            state.SkipWithError("no answer");
}
BENCHMARK(BM_PtyRead256Unpaced)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
