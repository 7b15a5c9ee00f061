// The bytes on the wire, pinned: a full export, an import and a firmware upload against the
// simulator, every frame in both directions, together with the files they leave behind, are
// compared byte for byte with the recordings in golden/. The links wait out each frame's own
// reply timeout, so a busy machine cannot make them repeat a frame early. A change in how the
// programs build, cut, name or dispatch frames must leave these untouched.
//
// To record anew (only when the wire is meant to change):
//   KORDEX_WIRE_RECORD=1 ctest -R Wire
// writes the recordings into the source folder.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/FrameTap.h"
#include "link/SerialPort.h"
#include "protocol/FactoryDefaults.h"
#include "protocol/FrameNames.h"
#include "protocol/KordexDevice.h"
#include "protocol/LumorFrame.h"
#include "protocol/KordexFrame.h"
#include "protocol/KordexInfo.h"
#include "tests/ctl/CtlTestUtil.h"
#include "tests/support/TestZip.h"
#include "tests/link/LinkTimingUtil.h"
#include "tools/kordex-sim/KordexSim.h"

#ifndef KORDEX_WIRE_GOLDEN
#error "KORDEX_WIRE_GOLDEN names the folder of the recordings"
#endif

namespace
{
using CtlTest::CTempDir;
using CtlTest::ReadText;

// Every piece the simulator sends or receives, one line each: "> " from the utility side to
// the controller, "< " back, then the bytes in hex.
class CWireLog : public IFrameObserver
{
public:
    void OnTapFrame(const stTAPFRAME& frame) override
    {
        {
            std::lock_guard lock(m_mtx);
            m_vFrames.push_back(frame);
        }
        m_cvFrame.notify_all();
    }
    // The program has ended when its last datagram (the disconnect) may still be on its way to
    // the simulator: waits until nPieces were seen, at most 10 s.
    void WaitForPieces(size_t nPieces) const
    {
        std::unique_lock lock(m_mtx);
        m_cvFrame.wait_for(lock, std::chrono::seconds(10),
                           [&] { return m_vFrames.size() >= nPieces; });
    }
    // UDP: one line per datagram piece, in order.
    std::string Lines() const
    {
        std::lock_guard lock(m_mtx);
        std::string str;
        for (const stTAPFRAME& frame : m_vFrames)
            str += (frame.eDir == ETapDir::Received ? "> " : "< ") + Hex(frame.vBytes) + "\n";
        return str;
    }
    // Serial: how the stream is cut into pieces depends on timing, so each direction is one
    // stream of bytes, 32 a line.
    std::string Streams() const
    {
        std::lock_guard lock(m_mtx);
        std::vector<uint8_t> vIn, vOut;
        for (const stTAPFRAME& frame : m_vFrames)
        {
            auto& v = frame.eDir == ETapDir::Received ? vIn : vOut;
            v.insert(v.end(), frame.vBytes.begin(), frame.vBytes.end());
        }
        return Wrapped("> ", vIn) + Wrapped("< ", vOut);
    }

