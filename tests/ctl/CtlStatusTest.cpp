// fleet status and fleet info against kordex-sim: the identity-only open, the states and the
// reasons of units that are not reachable, lamp hours, JSON lines and the watch rounds.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/ctl/GarbagePeer.h"
#include "tools/kordex-sim/KordexSim.h"
#include "tests/ctl/CtlTestUtil.h"
#include "tests/link/LinkTimingUtil.h"
#include "tools/kordexctl/CtlMain.h"
#include "tools/kordexctl/CtlStatus.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
using CtlTest::stRUN;

// Only the frame-counting test passes its own timing; the other callers run with the
// value-initialised default.
stRUN Ctl(const std::vector<std::string>& vArgs, const stLinkTiming& timing = {})
{
    return CtlTest::RunCtl(vArgs, timing);
}

// A loopback port with nobody behind it: bound once to learn a free number, then let go.
int UnusedUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Zeroing the struct leaves sin_port at 0, which asks the kernel to pick a free port at bind;
    // getsockname then reads back which one it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t nLen = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLen);
    ::close(fd);
    // The port comes back in network byte order, while the list file needs it as a plain decimal
    // number.
    return ntohs(addr.sin_port);
}

// A trailing newline adds no empty last element, so four JSON lines give a size of 4, and empty
// text gives an empty vector.
std::vector<std::string> Lines(const std::string& strText)
{
    std::vector<std::string> v;
    std::istringstream in(strText);
    for (std::string strLine; std::getline(in, strLine);)
        v.push_back(strLine);
    return v;
}

size_t Count(const std::vector<uint8_t>& v, uint8_t by)
{
    // std::count returns a signed type; the cast lets the tests compare against 0u and 2u without
    // mixing signs.
    return static_cast<size_t>(std::count(v.begin(), v.end(), by));
}

// Two simulators (one on, with projector #1 on and its lamp hours), a port where nothing
// listens and a wrong device, in one list.
class CtlStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char szTemplate[] = "/tmp/kordexctl-status-XXXXXX";
        m_dir = mkdtemp(szTemplate);
        for (int i = 0; i < 2; ++i)
        {
            stSIMOPTIONS options;
            options.stIdent.strName = "ROOM-" + std::to_string(i);
            m_vSims.push_back(std::make_unique<CKordexSim>(options));
            // The simulators start before the list is written because its rows need their real
            // ports. A failed start ends SetUp here, and the test body is then skipped.
            ASSERT_GT(m_vSims.back()->StartUdp("127.0.0.1", 0), 0);
        }
        // Only simulator 0 is touched. Simulator 1 keeps its initial state, which the JSON test
        // expects to see as standby.
        m_vSims[0]->SetStatusByte(1, 0x01); // system on
        m_vSims[0]->SetStatusByte(3, 0x01); // projector #1 on
        m_vSims[0]->SetLampHours(1, 2345);
        m_vSims[0]->SetLampHours(2, 17);
        // The stream closes when SetUp returns, so the rows are on disk before a test opens the
        // list.
        std::ofstream list(m_dir / "list.csv");
        list << "Building,Room,Address\n";
        for (size_t i = 0; i < m_vSims.size(); ++i)
            list << "Hall," << i << ",127.0.0.1:" << m_vSims[i]->UdpPort() << "\n";
        list << "Hall,refused,127.0.0.1:" << UnusedUdpPort() << "\n";
        list << "Hall,garbage," << m_garbage.Address() << "\n";
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string List() const { return (m_dir / "list.csv").string(); }

    fs::path m_dir;
    std::vector<std::unique_ptr<CKordexSim>> m_vSims;
    // Built with the fixture object, before SetUp runs, so its address is ready for the last row
    // of the list.
    CGarbagePeer m_garbage;
};
} // namespace

TEST_F(CtlStatusTest, JsonLinesTellOnStandbyAndWhyOffline)
{
    const stRUN run =
        Ctl({"fleet", "--list", List(), "--jobs", "4", "--timeout", "2", "--json", "-q", "status"});
    // Two of the four units can't be reached, so the run ends with 1 even though each unit gets
    // its line.
    EXPECT_EQ(run.nStatus, 1) << run.strErr;
    const std::vector<std::string> v = Lines(run.strOut);
    // This must be fatal: the loop below indexes aRows by the number of output lines, and a fifth
    // line would read past its end.
    ASSERT_EQ(v.size(), 4u) << run.strOut;
    struct stROW
    {
        std::vector<std::string> vHas;
    };
    // Rows are matched by index, so the output has to keep the order of the list even with four
    // jobs at once. Lamp hours are expected without quotes, as JSON numbers. For firmware,
    // level_mic1 and rtt_ms only the key is checked, not the value.
    const stROW aRows[] = {
        {{"\"room\": \"0\"", "\"state\": \"on\"", "\"name\": \"ROOM-0\"", "\"firmware\": \"",
          "\"projector1\": \"on\"", "\"projector1_lamp_hours\": 2345", "\"projector2\": \"off\"",
          "\"projector2_lamp_hours\": 17", "\"level_mic1\": ", "\"rtt_ms\": "}},
        {{"\"room\": \"1\"", "\"state\": \"standby\"", "\"name\": \"ROOM-1\""}},
        {{"\"room\": \"refused\"", "\"state\": \"offline\"", "\"reach\": \"refused\""}},
        {{"\"room\": \"garbage\"", "\"state\": \"offline\"", "\"reach\": \"wrong_device\""}},
    };
    for (size_t i = 0; i < v.size(); ++i)
        for (const std::string& strHas : aRows[i].vHas)
            EXPECT_NE(v[i].find(strHas), std::string::npos) << strHas << " in " << v[i];
}

