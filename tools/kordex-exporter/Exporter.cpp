/*
 * Turns command-line arguments into checked options, answers HTTP requests about controllers and
 * the exporter itself, and writes the one-shot textfile output. A request enters through Answer,
 * which serves fixed pages directly and passes /probe on to Probe; there the target must match a
 * unit of the list before a slot is taken and the controller is contacted. Worker threads may run
 * Answer at the same time, so the in-flight and connection counts are atomic while the result maps
 * and the log share m_mtx. The unit list stays unchanged after construction and is read without a
 * lock.
 */
#include "tools/kordex-exporter/Exporter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include "common/AtomicFile.h"
#include "link/KordexSock.h"
#include "tools/kordex-exporter/Exposition.h"

namespace
{
// The whole string must be the number: "80x" stops before pEnd and fails, and so do an empty
// string, a leading space or a plus sign. Both bounds are inclusive. *pn may already hold the
// out-of-range number when this returns false, so callers must not use it then.
bool ParseInt(const std::string& str, int nLow, int nHigh, int* pn)
{
    const char* pEnd = str.data() + str.size();
    const auto res = std::from_chars(str.data(), pEnd, *pn);
    return res.ec == std::errc() && res.ptr == pEnd && *pn >= nLow && *pn <= nHigh;
}

// A number of seconds as Prometheus writes the scrape timeout ("10", "2.5").
bool ParseSeconds(const std::string& str, double* pd)
{
    const char* pEnd = str.data() + str.size();
    const auto res = std::from_chars(str.data(), pEnd, *pd);
    // from_chars also accepts "inf" and "nan", hence the isfinite test. Zero and negative times
    // fail here too, so callers only need to check an upper bound or a stricter lower one.
    return res.ec == std::errc() && res.ptr == pEnd && std::isfinite(*pd) && *pd > 0;
}

const char* const s_pszLanding =
    "<html><head><title>KORDEX exporter</title></head><body>\n"
    "<h1>KORDEX exporter</h1>\n"
    "<p><a href=\"/metrics\">Exporter metrics</a></p>\n"
    "<p>Probe a controller of the list: /probe?target=ADDRESS or PLACE/ROOM</p>\n"
    "</body></html>\n";
} // namespace

