// kordex-exporter: request refusals, the probe limit, exposition escaping, the text file, a
// wrong device, and the HTTP bounds through the real server on loopback.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/ctl/GarbagePeer.h"
#include "tests/exporter/PromTool.h"
#include "tools/kordex-exporter/Exporter.h"
#include "tools/kordex-exporter/ExporterServer.h"
#include "tools/kordex-exporter/HttpRequest.h"
#include "tools/kordex-exporter/Exposition.h"
#include "tools/kordex-sim/KordexSim.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
// Owns a fresh directory under /tmp for one test and removes it with everything in it when the
// object goes out of scope. Keep to one object per directory, because each destructor deletes the
// whole tree.
class CTempDir
{
public:
    CTempDir()
    {
        // mkdtemp writes the unique name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char szTemplate[] = "/tmp/kordex-exporter-XXXXXX";
        m_path = mkdtemp(szTemplate);
    }
    ~CTempDir() { fs::remove_all(m_path); }
    // Only joins the name to the directory and creates nothing. The text file test relies on that
    // when it asks for a path that must not exist.
    std::string operator/(const std::string& str) const { return (m_path / str).string(); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Both units share one host, one with a port and one without, so the tests can tell a match on the
// full address from a match on the host alone. An entry without a port stands for the default
// port, 65535.
const std::vector<CtlFleet::stFLEETUNIT> s_vUnits = {
    {"Main", "Room 204", "127.0.0.1:40001"},
    {"Main", "Room 205", "127.0.0.1"},
};

// A controller that answered, with lamp hours for the first projector only. The second is nullopt,
// meaning no value was read, which is not the same as 0 hours. The firmware is given twice, as
// text and as four bytes, so change both together.
CtlProbe::stPROBE UpProbe()
{
    CtlProbe::stPROBE probe;
    probe.eReach = CtlProbe::eREACH::Ok;
    probe.strName = "ROOM";
    probe.strFirmware = "2.5.11.0";
    probe.abyFirmware = {2, 5, 11, 0};
    probe.strHdmi = "TQ.220";
    probe.anLampHours = {std::optional<uint16_t>(1500), std::nullopt};
    return probe;
}

// A probe that records what it was asked.
struct stFAKEPROBE
{
    // Holds the unit's listed address, not the target text that the client sent. Nothing locks it,
    // so use this fake only where probes run one at a time, and read it after their answers have
    // come back.
    std::vector<std::string> vAsked;
    CExporter::ProbeFn Fn()
    {
        // The closure keeps a pointer to this object, so the fake must outlive the exporter that
        // holds the function. That is why it is declared before the exporter wherever it is used.
        return [this](const std::string& strAddress, std::chrono::milliseconds)
        {
            vAsked.push_back(strAddress);
            return UpProbe();
        };
    }
};

// Builds the request as it looks after parsing, so a test can hand over raw values such as a
// newline without URL encoding. The parameters go into a multimap, so a repeated name stays
// repeated, as the "two targets" case needs.
stHTTPREQUEST Get(const std::string& strPath,
                  std::vector<std::pair<std::string, std::string>> params = {})
{
    stHTTPREQUEST request;
    request.strMethod = "GET";
    request.strPath = strPath;
    request.params.insert(params.begin(), params.end());
    return request;
}
} // namespace

TEST(ExporterRequests, RefusedWithAClearAnswerAndNothingProbed)
{
    struct stCASE
    {
        const char* pszWhat;
        stHTTPREQUEST request;
        int nStatus;
        const char* pszBody;
    };
    // The target is a listed one, so the method is the only thing left to refuse.
    stHTTPREQUEST post = Get("/probe", {{"target", "127.0.0.1:40001"}});
    post.strMethod = "POST";
    // Each request breaks one rule and is otherwise acceptable, so the status and body show which
    // rule answered. For example, both addresses in "two targets" are listed, and only their
    // number is wrong.
    const stCASE aCases[] = {
        {"other method", post, 405, "only GET"},
        {"unknown page", Get("/admin"), 404, "no such page"},
        {"no target", Get("/probe"), 400, "exactly one target"},
        {"two targets", Get("/probe", {{"target", "127.0.0.1"}, {"target", "127.0.0.1:40001"}}),
         400, "exactly one target"},
        {"unknown parameter", Get("/probe", {{"target", "127.0.0.1"}, {"module", "x"}}), 400,
         "unknown parameter module"},
        {"empty target", Get("/probe", {{"target", ""}}), 400, "1..255 characters"},
        {"long target", Get("/probe", {{"target", std::string(300, 'a')}}), 400, "1..255"},
        {"control characters", Get("/probe", {{"target", "127.0.0.1\n:40001"}}), 400,
         "control characters"},
        {"address outside the list", Get("/probe", {{"target", "10.0.0.1"}}), 403,
         "not in the controller list"},
        {"other port of a listed host", Get("/probe", {{"target", "127.0.0.1:40002"}}), 403,
         "not in the controller list"},
        {"broadcast", Get("/probe", {{"target", "255.255.255.255"}}), 403, "not in the"},
    };
    stFAKEPROBE fake;
    CExporter exporter(s_vUnits, stEXPORTEROPTIONS{}, fake.Fn());
    for (const stCASE& c : aCases)
    {
        const stHTTPANSWER answer = exporter.Answer(c.request);
        EXPECT_EQ(answer.nStatus, c.nStatus) << c.pszWhat;
        EXPECT_NE(answer.strBody.find(c.pszBody), std::string::npos)
            << c.pszWhat << ": " << answer.strBody;
    }
    // Every refusal has to come before the probe function is called: a refused request must send
    // nothing to the network.
    EXPECT_TRUE(fake.vAsked.empty());
    const std::string strHealth = exporter.HealthText();
    // Six is the number of cases above with status 400. The 405 and 404 answers are not counted
    // under this reason, and the three 403 answers have their own, checked next. A new case in the
    // table changes these numbers.
    EXPECT_NE(strHealth.find("kordex_exporter_refused_requests_total{reason=\"bad_request\"} 6"),
              std::string::npos)
        << strHealth;
    EXPECT_NE(strHealth.find("kordex_exporter_refused_requests_total{reason=\"unknown_target\"} 3"),
              std::string::npos);
}

TEST(ExporterRequests, TargetsByAddressOrPlace)
{
    struct stCASE
    {
        const char* pszTarget;
        const char* pszAddress; // nullptr: refused
    };
    const stCASE aCases[] = {
        {"127.0.0.1:40001", "127.0.0.1:40001"},
        {"Main/Room 204", "127.0.0.1:40001"},
        {"127.0.0.1", "127.0.0.1"},
        {"127.0.0.1:65535", "127.0.0.1"}, // the default port written out
        {"Main/Room 206", nullptr},
        {"Main", nullptr},
        {"127.0.0.1:4000", nullptr},
    };
    // No probe function is passed, as only the lookup runs here.
    CExporter exporter(s_vUnits, stEXPORTEROPTIONS{});
    for (const stCASE& c : aCases)
    {
        const CtlFleet::stFLEETUNIT* pUnit = exporter.FindTarget(c.pszTarget);
        if (c.pszAddress == nullptr)
            EXPECT_EQ(pUnit, nullptr) << c.pszTarget;
        else
        {
            ASSERT_NE(pUnit, nullptr) << c.pszTarget;
            EXPECT_EQ(pUnit->strAddress, c.pszAddress);
        }
    }
}

TEST(ExporterRequests, ProbesBeyondTheLimitGet503)
{
    // Probes that hold their slot until the test lets them go.
    std::mutex mtx;
    // One condition variable serves both directions: probes announce that they have entered, and
    // the test announces the release. Both nEntered and bRelease are guarded by mtx.
    std::condition_variable cv;
    int nEntered = 0;
    bool bRelease = false;
    auto fnProbe = [&](const std::string&, std::chrono::milliseconds)
    {
        std::unique_lock<std::mutex> lock(mtx);
        ++nEntered;
        cv.notify_all();
        // Waiting gives up the mutex, which lets the second probe enter and the test read nEntered
        // while the first is still held here.
        cv.wait(lock, [&] { return bRelease; });
        return UpProbe();
    };
    stEXPORTEROPTIONS options;
    options.nMaxConcurrent = 2;
    CExporter exporter(s_vUnits, options, fnProbe);
    const stHTTPREQUEST request = Get("/probe", {{"target", "Main/Room 204"}});
    // Sized before the threads start, so each one writes its own element and no lock or
    // reallocation is involved.
    std::vector<int> vStatus(2);
    std::vector<std::thread> vThreads;
    for (int i = 0; i < 2; ++i)
        vThreads.emplace_back([&, i] { vStatus[size_t(i)] = exporter.Answer(request).nStatus; });
    {
        std::unique_lock<std::mutex> lock(mtx);
        // Both slots must be taken before the next request is made. Otherwise that request could
        // win a slot itself and wait for a release that only this thread can give.
        ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return nEntered == 2; }));
    }
    // Runs on the test's own thread with two of two slots in use, so it has to return at once and
    // not queue.
    EXPECT_EQ(exporter.Answer(request).nStatus, 503);
    EXPECT_EQ(exporter.Answer(Get("/metrics")).nStatus, 200); // health still answers
    {
        std::lock_guard<std::mutex> lock(mtx);
        // Set under the mutex, so a probe cannot check the flag, miss the change and then sleep
        // through the notification.
        bRelease = true;
    }
    cv.notify_all();
    for (std::thread& th : vThreads)
        th.join();
    EXPECT_EQ(vStatus, (std::vector<int>{200, 200}));
    // A finished probe gives its slot back. The request after this one proves it by getting 200,
    // and it does not block because bRelease stays true.
    EXPECT_EQ(exporter.InFlight(), 0);
    EXPECT_EQ(exporter.Answer(request).nStatus, 200);
}

