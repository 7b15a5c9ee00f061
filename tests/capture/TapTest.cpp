// The frame tap, the traffic ring and the capture packets.
#include <arpa/inet.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/CaptureFile.h"
#include "link/FrameRing.h"
#include "link/KordexComm.h"
#include "link/KordexSock.h"
#include "link/LinkSession.h"
#include "protocol/FrameDecode.h"
#include "protocol/KordexFrame.h"
#include "tools/kordex-sim/KordexSim.h"

using namespace std::chrono_literals;

namespace
{
stTAPFRAME Frame(std::vector<uint8_t> vBytes, int64_t nTimeUs = 1)
{
    stTAPFRAME frame;
    frame.nTimeUs = nTimeUs;
    frame.vBytes = std::move(vBytes);
    return frame;
}

// Collects every piece the tap reports.
struct stCOLLECT : IFrameObserver
{
    std::vector<stTAPFRAME> vFrames;
    void OnTapFrame(const stTAPFRAME& frame) override { vFrames.push_back(frame); }
};
} // namespace

// A session of any length keeps the latest frames only: both bounds hold and the numbering
// tells how many went before.
TEST(FrameRing, AMillionFramesStayWithinTheBounds)
{
    CFrameRing ring(1000, 64 << 10);
    const std::vector<uint8_t> vSmall = KordexFrame::Build(0x40, {0x00});
    for (int i = 0; i < 1000000; ++i)
        ring.OnTapFrame(Frame(vSmall, i));
    EXPECT_EQ(ring.End(), 1000000u);
    EXPECT_EQ(ring.First(), 1000000u - 1000);
    EXPECT_EQ(ring.Dropped(), 1000000u - 1000);
    stTAPFRAME frame;
    ASSERT_TRUE(ring.Get(ring.End() - 1, frame));
    EXPECT_EQ(frame.nTimeUs, 999999);
    EXPECT_FALSE(ring.Get(ring.First() - 1, frame)) << "dropped frames are gone";

    // Big frames: the byte bound drops the oldest first.
    for (int i = 0; i < 100; ++i)
        ring.OnTapFrame(Frame(std::vector<uint8_t>(8000, 0x55)));
    EXPECT_LE(ring.HeldBytes(), size_t(64 << 10));
    EXPECT_EQ(ring.End() - ring.First(), size_t(64 << 10) / 8000);

    ring.Clear();
    EXPECT_EQ(ring.First(), ring.End());
    EXPECT_TRUE(ring.Copy(0, ring.End()).empty());
}

// The serial stream: a frame split over reads is one piece stamped with its first byte; a cut
// frame shows up once the line falls silent, and the frame after it keeps its own row.
TEST(FrameTap, SerialStreamIsCutIntoFramesWithTheFirstByteTime)
{
    CFrameTap tap;
    stCOLLECT collect;
    tap.AddObserver(&collect);
    CTapStream stream;
    stTAPFRAME head;
    head.eLink = ETapLink::Serial;
    head.eDir = ETapDir::Received;
    const std::vector<uint8_t> vAnswer = {0xFA, 0x13, 0x90, 0x01, 0x24, 0xFB};
    auto Feed = [&](int64_t nUs, std::vector<uint8_t> v)
    {
        head.nTimeUs = nUs;
        stream.Feed(tap, head, v.data(), v.size());
    };
    Feed(1000, {0xFA, 0x13, 0x90});
    Feed(2000, {0x01, 0x24, 0xFB, 0xFA, 0x13});
    Feed(3000, {0x80, 0x00});
    // Silence, then a new frame: the cut 0x80 answer is reported as it is.
    Feed(3000 + CTapStream::s_nGapUs, vAnswer);
    tap.RemoveObserver(&collect);
    ASSERT_EQ(collect.vFrames.size(), 3u);
    EXPECT_EQ(collect.vFrames[0].vBytes, vAnswer);
    EXPECT_EQ(collect.vFrames[0].nTimeUs, 1000);
    EXPECT_EQ(collect.vFrames[1].vBytes, (std::vector<uint8_t>{0xFA, 0x13, 0x80, 0x00}));
    EXPECT_EQ(collect.vFrames[1].nTimeUs, 2000);
    const auto desc = FrameDecode::Describe(collect.vFrames[1].vBytes.data(), 4);
    EXPECT_EQ(desc.Verdict(), "wrong length (should be 6), bad end byte, bad checksum (should be 13)");
    EXPECT_EQ(collect.vFrames[2].vBytes, vAnswer);
    EXPECT_EQ(collect.vFrames[2].nTimeUs, 3000 + CTapStream::s_nGapUs);
}