namespace ExporterArgs
{
bool SplitListenAddress(const std::string& strAddress, std::string* pHost, int* pnPort)
{
    // Splits at the last colon and lets inet_pton judge what stands before it, so "::1:9758"
    // yields the host "::1" and fails as not being IPv4. A host name fails as well, since nothing
    // is resolved here.
    const size_t nColon = strAddress.rfind(':');
    if (nColon == std::string::npos)
        return false;
    const std::string strHost = strAddress.substr(0, nColon);
    in_addr addr{};
    if (::inet_pton(AF_INET, strHost.c_str(), &addr) != 1)
        return false;
    // *pHost is written only after the port has passed, but *pnPort can be changed by a failed
    // call.
    if (!ParseInt(strAddress.substr(nColon + 1), 0, 65535, pnPort))
        return false;
    *pHost = strHost;
    return true;
}

// Works on a local copy of the options and hands it over only when everything was valid, so a
// failed call leaves *pOptions alone. When an argument is repeated, the last one wins.
bool Parse(const std::vector<std::string>& vArgs, stEXPORTEROPTIONS* pOptions, bool* pbHelp,
           bool* pbVersion, std::string* pError)
{
    stEXPORTEROPTIONS options;
    *pbHelp = false;
    *pbVersion = false;
    for (size_t i = 0; i < vArgs.size(); ++i)
    {
        std::string strArg = vArgs[i];
        std::string strValue;
        bool bInline = false;
        // Accepts "--name=value" as well as "--name value". The cut is at the first equals sign,
        // so "--list=a=b.csv" gives the name "--list" and the value "a=b.csv".
        if (const size_t nEq = strArg.find('=');
            strArg.starts_with("--") && nEq != std::string::npos)
        {
            strValue = strArg.substr(nEq + 1);
            strArg.resize(nEq);
            bInline = true;
        }
        // Fetches the value only for arguments that take one. In the two-word form it advances the
        // loop's own i, so the value is not read again as an argument; whatever follows is taken,
        // even if it begins with dashes.
        auto value = [&]
        {
            if (bInline)
                return true;
            if (i + 1 >= vArgs.size())
            {
                *pError = strArg + " needs a value";
                return false;
            }
            strValue = vArgs[++i];
            return true;
        };
        int n = 0;
        if (strArg == "--help" || strArg == "-h")
        {
            *pbHelp = true;
            // Leaves before *pOptions is filled and before --list is demanded, so the caller has
            // to look at the flags before using the options.
            return true;
        }
        else if (strArg == "--version")
        {
            *pbVersion = true;
            return true;
        }
        else if (strArg == "--web.listen-address")
        {
            if (!value())
                return false;
            std::string strHost;
            // The split serves only as a check; the options keep the address as one string, which
            // has to be split again before binding.
            if (!SplitListenAddress(strValue, &strHost, &n))
            {
                *pError = "--web.listen-address takes HOST:PORT with a dotted IPv4 host (" +
                          strValue + ")";
                return false;
            }
            options.strListenAddress = strValue;
        }
        else if (strArg == "--list")
        {
            if (!value())
                return false;
            options.strList = strValue;
        }
        else if (strArg == "--textfile")
        {
            if (!value())
                return false;
            options.strTextfileDir = strValue;
        }
        else if (strArg == "--web.request-timeout")
        {
            double dSeconds = 0;
            if (!value())
                return false;
            if (!ParseSeconds(strValue, &dSeconds) || dSeconds < 0.1 || dSeconds > 300)
            {
                *pError = strArg + " takes seconds 0.1..300 (" + strValue + ")";
                return false;
            }
            // Adding one half rounds to the nearest millisecond: 0.1236 s becomes 123.6 + 0.5 =
            // 124.1 and is stored as 124 ms, where plain truncation would give 123.
            options.requestTimeout =
                std::chrono::milliseconds(static_cast<int64_t>(dSeconds * 1000 + 0.5));
        }
        else if (strArg == "--probe.max-concurrent" || strArg == "--probe.timeout" ||
                 strArg == "--textfile.jobs" || strArg == "--web.max-connections")
        {
            if (!value())
                return false;
            // The limit depends on the argument: 300 is seconds for the probe timeout, 4096 is for
            // connections, and 1024 holds for both probe counts. The lower bound of 1 keeps zero
            // out, which would refuse every probe or leave no time for one.
            const int nMax = strArg == "--probe.timeout"         ? 300
                             : strArg == "--web.max-connections" ? 4096
                                                                 : 1024;
            if (!ParseInt(strValue, 1, nMax, &n))
            {
                *pError = strArg + " takes a whole number 1.." + std::to_string(nMax) + " (" +
                          strValue + ")";
                return false;
            }
            if (strArg == "--probe.max-concurrent")
                options.nMaxConcurrent = n;
            else if (strArg == "--probe.timeout")
                options.probeTimeout = std::chrono::seconds(n);
            else if (strArg == "--web.max-connections")
                options.nMaxConnections = n;
            else
                options.nTextfileJobs = n;
        }
        else
        {
            *pError = "unknown argument " + strArg + " (see --help)";
            return false;
        }
    }
    // Checked after the loop so that the arguments may come in any order. An empty value, as in
    // "--list=", ends here too.
    if (options.strList.empty())
    {
        *pError = "--list ORVENT-LIST.csv is needed: it names the controllers that may be probed";
        return false;
    }
    *pOptions = options;
    return true;
}

void PrintHelp(std::ostream& out)
{
    // The port shown comes from s_nDefaultPort, while the default strListenAddress spells it out
    // as text; change both together.
    out << "usage: kordex-exporter --list ORVENT-LIST.csv [--web.listen-address HOST:PORT]\n"
           "                      [--web.max-connections N] [--web.request-timeout S]\n"
           "                      [--probe.max-concurrent N] [--probe.timeout S]\n"
           "       kordex-exporter --list ORVENT-LIST.csv --textfile DIR [--textfile.jobs N]\n"
           "       kordex-exporter --help | --version\n"
           "\n"
           "Prometheus exporter for KORDEX controllers. Serves /metrics (the exporter's own\n"
           "health) and /probe?target=ADDRESS or PLACE/ROOM for the controllers of the list;\n"
           "other targets are refused. Listens on 127.0.0.1:"
        << stEXPORTEROPTIONS::s_nDefaultPort
        << " unless told otherwise.\n"
           "With --textfile it probes every controller once, writes DIR/kordex.prom for the\n"
           "node exporter's textfile collector and exits.\n";
}
} // namespace ExporterArgs

