// Firmware upload and fleet backup against kordex-sim.
//
//   BM_FwUploadUdpBaseline  one blocking UDP socket sending the upload's frames and waiting for
//                           each answer: the floor of the exchange on this machine
//   BM_FwUploadUdp          the same image through the links and the upload engine
//   BM_FwUploadPty/KiB      over the pseudo-terminal paced at 115200 baud; "wire_ratio" is the
//                           time against the wire time of every byte exchanged
//   BM_FleetBackup/N        backup of N controllers with --jobs N
// Each reports the median of its repetitions.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "protocol/KordexFrame.h"
#include "protocol/firmware/FwPackage.h"
#include "protocol/firmware/Stm32Fw.h"
#include "tools/fleet/CtlConnection.h"
#include "tools/kordex-sim/KordexSim.h"
#include "tools/kordexctl/CtlCommands.h"
#include "tools/kordexctl/CtlMain.h"

namespace
{
using Clock = std::chrono::steady_clock;
// Sets both the simulator's pacing and the wire-time estimate; the ratio of the two means
// something only while they share this value.
constexpr uint32_t s_dwBaud = 115200;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A linear congruential generator with a fixed start value, so every call with the same size gives
// the same image and the UDP runs upload identical bytes. The arithmetic wraps modulo 2^32, and
// each byte comes from bits 16 to 23 because the low bits of such a generator repeat after short
// periods.
std::vector<uint8_t> Image(size_t nBytes)
{
    std::vector<uint8_t> v(nBytes);
    uint32_t x = 12345;
    for (auto& by : v)
    {
        x = x * 1103515245 + 12345;
        by = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

// The payload opens with the offset, low byte first; only command 0x0E adds a 16-bit count and the
// data, so pData may be null for other commands. Offset 0x100 with 256 bytes gives 00 01 00 00,
// then 00 01, then the data: 262 payload bytes.
std::vector<uint8_t> BlockFrame(uint8_t byCommand, uint32_t dwOffset, const uint8_t* pData,
                                size_t nCount)
{
    std::vector<uint8_t> vPayload = {
        static_cast<uint8_t>(dwOffset), static_cast<uint8_t>(dwOffset >> 8),
        static_cast<uint8_t>(dwOffset >> 16), static_cast<uint8_t>(dwOffset >> 24)};
    if (byCommand == 0x0E)
    {
        vPayload.push_back(static_cast<uint8_t>(nCount));
        vPayload.push_back(static_cast<uint8_t>(nCount >> 8));
        vPayload.insert(vPayload.end(), pData, pData + nCount);
    }
    return KordexFrame::Build(byCommand, vPayload);
}

// Seconds on the wire for an upload: every block frame and its 11-byte answer, the finish
// command and its answer, at 10 bits per byte.
double WireSeconds(size_t nImage)
{
    double fBytes = 0;
    for (size_t n = 0; n < nImage; n += FwPackage::s_dwBlockSize)
        fBytes += double(std::min<size_t>(FwPackage::s_dwBlockSize, nImage - n) + 11 + 11);
    fBytes += 9 + 6;
    // With 256-byte blocks, a 64 KiB image takes 256 * (256 + 11 + 11) + 15 = 71183 bytes, or
    // about 6.18 s.
    return fBytes * 10.0 / s_dwBaud;
}

// User plus system time of all threads since the process began. The value is cumulative, so
// callers subtract two readings.
double ProcessCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The context holds pointers to the caller's stream, which must outlive the context and its
// copies.
stCTLCONTEXT QuietContext(std::ostream& sink)
{
    stCTLCONTEXT ctx;
    ctx.pOut = &sink;
    ctx.pErr = &sink;
    ctx.bQuiet = true;
    return ctx;
}

// One upload through the links; returns its time without the connection set-up.
double TimedUpload(stCTLCONTEXT ctx, const CSTM32Fw& fw, benchmark::State& state)
{
    CCtlConnection conn(ctx);
    std::string strError;
    if (conn.Open(&strError) < 0)
    {
        state.SkipWithError(strError.c_str());
        return 0;
    }
    // The clock starts after Open and is read before conn is destroyed, so neither set-up nor
    // tear-down counts.
    const auto tpStart = Clock::now();
    if (CtlCommands::Upload(conn, fw, ctx, &strError) != 0)
        state.SkipWithError(strError.c_str());
    return Seconds(Clock::now() - tpStart);
}

void BM_FwUploadUdpBaseline(benchmark::State& state)
{
    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    const auto vImage = Image(512 * 1024);
    // The frames are built before the timed loop, leaving only the socket exchange in the
    // measurement.
    std::vector<std::vector<uint8_t>> vFrames;
    // The step and the 256-byte cap have to agree, or blocks would overlap or leave gaps.
    for (size_t n = 0; n < vImage.size(); n += FwPackage::s_dwBlockSize)
        vFrames.push_back(BlockFrame(0x0E, static_cast<uint32_t>(n), vImage.data() + n,
                                     std::min<size_t>(256, vImage.size() - n)));
    // The finish command carries the image size in the offset field and no data.
    vFrames.push_back(BlockFrame(0x0F, static_cast<uint32_t>(vImage.size()), nullptr, 0));

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Connecting the datagram socket fixes the peer, so send and recv need no address and
    // datagrams from other senders are not delivered.
    const int hSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ::connect(hSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    uint8_t abyAnswer[2048];
    for (auto _ : state)
    {
        const auto tpStart = Clock::now();
        for (const auto& vFrame : vFrames)
        {
            ::send(hSocket, vFrame.data(), vFrame.size(), 0);
            // One frame is in flight at a time and nothing is sent again: a second without an
            // answer ends the run. The answer's content is not examined; the image comparison
            // after the loop shows whether the blocks arrived intact.
            pollfd pfd{hSocket, POLLIN, 0};
            if (::poll(&pfd, 1, 1000) != 1 || ::recv(hSocket, abyAnswer, sizeof(abyAnswer), 0) <= 0)
            {
                state.SkipWithError("no answer");
                break;
            }
        }
        state.SetIterationTime(Seconds(Clock::now() - tpStart));
    }
    ::close(hSocket);
    if (sim.FirmwareImage() != vImage)
        state.SkipWithError("image differs");
}

void BM_FwUploadUdp(benchmark::State& state)
{
    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    CSTM32Fw fw;
    fw.LoadBytes(Image(512 * 1024));
    std::ostringstream sink;
    stCTLCONTEXT ctx = QuietContext(sink);
    ctx.strHost = "127.0.0.1:" + std::to_string(nPort);
    for (auto _ : state)
        state.SetIterationTime(TimedUpload(ctx, fw, state));
    if (sim.FirmwareImage() != std::vector<uint8_t>(fw.Image(), fw.Image() + fw.Size()))
        state.SkipWithError("image differs");
}

void BM_FwUploadPty(benchmark::State& state)
{
    stSIMOPTIONS options;
    // Paces the simulated line; without it the pseudo-terminal would not be held to the rate
    // WireSeconds assumes.
    options.nBaud = static_cast<int>(s_dwBaud);
    CKordexSim sim(options);
    const std::string strPty = sim.StartPty();
    CSTM32Fw fw;
    fw.LoadBytes(Image(static_cast<size_t>(state.range(0)) * 1024));
    std::ostringstream sink;
    stCTLCONTEXT ctx = QuietContext(sink);
    ctx.strSerial = strPty;
    ctx.connectTimeout = std::chrono::seconds(60);
    double fTotal = 0;
    for (auto _ : state)
    {
        const double f = TimedUpload(ctx, fw, state);
        fTotal += f;
        state.SetIterationTime(f);
    }
    state.counters["wire_s"] = WireSeconds(fw.Size());
    // Mean upload time over the ideal wire time: 6.8 s for 64 KiB would give about 1.10, and 1.0
    // would mean a line that never idles.
    state.counters["wire_ratio"] =
        fTotal / static_cast<double>(state.iterations()) / WireSeconds(fw.Size());
}

void BM_FleetBackup(benchmark::State& state)
{
    const int nUnits = static_cast<int>(state.range(0));
    // mkdtemp writes the unique suffix into this buffer, so it must be a writable array.
    char szTemplate[] = "/tmp/kordex-fleetbench-XXXXXX";
    const std::filesystem::path dir = mkdtemp(szTemplate);
    std::vector<std::unique_ptr<CKordexSim>> vSims;
    {
        // The enclosing block closes the stream, so the whole list is on disk before the command
        // reads it.
        std::ofstream list(dir / "ORVENT-LIST.csv");
        list << "Building,Room,Address\r\n";
        for (int i = 0; i < nUnits; ++i)
        {
            vSims.push_back(std::make_unique<CKordexSim>());
            // Each simulator listens on its own system-chosen port, which goes into its row
            // together with the index as the room.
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
        // There are as many jobs as units, so no unit has to wait for a free job.
        const int nStatus =
            KordexCtlMain({"fleet", "--list", (dir / "ORVENT-LIST.csv").string(), "--jobs",
                           std::to_string(nUnits), "-q", "backup", (dir / "out").string()},
                          out, err, false);
        state.SetIterationTime(Seconds(Clock::now() - tpStart));
        fCpu += ProcessCpuSeconds() - fCpuStart;
        if (nStatus != 0)
            state.SkipWithError(err.str().c_str());
    }
    // Processor time of the whole process (client and simulators) per backup run.
    state.counters["process_cpu_ms"] = fCpu * 1000 / static_cast<double>(state.iterations());
    std::filesystem::remove_all(dir);
}
} // namespace

// Manual time makes the reported figure the one passed to SetIterationTime. Each repetition calls
// the function anew with a fresh simulator, and one iteration per repetition makes every upload a
// separate sample for the median.
BENCHMARK(BM_FwUploadUdpBaseline)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FwUploadUdp)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FwUploadPty)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
// The full 512 KiB image over the paced line: some 48 s of wire time, so one run only.
BENCHMARK(BM_FwUploadPty)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(1);
BENCHMARK(BM_FleetBackup)
    ->Arg(1)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