    static std::string Hex(const std::vector<uint8_t>& v)
    {
        std::string str;
        char sz[4];
        for (size_t i = 0; i < v.size(); ++i)
        {
            std::snprintf(sz, sizeof(sz), i == 0 ? "%02X" : " %02X", v[i]);
            str += sz;
        }
        return str;
    }

private:
    static std::string Wrapped(const char* pszDir, const std::vector<uint8_t>& v)
    {
        std::string str;
        for (size_t i = 0; i < v.size(); i += 32)
            str +=
                pszDir +
                Hex(std::vector<uint8_t>(v.begin() + i, v.begin() + std::min(v.size(), i + 32))) +
                "\n";
        return str;
    }
    mutable std::mutex m_mtx;
    mutable std::condition_variable m_cvFrame;
    std::vector<stTAPFRAME> m_vFrames;
};

// Compares a text with its recording, or records it when asked to.
void ExpectRecorded(const std::string& strName, const std::string& strText)
{
    const std::filesystem::path path = std::filesystem::path(KORDEX_WIRE_GOLDEN) / strName;
    if (std::getenv("KORDEX_WIRE_RECORD") != nullptr)
    {
        std::ofstream(path, std::ios::binary) << strText;
        return;
    }
    const std::string strGolden = ReadText(path.string());
    ASSERT_FALSE(strGolden.empty()) << "no recording " << path;
    if (strGolden == strText)
        return;
    // The first line that differs says where.
    std::istringstream a(strGolden), b(strText);
    std::string strA, strB;
    for (int nLine = 1;; ++nLine)
    {
        const bool bA = static_cast<bool>(std::getline(a, strA));
        const bool bB = static_cast<bool>(std::getline(b, strB));
        if (!bA && !bB)
            break;
        if (strA != strB || bA != bB)
        {
            ADD_FAILURE() << strName << " differs at line " << nLine << "\nrecorded: " << strA
                          << "\nnow:      " << strB;
            return;
        }
    }
}

// A network exchange against its recording, once every piece the recording holds had time to
// arrive.
void ExpectRecordedFrames(const std::string& strName, const CWireLog& log)
{
    if (std::getenv("KORDEX_WIRE_RECORD") == nullptr)
    {
        const std::string strGolden =
            ReadText((std::filesystem::path(KORDEX_WIRE_GOLDEN) / strName).string());
        log.WaitForPieces(
            static_cast<size_t>(std::count(strGolden.begin(), strGolden.end(), '\n')));
    }
    ExpectRecorded(strName, log.Lines());
}

std::string HostOf(const CKordexSim& sim)
{
    return "127.0.0.1:" + std::to_string(sim.UdpPort());
}

stSIMOPTIONS Options()
{
    stSIMOPTIONS options;
    options.stIdent.strName = "ROOM-W";
    // The clock would answer with the time of day.
    options.bClockUnset = true;
    return options;
}

// Every register block and area filled with bytes of a fixed pattern.
void Fill(CKordexSim& sim, uint32_t dwSeed)
{
    for (const stREGBLOCK& block : g_aRegBlocks)
        sim.WriteRegisters(block.wAddress, PatternBytes(block.wCount, dwSeed + block.wAddress));
}

std::string Dump(const CKordexSim& sim, const CTempDir& dir)
{
    EXPECT_EQ(sim.DumpState(dir / "dump.env"), 1);
    return ReadText(dir / "dump.env");
}

struct stTAPPED
{
    explicit stTAPPED(CKordexSim& sim) : m_sim(sim) { m_sim.Tap().AddObserver(&log); }
    ~stTAPPED() { m_sim.Tap().RemoveObserver(&log); }
    CWireLog log;

private:
    CKordexSim& m_sim;
};
} // namespace

TEST(Wire, ExportOverTheNetwork)
{
    CTempDir dir("/tmp/kordex-wire-XXXXXX");
    CKordexSim sim(Options());
    ASSERT_GT(sim.StartUdp("127.0.0.1", 0), 0);
    Fill(sim, 7);
    stTAPPED tap(sim);
    const auto run = CtlTest::RunCtl({"--host", HostOf(sim), "-q", "export", dir / "a.env"},
                                     LinkTest::Unhurried());
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    ExpectRecordedFrames("export-udp.frames", tap.log);
    ExpectRecorded("export.env", ReadText(dir / "a.env"));
}

TEST(Wire, ImportOverTheNetwork)
{
    CTempDir dir("/tmp/kordex-wire-XXXXXX");
    {
        CKordexSim source(Options());
        ASSERT_GT(source.StartUdp("127.0.0.1", 0), 0);
        Fill(source, 11);
        ASSERT_EQ(source.DumpState(dir / "source.env"), 1);
    }
    CKordexSim sim(Options());
    ASSERT_GT(sim.StartUdp("127.0.0.1", 0), 0);
    stTAPPED tap(sim);
    const auto run =
        CtlTest::RunCtl({"--host", HostOf(sim), "-q", "import", dir / "source.env", "--network"},
                        LinkTest::Unhurried());
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    ExpectRecordedFrames("import-udp.frames", tap.log);
    ExpectRecorded("import-dump.env", Dump(sim, dir));
}

