#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fleet/CtlFleetList.h"
#include "tools/fleet/CtlProbe.h"

// What the exporter is told on its command line.
struct stEXPORTEROPTIONS
{
    static constexpr int s_nDefaultPort = 9758;
    static constexpr int s_nDefaultMaxConnections = 256;
    std::string strListenAddress = "127.0.0.1:9758"; // HOST:PORT, numeric IPv4; port 0 = any
    std::string strList;                             // the controller list: who may be probed
    std::string strTextfileDir;                      // textfile mode: write DIR/kordex.prom, exit
    int nMaxConcurrent = 32;                         // probes at once; more are answered 503
    std::chrono::milliseconds probeTimeout{8000};    // at most, whatever Prometheus allows
    int nTextfileJobs = 16;                          // textfile mode: units probed at a time
    std::chrono::milliseconds requestTimeout{5000};  // a whole request arrives within it
    int nMaxConnections = s_nDefaultMaxConnections;  // HTTP connections open at once
};

namespace ExporterArgs
{
// Parses the arguments after the program name; false with a one-line reason. pbHelp is set
// for --help, pbVersion for --version (nothing else is then checked).
bool Parse(const std::vector<std::string>& vArgs, stEXPORTEROPTIONS* pOptions, bool* pbHelp,
           bool* pbVersion, std::string* pError);
void PrintHelp(std::ostream& out);
// "HOST:PORT" with a dotted IPv4 host and a port 0..65535; false otherwise.
bool SplitListenAddress(const std::string& strAddress, std::string* pHost, int* pnPort);
} // namespace ExporterArgs

// One HTTP request as the exporter sees it, and its answer (independent of the server
// library, so that tests and the fuzzer reach the same code).
struct stHTTPREQUEST
{
    std::string strMethod;
    std::string strPath;
    std::multimap<std::string, std::string> params;
    std::string strScrapeTimeout; // X-Prometheus-Scrape-Timeout-Seconds, if sent
};

struct stHTTPANSWER
{
    int nStatus = 200;
    std::string strBody;
    std::string strContentType = "text/plain; charset=utf-8";
};

// The exporter: the units it may probe, the request rules, and its own counters.
class CExporter
{
public:
    using ProbeFn =
        std::function<CtlProbe::stPROBE(const std::string& strAddress, std::chrono::milliseconds)>;
    static constexpr const char* s_pszContentType = "text/plain; version=0.0.4; charset=utf-8";
    static constexpr size_t s_nMaxTarget = 255;

    // Without a probe function the real probe runs. The log gets one line per failed probe.
    CExporter(std::vector<CtlFleet::stFLEETUNIT> vUnits, const stEXPORTEROPTIONS& options,
              ProbeFn fnProbe = nullptr, std::ostream* pLog = nullptr);

    stHTTPANSWER Answer(const stHTTPREQUEST& request);

    // The unit a target names: its address as the list writes it (or with the default port
    // added or left out), or "PLACE/ROOM". nullptr when the list does not hold it.
    const CtlFleet::stFLEETUNIT* FindTarget(std::string_view target) const;

    // The exporter's own metrics (/metrics).
    std::string HealthText() const;
    int InFlight() const { return m_nInFlight.load(); }

    // What the HTTP side refused before a request reached Answer ("timeout", "too_large",
    // "header_too_large", "bad_request", "evicted": a waiting connection closed to make room).
    void CountRefused(const char* pszReason);
    void SetConnections(int n) { m_nConnections = n; }

private:
    stHTTPANSWER Refuse(int nStatus, const char* pszReason, std::string strText);
    stHTTPANSWER Probe(const stHTTPREQUEST& request);
    std::chrono::milliseconds ProbeTimeout(const std::string& strHeader) const;

    std::vector<CtlFleet::stFLEETUNIT> m_vUnits;
    stEXPORTEROPTIONS m_options;
    ProbeFn m_fnProbe;
    std::ostream* m_pLog;
    std::atomic<int> m_nInFlight{0};
    std::atomic<int> m_nConnections{0};
    mutable std::mutex m_mtx;                     // counters and the log
    std::map<std::string, uint64_t> m_mapProbes;  // by result
    std::map<std::string, uint64_t> m_mapRefused; // by reason
};

namespace ExporterTextfile
{
// All units' probes as one exposition, every sample labelled with target, place and room.
std::string Text(const std::vector<CtlFleet::stFLEETUNIT>& vUnits,
                 const std::vector<CtlProbe::stPROBE>& vProbes);
// Writes DIR/kordex.prom atomically: a temporary file in DIR, flushed to the disk, renamed.
bool Write(const std::string& strDir, const std::string& strText, std::string* pError);
} // namespace ExporterTextfile
