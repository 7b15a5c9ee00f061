// The idle agent: resident memory and CPU of the lumor program while it polls the stand-in
// controller on loopback (every 2 s, as in a classroom). The measured window is 60 s unless
// LUMOR_BENCH_SECONDS says otherwise.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/kordex-sim/KordexSim.h"

// The benchmark's own environment, which the started agent inherits with a few additions.
extern char** environ;

namespace
{
using namespace std::chrono_literals;

// utime + stime of a process in clock ticks.
long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string sLine;
    std::getline(in, sLine);
    // The program name stands in parentheses and may itself contain blanks or ')', so the last one
    // marks its end. A process that is gone leaves an empty line and gives -1.
    const size_t nEnd = sLine.rfind(')');
    if (nEnd == std::string::npos)
        return -1;
    // Skipping ") " puts the stream at field 3, the process state, which is why the loop counts
    // from 3. Field 14 is the user time and field 15 the system time.
    std::istringstream fields(sLine.substr(nEnd + 2));
    std::string s;
    long nUser = 0;
    long nSystem = 0;
    for (int i = 3; i <= 15 && fields >> s; ++i)
    {
        if (i == 14)
            nUser = std::stol(s);
        if (i == 15)
            nSystem = std::stol(s);
    }
    return nUser + nSystem;
}

// Picks the resident size out of the status text: "VmRSS:   51200 kB" gives 51200, as stol skips
// the blanks and stops at the unit. Without such a line the result is -1, which the caller's
// maximum, starting at 0, ignores.
long RssKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string sLine;
    while (std::getline(in, sLine))
        if (sLine.rfind("VmRSS:", 0) == 0)
            return std::stol(sLine.substr(6));
    return -1;
}

// A hardware address of one of this machine's adapters, so the agent links and polls; empty
// when there is none (the agent then keeps searching, the same traffic every 2 s).
std::string MachineMac()
{
    for (const char* pszName : {"eth0", "ens3", "enp0s3", "wlan0"})
    {
        std::ifstream in(std::string("/sys/class/net/") + pszName + "/address");
        std::string s;
        // Six hex pairs and five colons make 17 characters; an all-zero address is passed over.
        if (std::getline(in, s) && s.size() == 17 && s != "00:00:00:00:00:00")
            return s;
    }
    return std::string();
}

std::vector<uint8_t> MacBytes(const std::string& s)
{
    std::vector<uint8_t> v;
    // Steps over two digits and a separator: "00:11:22" gives 0x00, 0x11, 0x22. An empty string
    // gives no bytes.
    for (size_t i = 0; i + 1 < s.size(); i += 3)
        v.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return v;
}

// Counts the agent's polls since the simulator started; the caller takes the difference of two
// calls.
size_t Polls(const CKordexSim& sim)
{
    size_t n = 0;
    for (const stSIMFRAME& st : sim.ReceivedFrames())
        n += st.bAgent && st.Command() == 0x11 ? 1 : 0;
    return n;
}

void BM_IdleAgent(benchmark::State& state)
{
    const char* pszSeconds = std::getenv("LUMOR_BENCH_SECONDS");
    const int nSeconds = pszSeconds != nullptr ? std::atoi(pszSeconds) : 60;

    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    sim.WriteRegisters(0x0020, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
    std::string sWolMac = MachineMac();
    if (sWolMac.empty())
        sWolMac = "66:77:88:99:AA:BB";
    sim.WriteRegisters(0x0052, MacBytes(sWolMac));

    char szDir[] = "/tmp/lumor-bench-XXXXXX";
    if (mkdtemp(szDir) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string sDir = szDir;
    {
        std::ofstream ini(sDir + "/LUMOR.ini");
        ini << "[DEFAULT]\nSYS_HAID=00:11:22:33:44:55\nWOL_HAID=" << sWolMac
            << "\nWOL_PORT=9\nOFF_TIME=10\n";
    }
    std::vector<std::string> vEnv;
    for (char** p = environ; *p != nullptr; ++p)
        vEnv.emplace_back(*p);
    vEnv.push_back("ORVENT_DATA_DIR=" + sDir);
    vEnv.push_back("LUMOR_AUTOSTART_DIR=" + sDir);
    vEnv.push_back("XDG_RUNTIME_DIR=" + sDir);
    vEnv.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> vEnvp;
    for (auto& s : vEnv)
        vEnvp.push_back(s.data());
    vEnvp.push_back(nullptr);
    std::string sProgram = LUMOR_BINARY;
    std::string sTarget = "--target=127.0.0.1:" + std::to_string(nPort);
    std::string sDryRun = "--dry-run-poweroff=" + sDir + "/poweroff.txt";
    char* apszArgv[] = {sProgram.data(), sTarget.data(), sDryRun.data(), nullptr};

    for (auto _ : state)
    {
        pid_t pid = 0;
        if (posix_spawn(&pid, sProgram.c_str(), nullptr, nullptr, apszArgv, vEnvp.data()) != 0)
        {
            state.SkipWithError("lumor did not start");
            break;
        }
        // Settled: started and its first requests answered.
        std::this_thread::sleep_for(3s);
        const long nTicks0 = CpuTicks(pid);
        const size_t nPolls0 = Polls(sim);
        const auto t0 = std::chrono::steady_clock::now();
        long nRssMax = 0;
        for (int i = 0; i < nSeconds; ++i)
        {
            std::this_thread::sleep_for(1s);
            nRssMax = std::max(nRssMax, RssKb(pid));
        }
        const double fWall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const long nTicks1 = CpuTicks(pid);
        const size_t nPolls1 = Polls(sim);
        size_t nSearches = 0;
        for (const stSIMFRAME& st : sim.ReceivedFrames())
            nSearches += st.bAgent && st.Command() == 0x10 ? 1 : 0;

        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);

        const double fCpu = double(nTicks1 - nTicks0) / double(sysconf(_SC_CLK_TCK));
        state.SetIterationTime(fWall);
        state.counters["rss_mb"] = double(nRssMax) / 1024.0;
        state.counters["cpu_percent"] = 100.0 * fCpu / fWall;
        state.counters["polls"] = double(nPolls1 - nPolls0);
        state.counters["searches"] = double(nSearches);
    }
    std::remove((sDir + "/LUMOR.ini").c_str());
    std::remove((sDir + "/Lumor-Agent.desktop").c_str());
    std::remove((sDir + "/LUMOR").c_str());
    rmdir(sDir.c_str());
}
BENCHMARK(BM_IdleAgent)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
} // namespace

BENCHMARK_MAIN();
