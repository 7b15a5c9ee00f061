// kordex-exporter as its own program, with its default limits, under the clients that used to
// stall it; a measured run, not a Google Benchmark:
//   bench_exporter_slow_clients [SECONDS]
// - /metrics, one scrape every 100 ms: alone; while 100 connections stay open and send
//   nothing (each one opened again when the exporter closes it); while 40 connections send one
//   byte every 2 s (likewise); SECONDS (default 25) per phase; median and largest time
// - the exporter's memory (VmRSS) before and after two attempts to send 200 MB of header lines
// - 200 /metrics at the same moment: the time until the last answer
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/exporter/ExporterProgram.h"

using namespace ExporterProgram;
using namespace std::chrono_literals;

namespace
{
double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Keeps nCount connections open; each sends strText[i] and then 'a' every interval (never, when
// the interval is zero) and is opened again when the exporter closes it.
class CSlowClients
{
public:
    CSlowClients(int nPort, int nCount, std::chrono::milliseconds interval)
        : m_thread(
              [=, this]
              {
                  std::vector<int> vSockets(size_t(nCount), -1);
                  auto tpNext = Clock::now();
                  while (!m_bStop)
                  {
                      const bool bSend = interval.count() > 0 && Clock::now() >= tpNext;
                      for (int& h : vSockets)
                      {
                          if (h >= 0 && !StillWaiting(h))
                          {
                              ::close(h);
                              h = -1;
                              ++m_nReopened;
                          }
                          if (h < 0)
                              h = Connect(nPort);
                          if (bSend)
                              ::send(h, "G", 1, MSG_NOSIGNAL);
                      }
                      if (bSend)
                          tpNext = Clock::now() + interval;
                      std::this_thread::sleep_for(20ms);
                  }
                  for (const int h : vSockets)
                      ::close(h);
              })
    {
    }
    ~CSlowClients()
    {
        m_bStop = true;
        m_thread.join();
    }
    int Reopened() const { return m_nReopened; }

private:
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nReopened{0};
    std::thread m_thread;
};

void Scrapes(int nPort, const char* pszWhat, std::chrono::seconds phase)
{
    std::vector<double> vMs;
    int nFailed = 0;
    const auto tpEnd = Clock::now() + phase;
    while (Clock::now() < tpEnd)
    {
        const auto tp = Clock::now();
        nFailed += Metrics(nPort).empty();
        vMs.push_back(Ms(Clock::now() - tp));
        std::this_thread::sleep_for(100ms);
    }
    std::sort(vMs.begin(), vMs.end());
    std::printf("/metrics %-40s %4zu scrapes, median %7.2f ms, largest %8.2f ms, %d failed\n",
                pszWhat, vMs.size(), vMs[vMs.size() / 2], vMs.back(), nFailed);
}

// Sends the request line and then header lines until the exporter refuses; the bytes sent.
size_t BigHeader(int nPort)
{
    const int h = Connect(nPort);
    const std::string strLine = "GET /metrics HTTP/1.1\r\n";
    std::string strChunk;
    while (strChunk.size() < 65536)
        strChunk += "X-Pad: " + std::string(57, 'a') + "\r\n";
    size_t nSent = ::send(h, strLine.data(), strLine.size(), MSG_NOSIGNAL);
    while (nSent < (size_t(200) << 20))
    {
        const ssize_t n = ::send(h, strChunk.data(), strChunk.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        nSent += size_t(n);
    }
    ReadToEnd(h);
    ::close(h);
    return nSent;
}
} // namespace

int main(int argc, char** argv)
{
    const std::chrono::seconds phase(argc > 1 ? std::max(1, std::atoi(argv[1])) : 25);
    CExporterProgram exporter({});
    if (exporter.Port() <= 0)
    {
        std::fprintf(stderr, "the exporter did not start\n");
        return 1;
    }
    const int nPort = exporter.Port();
    Scrapes(nPort, "alone", phase);
    {
        CSlowClients idle(nPort, 100, 0ms);
        Scrapes(nPort, "with 100 idle connections", phase);
        std::printf("  idle connections closed by the exporter and opened again: %d\n",
                    idle.Reopened());
    }
    {
        CSlowClients trickling(nPort, 40, 2000ms);
        Scrapes(nPort, "with 40 connections trickling 1 B / 2 s", phase);
        std::printf("  trickling connections closed by the exporter and opened again: %d\n",
                    trickling.Reopened());
    }

    std::printf("exporter memory: %ld KiB before the header attempts\n", exporter.RssKiB());
    for (int i = 1; i <= 2; ++i)
    {
        const size_t nSent = BigHeader(nPort);
        std::printf("  200 MB header attempt %d: refused after %zu bytes, memory %ld KiB\n", i,
                    nSent, exporter.RssKiB());
    }

    std::vector<std::thread> vThreads;
    std::mutex mtx;
    int nOk = 0;
    const auto tpBurst = Clock::now();
    for (int i = 0; i < 200; ++i)
        vThreads.emplace_back(
            [&]
            {
                const bool bOk = !Metrics(nPort).empty();
                std::lock_guard<std::mutex> lock(mtx);
                nOk += bOk;
            });
    for (std::thread& th : vThreads)
        th.join();
    std::printf("200 /metrics at once: %d answered, the last after %.1f ms\n", nOk,
                Ms(Clock::now() - tpBurst));
    return 0;
}
