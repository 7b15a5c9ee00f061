/*
 * Puts cpp-httplib in front of an exporter: a request is copied into a plain struct, answered by
 * CExporter::Answer on a pool thread, and the answer copied back into the response. Bind has to
 * come before Serve, which holds its caller until Stop is called from another thread. The exporter
 * is captured by reference and must outlive the server.
 */
#include "tools/kordex-exporter/ExporterServer.h"

#include <httplib.h>

struct CExporterServer::stIMPL
{
    httplib::Server server;
};

CExporterServer::CExporterServer(CExporter& exporter, int nMaxConcurrent)
    : m_pImpl(std::make_unique<stIMPL>())
{
    httplib::Server& server = m_pImpl->server;
    // Room for the probes allowed at once and a few more: those are the ones that get 503
    // (and /metrics keeps answering while every probe slot is taken).
    const size_t nThreads = static_cast<size_t>(nMaxConcurrent) + 4;
    // With 32 probes allowed the pool gets 36 threads. The library calls this when it starts
    // listening and then owns the pool, so nThreads is captured by value.
    server.new_task_queue = [nThreads] { return new httplib::ThreadPool(nThreads); };
    server.set_payload_max_length(s_nMaxBody);
    server.set_read_timeout(s_nReadTimeoutSec, 0);
    server.set_write_timeout(s_nReadTimeoutSec, 0);
    server.set_keep_alive_max_count(100);
    // Answers go out at once, not held back for a delayed acknowledgement.
    server.set_tcp_nodelay(true);
    server.set_keep_alive_timeout(s_nReadTimeoutSec);

    auto handler = [&exporter](const httplib::Request& req, httplib::Response& res)
    {
        stHTTPREQUEST request;
        request.strMethod = req.method;
        request.strPath = req.path;
        request.params.insert(req.params.begin(), req.params.end());
        request.strScrapeTimeout = req.get_header_value("X-Prometheus-Scrape-Timeout-Seconds");
        const stHTTPANSWER answer = exporter.Answer(request);
        res.status = answer.nStatus;
        // HTTP requires a 405 answer to name the methods that are allowed.
        if (answer.nStatus == 405)
            res.set_header("Allow", "GET, HEAD");
        res.set_content(answer.strBody, answer.strContentType.c_str());
    };
    // The same handler takes the other methods too, so that Answer and not the library decides how
    // they are refused. The library routes HEAD through the Get handlers.
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);
}

CExporterServer::~CExporterServer()
{
    Stop();
}

int CExporterServer::Bind(const std::string& strHost, int nPort)
{
    httplib::Server& server = m_pImpl->server;
    if (nPort == 0)
        return server.bind_to_any_port(strHost);
    return server.bind_to_port(strHost, nPort) ? nPort : -1;
}

bool CExporterServer::Serve()
{
    return m_pImpl->server.listen_after_bind();
}

void CExporterServer::Stop()
{
    m_pImpl->server.stop();
}