// The log stream is not owned and must outlive the exporter. Since m_vUnits is not altered later,
// FindTarget can return pointers into it that stay valid as long as the exporter lives.
CExporter::CExporter(std::vector<CtlFleet::stFLEETUNIT> vUnits, const stEXPORTEROPTIONS& options,
                     ProbeFn fnProbe, std::ostream* pLog)
    : m_vUnits(std::move(vUnits)), m_options(options), m_fnProbe(std::move(fnProbe)), m_pLog(pLog)
{
    // Passing a function replaces the network probe altogether. The built-in one sets only the
    // timeout and leaves the other probe options at their defaults.
    if (!m_fnProbe)
        m_fnProbe = [](const std::string& strAddress, std::chrono::milliseconds timeout)
        {
            CtlProbe::stOPTIONS probeOptions;
            probeOptions.timeout = timeout;
            return CtlProbe::Probe(strAddress, probeOptions);
        };
}

// Compares the target with each unit in three ways: as written, with both addresses brought to
// HOST:PORT, and as PLACE/ROOM. The scan is linear, and when two units match, the earlier one in
// the list wins.
const CtlFleet::stFLEETUNIT* CExporter::FindTarget(std::string_view target) const
{
    auto withPort = [](const std::string& strAddress)
    {
        std::string strHost;
        int nPort = 0;
        // Text that does not parse as an address is returned unchanged, so the comparison falls
        // back to the plain strings instead of failing.
        if (!CKordexSock::ParseAddress(strAddress, strHost, nPort))
            return strAddress;
        return strHost + ":" + std::to_string(nPort);
    };
    const std::string strTarget(target);
    const std::string strTargetFull = withPort(strTarget);
    for (const CtlFleet::stFLEETUNIT& unit : m_vUnits)
        if (unit.strAddress == strTarget || withPort(unit.strAddress) == strTargetFull ||
            unit.strPlace1 + "/" + unit.strPlace2 == strTarget)
            return &unit;
    return nullptr;
}

void CExporter::CountRefused(const char* pszReason)
{
    // Both the server's I/O thread and its workers count here. A reason seen for the first time
    // starts from zero.
    std::lock_guard<std::mutex> lock(m_mtx);
    ++m_mapRefused[pszReason];
}

// Counting and answering are tied together here so that a refusal made by the request rules cannot
// miss its counter. The body is plain text, the default type of stHTTPANSWER.
stHTTPANSWER CExporter::Refuse(int nStatus, const char* pszReason, std::string strText)
{
    CountRefused(pszReason);
    stHTTPANSWER answer;
    answer.nStatus = nStatus;
    answer.strBody = std::move(strText) + "\n";
    return answer;
}

stHTTPANSWER CExporter::Answer(const stHTTPREQUEST& request)
{
    // HEAD follows the same path as GET and gets a full body, which the server leaves out when
    // sending. A HEAD for /probe therefore runs a real probe.
    if (request.strMethod != "GET" && request.strMethod != "HEAD")
        return Refuse(405, "method", "only GET is served");
    if (request.strPath == "/")
    {
        stHTTPANSWER answer;
        answer.strBody = s_pszLanding;
        answer.strContentType = "text/html; charset=utf-8";
        return answer;
    }
    if (request.strPath == "/metrics")
    {
        stHTTPANSWER answer;
        answer.strBody = HealthText();
        answer.strContentType = s_pszContentType;
        return answer;
    }
    if (request.strPath == "/probe")
        return Probe(request);
    return Refuse(404, "not_found", "no such page (/metrics, /probe?target=...)");
}

