/*
 * Exercises the simulator over its real links, a UDP socket on loopback and a pseudo-terminal,
 * with small clients in the place of the utility. The simulator has to be started first, since a
 * client needs the port or terminal path that the start returns. Replies and state changes come
 * from the running link, so the tests wait for a frame, a counter or a log entry before they look
 * at the result. Register contents are checked against the factory image, through reads over the
 * link and through state files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "protocol/ConfigFile.h"
#include "protocol/KordexInfo.h"
#include "protocol/LumorFrame.h"
#include "tests/sim/SimTestUtil.h"
#include "tools/kordex-sim/KordexSim.h"

namespace
{
using SimTest::CPtyClient;
using SimTest::CUdpClient;
using SimTest::ReadRequest;
using SimTest::Request;
using SimTest::WriteRequest;
using namespace std::chrono_literals;

// Runs the read-all table through an exchange function and returns what it stored.
template <typename ExchangeFn> std::unique_ptr<stKORDEXCONFIG> ReadAll(ExchangeFn fnExchange)
{
    // Zeroed first, so a block that the table fails to read shows up as a difference from the
    // factory image rather than as random memory.
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    std::memset(pConfig.get(), 0, sizeof *pConfig);
    for (int i = 0; i < g_nReadAllEntries; ++i)
    {
        const stREADENTRY& entry = GetReadAllEntry(i);
        const std::vector<uint8_t> v = fnExchange(ReadRequest(entry.wAddress, entry.wCount));
        // A read answer has nine bytes in front of the data and two after it. The length check
        // keeps the indexes up to v[8] inside the vector, and 0x8A is the read command 0x0A with
        // the top bit set.
        if (v.size() < 11 || v[2] != 0x8A)
            return nullptr;
        // Address and count are taken from the answer, low byte first, so 80 20 00 00 is 0x2080.
        // An answer for the wrong address is then stored in the wrong place and found by the
        // comparison.
        const uint32_t dwAddress = v[3] | v[4] << 8 | v[5] << 16 | v[6] << 24;
        StoreRegisters(pConfig.get(), v[7] | v[8] << 8, dwAddress, &v[9]);
    }
    return pConfig;
}

// Compares block by block because RegisterPtr maps a register address to its place in the struct,
// whereas the factory image is indexed by the address itself. Addresses outside g_aRegBlocks are
// not compared.
void ExpectFactory(const stKORDEXCONFIG& config)
{
    const SimFactory::RegisterSpace& factory = CKordexSim::FactoryRegisters();
    for (const stREGBLOCK& block : g_aRegBlocks)
        EXPECT_EQ(std::memcmp(RegisterPtr(&config, block.wAddress), &factory[block.wAddress],
                              block.wCount),
                  0)
            << "block " << std::hex << block.wAddress;
}

class SimUdp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stSIMOPTIONS stOptions;
        // An incomplete frame is given up after this time. It is kept short so that the bad input
        // cases do not wait long for the line to recover.
        stOptions.dwResyncMs = 50;
        m_pSim = std::make_unique<CKordexSim>(stOptions);
        m_nPort = m_pSim->StartUdp("127.0.0.1", 0);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // client without checking it.
        ASSERT_GT(m_nPort, 0);
        m_pClient = std::make_unique<CUdpClient>(m_nPort);
    }
    std::unique_ptr<CKordexSim> m_pSim;
    int m_nPort = 0;
    // Declared after the simulator and therefore destroyed before it.
    std::unique_ptr<CUdpClient> m_pClient;
};

TEST_F(SimUdp, EveryCommandIsAnsweredWithTheTableLengthAndChecksum)
{
    for (const SimTest::stCOMMAND& command : SimTest::CommandSet())
    {
        const std::vector<uint8_t> v = m_pClient->Exchange(command.vRequest);
        ASSERT_FALSE(v.empty()) << command.pszName;
        EXPECT_EQ(v[2], command.byAnswer) << command.pszName;
        EXPECT_EQ(KordexFrame::CheckFrame(v.data(), v.size()), static_cast<int>(v.size()))
            << command.pszName;
        // The factory-data commands are followed by the controller's status report.
        if (v.size() > 3 && v[2] == 0x80 && v[3] == 0x10)
        {
            // The report has to be taken off the socket here, or the next Exchange would receive
            // it as its own answer. at() throws when no frame came, which the test framework
            // reports as a failure.
            EXPECT_EQ(m_pClient->ReceiveFrame(2000).at(2), 0x81) << command.pszName;
        }
    }
    // Each request must be logged exactly once.
    EXPECT_EQ(m_pSim->ReceivedFrames().size(), SimTest::CommandSet().size());
    EXPECT_EQ(m_pSim->ReceivedCommands().front(), 0x0A);
}

TEST_F(SimUdp, ReadAllReturnsTheFactoryContents)
{
    auto pConfig = ReadAll([&](const std::vector<uint8_t>& v) { return m_pClient->Exchange(v); });
    ASSERT_TRUE(pConfig);
    ExpectFactory(*pConfig);
}

TEST_F(SimUdp, WritesThenDumpShowTheWrittenBytes)
{
    SimTest::CTempDir dir;
    const struct
    {
        uint32_t dwAddress;
        std::vector<uint8_t> vData;
    } aWrites[] = {
        {0x0400, {1, 2, 3, 4, 5}},
        {0x0080, {0x4F, 0x1B}},
        {0x3400, std::vector<uint8_t>(64, 0x5A)},
        {0x1F80, std::vector<uint8_t>(128, 0x21)},
    };
    for (const auto& w : aWrites)
    {
        const std::vector<uint8_t> v = m_pClient->Exchange(WriteRequest(w.dwAddress, w.vData));
        // The answer to a write is a frame of six bytes whose single payload byte, v[3], is 0 for
        // success.
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(v[3], 0);
    }
    const std::string strDump = dir.Path("dump.cfg");
    ASSERT_EQ(m_pSim->DumpState(strDump), 1);
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    std::memset(pConfig.get(), 0, sizeof *pConfig);
    ASSERT_EQ(ConfigFile::ReadFile(strDump, "KORDEX", pConfig.get()), ConfigFile::CF_OK);
    for (const auto& w : aWrites)
        EXPECT_EQ(
            std::memcmp(RegisterPtr(pConfig.get(), w.dwAddress), w.vData.data(), w.vData.size()), 0)
            << std::hex << w.dwAddress;
    // Everything not written is as it left the factory.
    SimFactory::RegisterSpace regs = CKordexSim::FactoryRegisters();
    // Builds the expected image from the factory contents with the same writes laid over it, so
    // the loop below also catches a write that spilled into neighbouring registers.
    for (const auto& w : aWrites)
        std::memcpy(&regs[w.dwAddress], w.vData.data(), w.vData.size());
    for (const stREGBLOCK& block : g_aRegBlocks)
        EXPECT_EQ(std::memcmp(RegisterPtr(pConfig.get(), block.wAddress), &regs[block.wAddress],
                              block.wCount),
                  0)
            << std::hex << block.wAddress;

    // And a state file loads back into another simulator.
    CKordexSim other;
    ASSERT_EQ(other.LoadState(strDump), ConfigFile::CF_OK);
    // Compares the whole register space, not just the blocks walked above.
    EXPECT_EQ(other.Registers(), m_pSim->Registers());
}

TEST_F(SimUdp, AgentFramesOnTheSameSocketAnswerTheirSender)
{
    // A second socket, so that replies to the agent can be told apart from traffic for m_pClient.
    CUdpClient agent(m_nPort);
    ASSERT_TRUE(agent.Send({0xFC, 0x10, 0x10, 0xFD}));
    std::vector<uint8_t> v = agent.ReceiveDatagram(2000);
    ASSERT_EQ(v.size(), 18u);
    // Bytes 8 to 13 of the search reply must be the registers 0x0052 to 0x0057.
    EXPECT_EQ(std::vector<uint8_t>(&v[8], &v[14]), m_pSim->ReadRegisters(0x0052, 6));

    m_pSim->SetPowerRequest(1);
    // The poll carries the six registers from 0x0020, and the reply's one payload byte is the
    // power request set just before.
    ASSERT_TRUE(agent.Send(LumorFrame::Build(0x11, m_pSim->ReadRegisters(0x0020, 6))));
    EXPECT_EQ(agent.ReceiveDatagram(2000), LumorFrame::Build(0x51, {1}));

    ASSERT_TRUE(agent.Send(LumorFrame::Build(0x12, {10})));
    // The test waits for the notice to appear in the log and not for a reply. The two checks that
    // follow would otherwise race with the socket.
    ASSERT_TRUE(m_pSim->WaitForLog(
        [](const std::vector<stSIMFRAME>& vLog)
        { return !vLog.empty() && vLog.back().bAgent && vLog.back().Command() == 0x12; },
        2000ms));
    EXPECT_EQ(m_pSim->ShutdownNotices(), 1);
    EXPECT_EQ(m_pSim->LastShutdownSeconds(), 10);
    EXPECT_TRUE(m_pClient->ReceiveDatagram(50).empty()) << "nothing went to the other client";
}

TEST_F(SimUdp, UnsolicitedFramesGoToTheLastClient)
{
    // The return value is the number of links that took the frame. Over UDP there is nobody to
    // send to until a request has shown the client's address, which the connect below does.
    EXPECT_EQ(m_pSim->InjectUnsolicited(0x84), 0) << "no client yet";
    ASSERT_FALSE(m_pClient->Exchange(Request(0x50, {1})).empty());
    m_pSim->SetStatusByte(24, 0x33);
    // Five bytes of each length are framing. Status 0x81 thus has 16 payload bytes, 0x83 has 8,
    // the one-byte frames come to 6, and port data has 7, three of them the characters passed in.
    const struct
    {
        const char* pszName;
        std::function<int()> fnInject;
        uint8_t byCode;
        size_t nLength;
    } aCases[] = {
        {"status 0x81", [&] { return m_pSim->InjectUnsolicited(0x81); }, 0x81, 21},
        {"levels 0x83", [&] { return m_pSim->InjectUnsolicited(0x83); }, 0x83, 13},
        {"status 0x84", [&] { return m_pSim->InjectUnsolicited(0x84); }, 0x84, 6},
        {"notice 0x98", [&] { return m_pSim->InjectUnsolicited(0x98, {7}); }, 0x98, 6},
        {"port data",
         [&] {
             return m_pSim->InjectPortData(0x20, {'P', 'W', '1'});
         },
         0xB0, 12},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(c.fnInject(), 1) << c.pszName;
        const std::vector<uint8_t> v = m_pClient->ReceiveFrame(2000);
        ASSERT_EQ(v.size(), c.nLength) << c.pszName;
        EXPECT_EQ(v[2], c.byCode) << c.pszName;
    }
}

TEST_F(SimUdp, DropRuleWithholdsTheChosenAnswersOnly)
{
    // The rule matches on command and address together, and nTimes is how many answers it may
    // still withhold.
    stSIMDROP stDrop;
    stDrop.byCommand = 0x0A;
    stDrop.nAddress = 0x2080;
    stDrop.nTimes = 1;
    m_pSim->SetDrop(stDrop);
    // Another address and another command pass.
    EXPECT_EQ(m_pClient->Exchange(ReadRequest(0x2000, 128)).size(), 11u + 128u);
    // Same address but another command, so the answer passes. The value 1 written here is looked
    // for in the repeated read.
    EXPECT_EQ(m_pClient->Exchange(WriteRequest(0x2080, {1})).size(), 6u);
    // Sent without Exchange because no answer will come. The wait on the counter makes sure that
    // the rule has been used up before the read is repeated.
    ASSERT_TRUE(m_pClient->Send(ReadRequest(0x2080, 128)));
    ASSERT_TRUE(m_pSim->WaitForStats([](const stSIMSTATS& s) { return s.nTxDropped == 1; }, 5s));
    EXPECT_EQ(m_pSim->DropRule().nTimes, 0);
    // The repeated read is answered, and it is the only answer that arrives.
    const std::vector<uint8_t> v = m_pClient->Exchange(ReadRequest(0x2080, 128));
    ASSERT_EQ(v.size(), 11u + 128u);
    EXPECT_EQ(v[9], 1) << "the write went through";
    EXPECT_EQ(m_pSim->Stats().nTxDropped, 1u);
}

TEST_F(SimUdp, ProjectorQueryRepliesAndLampHoursReachTheClient)
{
    m_pSim->SetProjectorReply(2, DEVPROJ_POWER, std::vector<uint8_t>{'P', '1'});
    // The query is first echoed as 0x95 and the projector's own bytes follow in a separate port
    // data frame, so the two must be received in this order.
    EXPECT_EQ(m_pClient->Exchange(Request(0x55, {2, 0xB1})), KordexFrame::Build(0x95, {2, 0xB1}));
    EXPECT_EQ(m_pClient->ReceiveFrame(2000), CKordexDevice::PortData(0x40, {'P', '1'}));
    // The status report arrives without a request. Its hours are at payload offsets 4 and 5, low
    // byte first: 300 is 0x2C, 0x01.
    m_pSim->SetLampHours(1, 300);
    const std::vector<uint8_t> v = m_pClient->ReceiveFrame(2000);
    ASSERT_EQ(v.size(), 21u);
    EXPECT_EQ(v[2], 0x81);
    EXPECT_EQ(v[3 + 4] | v[3 + 5] << 8, 300);
}

// Bad input of every kind, each followed by a request that must still be answered at once.
TEST_F(SimUdp, BadInputNeverCrashesOrStallsIt)
{
    // 65,507 bytes is the largest UDP payload over IPv4: 65,535 less 20 for the IP header and 8
    // for the UDP header.
    std::vector<uint8_t> vHuge(65507);
    // The factor 31 is odd, so the pattern passes through all 256 byte values, start bytes
    // included, before it repeats.
    for (size_t i = 0; i < vHuge.size(); ++i)
        vHuge[i] = static_cast<uint8_t>(i * 31 + 7);
    // The first four bytes of a connect, 200 times over. The next start byte stands where a
    // checksum is due, so each piece but the last can be rejected at once.
    std::vector<uint8_t> vMany;
    for (int i = 0; i < 200; ++i)
    {
        const auto v = Request(0x50, {1});
        vMany.insert(vMany.end(), v.begin(), v.begin() + 4);
    }
    const struct
    {
        const char* pszName;
        std::vector<uint8_t> vBytes;
    } aCases[] = {
        {"garbage", {0x00, 0x11, 0xFB, 0xFA, 0xFA, 0x13}},
        {"truncated connect", {0xFA, 0x13, 0x50, 0x01}},
        {"write declaring 65535 bytes", {0xFA, 0x13, 0x0B, 0x00, 0x04, 0, 0, 0xFF, 0xFF, 1, 2}},
        {"unknown code", {0xFA, 0x13, 0x43, 0x56, 0xFB}},
        {"answer code", {0xFA, 0x13, 0x90, 0x01, 0x24, 0xFB}},
        {"bad checksum", {0xFA, 0x13, 0x45, 0x59, 0xFB}},
        {"agent frame with a bad end", {0xFC, 0x10, 0x10, 0xFE}},
        {"largest datagram", vHuge},
        {"many truncated frames", vMany},
        {"empty datagram", {}},
    };
    const std::vector<uint8_t> vIdentity = Request(0x45);
    for (const auto& c : aCases)
    {
        m_pClient->Send(c.vBytes);
        // The identity request is sent right behind the bad bytes. After the write declaring
        // 65,535 bytes it could pass for data, so an answer within two seconds shows that the
        // unfinished frame was given up.
        const std::vector<uint8_t> v = m_pClient->Exchange(vIdentity, 2000);
        ASSERT_EQ(v.size(), 53u) << c.pszName;
    }
    // A frame split over datagrams is still one frame.
    const std::vector<uint8_t> vRead = ReadRequest(0x0000, 18);
    // The parts are sent back to back so that the first is still waiting, and not yet stale, when
    // the second arrives.
    m_pClient->Send(std::vector<uint8_t>(vRead.begin(), vRead.begin() + 5));
    m_pClient->Send(std::vector<uint8_t>(vRead.begin() + 5, vRead.end()));
    EXPECT_EQ(m_pClient->ReceiveFrame(2000).size(), 11u + 18u);
    EXPECT_GT(m_pSim->Stats().nRxDiscarded, 0u);
}

TEST_F(SimUdp, ReadOf65535BytesArrivesInDatagramsTheClientCanTake)
{
    ASSERT_TRUE(m_pClient->Send(ReadRequest(0x0000, 0xFFFF)));
    size_t nDatagrams = 0;
    std::vector<uint8_t> vStream;
    std::vector<uint8_t> vFrame;
    // TakeFrame returns 0 until the stream holds a whole frame. The answer is 65,546 bytes, so at
    // 2,048 bytes a datagram it takes at least 33 of them.
    while (SimTest::TakeFrame(vStream, vFrame) == 0)
    {
        const std::vector<uint8_t> v = m_pClient->ReceiveDatagram(2000);
        ASSERT_FALSE(v.empty());
        EXPECT_LE(v.size(), 2048u) << "the utility receives 2,048 bytes at a time";
        vStream.insert(vStream.end(), v.begin(), v.end());
        ++nDatagrams;
    }
    EXPECT_EQ(vFrame.size(), 11u + 0xFFFF);
    EXPECT_GT(nDatagrams, 1u);
    // The data starts at offset 9. Its first 0x3800 bytes must be the whole factory image; the
    // values beyond that are not checked.
    EXPECT_EQ(std::vector<uint8_t>(&vFrame[9], &vFrame[9] + 0x3800),
              std::vector<uint8_t>(CKordexSim::FactoryRegisters().begin(),
                                   CKordexSim::FactoryRegisters().end()));
    EXPECT_EQ(m_pClient->Exchange(Request(0x45)).size(), 53u);
}

TEST(SimUdpStart, PortsAndRestart)
{
    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    ASSERT_GT(nPort, 0);
    EXPECT_EQ(sim.UdpPort(), nPort);
    CKordexSim busy;
    EXPECT_EQ(busy.StartUdp("127.0.0.1", nPort), -1) << "port in use";
    // Above 65535, the highest port number there is.
    EXPECT_EQ(busy.StartUdp("127.0.0.1", 70000), -1);
    sim.Stop();
    EXPECT_EQ(sim.UdpPort(), -1);
    // The same object must be able to serve again after Stop. The port may differ from the first,
    // so the client is opened on the returned one.
    const int nAgain = sim.StartUdp("127.0.0.1", 0);
    ASSERT_GT(nAgain, 0);
    CUdpClient client(nAgain);
    EXPECT_EQ(client.Exchange(Request(0x50, {1})), KordexFrame::Build(0x90, {1}));
}

// --- pseudo-terminal ---

class SimPty : public ::testing::Test
{
protected:
    // Called by each test instead of SetUp because the options differ from test to test. An empty
    // strLink asks for no link to the terminal.
    void Start(const stSIMOPTIONS& stOptions, const std::string& strLink = "")
    {
        m_pSim = std::make_unique<CKordexSim>(stOptions);
        m_strPath = m_pSim->StartPty(strLink);
        ASSERT_FALSE(m_strPath.empty());
    }
    std::unique_ptr<CKordexSim> m_pSim;
    std::string m_strPath;
};

TEST_F(SimPty, EveryCommandIsAnsweredWithTheTableLengthAndChecksum)
{
    stSIMOPTIONS stOptions;
    Start(stOptions);
    CPtyClient client(m_strPath, 115200);
    ASSERT_TRUE(client.IsOpen());
    for (const SimTest::stCOMMAND& command : SimTest::CommandSet())
    {
        const std::vector<uint8_t> v = client.Exchange(command.vRequest);
        ASSERT_FALSE(v.empty()) << command.pszName;
        EXPECT_EQ(v[2], command.byAnswer) << command.pszName;
        EXPECT_EQ(KordexFrame::CheckFrame(v.data(), v.size()), static_cast<int>(v.size()));
        if (v.size() > 3 && v[2] == 0x80 && v[3] == 0x10)
        {
            EXPECT_EQ(client.ReceiveFrame(2000).at(2), 0x81) << command.pszName;
        }
    }
    // The commands changed registers (IR learning, a write); the shipment state undoes that.
    ASSERT_EQ(client.Exchange(Request(0x40, {0x02})).size(), 6u);
    // The status report after the reset must be read before ReadAll starts. Left in place it would
    // be taken as the first read's answer, and its 0x81 would make ReadAll return null.
    ASSERT_EQ(client.ReceiveFrame(2000).at(2), 0x81);
    auto pConfig = ReadAll([&](const std::vector<uint8_t>& v) { return client.Exchange(v); });
    ASSERT_TRUE(pConfig);
    ExpectFactory(*pConfig);
}

TEST_F(SimPty, BadInputIsSkippedAndATruncatedFrameIsGivenUp)
{
    stSIMOPTIONS stOptions;
    stOptions.dwResyncMs = 50;
    Start(stOptions);
    CPtyClient client(m_strPath, 115200);
    ASSERT_TRUE(client.IsOpen());
    // Garbage and unknown codes in front of a request in the same write.
    std::vector<uint8_t> vBytes = {0x00, 0xFA, 0xFA, 0x13, 0x43, 0x56, 0xFB, 0x99};
    const std::vector<uint8_t> vIdentity = Request(0x45);
    // The eight bytes before the request hold a stray zero, a start byte followed by another, a
    // complete frame with an unknown code and a stray 0x99. All of them must be skipped.
    vBytes.insert(vBytes.end(), vIdentity.begin(), vIdentity.end());
    EXPECT_EQ(client.Exchange(vBytes).size(), 53u);
    // A write that declares more data than ever comes holds the line only until it is stale.
    ASSERT_TRUE(client.Send({0xFA, 0x13, 0x0B, 0x00, 0x04, 0, 0, 0xFF, 0xFF, 1, 2}));
    // The request waits in the buffer behind the cut write and is served once that is given up
    // after the 50 ms set above.
    EXPECT_EQ(client.Exchange(vIdentity, 3000).size(), 53u);
    // A read of 65,535 bytes crosses the terminal whole.
    EXPECT_EQ(client.Exchange(ReadRequest(0, 0xFFFF), 5000).size(), 11u + 0xFFFF);
    EXPECT_EQ(client.Exchange(vIdentity).size(), 53u);
}

TEST_F(SimPty, OnlyBaudAnswersOnlyAtThatRate)
{
    stSIMOPTIONS stOptions;
    stOptions.nOnlyBaud = 57600;
    Start(stOptions);
    CPtyClient client(m_strPath, 9600);
    ASSERT_TRUE(client.IsOpen());
    const std::vector<uint8_t> vConnect = Request(0x50, {1});
    // Silence is the expected result, so the timeout is short: each wrong rate costs the full 300
    // ms.
    EXPECT_TRUE(client.Exchange(vConnect, 300).empty());
    ASSERT_TRUE(client.SetBaud(115200));
    EXPECT_TRUE(client.Exchange(vConnect, 300).empty());
    ASSERT_TRUE(client.SetBaud(57600));
    EXPECT_EQ(client.Exchange(vConnect), KordexFrame::Build(0x90, {1}));
    EXPECT_GT(m_pSim->Stats().nRxWrongBaud, 0u);
    // One connect in the log shows that those sent at 9600 and 115200 were not kept and served
    // later.
    EXPECT_EQ(m_pSim->ReceivedCommands(), std::vector<uint8_t>{0x50});
}

TEST_F(SimPty, BaudPacingTakesAtLeastTheWireTime)
{
    stSIMOPTIONS stOptions;
    stOptions.nBaud = 9600;
    Start(stOptions);
    CPtyClient client(m_strPath, 9600);
    ASSERT_TRUE(client.IsOpen());
    // Request 11 bytes, answer 267 bytes: 2,780 bits at 9600 baud is about 290 ms.
    const auto tpStart = std::chrono::steady_clock::now();
    // Each byte takes ten bits on the wire: a start bit, eight data bits and a stop bit.
    const std::vector<uint8_t> v = client.Exchange(ReadRequest(0x1000, 256), 5000);
    const auto elapsed = std::chrono::steady_clock::now() - tpStart;
    ASSERT_EQ(v.size(), 267u);
    // The limit is a little below the computed 290 ms. There is no upper limit, since a busy
    // machine may take longer.
    EXPECT_GE(elapsed, 278ms);
}

TEST_F(SimPty, LinkPathPointsAtTheTerminalAndIsRemovedOnStop)
{
    SimTest::CTempDir dir;
    const std::string strLink = dir.Path("ttyKORDEX");
    stSIMOPTIONS stOptions;
    Start(stOptions, strLink);
    {
        // The inner block closes the client before the simulator is stopped.
        CPtyClient client(strLink, 115200);
        ASSERT_TRUE(client.IsOpen());
        EXPECT_EQ(client.Exchange(Request(0x50, {1})), KordexFrame::Build(0x90, {1}));
    }
    m_pSim->Stop();
    // symlink_status looks at the link itself. A plain exists on the path would follow it and
    // report a dangling link as gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(strLink)));

    // A file that is not a symbolic link is never replaced.
    const std::string strFile = dir.Path("plain");
    FILE* pFile = std::fopen(strFile.c_str(), "w");
    ASSERT_TRUE(pFile);
    std::fclose(pFile);
    CKordexSim other;
    EXPECT_TRUE(other.StartPty(strFile).empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(strFile));
}

TEST(SimBothLinks, UnsolicitedFramesReachTheTerminalAndTheUdpClient)
{
    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    const std::string strPath = sim.StartPty();
    ASSERT_GT(nPort, 0);
    ASSERT_FALSE(strPath.empty());
    CUdpClient udp(nPort);
    CPtyClient pty(strPath, 115200);
    // This exchange makes the UDP client known. The terminal needs no such step, so the injected
    // frame is counted for two links.
    ASSERT_FALSE(udp.Exchange(Request(0x45)).empty());
    EXPECT_EQ(sim.InjectPortData(0x40, {1, 2, 3}), 2);
    EXPECT_EQ(udp.ReceiveFrame(2000), pty.ReceiveFrame(2000));
}
} // namespace