TEST(ExporterExposition, LabelsEscapedAndAcceptedByPromtool)
{
    CtlProbe::stPROBE probe = UpProbe();
    // Holds the three characters that a label value must escape: the double quote, the backslash
    // and the line feed.
    probe.strName = "Room \"A\"\\B\nC";
    Exposition::CWriter writer;
    Exposition::AddProbe(writer, probe, {{"target", "127.0.0.1:40001"}});
    // A default-constructed probe stands for a controller that was not reached, and must show as
    // kordex_up 0. It goes into the same writer so that two targets share each metric family.
    Exposition::AddProbe(writer, CtlProbe::stPROBE{}, {{"target", "127.0.0.1"}});
    const std::string strText = writer.Text();
    // Past the C++ escaping, the expected text is name="Room \"A\"\\B\nC", where the line feed has
    // become a backslash and the letter n, so the sample stays on one line.
    EXPECT_NE(strText.find("name=\"Room \\\"A\\\"\\\\B\\nC\""), std::string::npos) << strText;
    EXPECT_NE(strText.find(
                  "kordex_projector_lamp_hours{target=\"127.0.0.1:40001\",projector=\"1\"} 1500"),
              std::string::npos);
    EXPECT_EQ(strText.find("projector=\"2\"} 0\nkordex_"), std::string::npos)
        << "lamp hours shown for a projector that did not answer";
    // Each family once, both targets' samples under it.
    EXPECT_EQ(strText.find("# TYPE kordex_up"), strText.rfind("# TYPE kordex_up"));
    EXPECT_NE(strText.find("kordex_up{target=\"127.0.0.1\"} 0"), std::string::npos);
    EXPECT_EQ(Exposition::FirmwareNumber(probe), 2005011000);
    CTempDir dir;
    EXPECT_EQ(PromtoolComplaints(strText, dir / "metrics.txt"), std::vector<std::string>{});
}

