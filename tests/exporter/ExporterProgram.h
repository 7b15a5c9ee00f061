#pragma once
// kordex-exporter as its own program on a free loopback port, with a silent controller as its
// list, and the raw client sockets that tests and benchmarks drive it with.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include "tests/support/SilentPort.h"

extern char** environ;

namespace ExporterProgram
{
using Clock = std::chrono::steady_clock;
constexpr auto s_patience =
    std::chrono::seconds(60); // for what must happen; generous, the machine may be busy

// The build folder: as ctest names it, else two folders above this program (tests/exporter,
// bench/exporter).
inline std::filesystem::path BuildDir()
{
    const char* psz = std::getenv("KORDEX_TEST_BINARY_DIR");
    return psz != nullptr ? std::filesystem::path(psz)
                          : std::filesystem::read_symlink("/proc/self/exe")
                                .parent_path()
                                .parent_path()
                                .parent_path();
}

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts a program with its standard output and error in strLog and no input: its pid, or -1
// when it did not start.
inline pid_t SpawnLogged(const std::vector<std::string>& vArgs, const std::string& strLog)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> vArgv;
    for (const std::string& str : vArgs)
        vArgv.push_back(const_cast<char*>(str.c_str()));
    vArgv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, vArgv[0], &actions, nullptr, vArgv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline bool Eventually(const std::function<bool()>& fn)
{
    const auto tpEnd = Clock::now() + s_patience;
    while (Clock::now() < tpEnd)
    {
        if (fn())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return fn();
}

// The exporter program on a free loopback port, its list one silent controller.
class CExporterProgram
{
public:
    explicit CExporterProgram(const std::vector<std::string>& vOptions)
    {
        char szDir[] = "/tmp/kordex-exporter-load-XXXXXX";
        m_dir = ::mkdtemp(szDir);
        std::ofstream(m_dir / "list.csv")
            << "place,room,address\nMain,Room 1," << m_strPeer << "\n";
        std::vector<std::string> vArgs = {
            (BuildDir() / "tools/kordex-exporter/kordex-exporter").string(), "--list",
            (m_dir / "list.csv").string(), "--web.listen-address", "127.0.0.1:0"};
        vArgs.insert(vArgs.end(), vOptions.begin(), vOptions.end());
        const std::string strLog = (m_dir / "log.txt").string();
        m_pid = SpawnLogged(vArgs, strLog);
        // "kordex-exporter: listening on 127.0.0.1:PORT, ..."
        static const std::regex s_re("listening on 127\\.0\\.0\\.1:([0-9]+),");
        Eventually(
            [&]
            {
                std::smatch m;
                const std::string strText = ReadText(strLog);
                if (std::regex_search(strText, m, s_re))
                    m_nPort = std::stoi(m[1]);
                return m_nPort > 0 || m_pid <= 0 || ::waitpid(m_pid, nullptr, WNOHANG) != 0;
            });
    }
    ~CExporterProgram()
    {
        // Killed: a probe of the silent peer would hold a shutdown for its whole timeout.
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::filesystem::remove_all(m_dir);
    }
    int Port() const { return m_nPort; }
    pid_t Pid() const { return m_pid; }
    std::string Peer() const { return m_strPeer; }
    // Resident memory from /proc, in KiB.
    long RssKiB() const
    {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/status");
        for (std::string strLine; std::getline(in, strLine);)
            if (strLine.rfind("VmRSS:", 0) == 0)
                return std::stol(strLine.substr(6));
        return -1;
    }

private:
    // A controller that takes datagrams and never answers: a probe of it waits its timeout.
    std::string m_strPeer = "127.0.0.1:" + std::to_string(TestPorts::SilentUdpPort());
    std::filesystem::path m_dir;
    pid_t m_pid = -1;
    int m_nPort = 0;
};

inline int Connect(int nPort, bool bBlocking = true)
{
    const int hSocket =
        ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (bBlocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int n = ::connect(hSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    return n == 0 || (!bBlocking && errno == EINPROGRESS) ? hSocket : (::close(hSocket), -1);
}

inline void CloseAll(std::vector<int>& vSockets)
{
    for (const int h : vSockets)
        ::close(h);
    vSockets.clear();
}

// The server has neither answered nor closed it.
inline bool StillWaiting(int hSocket)
{
    pollfd fd{hSocket, POLLIN, 0};
    return ::poll(&fd, 1, 0) == 0;
}

// Everything the server sends until it closes (or the patience ends).
inline std::string ReadToEnd(int hSocket)
{
    std::string str;
    const auto tpEnd = Clock::now() + s_patience;
    while (Clock::now() < tpEnd)
    {
        pollfd fd{hSocket, POLLIN, 0};
        if (::poll(&fd, 1, 1000) <= 0)
            continue;
        char ab[4096];
        const ssize_t n = ::recv(hSocket, ab, sizeof(ab), 0);
        if (n <= 0)
            break;
        str.append(ab, size_t(n));
    }
    return str;
}

// One scrape of /metrics on a connection of its own; the body, or "" when it failed.
inline std::string Metrics(int nPort)
{
    httplib::Client client("127.0.0.1", nPort);
    client.set_connection_timeout(s_patience);
    client.set_read_timeout(s_patience);
    const httplib::Result result = client.Get("/metrics");
    return result && result->status == 200 ? result->body : "";
}

// The value of an unlabelled sample in an exposition; -1 when it is missing.
inline double Sample(const std::string& strText, const std::string& strName)
{
    const size_t nAt = strText.find("\n" + strName + " ");
    return nAt == std::string::npos ? -1 : std::stod(strText.substr(nAt + strName.size() + 2));
}

// Sends bytes to every socket, one byte each per round, until stopped.
class CTrickle
{
public:
    CTrickle(std::vector<int> vSockets, std::string strText, std::chrono::milliseconds interval)
        : m_vSockets(std::move(vSockets)),
          m_thread(
              [this, strText, interval]
              {
                  for (size_t i = 0; !m_bStop; ++i)
                  {
                      const char c = i < strText.size() ? strText[i] : 'a';
                      for (const int h : m_vSockets)
                          ::send(h, &c, 1, MSG_NOSIGNAL);
                      std::this_thread::sleep_for(interval);
                  }
              })
    {
    }
    ~CTrickle()
    {
        m_bStop = true;
        m_thread.join();
    }

private:
    std::vector<int> m_vSockets;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
} // namespace ExporterProgram
