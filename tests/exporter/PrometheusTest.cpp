// kordex-exporter scraped by a real Prometheus server: twenty simulators in this process, the
// exporter as its own program, Prometheus on a loopback port with a one-second scrape
// interval and a temporary storage folder. What the query API returns is what the simulators
// hold; a stopped simulator turns kordex_up to 0. The shipped alert rules pass promtool.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/exporter/ExporterProgram.h"
#include "tests/exporter/PromTool.h"
#include "tools/kordex-sim/KordexSim.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
using Clock = std::chrono::steady_clock;
using ExporterProgram::ReadText;
// The test body compares query results with the literal strings "20" and "19", so those have to
// change together with this number.
constexpr int s_nUnits = 20;
constexpr auto s_deadline = 120s; // generous: the machine may be busy

// A program of the test, started with its output in a file and ended by its pid.
class CProcess
{
public:
    CProcess(const std::vector<std::string>& vArgs, const std::string& strLog)
        : m_pid(ExporterProgram::SpawnLogged(vArgs, strLog))
    {
    }
    ~CProcess()
    {
        // The guard matters because kill with pid -1 signals every process the user may signal,
        // and pid 0 the test's own process group.
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGTERM);
            // Waits without a time limit until the child is gone, so that nothing writes to the
            // test's folder once the destructor returns.
            int nStatus = 0;
            ::waitpid(m_pid, &nStatus, 0);
        }
    }
    // With WNOHANG, waitpid returns 0 for a child that still runs and its pid once it has ended,
    // so only 0 counts as running.
    bool Running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid = -1;
};

// Used for Prometheus, whose port has to be known before it starts. The exporter instead listens
// on port 0 and its real port is read from its log.
int FreeTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed sin_port asks the kernel to choose a free port; getsockname then reads the choice
    // back in network byte order.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t nLen = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLen);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Polls fn (every 200 ms) until it holds or the deadline passes.
bool Eventually(const std::function<bool()>& fn)
{
    const auto tpEnd = Clock::now() + s_deadline;
    while (Clock::now() < tpEnd)
    {
        if (fn())
            return true;
        std::this_thread::sleep_for(200ms);
    }
    // One last try after the deadline catches a change that came during the final sleep. The total
    // wait can therefore exceed the deadline by the time fn itself takes.
    return fn();
}

// An instant query: the value of each sample by the label given (e.g. instance).
std::map<std::string, std::string> Query(httplib::Client& client, const std::string& strQuery,
                                         const std::string& strLabel)
{
    std::map<std::string, std::string> mapValues;
    const httplib::Result result =
        client.Get("/api/v1/query", httplib::Params{{"query", strQuery}}, httplib::Headers{});
    // A refused connection or an error status gives an empty map, so a caller polling through
    // Eventually simply tries again while the server is still starting.
    if (!result || result->status != 200)
        return mapValues;
    // {"metric":{...,"instance":"127.0.0.1:4000",...},"value":[1700000000.1,"20"]}
    static const std::regex s_reSample(
        R"re(\{"metric":\{([^}]*)\},"value":\[[^,]*,"([^"]*)"\]\})re");
    // The opening quote ties the match to the whole label name, so "instance" does not match a
    // label that merely ends in it.
    const std::regex reLabel("\"" + strLabel + "\":\"([^\"]*)\"");
    for (std::sregex_iterator it(result->body.begin(), result->body.end(), s_reSample), end;
         it != end; ++it)
    {
        const std::string strLabels = (*it)[1];
        std::smatch label;
        const std::string strKey =
            std::regex_search(strLabels, label, reLabel) ? std::string(label[1]) : "";
        // Samples with the same key overwrite each other, so the query must leave one sample per
        // label value. A result without the label, such as a count(), goes under the fallback key.
        mapValues[strKey] = (*it)[2];
    }
    return mapValues;
}

