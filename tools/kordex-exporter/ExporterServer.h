#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tools/kordex-exporter/Exporter.h"

// The HTTP side of the exporter on cpp-httplib: bounded request size and read time, a worker
// pool a little larger than the probe limit (so that the excess is answered 503 rather than
// queued without end), every request handed to CExporter::Answer.
class CExporterServer
{
public:
    static constexpr size_t s_nMaxBody = 1024;
    static constexpr int s_nReadTimeoutSec = 5;

    CExporterServer(CExporter& exporter, int nMaxConcurrent);
    ~CExporterServer();
    CExporterServer(const CExporterServer&) = delete;
    CExporterServer& operator=(const CExporterServer&) = delete;

    // Binds to HOST:PORT (port 0: any free port). Returns the port, or -1.
    int Bind(const std::string& strHost, int nPort);
    // Serves until Stop(); false when the server could not run.
    bool Serve();
    void Stop();

private:
    struct stIMPL;
    std::unique_ptr<stIMPL> m_pImpl;
};