TEST(ExporterProbe, WrongDeviceIsDownWithTheReasonLogged)
{
    CGarbagePeer garbage;
    std::ostringstream log;
    stEXPORTEROPTIONS options;
    // Kept short so that a peer whose replies make no sense cannot hold the test for long.
    options.probeTimeout = 1s;
    // With nullptr for the probe function the exporter does its own probing, so this test goes
    // over the network to the garbage peer. The log stream is declared earlier because the
    // exporter writes to it.
    CExporter exporter({{"Hall", "garbage", garbage.Address()}}, options, nullptr, &log);
    const stHTTPANSWER answer = exporter.Answer(Get("/probe", {{"target", garbage.Address()}}));
    // A controller that is down is still a successful scrape. The failure is told by kordex_up in
    // the body, not by the HTTP status.
    EXPECT_EQ(answer.nStatus, 200);
    // The line feeds on both sides pin a whole line, so the sample has no labels here, unlike in
    // the text file, where target, place and room are added.
    EXPECT_NE(answer.strBody.find("\nkordex_up 0\n"), std::string::npos) << answer.strBody;
    EXPECT_NE(log.str().find("wrong device"), std::string::npos) << log.str();
    EXPECT_NE(exporter.HealthText().find("kordex_exporter_probes_total{result=\"wrong_device\"} 1"),
              std::string::npos);
}

