// kordex-exporter as its own program under hostile clients: idle and trickling connections,
// a request that never ends in time, connections and probes at their limits, an endless
// header, and a burst of scrapes that arrives while the exporter cannot accept.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/exporter/ExporterProgram.h"

using namespace std::chrono_literals;

using namespace ExporterProgram;

TEST(ExporterLoad, IdleAndTricklingClientsDoNotHoldMetrics)
{
    // The slow ones could stay for minutes: /metrics must not wait for any of them to go.
    CExporterProgram exporter({"--web.request-timeout", "300"});
    ASSERT_GT(exporter.Port(), 0);
    std::vector<int> vIdle, vTrickling;
    for (int i = 0; i < 100; ++i)
        vIdle.push_back(Connect(exporter.Port()));
    for (int i = 0; i < 40; ++i)
        vTrickling.push_back(Connect(exporter.Port()));
    {
        // A header that never ends, a byte at a time.
        CTrickle trickle(vTrickling, "GET /metrics HTTP/1.1\r\nX-Trickle: ", 100ms);
        // Every connection taken (and the scrape's own): the slow ones are in place.
        Eventually(
            [&] {
                return Sample(Metrics(exporter.Port()), "kordex_exporter_http_connections") >= 141;
            });
        const std::string strMetrics = Metrics(exporter.Port());
        ASSERT_FALSE(strMetrics.empty()) << "/metrics was not answered";
        EXPECT_GE(Sample(strMetrics, "kordex_exporter_http_connections"), 141) << strMetrics;
        for (const int h : vIdle)
            EXPECT_TRUE(StillWaiting(h)) << "an idle connection was answered or closed";
        for (const int h : vTrickling)
            EXPECT_TRUE(StillWaiting(h)) << "a trickling connection was answered or closed";
    }
    CloseAll(vIdle);
    CloseAll(vTrickling);
}

TEST(ExporterLoad, AWholeRequestMustArriveWithinTheDeadline)
{
    CExporterProgram exporter({"--web.request-timeout", "1"});
    ASSERT_GT(exporter.Port(), 0);
    // Each read brings a byte long before a per-read timeout, but the request as a whole takes
    // about three seconds.
    std::vector<int> vTrickling;
    for (int i = 0; i < 40; ++i)
        vTrickling.push_back(Connect(exporter.Port()));
    const int hIdle = Connect(exporter.Port());
    {
        CTrickle trickle(vTrickling, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 100ms);
        for (const int h : vTrickling)
        {
            const std::string strAnswer = ReadToEnd(h);
            EXPECT_EQ(strAnswer.rfind("HTTP/1.1 408 ", 0), 0u) << strAnswer;
        }
    }
    EXPECT_EQ(ReadToEnd(hIdle), "") << "an idle connection is closed without an answer";
    ::close(hIdle);
    const std::string strMetrics = Metrics(exporter.Port());
    EXPECT_NE(strMetrics.find("kordex_exporter_refused_requests_total{reason=\"timeout\"} 40"),
              std::string::npos)
        << strMetrics;
    CloseAll(vTrickling);
}

TEST(ExporterLoad, MetricsAnsweredWhenProbesAndConnectionsAreAtTheirLimit)
{
    CExporterProgram exporter({"--web.max-connections", "16", "--probe.max-concurrent", "2",
                               "--probe.timeout", "120", "--web.request-timeout", "300"});
    ASSERT_GT(exporter.Port(), 0);
    const std::string strProbe = "GET /probe?target=" + exporter.Peer() + " HTTP/1.1\r\n\r\n";
    std::vector<int> vProbes, vIdle;
    for (int i = 0; i < 2; ++i)
    {
        vProbes.push_back(Connect(exporter.Port()));
        ASSERT_EQ(::send(vProbes.back(), strProbe.data(), strProbe.size(), MSG_NOSIGNAL),
                  ssize_t(strProbe.size()));
    }
    ASSERT_TRUE(Eventually(
        [&] { return Sample(Metrics(exporter.Port()), "kordex_exporter_probes_in_flight") == 2; }));
    for (int i = 0; i < 14; ++i)
        vIdle.push_back(Connect(exporter.Port()));

    // Sixteen connections are open: a scrape takes the place of the idle one waiting longest.
    const std::string strMetrics = Metrics(exporter.Port());
    ASSERT_FALSE(strMetrics.empty()) << "/metrics was not answered";
    EXPECT_EQ(Sample(strMetrics, "kordex_exporter_probes_in_flight"), 2);
    EXPECT_EQ(Sample(strMetrics, "kordex_exporter_http_connections"), 16);
    EXPECT_NE(strMetrics.find("kordex_exporter_refused_requests_total{reason=\"evicted\"} 1"),
              std::string::npos)
        << strMetrics;
    // A third probe is refused at once, not queued.
    const int hThird = Connect(exporter.Port());
    ASSERT_EQ(::send(hThird, strProbe.data(), strProbe.size(), MSG_NOSIGNAL),
              ssize_t(strProbe.size()));
    char ab[64] = {};
    pollfd fd{hThird, POLLIN, 0};
    ASSERT_EQ(::poll(&fd, 1, int(std::chrono::milliseconds(s_patience).count())), 1);
    ASSERT_GT(::recv(hThird, ab, sizeof(ab) - 1, 0), 0);
    EXPECT_EQ(std::string(ab).rfind("HTTP/1.1 503 ", 0), 0u) << ab;
    for (const int h : vProbes)
        EXPECT_TRUE(StillWaiting(h)) << "a running probe lost its connection";
    ::close(hThird);
    CloseAll(vProbes);
    CloseAll(vIdle);
}

