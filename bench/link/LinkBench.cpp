// Connect-to-ready against kordex-sim, each run paired with a plain blocking loop that does the
// same request/answer exchanges on the same simulator (the floor on this machine), so that a
// busy machine slows both alike:
//   - over loopback UDP: the link next to one blocking UDP socket;
//   - over the pseudo-terminal with the simulator pacing at 115200 baud: the link next to one
//     blocking descriptor and next to the wire time of every byte exchanged (10 bits a byte).
// Reported per benchmark: link_ms and base_ms (medians of 20 runs of the link and of the
// loop), x_base (median of link/loop per run), and for the serial link wire_ms and x_wire.
#include <algorithm>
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

// The plain loop: each request written, then its whole answer awaited. fnSend and fnReceive
// are the descriptor's send and receive (a datagram socket, or a terminal).
template <typename FnSend, typename FnReceive>
bool PlainExchanges(int hHandle, FnSend fnSend, FnReceive fnReceive)
{
    static const std::vector<std::vector<uint8_t>> s_vRequests = HandshakeRequests();
    std::vector<uint8_t> vBuffer(65536);
    for (const auto& vRequest : s_vRequests)
    {
        if (!fnSend(vRequest))
            return false;
        size_t nGot = 0;
        const size_t nWant = AnswerLength(vRequest);
        while (nGot < nWant)
        {
            pollfd fd{hHandle, POLLIN, 0};
            if (::poll(&fd, 1, 1000) <= 0)
                return false;
            const ssize_t n = fnReceive(vBuffer);
            nGot += n > 0 ? static_cast<size_t>(n) : 0;
        }
    }
    return true;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_UdpConnectToReady(benchmark::State& state)
{
    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    const std::string strAddress = "127.0.0.1:" + std::to_string(nPort);
    CKordexFunc func;
    CKordexSock sock(&func);
    CLinkSession session(func, nullptr, &sock);

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int hSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    auto fnSend = [&](const std::vector<uint8_t>& v)
    {
        return ::sendto(hSocket, v.data(), v.size(), 0, reinterpret_cast<const sockaddr*>(&addr),
                        sizeof(addr)) == static_cast<ssize_t>(v.size());
    };
    auto fnReceive = [&](std::vector<uint8_t>& v)
    { return ::recv(hSocket, v.data(), v.size(), 0); };

    std::vector<double> vLink;
    std::vector<double> vBase;
    std::vector<double> vRatio;
    for (auto _ : state)
    {
        const auto tpBase = Clock::now();
        if (!PlainExchanges(hSocket, fnSend, fnReceive))
            state.SkipWithError("plain loop got no answer");
        const double fBase = Seconds(Clock::now() - tpBase);

        const auto tpStart = Clock::now();
        const int nResult = session.ConnectNetwork(strAddress, 10s);
        const double fLink = Seconds(Clock::now() - tpStart);
        if (nResult != CLinkSession::RESULT_READY)
            state.SkipWithError("not ready");
        state.SetIterationTime(fLink);
        session.Close();
        vLink.push_back(fLink);
        vBase.push_back(fBase);
        vRatio.push_back(fLink / fBase);
    }
    ::close(hSocket);
    state.counters["link_ms"] = Median(vLink) * 1000.0;
    state.counters["base_ms"] = Median(vBase) * 1000.0;
    state.counters["x_base"] = Median(vRatio);
}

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

    std::vector<double> vLink;
    std::vector<double> vBase;
    std::vector<double> vRatio;
    std::vector<double> vWire;
    for (auto _ : state)
    {
        const int hPort = ::open(strPty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        ::tcgetattr(hPort, &tio);
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B115200);
        ::tcsetattr(hPort, TCSANOW, &tio);
        auto fnSend = [&](const std::vector<uint8_t>& v)
        { return ::write(hPort, v.data(), v.size()) == static_cast<ssize_t>(v.size()); };
        auto fnReceive = [&](std::vector<uint8_t>& v) { return ::read(hPort, v.data(), v.size()); };
        const auto tpBase = Clock::now();
        if (!PlainExchanges(hPort, fnSend, fnReceive))
            state.SkipWithError("plain loop got no answer");
        const double fBase = Seconds(Clock::now() - tpBase);
        ::close(hPort);

        comm.SetBaudIndex(0);
        const auto tpStart = Clock::now();
        const int nResult = session.ConnectSerial(strPty, 20s);
        const double fLink = Seconds(Clock::now() - tpStart);
        if (nResult != CLinkSession::RESULT_READY)
            state.SkipWithError("not ready");
        state.SetIterationTime(fLink);
        session.Close();
        vLink.push_back(fLink);
        vBase.push_back(fBase);
        vRatio.push_back(fLink / fBase);
        vWire.push_back(fLink / fWire);
    }
    state.counters["bytes"] = static_cast<double>(nBytes);
    state.counters["wire_ms"] = fWire * 1000.0;
    state.counters["link_ms"] = Median(vLink) * 1000.0;
    state.counters["base_ms"] = Median(vBase) * 1000.0;
    state.counters["x_base"] = Median(vRatio);
    state.counters["x_wire"] = Median(vWire);
}

// One benchmark run holds the 20 paired runs, so that the counters are medians over them.
BENCHMARK(BM_UdpConnectToReady)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(s_nRuns);
BENCHMARK(BM_PtyConnectToReady115200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(s_nRuns);
} // namespace

BENCHMARK_MAIN();