TEST(Wire, FirmwareOverTheNetwork)
{
    CTempDir dir("/tmp/kordex-wire-XXXXXX");
    setenv("ORVENT_DATA_DIR", (dir / "data").c_str(), 1);
    CKordexSim sim(Options());
    ASSERT_GT(sim.StartUdp("127.0.0.1", 0), 0);
    const auto vImage = PatternBytes(5000, 3);
    ASSERT_TRUE(WriteTestZip(dir / "fw.zip", {{"ORVENT.KORDEX_v2.6.0.1.bin", vImage, true}}));
    stTAPPED tap(sim);
    const auto run = CtlTest::RunCtl({"--host", HostOf(sim), "-q", "firmware", dir / "fw.zip"},
                                     LinkTest::Unhurried());
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(sim.FirmwareImage(), vImage);
    ExpectRecordedFrames("firmware-udp.frames", tap.log);
}

TEST(Wire, ExportOverTheSerialLink)
{
    CTempDir dir("/tmp/kordex-wire-XXXXXX");
    CKordexSim sim(Options());
    Fill(sim, 5);
    const std::string strPty = sim.StartPty();
    ASSERT_FALSE(strPty.empty());
    const stSerialPortSource oldSource = CSerialPort::GetPortSource();
    CSerialPort::SetPortSource({false, {strPty}});
    stTAPPED tap(sim);
    const auto run =
        CtlTest::RunCtl({"--serial", strPty, "-q", "export", dir / "s.env"}, LinkTest::Unhurried());
    CSerialPort::SetPortSource(oldSource);
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    ExpectRecorded("export-serial.stream", tap.log.Streams());
    ExpectRecorded("export-serial.env", ReadText(dir / "s.env"));
}

// What is derived from the command table: every code's name and lengths on both sides, and the
// captures' dissector generated at build time.
TEST(Wire, NamesLengthsAndTheDissector)
{
    std::string str;
    char sz[160];
    for (int n = 0; n < 256; ++n)
    {
        const auto by = static_cast<uint8_t>(n);
        const FrameNames::stCOMMAND* pController =
            FrameNames::Find(FrameNames::EProto::Controller, by);
        const FrameNames::stCOMMAND* pAgent = FrameNames::Find(FrameNames::EProto::Agent, by);
        const char* pszSystem = FrameNames::SystemCodeName(by);
        std::snprintf(sz, sizeof(sz),
                      "%02X request %d answer %d controller %s/%d/%d agent %s/%d/%d system %s\n", n,
                      KordexFrame::RequestLength(by), KordexFrame::ResponseLength(by),
                      pController ? pController->pszName : "-",
                      pController ? pController->wLength : 0,
                      pController ? pController->byCountAt : 0, pAgent ? pAgent->pszName : "-",
                      pAgent ? pAgent->wLength : 0, pAgent ? pAgent->byCountAt : 0,
                      pszSystem ? pszSystem : "-");
        str += sz;
    }
    ExpectRecorded("names.txt", str);
    ExpectRecorded("kordex.lua", ReadText(KORDEX_WIRE_DISSECTOR));
}