TEST(ExporterLoad, EndlessHeadersRefusedAndTheMemoryStaysSmall)
{
    CExporterProgram exporter({});
    ASSERT_GT(exporter.Port(), 0);
    ASSERT_FALSE(Metrics(exporter.Port()).empty());
    const long nRssBefore = exporter.RssKiB();
    const struct
    {
        const char* pszWhat;
        std::string strChunk; // sent again and again after the request line
    } aCases[] = {
        {"many header lines",
         []
         {
             std::string str;
             while (str.size() < 65536)
                 str += "X-Pad: " + std::string(57, 'a') + "\r\n";
             return str;
         }()},
        {"one endless header line", "X-Pad: " + std::string(65536, 'a')},
    };
    constexpr size_t s_nAttempt = size_t(200) << 20;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const int hSocket = Connect(exporter.Port());
        const std::string strLine = "GET /metrics HTTP/1.1\r\n";
        ASSERT_EQ(::send(hSocket, strLine.data(), strLine.size(), MSG_NOSIGNAL),
                  ssize_t(strLine.size()));
        // Sent until the exporter refuses (answers or closes), at most 200 MB.
        size_t nSent = 0;
        while (nSent < s_nAttempt)
        {
            pollfd fd{hSocket, POLLOUT | POLLIN, 0};
            if (::poll(&fd, 1, int(std::chrono::milliseconds(s_patience).count())) <= 0 ||
                (fd.revents & (POLLIN | POLLERR | POLLHUP)) != 0)
                break;
            const ssize_t n =
                ::send(hSocket, c.strChunk.data(), c.strChunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EAGAIN)
                continue;
            if (n <= 0)
                break;
            nSent += size_t(n);
        }
        EXPECT_LT(nSent, s_nAttempt) << "the exporter took the whole header";
        const std::string strAnswer = ReadToEnd(hSocket);
        // The answer can be lost to a reset when the client sends on; when it arrives it is 431.
        if (!strAnswer.empty())
        {
            EXPECT_EQ(strAnswer.rfind("HTTP/1.1 431 ", 0), 0u) << strAnswer.substr(0, 80);
        }
        ::close(hSocket);
    }
    const std::string strMetrics = Metrics(exporter.Port());
    ASSERT_FALSE(strMetrics.empty());
    EXPECT_NE(
        strMetrics.find("kordex_exporter_refused_requests_total{reason=\"header_too_large\"} 2"),
        std::string::npos)
        << strMetrics;
    const long nRssAfter = exporter.RssKiB();
    EXPECT_LT(nRssAfter - nRssBefore, 16 * 1024)
        << "RSS before " << nRssBefore << " KiB, after " << nRssAfter << " KiB";
}

TEST(ExporterLoad, BurstOfScrapesWaitsInTheListenQueue)
{
    CExporterProgram exporter({});
    ASSERT_GT(exporter.Port(), 0);
    ASSERT_FALSE(Metrics(exporter.Port()).empty());
    // While the exporter cannot accept, every connection of the burst must still be taken in by
    // the kernel, not dropped to wait for a retry seconds later.
    ASSERT_EQ(::kill(exporter.Pid(), SIGSTOP), 0);
    std::vector<int> vSockets;
    for (int i = 0; i < 200; ++i)
        vSockets.push_back(Connect(exporter.Port(), false));
    size_t nConnected = 0;
    Eventually(
        [&]
        {
            nConnected = 0;
            for (const int h : vSockets)
            {
                pollfd fd{h, POLLOUT, 0};
                int nError = 0;
                socklen_t nLen = sizeof(nError);
                nConnected += ::poll(&fd, 1, 0) == 1 &&
                              ::getsockopt(h, SOL_SOCKET, SO_ERROR, &nError, &nLen) == 0 &&
                              nError == 0;
            }
            return nConnected == vSockets.size();
        });
    EXPECT_EQ(nConnected, vSockets.size());
    const std::string strRequest = "GET /metrics HTTP/1.1\r\nConnection: close\r\n\r\n";
    for (const int h : vSockets)
        ::send(h, strRequest.data(), strRequest.size(), MSG_NOSIGNAL);
    ASSERT_EQ(::kill(exporter.Pid(), SIGCONT), 0);
    size_t nAnswered = 0;
    for (const int h : vSockets)
    {
        ::fcntl(h, F_SETFL, 0);
        nAnswered += ReadToEnd(h).rfind("HTTP/1.1 200 ", 0) == 0;
    }
    EXPECT_EQ(nAnswered, vSockets.size());
    CloseAll(vSockets);
}