TEST(ExporterTextfile, WrittenInPlaceWithEveryUnit)
{
    stSIMOPTIONS simOptions;
    simOptions.stIdent.strName = "ROOM-1";
    CKordexSim sim(simOptions);
    // Port 0 lets the system choose a free one, which UdpPort() then reports for the unit's
    // address.
    ASSERT_GT(sim.StartUdp("127.0.0.1", 0), 0);
    sim.SetLampHours(2, 4321);
    CGarbagePeer garbage;
    const std::vector<CtlFleet::stFLEETUNIT> vUnits = {
        {"Hall", "1", "127.0.0.1:" + std::to_string(sim.UdpPort())},
        {"Hall", "2", garbage.Address()},
    };
    CtlProbe::stOPTIONS options;
    options.timeout = 1s;
    // The addresses are passed in the order of vUnits, because Text() below is given units and
    // probes as two parallel lists.
    const auto vProbes =
        CtlProbe::ProbeAll({vUnits[0].strAddress, vUnits[1].strAddress}, 2, options);
    CTempDir dir;
    // The old content is on disk before Write runs, since the temporary stream closes at the end
    // of this statement. The file must then be replaced, not appended to or refused.
    std::ofstream(dir / "kordex.prom") << "old\n";
    std::string strError;
    ASSERT_TRUE(ExporterTextfile::Write(dir.Path().string(),
                                        ExporterTextfile::Text(vUnits, vProbes), &strError))
        << strError;
    std::ifstream in(dir / "kordex.prom");
    std::stringstream text;
    text << in.rdbuf();
    const std::string strText = text.str();
    EXPECT_NE(strText.find("kordex_up{target=\"" + vUnits[0].strAddress +
                           "\",place=\"Hall\",room=\"1\"} 1"),
              std::string::npos)
        << strText;
    EXPECT_NE(strText.find("kordex_up{target=\"" + vUnits[1].strAddress +
                           "\",place=\"Hall\",room=\"2\"} 0"),
              std::string::npos);
    EXPECT_NE(strText.find("room=\"1\",projector=\"2\"} 4321"), std::string::npos);
    size_t nFiles = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
        ++nFiles;
    // Only kordex.prom may be left. The count comes before the promtool check, which is given a
    // path in this same directory.
    EXPECT_EQ(nFiles, 1u) << "a temporary file was left";
    EXPECT_EQ(PromtoolComplaints(strText, dir / "check.txt"), std::vector<std::string>{});
    // A directory that does not exist makes Write return false; it is not created on the way.
    EXPECT_FALSE(ExporterTextfile::Write((dir / "missing").c_str(), strText, &strError));
}