// Takes half a second off the scrape timeout and keeps the result between 500 ms and the
// configured limit. With the default limit of 8 s, "5" gives 4500 ms, "10" gives 9500 and is cut
// to 8000, and "0.8" gives 300 and is raised to 500.
std::chrono::milliseconds CExporter::ProbeTimeout(const std::string& strHeader) const
{
    // Answer a little before Prometheus gives up, so that a silent unit still yields
    // kordex_up 0 rather than a failed scrape.
    double dSeconds = 0;
    if (strHeader.empty() || !ParseSeconds(strHeader, &dSeconds))
        return m_options.probeTimeout;
    // The cap of 3600 s comes before the cast because a finite header such as "1e300" would not
    // fit into int64_t.
    const auto allowed =
        std::chrono::milliseconds(static_cast<int64_t>(std::min(dSeconds, 3600.0) * 1000)) -
        std::chrono::milliseconds(500);
    // std::clamp requires the lower bound not to exceed the upper one, so probeTimeout must be at
    // least 500 ms. The command line guarantees this with its minimum of 1 s.
    return std::clamp(allowed, std::chrono::milliseconds(500), m_options.probeTimeout);
}

// The checks run from cheap to costly: parameters, target text, list, free slot, and only then the
// network.
stHTTPANSWER CExporter::Probe(const stHTTPREQUEST& request)
{
    for (const auto& [strKey, strValue] : request.params)
        if (strKey != "target")
            return Refuse(400, "bad_request", "unknown parameter " + strKey.substr(0, 64));
    // The parameters are a multimap, so a repeated target shows up as a count of 2. This test also
    // makes the find below certain to succeed.
    if (request.params.count("target") != 1)
        return Refuse(400, "bad_request", "give exactly one target parameter");
    const std::string& strTarget = request.params.find("target")->second;
    if (strTarget.empty() || strTarget.size() > s_nMaxTarget)
        return Refuse(400, "bad_request",
                      "the target must be 1.." + std::to_string(s_nMaxTarget) + " characters");
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
    // negative, count as below 0x20 and bar place names with accents.
    if (std::any_of(strTarget.begin(), strTarget.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return Refuse(400, "bad_request", "the target holds control characters");
    const CtlFleet::stFLEETUNIT* pUnit = FindTarget(strTarget);
    if (pUnit == nullptr)
        return Refuse(403, "unknown_target", "the target is not in the controller list");

    // The slot is taken before the probe and given back after it, whatever happens.
    if (m_nInFlight.fetch_add(1) >= m_options.nMaxConcurrent)
    {
        // fetch_add returns the count before the addition. With a limit of 32, the 32nd probe sees
        // 31 and runs, while the 33rd sees 32 and must give its increment back. Adding first and
        // testing after keeps two threads from both taking the last slot.
        m_nInFlight.fetch_sub(1);
        return Refuse(503, "busy", "too many probes at once; try again");
    }
    // The destructor returns the slot on each way out of the function, including an exception from
    // the probe function.
    struct stSLOT
    {
        std::atomic<int>& n;
        ~stSLOT() { n.fetch_sub(1); }
    } slot{m_nInFlight};

    // The address comes from the list entry, not from the request. The call can block for the
    // whole timeout, so it is made without holding m_mtx.
    const CtlProbe::stPROBE probe =
        m_fnProbe(pUnit->strAddress, ProbeTimeout(request.strScrapeTimeout));
    {
        // The lock covers the log as well, so lines from several workers do not mix.
        std::lock_guard<std::mutex> lock(m_mtx);
        ++m_mapProbes[CtlProbe::ReachName(probe.eReach)];
        if (!probe.IsUp() && m_pLog != nullptr)
            *m_pLog << "kordex-exporter: probe " << strTarget << " (" << pUnit->strAddress
                    << "): " << probe.strReason << std::endl;
    }
    Exposition::CWriter writer;
    Exposition::AddProbe(writer, probe, {});
    // The status stays 200 even for a unit that is down; the outcome is told by the samples, and
    // Prometheus would drop the body of a failed scrape.
    stHTTPANSWER answer;
    answer.strBody = writer.Text();
    answer.strContentType = s_pszContentType;
    return answer;
}

std::string CExporter::HealthText() const
{
    Exposition::CWriter writer;
    writer.Sample("kordex_exporter_build_info", "gauge", "The exporter's version.",
                  {{"version", KORDEX_VERSION_TEXT}}, 1);
    writer.Sample("kordex_exporter_targets", "gauge", "Controllers in the list.", {},
                  double(m_vUnits.size()));
    writer.Sample("kordex_exporter_probes_in_flight", "gauge", "Probes running now.", {},
                  m_nInFlight.load());
    writer.Sample("kordex_exporter_probes_max", "gauge",
                  "Probes allowed at once; more are answered 503.", {}, m_options.nMaxConcurrent);
    std::lock_guard<std::mutex> lock(m_mtx);
    // The names are fixed so that each series exists from the start with 0. They must match what
    // ReachName returns: a result missing here is counted but not shown.
    for (const char* pszResult :
         {"ok", "no_answer", "refused", "wrong_device", "lost", "bad_address"})
    {
        const auto it = m_mapProbes.find(pszResult);
        writer.Sample("kordex_exporter_probes_total", "counter", "Probes run, by result.",
                      {{"result", pszResult}}, it == m_mapProbes.end() ? 0 : double(it->second));
    }
    writer.Sample("kordex_exporter_http_connections", "gauge", "HTTP connections open now.", {},
                  m_nConnections.load());
    writer.Sample("kordex_exporter_http_connections_max", "gauge",
                  "HTTP connections allowed at once; the one waiting longest makes room.", {},
                  m_options.nMaxConnections);
    // A new reason passed to CountRefused has to be added here as well to become visible.
    for (const char* pszReason : {"method", "not_found", "bad_request", "unknown_target", "busy",
                                  "timeout", "too_large", "header_too_large", "evicted"})
    {
        const auto it = m_mapRefused.find(pszReason);
        writer.Sample("kordex_exporter_refused_requests_total", "counter",
                      "Requests refused, by reason.", {{"reason", pszReason}},
                      it == m_mapRefused.end() ? 0 : double(it->second));
    }
    return writer.Text();
}

namespace ExporterTextfile
{
// Units and probes are paired by index, so vProbes[i] must be the result for vUnits[i]. If the
// lengths differ, the surplus of the longer one is left out.
std::string Text(const std::vector<CtlFleet::stFLEETUNIT>& vUnits,
                 const std::vector<CtlProbe::stPROBE>& vProbes)
{
    Exposition::CWriter writer;
    for (size_t i = 0; i < vUnits.size() && i < vProbes.size(); ++i)
        Exposition::AddProbe(writer, vProbes[i],
                             {{"target", vUnits[i].strAddress},
                              {"place", vUnits[i].strPlace1},
                              {"room", vUnits[i].strPlace2}});
    return writer.Text();
}

bool Write(const std::string& strDir, const std::string& strText, std::string* pError)
{
    // The collector reads only *.prom files, and the writer's temporary name is hidden and ends
    // in ".tmp": the file is never read half-written.
    const std::string strFinal = (std::filesystem::path(strDir) / "kordex.prom").string();
    std::string strReason;
    // The reason is collected locally and *pError is touched only on failure.
    if (!AtomicFile::Write(strFinal, strText, true, &strReason))
    {
        *pError = "cannot write " + strReason;
        return false;
    }
    return true;
}
} // namespace ExporterTextfile