// Start order follows the ports: the simulators first, since their addresses go into the
// exporter's list and the Prometheus targets, then the exporter, whose port goes into the
// Prometheus configuration, and Prometheus last.
class PrometheusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists("/usr/bin/prometheus"))
            GTEST_SKIP() << "no /usr/bin/prometheus (scripts/setup installs it)";
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // string literal.
        char szTemplate[] = "/tmp/kordex-prometheus-XXXXXX";
        m_dir = mkdtemp(szTemplate);
        std::ofstream list(m_dir / "list.csv");
        list << "place,room,address\n";
        for (int i = 0; i < s_nUnits; ++i)
        {
            stSIMOPTIONS options;
            options.stIdent.strName = "ROOM-" + std::to_string(i);
            m_vSims.push_back(std::make_unique<CKordexSim>(options));
            ASSERT_GT(m_vSims.back()->StartUdp("127.0.0.1", 0), 0);
            // Values differ by unit and by projector, so a mix-up shows: unit 3 has 100 + 7 * 3 =
            // 121 hours on projector 1 and 3003 on projector 2.
            m_vSims.back()->SetLampHours(1, static_cast<uint16_t>(100 + 7 * i));
            m_vSims.back()->SetLampHours(2, static_cast<uint16_t>(3000 + i));
            list << "School," << i << "," << Address(i) << "\n";
        }
        // Closing flushes the list to disk before the exporter is started on it.
        list.close();

        const char* pszBuild = std::getenv("KORDEX_TEST_BINARY_DIR");
        ASSERT_NE(pszBuild, nullptr);
        m_pExporter = std::make_unique<CProcess>(
            std::vector<std::string>{
                std::string(pszBuild) + "/tools/kordex-exporter/kordex-exporter", "--list",
                (m_dir / "list.csv").string(), "--web.listen-address", "127.0.0.1:0"},
            (m_dir / "exporter.log").string());
        std::smatch match;
        const std::regex reListen("listening on 127\\.0\\.0\\.1:([0-9]+)");
        ASSERT_TRUE(Eventually(
            [&]
            {
                const std::string strLog = ReadText(m_dir / "exporter.log");
                if (!std::regex_search(strLog, match, reListen))
                    return false;
                // The match refers into strLog, so the port must be taken out before the lambda
                // returns.
                m_nExporterPort = std::stoi(match[1]);
                return true;
            }))
            << ReadText(m_dir / "exporter.log");

        std::ofstream config(m_dir / "prometheus.yml");
        config << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                  "scrape_configs:\n  - job_name: kordex\n    metrics_path: /probe\n"
                  "    static_configs:\n      - targets:\n";
        for (int i = 0; i < s_nUnits; ++i)
            config << "          - '" << Address(i) << "'\n";
        config << "    relabel_configs:\n"
                  "      - source_labels: [__address__]\n        target_label: __param_target\n"
                  "      - source_labels: [__param_target]\n        target_label: instance\n"
                  "      - target_label: __address__\n        replacement: 127.0.0.1:"
               << m_nExporterPort << "\n";
        config.close();
        m_nPrometheusPort = FreeTcpPort();
        m_pPrometheus = std::make_unique<CProcess>(
            std::vector<std::string>{
                "/usr/bin/prometheus", "--config.file=" + (m_dir / "prometheus.yml").string(),
                "--storage.tsdb.path=" + (m_dir / "data").string(),
                "--web.listen-address=127.0.0.1:" + std::to_string(m_nPrometheusPort),
                "--log.level=warn"},
            (m_dir / "prometheus.log").string());
    }
    void TearDown() override
    {
        // Stops each program before what it reads from: Prometheus, then the exporter, then the
        // simulators. The folder goes last, when no child can write to it.
        m_pPrometheus.reset();
        m_pExporter.reset();
        m_vSims.clear();
        // TearDown also runs after a skipped SetUp, when no folder was made and the pointers are
        // still null.
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }
    std::string Address(int i) const
    {
        // Valid only while the simulator runs. The same text serves as list entry, scrape target
        // and instance label, so it is also the key into the query results.
        return "127.0.0.1:" + std::to_string(m_vSims[size_t(i)]->UdpPort());
    }

    fs::path m_dir;
    std::vector<std::unique_ptr<CKordexSim>> m_vSims;
    std::unique_ptr<CProcess> m_pExporter;
    std::unique_ptr<CProcess> m_pPrometheus;
    int m_nExporterPort = 0;
    int m_nPrometheusPort = 0;
};
} // namespace