// The network link reports each datagram with the session's addresses and ports.
TEST(FrameTap, NetworkLinkReportsTheSessionsFrames)
{
    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    ASSERT_GT(nPort, 0);
    CFrameRing ring;
    CFrameTap::Process().AddObserver(&ring);
    CKordexFunc func;
    CKordexComm comm;
    CKordexSock sock;
    CLinkSession session{func, &comm, &sock};
    ASSERT_EQ(session.ConnectNetwork("127.0.0.1:" + std::to_string(nPort), 10s),
              CLinkSession::RESULT_READY);
    session.Close();
    CFrameTap::Process().RemoveObserver(&ring);

    const std::vector<stTAPFRAME> vFrames = ring.Copy(ring.First(), ring.End());
    ASSERT_GE(vFrames.size(), 4u);
    EXPECT_EQ(vFrames[0].vBytes, KordexFrame::Build(0x50, {0x01}));
    EXPECT_EQ(vFrames[0].eDir, ETapDir::Sent);
    const uint32_t dwLoopback = INADDR_LOOPBACK;
    EXPECT_EQ(vFrames[0].dwSrcIp, dwLoopback);
    EXPECT_EQ(vFrames[0].dwDstIp, dwLoopback);
    EXPECT_EQ(vFrames[0].wDstPort, nPort);
    const uint16_t wLocal = vFrames[0].wSrcPort;
    EXPECT_NE(wLocal, 0);
    size_t nReceived = 0;
    for (const stTAPFRAME& frame : vFrames)
    {
        EXPECT_EQ(frame.eLink, ETapLink::Udp);
        const bool bSent = frame.eDir == ETapDir::Sent;
        EXPECT_EQ(bSent ? frame.wSrcPort : frame.wDstPort, wLocal);
        EXPECT_EQ(bSent ? frame.wDstPort : frame.wSrcPort, nPort);
        EXPECT_TRUE(FrameDecode::Describe(frame.vBytes.data(), frame.vBytes.size()).IsGood());
        nReceived += !bSent;
        EXPECT_GE(frame.nTimeUs, vFrames[0].nTimeUs) << "in the order they were seen";
    }
    EXPECT_GE(nReceived, size_t(g_nReadAllEntries));
    // The disconnect is one of the last (its answer may still have come in).
    const auto vDisconnect = KordexFrame::Build(0x50, {0x00});
    EXPECT_TRUE(vFrames.back().vBytes == vDisconnect ||
                vFrames[vFrames.size() - 2].vBytes == vDisconnect);
}

// The packets of a capture file: a valid IPv4/UDP packet, or the direction byte and the bytes.
TEST(CaptureFile, PacketsCarryAddressesOrDirection)
{
    stTAPFRAME frame = Frame({0xFA, 0x13, 0x45, 0x58, 0xFB});
    frame.dwSrcIp = 0x7F000001;
    frame.dwDstIp = 0x7F000002;
    frame.wSrcPort = 40000;
    frame.wDstPort = 65535;
    const std::vector<uint8_t> v = CCaptureFile::Packet(frame, false, 7);
    ASSERT_EQ(v.size(), 20u + 8 + 5);
    uint32_t dwSum = 0;
    for (size_t i = 0; i < 20; i += 2)
        dwSum += uint32_t(v[i]) << 8 | v[i + 1];
    while (dwSum >> 16)
        dwSum = (dwSum & 0xFFFF) + (dwSum >> 16);
    EXPECT_EQ(dwSum, 0xFFFFu) << "header checksum";
    EXPECT_EQ(v[9], 17);
    EXPECT_EQ((std::vector<uint8_t>(v.begin() + 12, v.begin() + 28)),
              (std::vector<uint8_t>{127, 0, 0, 1, 127, 0, 0, 2, 0x9C, 0x40, 0xFF, 0xFF, 0, 13,
                                    v[26], v[27]}));
    EXPECT_EQ((std::vector<uint8_t>(v.begin() + 28, v.end())), frame.vBytes);

    const struct
    {
        ETapDir eDir;
        bool bController;
        uint8_t byDirection;
    } aCases[] = {
        {ETapDir::Sent, false, CCaptureFile::s_byToController},
        {ETapDir::Received, false, CCaptureFile::s_byFromController},
        {ETapDir::Sent, true, CCaptureFile::s_byFromController},
        {ETapDir::Received, true, CCaptureFile::s_byToController},
    };
    frame.eLink = ETapLink::Serial;
    for (const auto& c : aCases)
    {
        frame.eDir = c.eDir;
        const std::vector<uint8_t> vSerial = CCaptureFile::Packet(frame, c.bController);
        ASSERT_EQ(vSerial.size(), 6u);
        EXPECT_EQ(vSerial[0], c.byDirection);
    }
}