TEST_F(CtlStatusTest, IdentityOnlyOpenReadsNoConfiguration)
{
    // Frames are counted: a slow answer on a busy machine is waited for, not asked again.
    const stRUN status =
        Ctl({"fleet", "--list", List(), "--jobs", "4", "--timeout", "2", "-q", "status"},
            LinkTest::Unhurried());
    EXPECT_NE(status.strOut.find("fleet status: 2 reachable, 2 not"), std::string::npos)
        << status.strOut;
    const stRUN info =
        Ctl({"fleet", "--list", List(), "--jobs", "4", "--timeout", "2", "-q", "info"},
            LinkTest::Unhurried());
    EXPECT_NE(info.strOut.find("ROOM-1"), std::string::npos) << info.strOut;
    for (const auto& pSim : m_vSims)
    {
        // The simulators live through both runs, so the 2 expected below is one frame from status
        // plus one from info. A repeated request would make it 3.
        const std::vector<uint8_t> v = pSim->ReceivedCommands();
        EXPECT_EQ(Count(v, 0x0A), 0u) << "a register read went out";
        EXPECT_EQ(Count(v, 0x45), 2u); // one identity per open
        EXPECT_EQ(Count(v, 0x42), 2u); // one status block per open
    }
}

TEST_F(CtlStatusTest, WatchShowsWhatChangedBetweenRounds)
{
    std::ostringstream out, err;
    stCTLCONTEXT ctx;
    ctx.pOut = &out;
    ctx.pErr = &err;
    ctx.bQuiet = true;
    ctx.connectTimeout = 2s;
    int nSleeps = 0;
    // The wait between rounds is where the room changes: lamp hours up, system off.
    CtlStatus::stWATCH watch{1, 3,
                             [&](std::chrono::milliseconds)
                             {
                                 // Only the first wait changes the room. The second leaves it
                                 // alone, so round three sees the same values as round two.
                                 if (++nSleeps == 1)
                                 {
                                     m_vSims[0]->SetLampHours(1, 2346);
                                     m_vSims[0]->SetStatusByte(1, 0x00);
                                 }
                             }};
    std::string strError;
    EXPECT_EQ(CtlStatus::Run(ctx, List(), 4, watch, &strError), 1);
    // Three rounds have two waits between them; there is none after the last round.
    EXPECT_EQ(nSleeps, 2);
    const std::string strOut = out.str();
    EXPECT_NE(strOut.find("state: on -> standby"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("projector1_lamp_hours: 2345 -> 2346"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("no change"), std::string::npos) << strOut; // the third round
}

TEST(CtlStatusChanges, KeysOnEitherSideAndNoRoundTrip)
{
    const CtlStatus::Values before = {
        {"state", "on", false}, {"rtt_ms", "0.1", true}, {"projector1_lamp_hours", "10", true}};
    const CtlStatus::Values after = {
        {"state", "offline", false}, {"rtt_ms", "0.3", true}, {"reach", "no_answer", false}};
    const std::vector<std::string> v = CtlStatus::Changes(before, after);
    // The whole vector is compared, so order counts: keys of the new round come first in their own
    // order, then those found only in the old one. rtt_ms goes from 0.1 to 0.3 and still must not
    // appear, while a key missing on one side reads as (none).
    EXPECT_EQ(v, (std::vector<std::string>{"state: on -> offline", "reach: (none) -> no_answer",
                                           "projector1_lamp_hours: 10 -> (none)"}));
}

TEST(CtlStatusArgs, WatchAndCountBelongToStatus)
{
    struct stCASE
    {
        std::vector<std::string> vArgs;
        const char* pszError;
    };
    // The list name x is a placeholder that no test creates; the expected messages are all about
    // the arguments, not about the list.
    const stCASE aCases[] = {
        {{"fleet", "--list", "x", "--watch", "5", "info"}, "--watch and --count belong"},
        {{"fleet", "--list", "x", "--count", "2", "status"}, "--count needs --watch"},
        {{"fleet", "--list", "x", "--watch", "0", "status"}, "--watch takes a whole number"},
        {{"fleet", "--list", "x", "status", "extra"}, "usage"},
    };
    for (const stCASE& c : aCases)
    {
        const stRUN run = Ctl(c.vArgs);
        // Wrong usage ends with 2, which keeps it apart from the 1 that the tests above expect
        // when units are unreachable.
        EXPECT_EQ(run.nStatus, 2) << c.pszError;
        EXPECT_NE(run.strErr.find(c.pszError), std::string::npos) << run.strErr;
    }
}
