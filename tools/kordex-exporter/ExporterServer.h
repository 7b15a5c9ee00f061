#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "tools/kordex-exporter/Exporter.h"

// The HTTP side of the exporter. One thread reads every connection without blocking, so an idle
// or trickling client holds no thread, only a bounded buffer:
// - a whole request (line, headers, body) must arrive within the request timeout, counted from
//   the connection's start or the end of its previous answer; a connection that idles or
//   trickles past it is closed (408 when it had sent part of a request);
// - request line, header lines (size and count) and body are bounded (HttpRequest);
// - at most nMaxConnections connections are open; a new one beyond them takes the place of the
//   waiting connection that has waited longest, so a scrape always gets in;
// - /metrics and every refusal are answered on that thread at once; only probes go to the
//   workers (a few more than the probe limit, so the excess is answered 503, never queued long).
class CExporterServer
{
public:
    static constexpr int s_nKeepAliveRequests = 100;

    CExporterServer(CExporter& exporter, int nMaxConcurrent,
                    std::chrono::milliseconds requestTimeout = std::chrono::seconds(5),
                    int nMaxConnections = stEXPORTEROPTIONS::s_nDefaultMaxConnections);
    ~CExporterServer();
    CExporterServer(const CExporterServer&) = delete;
    CExporterServer& operator=(const CExporterServer&) = delete;

    // Binds to HOST:PORT (port 0: any free port) and listens, with a queue as long as the
    // connections allowed. Returns the port, or -1.
    int Bind(const std::string& strHost, int nPort);
    // Serves until Stop(); false when the server could not run.
    bool Serve();
    // From any thread.
    void Stop();

private:
    struct stIMPL;
    std::unique_ptr<stIMPL> m_pImpl;
};
