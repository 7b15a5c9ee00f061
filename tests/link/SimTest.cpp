// The links against the stand-in controller: loopback UDP and its pseudo-terminal.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/DebugTrace.h"
#include "link/LinkSession.h"
#include "tests/link/LinkTestUtil.h"
#include "tools/kordex-sim/KordexSim.h"

namespace
{
using namespace LinkTest;
using Clock = std::chrono::steady_clock;

// One utility's worth of link objects around one simulator.
struct stRig
{
    explicit stRig(const stSIMOPTIONS& options = stSIMOPTIONS()) : sim(options) {}

    CKordexSim sim;
    CKordexFunc func;
    CKordexComm comm;
    CKordexSock sock;
    CLinkSession session{func, &comm, &sock};

    std::string UdpAddress()
    {
        const int nPort = sim.UdpPort() > 0 ? sim.UdpPort() : sim.StartUdp("127.0.0.1", 0);
        return "127.0.0.1:" + std::to_string(nPort);
    }
};

// Every register block of the record equals the simulator's registers, and so does the status.
::testing::AssertionResult RecordMatches(CKordexFunc& func, const CKordexSim& sim)
{
    auto lock = func.LockInfo();
    const stKORDEXCONFIG* pConfig = func.GetConfig();
    if (pConfig == nullptr)
        return ::testing::AssertionFailure() << "no active record";
    const auto* pBytes = reinterpret_cast<const uint8_t*>(pConfig);
    for (const stREGBLOCK& block : g_aRegBlocks)
    {
        const std::vector<uint8_t> vSim = sim.ReadRegisters(block.wAddress, block.wCount);
        if (std::memcmp(vSim.data(), pBytes + block.wOffset, block.wCount) != 0)
            return ::testing::AssertionFailure()
                   << "block 0x" << std::hex << block.wAddress << " differs";
    }
    const auto aStatus = sim.Status();
    if (std::memcmp(aStatus.data(), pConfig->byStatus, aStatus.size()) != 0)
        return ::testing::AssertionFailure() << "status block differs";
    return ::testing::AssertionSuccess();
}

std::vector<uint8_t> LastFrameWith(const CKordexSim& sim, uint8_t byCommand)
{
    const auto vFrames = sim.ReceivedFrames();
    for (auto it = vFrames.rbegin(); it != vFrames.rend(); ++it)
        if (!it->bAgent && it->Command() == byCommand)
            return it->vFrame;
    return {};
}

const std::vector<uint8_t> g_vKeepAlive = {0xFA, 0x13, 0x40, 0x00, 0x53, 0xFB};
const std::vector<uint8_t> g_vDisconnect = {0xFA, 0x13, 0x50, 0x00, 0x63, 0xFB};

class LinkSimConnect : public ::testing::TestWithParam<bool>
{
};

// Connect to ready, keep-alive when idle, disconnect on close: over UDP (false) and over the
// pseudo-terminal (true).
TEST_P(LinkSimConnect, ReadyWithTheWholeConfigurationThenKeepAliveAndDisconnect)
{
    const bool bSerial = GetParam();
    stRig rig;
    // A short keep-alive, still far above the gaps of a read-all.
    stLinkTiming timing;
    timing.dwKeepAliveMs = 500;
    rig.comm.SetTiming(timing);
    rig.sock.SetTiming(timing);
    int nResult = 0;
    if (bSerial)
    {
        const std::string strPty = rig.sim.StartPty();
        ASSERT_FALSE(strPty.empty());
        nResult = rig.session.ConnectSerial(strPty, 10s);
    }
    else
    {
        // The exact sequence of frames is checked below: no copy of a frame whose answer is
        // merely slow on a busy machine.
        timing.dwReplyFloorMs = 1000;
        rig.sock.SetTiming(timing);
        nResult = rig.session.ConnectNetwork(rig.UdpAddress(), 10s);
    }
    ASSERT_EQ(nResult, CLinkSession::RESULT_READY);
    EXPECT_TRUE(rig.func.IsReady());
    EXPECT_TRUE(RecordMatches(rig.func, rig.sim));
    EXPECT_EQ(rig.func.ActiveLink(), bSerial ? static_cast<IKordexLink*>(&rig.comm)
                                             : static_cast<IKordexLink*>(&rig.sock));

    // connect, identity, the read-all table, clock and status, identity again.
    std::vector<uint8_t> vExpected = {0x50, 0x45};
    vExpected.insert(vExpected.end(), g_nReadAllEntries, 0x0A);
    vExpected.insert(vExpected.end(), {0x4C, 0x42, 0x45});
    std::vector<uint8_t> vCommands = rig.sim.ReceivedCommands();
    ASSERT_GE(vCommands.size(), vExpected.size());
    vCommands.resize(vExpected.size());
    EXPECT_EQ(vCommands, vExpected);
    const std::vector<stSIMFRAME> vFrames = rig.sim.ReceivedFrames();
    for (int i = 0; i < g_nReadAllEntries; ++i)
    {
        const stREADENTRY& entry = GetReadAllEntry(i);
        const std::vector<uint8_t>& vFrame = vFrames[2 + static_cast<size_t>(i)].vFrame;
        ASSERT_GE(vFrame.size(), 9u);
        EXPECT_EQ(vFrame[3] | vFrame[4] << 8, entry.wAddress) << "entry " << i;
        EXPECT_EQ(vFrame[7] | vFrame[8] << 8, entry.wCount) << "entry " << i;
    }

    // Idle: the keep-alive goes out after the keep-alive time without a frame (the sender's
    // idle rule is tested on its own).
    if (!bSerial)
    {
        EXPECT_EQ(rig.sock.Sender().IdleLimit(), timing.dwKeepAliveMs);
    }
    rig.sim.ClearLog();
    ASSERT_TRUE(rig.sim.WaitForCommand(0x40, 1, 6s));
    EXPECT_EQ(LastFrameWith(rig.sim, 0x40), g_vKeepAlive);
    rig.session.RunFor(50ms);
    EXPECT_TRUE(rig.func.IsReady()) << "answered keep-alives keep the link";

    rig.session.Close();
    EXPECT_TRUE(rig.sim.WaitForLog(
        [](const std::vector<stSIMFRAME>& v)
        {
            return std::any_of(v.begin(), v.end(),
                               [](const stSIMFRAME& f) { return f.vFrame == g_vDisconnect; });
        },
        2s));
    EXPECT_FALSE(rig.func.IsReady());
    EXPECT_EQ(rig.comm.Info().stIdent.byAddress, 0);
    EXPECT_EQ(rig.sock.Info().stIdent.byAddress, 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, LinkSimConnect, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Serial" : "Udp"; });

TEST(LinkSimConnect, FirmwareBelowTwoStopsIdentifiedWithoutReading)
{
    stSIMOPTIONS options;
    options.stIdent.abyFwVersion = {1, 9, 0, 0};
    stRig rig(options);
    EXPECT_EQ(rig.session.ConnectNetwork(rig.UdpAddress(), 5s), CLinkSession::RESULT_FIRMWARE_ONLY);
    const auto vCommands = rig.sim.ReceivedCommands();
    EXPECT_EQ(std::count(vCommands.begin(), vCommands.end(), 0x0A), 0);
}

// Collects the rates the search opened the port at, from the debug trace.
std::mutex g_mtxTrace;
std::vector<uint32_t> g_vTriedRates;
void CollectRates(std::string_view sv)
{
    const size_t nSlash = sv.rfind('/');
    if (sv.find("CSerialPort::Create(") == std::string_view::npos || nSlash == sv.npos)
        return;
    std::lock_guard<std::mutex> lock(g_mtxTrace);
    g_vTriedRates.push_back(static_cast<uint32_t>(std::stoul(std::string(sv.substr(nSlash + 1)))));
}

class CRateTrace
{
public:
    CRateTrace()
    {
        Take();
        Trace::SetSink(&CollectRates);
        Trace::SetEnabled(true);
    }
    ~CRateTrace()
    {
        Trace::SetEnabled(false);
        Trace::SetSink(nullptr);
    }
    static std::vector<uint32_t> Take()
    {
        std::lock_guard<std::mutex> lock(g_mtxTrace);
        return std::exchange(g_vTriedRates, {});
    }
};

TEST(LinkSimSerialSearch, FixedPortFindsTheRateAndKeepsItForTheNextSearch)
{
    stSIMOPTIONS options;
    options.nOnlyBaud = 38400;
    stRig rig(options);
    const std::string strPty = rig.sim.StartPty();
    ASSERT_FALSE(strPty.empty());
    CRateTrace trace;
    // The time limits only guard against a hang; a busy machine may stretch the attempts.
    ASSERT_EQ(rig.session.ConnectSerial(strPty, 20s), CLinkSession::RESULT_READY);
    EXPECT_EQ(CRateTrace::Take(), (std::vector<uint32_t>{115200, 57600, 38400}));
    EXPECT_EQ(rig.comm.GetBaudIndex(), 2);
    EXPECT_TRUE(RecordMatches(rig.func, rig.sim));
    rig.session.Close();

    // The next search starts at 38400: against a port that never answers it tries the rest.
    CPty silent;
    EXPECT_EQ(rig.session.ConnectSerial(silent.SlavePath(), 20s), CLinkSession::RESULT_NOT_FOUND);
    EXPECT_EQ(CRateTrace::Take(), (std::vector<uint32_t>{38400, 19200, 9600}));
    EXPECT_EQ(rig.comm.GetBaudIndex(), 0);
    // From the first rate, a silent port costs all five.
    EXPECT_EQ(rig.session.ConnectSerial(silent.SlavePath(), 20s), CLinkSession::RESULT_NOT_FOUND);
    EXPECT_EQ(CRateTrace::Take(), (std::vector<uint32_t>{115200, 57600, 38400, 19200, 9600}));
}

TEST(LinkSimSerialSearch, AutomaticSearchFindsThePortWithTheController)
{
    stRig rig;
    const std::string strPty = rig.sim.StartPty();
    CPty silentA;
    CPty silentB;
    CPortSourceScope scope({silentA.SlavePath(), strPty, silentB.SlavePath()});
    ASSERT_EQ(rig.session.ConnectSerial("", 15s), CLinkSession::RESULT_READY);
    EXPECT_EQ(rig.comm.GetPort(), strPty);
    EXPECT_FALSE(rig.comm.IsSearching());
    EXPECT_TRUE(RecordMatches(rig.func, rig.sim));
}

TEST(LinkSimSerialSearch, UnpluggingAReadyPortEndsTheLink)
{
    stRig rig;
    const std::string strPty = rig.sim.StartPty();
    ASSERT_EQ(rig.session.ConnectSerial(strPty, 10s), CLinkSession::RESULT_READY);
    rig.sim.Stop();
    EXPECT_TRUE(rig.session.RunUntil(
        [&] { return rig.session.GetState() == CLinkSession::eState::Idle; }, 5s));
    EXPECT_EQ(rig.session.GetEndReason(), CLinkSession::RESULT_LOST);
    EXPECT_FALSE(rig.comm.IsOpen());
    EXPECT_FALSE(rig.func.IsReady());
}

// Small timings, so that a silent controller is noticed in a fraction of a second.
stLinkTiming QuickTiming(uint32_t dwSilenceMs)
{
    stLinkTiming timing;
    timing.dwReplyFloorMs = 1;
    timing.dwFirstReplyMs = 5;
    timing.dwRetryGapMs = 10;
    timing.dwKeepAliveMs = 20;
    timing.dwFindMs = dwSilenceMs;
    timing.dwSilenceMs = dwSilenceMs;
    return timing;
}

// A controller that falls silent, with a write waiting for its answer (true) or idle behind
// the keep-alive (false): the link ends as lost once nothing valid came for the silence limit,
// however many copies that took.
class LinkSimSilence : public ::testing::TestWithParam<bool>
{
};

TEST_P(LinkSimSilence, SilentControllerEndsTheLinkAfterTheSilenceLimit)
{
    const bool bWrite = GetParam();
    stRig rig;
    rig.sock.SetTiming(QuickTiming(200));
    ASSERT_EQ(rig.session.ConnectNetwork(rig.UdpAddress(), 10s), CLinkSession::RESULT_READY);
    stSIMFAULTS faults;
    faults.fTxLoss = 1.0;
    rig.sim.SetFaults(faults);
    rig.sim.ClearLog();
    int nReason = -1;
    rig.session.SetRxTimeoutHandler([&](int n) { nReason = n; });
    if (bWrite)
    {
        auto lock = rig.func.LockInfo();
        stKORDEXCONFIG* pConfig = rig.func.GetConfig();
        pConfig->byReg0400[0] = 3;
        ASSERT_EQ(rig.func.WriteRange(0x0400, 1), 1);
    }
    ASSERT_TRUE(rig.session.RunUntil(
        [&] { return rig.session.GetState() == CLinkSession::eState::Idle; }, 10s));
    EXPECT_EQ(nReason, 0) << "the lost-link notice";
    EXPECT_EQ(rig.session.GetEndReason(), CLinkSession::RESULT_LOST);
    EXPECT_GE(rig.sock.Sender().ReplyTimer().SilentFor(Clock::now()), 200ms);
    const auto vCommands = rig.sim.ReceivedCommands();
    EXPECT_GE(std::count(vCommands.begin(), vCommands.end(), bWrite ? 0x0B : 0x40), 1);
}

INSTANTIATE_TEST_SUITE_P(Waiting, LinkSimSilence, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Write" : "KeepAlive"; });

// Answers the simulator withholds on purpose, more in a row than any fixed count of tries
// allowed: the handshake and the read-all go on, and the configuration is complete.
TEST(LinkSimTimeouts, WithheldAnswersCostTimeNotTheConnection)
{
    const stSIMDROP aDrops[] = {
        {0x50, -1, 3},     // the connect
        {0x45, -1, 4},     // the identity
        {0x0A, 0x0100, 6}, // one block of the read-all
        {0x0A, 0xA000, 6}, // its last read
        {0x42, -1, 4},     // the status after it
    };
    for (const stSIMDROP& drop : aDrops)
    {
        SCOPED_TRACE(testing::Message() << std::hex << "command 0x" << int(drop.byCommand)
                                        << " address 0x" << drop.nAddress);
        stRig rig;
        // Limits far beyond what the copies take: the outcome does not hang on the clock.
        rig.sock.SetTiming(QuickTiming(60000));
        rig.sim.SetDrop(drop);
        ASSERT_EQ(rig.session.ConnectNetwork(rig.UdpAddress(), 30s), CLinkSession::RESULT_READY);
        EXPECT_EQ(rig.sim.Stats().nTxDropped, static_cast<uint64_t>(drop.nTimes));
        EXPECT_TRUE(RecordMatches(rig.func, rig.sim));
    }
}

// A learned infrared code whose read-back answer is lost is read again at its own address:
// the record ends up holding the new code, and nothing goes back to the start of the read-all.
TEST(LinkSimTimeouts, LostInfraredReadBackIsRepeatedAtItsOwnAddress)
{
    stRig rig;
    ASSERT_EQ(rig.session.ConnectNetwork(rig.UdpAddress(), 10s), CLinkSession::RESULT_READY);
    rig.sim.ClearLog();
    stSIMDROP stDrop;
    stDrop.byCommand = 0x0A;
    stDrop.nAddress = 0x2080; // function 1, output 1
    stDrop.nTimes = 1;
    rig.sim.SetDrop(stDrop);
    auto ReadsAt = [&](uint32_t dwAddress)
    {
        int nCount = 0;
        for (const stSIMFRAME& frame : rig.sim.ReceivedFrames())
            if (!frame.bAgent && frame.Command() == 0x0A && frame.vFrame.size() >= 9 &&
                uint32_t(frame.vFrame[3] | frame.vFrame[4] << 8 | frame.vFrame[5] << 16) ==
                    dwAddress)
                ++nCount;
        return nCount;
    };
    auto RecordHoldsTheCode = [&]
    {
        auto lock = rig.func.LockInfo();
        const stKORDEXCONFIG* pConfig = rig.func.GetConfig();
        const std::vector<uint8_t> vSim = rig.sim.ReadRegisters(0x2080, 128);
        return pConfig != nullptr && vSim[0] == 0x49 &&
               std::memcmp(RegisterPtr(pConfig, 0x2080), vSim.data(), vSim.size()) == 0;
    };
    ASSERT_FALSE(RecordHoldsTheCode());
    rig.func.IrLearn(1, 0x02);
    ASSERT_TRUE(rig.session.RunUntil([&] { return ReadsAt(0x2080) >= 2 && RecordHoldsTheCode(); },
                                     8s));
    EXPECT_EQ(rig.sim.Stats().nTxDropped, 1u);
    EXPECT_EQ(ReadsAt(0x2080), 2);
    EXPECT_EQ(ReadsAt(0x0000), 0) << "the read-all was not restarted";
    EXPECT_TRUE(rig.func.IsReady());
}

// Runs one connection per seed, all at once, each with its own simulator and links.
std::vector<int> ConnectUnderFaults(const stSIMFAULTS& faults, const std::vector<uint64_t>& vSeeds,
                                    int nAttempts, std::chrono::seconds timeout,
                                    std::vector<std::string>& vFailures)
{
    std::vector<int> vResults(vSeeds.size(), 0);
    std::mutex mtx;
    std::vector<std::thread> vThreads;
    for (size_t i = 0; i < vSeeds.size(); ++i)
    {
        vThreads.emplace_back(
            [&, i]
            {
                stSIMOPTIONS options;
                options.nSeed = vSeeds[i];
                options.stFaults = faults;
                stRig rig(options);
                const std::string strAddress = rig.UdpAddress();
                int nResult = 0;
                // A lost connect or identity ends an attempt, as it would for the user, who
                // presses connect again.
                for (int n = 0; n < nAttempts; ++n)
                {
                    nResult = rig.session.ConnectNetwork(strAddress, timeout);
                    if (nResult != CLinkSession::RESULT_NOT_FOUND &&
                        nResult != CLinkSession::RESULT_LOST)
                        break;
                }
                std::lock_guard<std::mutex> lock(mtx);
                vResults[i] = nResult;
                if (nResult == CLinkSession::RESULT_READY)
                {
                    const auto match = RecordMatches(rig.func, rig.sim);
                    if (!match)
                        vFailures.push_back("seed " + std::to_string(vSeeds[i]) + ": " +
                                            match.message());
                }
            });
    }
    for (std::thread& th : vThreads)
        th.join();
    return vResults;
}

TEST(LinkSimTimeouts, ReadAllUnderLossAndDuplicationIsComplete)
{
    stSIMFAULTS faults;
    faults.fRxLoss = 0.02;
    faults.fTxLoss = 0.02;
    faults.fRxDup = 0.05;
    faults.fTxDup = 0.05;
    std::vector<std::string> vFailures;
    const std::vector<uint64_t> vSeeds = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto vResults = ConnectUnderFaults(faults, vSeeds, 3, 40s, vFailures);
    for (size_t i = 0; i < vSeeds.size(); ++i)
        EXPECT_EQ(vResults[i], CLinkSession::RESULT_READY) << "seed " << vSeeds[i];
    EXPECT_TRUE(vFailures.empty()) << vFailures.front();
}

TEST(LinkSimTimeouts, HeavyLossStillReadsEverythingOrReportsTheFailure)
{
    stSIMFAULTS faults;
    // A fifth of the answers lost: every fifth exchange costs a reply timeout.
    faults.fTxLoss = 0.2;
    std::vector<std::string> vFailures;
    const std::vector<uint64_t> vSeeds = {11, 12, 13};
    const auto vResults = ConnectUnderFaults(faults, vSeeds, 5, 60s, vFailures);
    int nReady = 0;
    for (size_t i = 0; i < vSeeds.size(); ++i)
    {
        SCOPED_TRACE(vSeeds[i]);
        EXPECT_TRUE(vResults[i] == CLinkSession::RESULT_READY ||
                    vResults[i] == CLinkSession::RESULT_LOST ||
                    vResults[i] == CLinkSession::RESULT_NOT_FOUND ||
                    vResults[i] == CLinkSession::RESULT_TIMED_OUT)
            << vResults[i];
        nReady += vResults[i] == CLinkSession::RESULT_READY ? 1 : 0;
    }
    EXPECT_GT(nReady, 0) << "unlimited read retries carry a read-all through";
    EXPECT_TRUE(vFailures.empty()) << vFailures.front();
}

TEST(LinkSimNetwork, ForeignSendersAndOversizedAnswersDoNotDisturbTheLink)
{
    stSIMOPTIONS options;
    options.nMaxDatagram = 65000; // lets a long answer go out as one oversized datagram
    stRig rig(options);
    ASSERT_EQ(rig.session.ConnectNetwork(rig.UdpAddress(), 10s), CLinkSession::RESULT_READY);

    // A valid live-status frame from someone else changes nothing.
    sockaddr_in addrLink = rig.sock.GetLocalAddress();
    addrLink.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    uint8_t byBefore = 0;
    {
        auto lock = rig.func.LockInfo();
        byBefore = rig.func.GetConfig()->byLiveStatus[0];
    }
    CUdpPeer stranger;
    std::vector<uint8_t> vStatus(16, 0);
    vStatus[0] = static_cast<uint8_t>(byBefore ^ 0xFF);
    ASSERT_TRUE(stranger.SendTo(addrLink, Frame(0x81, vStatus)));

    // An answer longer than the receive size is dropped; the read stays pending.
    ASSERT_EQ(rig.func.ReadBlock(0x1000, 4096), 1);
    ASSERT_TRUE(rig.sim.WaitForCommand(0x0A, g_nReadAllEntries + 1, 2s));
    // The status request queued behind it goes out only after a timeout; instead, a frame the
    // controller sends on its own shows that the receive loop still runs.
    ASSERT_EQ(rig.sim.InjectUnsolicited(0x84, {0x5A}), 1);
    ASSERT_TRUE(rig.session.RunUntil(
        [&]
        {
            auto lock = rig.func.LockInfo();
            return rig.func.GetConfig()->byStatus[24] == 0x5A;
        },
        2s));
    {
        auto lock = rig.func.LockInfo();
        EXPECT_EQ(rig.func.GetConfig()->byLiveStatus[0], byBefore);
    }
    EXPECT_EQ(rig.sock.GetRecvLoopState(), CWinSockWrapper::RECVLOOP_RUNNING);
    EXPECT_TRUE(rig.func.IsReady());
}
} // namespace