// The HTTP bounds, through the server on a loopback port and cpp-httplib's client.
class ExporterHttp : public ::testing::Test
{
protected:
    // The server refers to the exporter, so the exporter is made first. Bind runs on the test's
    // thread before Serve starts, so the port is known and checked by the time a test body
    // connects.
    void SetUp() override
    {
        m_pExporter = std::make_unique<CExporter>(s_vUnits, stEXPORTEROPTIONS{}, m_fake.Fn());
        m_pServer = std::make_unique<CExporterServer>(*m_pExporter, 4);
        m_nPort = m_pServer->Bind("127.0.0.1", 0);
        ASSERT_GT(m_nPort, 0);
        m_thread = std::thread([this] { m_pServer->Serve(); });
    }
    // Stop makes Serve return, and only then can the join end. The thread is not joinable if SetUp
    // failed before starting it, and googletest calls TearDown in that case too.
    void TearDown() override
    {
        m_pServer->Stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    // The order of the members matters: they are destroyed from the bottom up, so the server goes
    // before the exporter it uses, and the exporter before the fake whose pointer it holds.
    stFAKEPROBE m_fake;
    std::unique_ptr<CExporter> m_pExporter;
    std::unique_ptr<CExporterServer> m_pServer;
    int m_nPort = 0;
    std::thread m_thread;
};

TEST_F(ExporterHttp, BoundsAndRefusals)
{
    httplib::Client client("127.0.0.1", m_nPort);
    client.set_connection_timeout(10s);
    client.set_read_timeout(30s);
    struct stCASE
    {
        const char* pszWhat;
        // Holds the call and not its result, so the requests go out one by one in the loop below.
        std::function<httplib::Result()> fn;
        int nStatus;
    };
    const std::string strLongPath = "/probe?target=" + std::string(10000, 'a');
    // The encoded target decodes to "Main/Room 204". The two oversized requests must get a real
    // HTTP answer, not just a closed connection, which is why the loop first asserts that a result
    // came back.
    const stCASE aCases[] = {
        {"own metrics", [&] { return client.Get("/metrics"); }, 200},
        {"probe of a listed unit", [&] { return client.Get("/probe?target=Main%2FRoom%20204"); },
         200},
        {"unlisted target", [&] { return client.Get("/probe?target=10.0.0.1"); }, 403},
        {"post", [&] { return client.Post("/probe?target=127.0.0.1", "x", "text/plain"); }, 405},
        {"huge request line", [&] { return client.Get(strLongPath.c_str()); }, 414},
        {"huge body", [&] { return client.Post("/probe", std::string(100000, 'x'), "text/plain"); },
         413},
    };
    for (const stCASE& c : aCases)
    {
        const httplib::Result result = c.fn();
        ASSERT_TRUE(result) << c.pszWhat << ": " << httplib::to_string(result.error());
        EXPECT_EQ(result->status, c.nStatus) << c.pszWhat;
    }
    // Of the six requests only the listed unit led to a probe, and it was asked by address
    // although the client named it by place. This has to stay above the next request, which adds a
    // second entry.
    EXPECT_EQ(m_fake.vAsked, (std::vector<std::string>{"127.0.0.1:40001"}));
    const httplib::Result metrics = client.Get("/probe?target=127.0.0.1:40001");
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->get_header_value("Content-Type"), CExporter::s_pszContentType);
}