TEST_F(PrometheusTest, ScrapesEveryUnitAndSeesOneStop)
{
    httplib::Client prometheus("127.0.0.1", m_nPrometheusPort);
    prometheus.set_read_timeout(10s);
    ASSERT_TRUE(
        Eventually([&] { return Query(prometheus, "count(kordex_up == 1)", "")[""] == "20"; }))
        << ReadText(m_dir / "prometheus.log") << ReadText(m_dir / "exporter.log");

    const auto mapUp = Query(prometheus, "kordex_up", "instance");
    // The map holds one entry per instance, so this size means twenty different addresses and not
    // repeated samples of one.
    EXPECT_EQ(mapUp.size(), size_t(s_nUnits));
    for (int p = 1; p <= 2; ++p)
    {
        const auto mapHours = Query(
            prometheus, "kordex_projector_lamp_hours{projector=\"" + std::to_string(p) + "\"}",
            "instance");
        ASSERT_EQ(mapHours.size(), size_t(s_nUnits));
        for (int i = 0; i < s_nUnits; ++i)
        {
            const auto it = mapHours.find(Address(i));
            ASSERT_NE(it, mapHours.end()) << Address(i);
            EXPECT_EQ(it->second, std::to_string(m_vSims[size_t(i)]->LampHours(p))) << Address(i);
        }
    }
    // Checks that name and address stay paired: the unit named ROOM-3 must be the one at simulator
    // 3's address.
    const auto mapInfo = Query(prometheus, "kordex_info{name=\"ROOM-3\"}", "instance");
    EXPECT_EQ(mapInfo.count(Address(3)), 1u);

    const std::string strAddress5 = Address(5); // the port is forgotten when it stops
    m_vSims[5]->Stop();
    const std::string strStopped = "kordex_up{instance=\"" + strAddress5 + "\"}";
    // A 0 is stored only if the exporter still answers within the one-second scrape timeout.
    // Otherwise the scrape itself fails and up turns 0 instead, which is why the message prints up
    // and the scrape duration too.
    EXPECT_TRUE(
        Eventually([&] { return Query(prometheus, strStopped, "instance")[strAddress5] == "0"; }))
        << "kordex_up " << Query(prometheus, strStopped, "instance")[strAddress5] << ", up "
        << Query(prometheus, "up", "instance")[strAddress5] << ", scrape took "
        << Query(prometheus, "scrape_duration_seconds", "instance")[strAddress5] << " s\n"
        << ReadText(m_dir / "prometheus.log");
    // No polling is needed: unit 5 already reads 0, and the other nineteen must not have been
    // affected.
    EXPECT_EQ(Query(prometheus, "count(kordex_up == 1)", "")[""], "19");
    EXPECT_TRUE(m_pExporter->Running());

    // The exposition Prometheus just took passes the format's checker.
    httplib::Client exporter("127.0.0.1", m_nExporterPort);
    // Unit 0 is still running, so this probe shows the exposition of a reachable unit.
    const httplib::Result probe = exporter.Get("/probe?target=" + Address(0));
    ASSERT_TRUE(probe);
    EXPECT_EQ(PromtoolComplaints(probe->body, (m_dir / "probe.txt").string()),
              std::vector<std::string>{});
    const httplib::Result health = exporter.Get("/metrics");
    ASSERT_TRUE(health);
    EXPECT_EQ(PromtoolComplaints(health->body, (m_dir / "health.txt").string()),
              std::vector<std::string>{});
}

TEST(PrometheusRules, ShippedAlertRulesPassPromtool)
{
    const std::string strRules =
        std::string(KORDEX_SOURCE_DIR) + "/packaging/exporter/kordex-alerts.yml";
    // The output is discarded and only the exit status counts. The shell also returns nonzero when
    // promtool is not installed, so that fails the test rather than skipping it.
    const std::string strCommand = "promtool check rules '" + strRules + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(strCommand.c_str()), 0) << strCommand;
}