// The controller model's answers to every command it knows (the system codes, live commands,
// queries and the agent side included), the reports it sends on its own afterwards, and the
// factory register space, from a unit fresh from the factory.
TEST(Wire, DeviceAnswers)
{
    CKordexDevice device({FactoryDefaults::Registers(), FactoryDefaults::Status()});
    device.SetClockUnset();
    // The motors keep running while the test lasts.
    device.SetMotorTimeScale(1000.0);
    const auto R = [](uint8_t byCommand, std::vector<uint8_t> v = {})
    { return KordexFrame::Build(byCommand, v); };
    const std::vector<std::vector<uint8_t>> vRequests = {
        R(0x50, {0x01}),
        R(0x45),
        R(0x42),
        R(0x4C),
        R(0x0A, {0x00, 0x00, 0x00, 0x00, 0x12, 0x00}),
        R(0x0A, {0x00, 0xA0, 0x00, 0x00, 0x10, 0x00}),
        R(0x0A, {0x00, 0x20, 0x00, 0x00, 0x80, 0x00}),
        R(0x0A, {0x12, 0x00, 0x00, 0x00, 0x04, 0x00}),
        R(0x0B, {0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0xC0, 0xA8}),
        R(0x0A, {0x20, 0x00, 0x00, 0x00, 0x1D, 0x00}),
        R(0x40, {0x00}),
        R(0x40, {0x05}),
        R(0x40, {0x04}),
        R(0x40, {0x13}),
        R(0x40, {0x02}),
        R(0x40, {0x03}),
        R(0x40, {0x01}),
        R(0x40, {0x7E}),
        R(0x4D, {0x18, 3, 5, 3, 14, 7, 9}),
        R(0x4C),
        R(0x4D, {0, 0, 0, 0, 0, 0, 0}),
        R(0x51, {0x01, 0x01}),
        R(0x51, {0x01, 0x81}),
        R(0x51, {0x01, 0x00}),
        R(0x52, {0x03, 0x0D}),
        R(0x52, {0x01, 0x02}),
        R(0x55, {0x01, 0x81}),
        R(0x55, {0x02, 0x80}),
        R(0x55, {0x00, 0x01}),
        R(0x55, {0x01, 0x11}),
        R(0x55, {0x01, 0x22}),
        R(0x56, {0x10, 0x00}),
        R(0x56, {0x13, 0x00}),
        R(0x56, {0x02, 0x00}),
        R(0x57, {0x05, 0x00, 0x28}),
        R(0x57, {0x00, 0x00, 0x9F}),
        R(0x57, {0x07, 0x00, 0x10}),
        R(0x5F, {0x01}),
        R(0x60, {0x01, 0x13}),
        R(0x60, {0x02, 0x21}),
        R(0x61, {0x13}),
        R(0x61, {0x21}),
        R(0x6A, {0x01, 0x05}),
        R(0x6A, {0x04, 0x02}),
        R(0x0E, {0, 0, 0, 0, 4, 0, 1, 2, 3, 4}),
        R(0x0F, {4, 0, 0, 0}),
        R(0x42),
        R(0x50, {0x00}),
    };
    std::string str;
    for (const auto& vRequest : vRequests)
    {
        str += "> " + CWireLog::Hex(vRequest) + "\n";
        for (const auto& vAnswer : device.Handle(vRequest.data(), vRequest.size()))
            str += "< " + CWireLog::Hex(vAnswer) + "\n";
        for (const auto& vReport : device.LiveReports(vRequest[2]))
            str += "< " + CWireLog::Hex(vReport) + "\n";
    }
    for (uint8_t byCode : {0x81, 0x83, 0x84})
        str += "report " + CWireLog::Hex(device.StatusReport(byCode)) + "\n";
    str += "port " + CWireLog::Hex(CKordexDevice::PortData(0x20, {0x41, 0x42})) + "\n";
    const uint8_t abyMac[6] = {0, 0, 0, 0, 0, 0};
    const std::vector<std::vector<uint8_t>> vAgent = {
        LumorFrame::BuildSearch(), LumorFrame::BuildPoll(abyMac), LumorFrame::BuildNotice(30)};
    device.SetPowerRequest(1);
    for (const auto& vFrame : vAgent)
    {
        str += "agent> " + CWireLog::Hex(vFrame) + "\n";
        for (const auto& vAnswer : device.HandleAgent(vFrame.data(), vFrame.size()))
            str += "agent< " + CWireLog::Hex(vAnswer) + "\n";
    }
    ExpectRecorded("device.answers", str);

    const auto& regs = FactoryDefaults::Registers();
    // The status block is returned by value: one copy gives both ends of the range.
    const auto aStatus = FactoryDefaults::Status();
    ExpectRecorded("factory.registers",
                   CWireLog::Hex(std::vector<uint8_t>(regs.begin(), regs.end())) + "\n" +
                       CWireLog::Hex(std::vector<uint8_t>(aStatus.begin(), aStatus.end())) + "\n");
}
