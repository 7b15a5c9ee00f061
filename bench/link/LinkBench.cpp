// Connect-to-ready against kordex-sim: over loopback UDP next to a plain blocking-socket loop
// doing the same exchanges (the floor on this machine), and over the pseudo-terminal at
// 115200 baud next to the wire time of every byte exchanged.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "link/LinkSession.h"
#include "protocol/KordexFrame.h"
#include "protocol/KordexInfo.h"
#include "tools/kordex-sim/KordexSim.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int s_nRuns = 20;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The requests of a connection, in order: connect, identity, the read-all table, clock,
// status, identity again.
std::vector<std::vector<uint8_t>> HandshakeRequests()
{
    std::vector<std::vector<uint8_t>> vRequests;
    vRequests.push_back(KordexFrame::Build(0x50, {0x01}));
    vRequests.push_back(KordexFrame::Build(0x45, {}));
    for (int i = 0; i < g_nReadAllEntries; ++i)
    {
        const stREADENTRY& entry = GetReadAllEntry(i);
        vRequests.push_back(KordexFrame::Build(0x0A, {static_cast<uint8_t>(entry.wAddress),
                                                      static_cast<uint8_t>(entry.wAddress >> 8), 0,
                                                      0, static_cast<uint8_t>(entry.wCount),
                                                      static_cast<uint8_t>(entry.wCount >> 8)}));
    }
    vRequests.push_back(KordexFrame::Build(0x4C, {}));
    vRequests.push_back(KordexFrame::Build(0x42, {}));
    vRequests.push_back(KordexFrame::Build(0x45, {}));
    return vRequests;
}

// Length of the answer to a request.
size_t AnswerLength(const std::vector<uint8_t>& vRequest)
{
    const uint8_t byCode = static_cast<uint8_t>(vRequest[2] | 0x80);
    size_t nLength = static_cast<size_t>(KordexFrame::ResponseLength(byCode));
    if (byCode == 0x8A)
        nLength += static_cast<size_t>(vRequest[7] | vRequest[8] << 8);
    return nLength;
}

// The floor: one blocking UDP socket, each request followed by a wait for its whole answer.
void BM_UdpBaseline(benchmark::State& state)
{
    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    const auto vRequests = HandshakeRequests();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int hSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::vector<uint8_t> vBuffer(65536);
    for (auto _ : state)
    {
        const auto tpStart = Clock::now();
        for (const auto& vRequest : vRequests)
        {
            ::sendto(hSocket, vRequest.data(), vRequest.size(), 0,
                     reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
            size_t nGot = 0;
            const size_t nWant = AnswerLength(vRequest);
            while (nGot < nWant)
            {
                pollfd fd{hSocket, POLLIN, 0};
                if (::poll(&fd, 1, 1000) <= 0)
                {
                    state.SkipWithError("no answer");
                    break;
                }
                const ssize_t n = ::recv(hSocket, vBuffer.data(), vBuffer.size(), 0);
                nGot += n > 0 ? static_cast<size_t>(n) : 0;
            }
        }
        state.SetIterationTime(Seconds(Clock::now() - tpStart));
    }
    ::close(hSocket);
}

void BM_UdpConnectToReady(benchmark::State& state)
{
    CKordexSim sim;
    const std::string strAddress = "127.0.0.1:" + std::to_string(sim.StartUdp("127.0.0.1", 0));
    CKordexFunc func;
    CKordexSock sock(&func);
    CLinkSession session(func, nullptr, &sock);
    for (auto _ : state)
    {
        const auto tpStart = Clock::now();
        const int nResult = session.ConnectNetwork(strAddress, 10s);
        const auto tpReady = Clock::now();
        if (nResult != CLinkSession::RESULT_READY)
            state.SkipWithError("not ready");
        state.SetIterationTime(Seconds(tpReady - tpStart));
        session.Close();
    }
}

// At 115200 baud with the simulator pacing both directions, the floor is the wire time of all
// bytes: 10 bits each.
void BM_PtyConnectToReady115200(benchmark::State& state)
{
    stSIMOPTIONS options;
    options.nBaud = 115200;
    CKordexSim sim(options);
    const std::string strPty = sim.StartPty();
    CKordexFunc func;
    CKordexComm comm;
    CLinkSession session(func, &comm, nullptr);
    size_t nBytes = 0;
    for (const auto& vRequest : HandshakeRequests())
        nBytes += vRequest.size() + AnswerLength(vRequest);
    const double fWire = static_cast<double>(nBytes) * 10.0 / 115200.0;
    double fTotal = 0;
    for (auto _ : state)
    {
        comm.SetBaudIndex(0);
        const auto tpStart = Clock::now();
        const int nResult = session.ConnectSerial(strPty, 20s);
        const auto tpReady = Clock::now();
        if (nResult != CLinkSession::RESULT_READY)
            state.SkipWithError("not ready");
        state.SetIterationTime(Seconds(tpReady - tpStart));
        fTotal += Seconds(tpReady - tpStart);
        session.Close();
    }
    state.counters["wire_ms"] = fWire * 1000.0;
    state.counters["bytes"] = static_cast<double>(nBytes);
    state.counters["x_wire"] = fTotal / static_cast<double>(state.iterations()) / fWire;
}

// The same exchanges over the pseudo-terminal by one blocking loop: what the paced simulator
// itself allows.
void BM_PtyBaseline115200(benchmark::State& state)
{
    stSIMOPTIONS options;
    options.nBaud = 115200;
    CKordexSim sim(options);
    const std::string strPty = sim.StartPty();
    const auto vRequests = HandshakeRequests();
    const int hPort = ::open(strPty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    ::tcgetattr(hPort, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B115200);
    ::tcsetattr(hPort, TCSANOW, &tio);
    std::vector<uint8_t> vBuffer(65536);
    for (auto _ : state)
    {
        const auto tpStart = Clock::now();
        for (const auto& vRequest : vRequests)
        {
            if (::write(hPort, vRequest.data(), vRequest.size()) < 0)
                state.SkipWithError("write");
            size_t nGot = 0;
            const size_t nWant = AnswerLength(vRequest);
            while (nGot < nWant)
            {
                pollfd fd{hPort, POLLIN, 0};
                if (::poll(&fd, 1, 1000) <= 0)
                {
                    state.SkipWithError("no answer");
                    break;
                }
                const ssize_t n = ::read(hPort, vBuffer.data(), vBuffer.size());
                nGot += n > 0 ? static_cast<size_t>(n) : 0;
            }
        }
        state.SetIterationTime(Seconds(Clock::now() - tpStart));
    }
    ::close(hPort);
}

BENCHMARK(BM_UdpBaseline)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(s_nRuns)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_UdpConnectToReady)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(s_nRuns)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PtyBaseline115200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(s_nRuns)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PtyConnectToReady115200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(s_nRuns)
    ->ReportAggregatesOnly(true);
} // namespace

BENCHMARK_MAIN();