TEST_F(ExporterHttp, SlowRequestIsDropped)
{
    // Half a request line and then nothing: the server's read timeout ends the connection.
    const int hSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(m_nPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(hSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    const char szPart[] = "GET /metrics HT";
    // The size less one leaves out the terminating zero byte of the literal.
    ASSERT_GT(::send(hSocket, szPart, sizeof(szPart) - 1, 0), 0);
    pollfd fd{hSocket, POLLIN, 0};
    // A closed connection also counts as readable, so 1 means that the server either answered or
    // hung up. The minute is only an upper limit for a busy machine.
    ASSERT_EQ(::poll(&fd, 1, 60000), 1) << "the connection stayed open";
    char abyBuffer[512];
    const ssize_t n = ::recv(hSocket, abyBuffer, sizeof(abyBuffer), 0);
    // Both a plain close or reset and an error answer are accepted. What must not happen is that
    // half a request line is served as a scrape.
    EXPECT_TRUE(n <= 0 || std::string(abyBuffer, size_t(n)).find("200 OK") == std::string::npos);
    ::close(hSocket);
}

TEST(ExporterHttpRequest, ReadAgainstItsBounds)
{
    using HttpRequest::stPARSED;
    // Exactly as long as the limit, so the "X-Pad: " put before it in the case below takes the
    // header over.
    const std::string strHeaders(HttpRequest::s_nMaxHeaderBytes, 'a');
    std::string strManyHeaders;
    // The <= makes one line more than the allowed number.
    for (size_t i = 0; i <= HttpRequest::s_nMaxHeaders; ++i)
        strManyHeaders += "X-N: 1\r\n";
    // Incomplete means that more bytes could still make the request valid, while Refused is final.
    // The cases with an overlong line or header have no end of headers, so the parser must decide
    // from the bytes so far and not wait for the blank line.
    const struct
    {
        const char* pszWhat;
        std::string strBytes;
        stPARSED::eSTATE eState;
        int nStatus; // refused: the status; complete: 1 when the connection stays open
    } aCases[] = {
        {"a scrape", "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", stPARSED::Complete, 1},
        {"bare line ends", "GET /metrics HTTP/1.1\nHost: x\n\n", stPARSED::Complete, 1},
        {"HTTP/1.0 closes", "GET / HTTP/1.0\r\n\r\n", stPARSED::Complete, 0},
        {"asked to close", "GET / HTTP/1.1\r\nconnection: Close\r\n\r\n", stPARSED::Complete, 0},
        {"half a line", "GET /metr", stPARSED::Incomplete, 0},
        {"headers not ended", "GET / HTTP/1.1\r\nHost: x\r\n", stPARSED::Incomplete, 0},
        {"body on its way", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", stPARSED::Incomplete,
         0},
        {"body whole", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde", stPARSED::Complete, 1},
        // Bounds hold before the request is complete: nothing more is read for it.
        {"request line too long", "GET /" + std::string(HttpRequest::s_nMaxRequestLine, 'a'),
         stPARSED::Refused, 414},
        {"header bytes too many, unfinished", "GET / HTTP/1.1\r\nX-Pad: " + strHeaders,
         stPARSED::Refused, 431},
        {"header lines too many", "GET / HTTP/1.1\r\n" + strManyHeaders, stPARSED::Refused, 431},
        {"body too long", "POST / HTTP/1.1\r\nContent-Length: 1025\r\n\r\n", stPARSED::Refused,
         413},
        {"streamed body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         stPARSED::Refused, 411},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
         stPARSED::Refused, 400},
        {"folded header", "GET / HTTP/1.1\r\nHost: x\r\n more\r\n\r\n", stPARSED::Refused, 400},
        {"no version", "GET /\r\n\r\n", stPARSED::Refused, 400},
        {"other protocol", "GET / HTTP/2.0\r\n\r\n", stPARSED::Refused, 400},
        {"absolute target", "GET http://x/ HTTP/1.1\r\n\r\n", stPARSED::Refused, 400},
        {"control byte in the target", "GET /a\x01b HTTP/1.1\r\n\r\n", stPARSED::Refused, 400},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const stPARSED parsed = HttpRequest::Parse(c.strBytes);
        EXPECT_EQ(parsed.eState, c.eState);
        if (c.eState == stPARSED::Refused)
        {
            EXPECT_EQ(parsed.nStatus, c.nStatus);
        }
        if (c.eState == stPARSED::Complete)
        {
            // The length covers the request line, the headers and the body, such as the five bytes
            // of "abcde".
            EXPECT_EQ(parsed.nLength, c.strBytes.size());
            EXPECT_EQ(parsed.bKeepAlive, c.nStatus == 1);
        }
    }

    // The target as the exporter's rules read it; a second request waits behind the first.
    const std::string strTwo = "HEAD /probe?target=Main%2FRoom+204&x=%zz HTTP/1.1\r\n"
                               "X-Prometheus-Scrape-Timeout-Seconds: 10\r\n\r\nGET / HTTP/1.1";
    // HEAD is reported through bHead as well as in the method, and the scrape timeout header is
    // handed on as text.
    const stPARSED parsed = HttpRequest::Parse(strTwo);
    ASSERT_EQ(parsed.eState, stPARSED::Complete);
    EXPECT_TRUE(parsed.bHead);
    EXPECT_EQ(parsed.request.strMethod, "HEAD");
    EXPECT_EQ(parsed.request.strPath, "/probe");
    EXPECT_EQ(parsed.request.strScrapeTimeout, "10");
    // %2F becomes a slash and the plus sign a space. "%zz" is not valid hexadecimal, so it is kept
    // as it stands and the request is not refused.
    EXPECT_EQ(parsed.request.params,
              (std::multimap<std::string, std::string>{{"target", "Main/Room 204"}, {"x", "%zz"}}));
    // nLength ends exactly where the second request begins, so a caller can drop that many bytes
    // and parse the rest later.
    EXPECT_EQ(strTwo.substr(parsed.nLength), "GET / HTTP/1.1");
}

TEST(ExporterArgs, BadCommandLinesRefused)
{
    struct stCASE
    {
        std::vector<std::string> vArgs;
        const char* pszError; // nullptr: accepted
    };
    // Several values sit just outside their range, such as port 65536 or 0 connections.
    // "localhost" is refused because the listen address must be dotted IPv4. The last case shows
    // that an option and its value may also be joined by an equals sign.
    const stCASE aCases[] = {
        {{"--web.listen-address", "127.0.0.1:0"}, "--list ORVENT-LIST.csv is needed"},
        {{"--list", "l.csv", "--web.listen-address", "localhost:9758"}, "dotted IPv4 host"},
        {{"--list", "l.csv", "--web.listen-address", "127.0.0.1"}, "HOST:PORT"},
        {{"--list", "l.csv", "--web.listen-address", "127.0.0.1:65536"}, "HOST:PORT"},
        {{"--list", "l.csv", "--probe.max-concurrent", "0"}, "whole number 1..1024"},
        {{"--list", "l.csv", "--probe.timeout", "9999"}, "whole number 1..300"},
        {{"--list", "l.csv", "--target", "10.0.0.1"}, "unknown argument --target"},
        {{"--list", "l.csv", "--web.request-timeout", "0.05"}, "seconds 0.1..300"},
        {{"--list", "l.csv", "--web.request-timeout", "5s"}, "seconds 0.1..300"},
        {{"--list", "l.csv", "--web.max-connections", "0"}, "whole number 1..4096"},
        {{"--list"}, "--list needs a value"},
        {{"--list", "l.csv", "--web.listen-address=0.0.0.0:9758"}, nullptr},
    };
    for (const stCASE& c : aCases)
    {
        // Fresh options for each case, so a value set by one command line cannot leak into the
        // next.
        stEXPORTEROPTIONS options;
        bool bHelp = false, bVersion = false;
        std::string strError;
        const bool bOk = ExporterArgs::Parse(c.vArgs, &options, &bHelp, &bVersion, &strError);
        if (c.pszError == nullptr)
        {
            EXPECT_TRUE(bOk) << strError;
            EXPECT_EQ(options.strListenAddress, "0.0.0.0:9758");
        }
        else
        {
            EXPECT_FALSE(bOk) << c.pszError;
            // The message is checked as well as the refusal, so a command line that fails for some
            // other reason does not pass.
            EXPECT_NE(strError.find(c.pszError), std::string::npos) << strError;
        }
    }
    stEXPORTEROPTIONS defaults;
    // By default only the loopback address is served; listening on all interfaces has to be asked
    // for, as in the accepted case above.
    EXPECT_EQ(defaults.strListenAddress, "127.0.0.1:9758");
}
