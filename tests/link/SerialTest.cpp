/*
 * Drives the serial side of the link against pseudo-terminals: the port opens the slave path while
 * the test holds the other end, reads what was sent and plays the controller. The tests climb from
 * the bare port (opening, line settings, raw bytes) to the transport built on it (tracing,
 * keep-alive, hang-up), then to port listing and the connect search. What callbacks record is
 * atomic or behind a mutex, and the tests wait for it with a time limit. The trace sink is
 * process-wide, so a scope object installs and removes it.
 */
#include "link/KordexComm.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/DebugTrace.h"
#include "tests/link/LinkTestUtil.h"

namespace
{
using namespace LinkTest;

// A port that reports what reached its receive buffer.
class CRecordingPort : public CSerialPort
{
public:
    // Closes here rather than leaving it to the base destructor: by then the counters below are
    // gone and a virtual call no longer reaches this class's OnRxData.
    ~CRecordingPort() override { Close(); }
    std::atomic<size_t> m_nLastSize{0};
    std::atomic<int> m_nRxCalls{0};

protected:
    void OnRxData(size_t nSize) override
    {
        m_nLastSize = nSize;
        ++m_nRxCalls;
    }
};

// Separates a path that cannot be opened from one that opens but refuses the line settings:
// /dev/null opens, yet is no terminal, and 12345 is not one of the standard line rates.
TEST(LinkSerialPort, CreateReportsWhyThePortDidNotOpen)
{
    CPty pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    const struct
    {
        const char* pszName;
        std::string strPath;
        uint32_t dwBaud;
        int nResult;
    } aCases[] = {
        {"no path", "", 115200, CSerialPort::CREATE_OPEN_FAILED},
        {"missing device", "/nonexistent/ttyUSB9", 115200, CSerialPort::CREATE_OPEN_FAILED},
        {"not a terminal", "/dev/null", 115200, CSerialPort::CREATE_SETTINGS_REFUSED},
        {"rate the line cannot take", pty.SlavePath(), 12345, CSerialPort::CREATE_SETTINGS_REFUSED},
        {"terminal", pty.SlavePath(), 115200, CSerialPort::CREATE_OK},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        CSerialPort port;
        port.SetPort(c.strPath);
        port.SetLine(c.dwBaud);
        EXPECT_EQ(port.Create(), c.nResult);
        // A port whose settings were refused had already been opened, so this also checks that the
        // failed Create leaves nothing open.
        EXPECT_EQ(port.IsOpen(), c.nResult == CSerialPort::CREATE_OK);
    }
}

TEST(LinkSerialPort, PortIsOpenedExclusively)
{
    CPty pty;
    CSerialPort first;
    CSerialPort second;
    first.SetPort(pty.SlavePath());
    second.SetPort(pty.SlavePath());
    ASSERT_EQ(first.Create(), CSerialPort::CREATE_OK);
    EXPECT_EQ(second.Create(), CSerialPort::CREATE_OPEN_FAILED);
    first.Close();
    EXPECT_EQ(second.Create(), CSerialPort::CREATE_OK) << "free again after Close";
}

TEST(LinkSerialPort, LineIsEightNoneOneWithoutFlowControlAtEachRate)
{
    CPty pty;
    // Walks the transport's own rate table, so a rate added there is tested too. It then needs a
    // case in the switch below, or it is compared with B9600 and fails.
    for (const uint32_t dwBaud : CKordexComm::s_adwBaudRates)
    {
        SCOPED_TRACE(dwBaud);
        CSerialPort port;
        port.SetPort(pty.SlavePath());
        port.SetLine(dwBaud);
        ASSERT_EQ(port.Create(), CSerialPort::CREATE_OK);
        const termios tio = pty.SlaveSettings();
        speed_t expected = B0;
        switch (dwBaud)
        {
        case 115200:
            expected = B115200;
            break;
        case 57600:
            expected = B57600;
            break;
        case 38400:
            expected = B38400;
            break;
        case 19200:
            expected = B19200;
            break;
        default:
            expected = B9600;
            break;
        }
        EXPECT_EQ(cfgetospeed(&tio), expected);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
        // Canonical mode would hold bytes back until a line end, which a binary frame need not
        // contain, and echo would send the controller's own bytes back to it.
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    }
}

TEST(LinkSerialPort, QueuedFrameGoesOutAndReceivedBytesArePassedOn)
{
    CPty pty;
    CRecordingPort port;
    port.SetPort(pty.SlavePath());
    // The temporary vector lives until the end of the full expression, so the pointer is valid for
    // the length of the call and no longer.
    EXPECT_EQ(port.Queue(1, 3, std::vector<uint8_t>{1, 2, 3}.data(), 0), 0) << "not open yet";
    ASSERT_EQ(port.Create(), CSerialPort::CREATE_OK);
    const std::vector<uint8_t> vFrame = Frame(0x42);
    ASSERT_EQ(port.Queue(0x02, static_cast<int>(vFrame.size()), vFrame.data(), 0), 1);
    EXPECT_EQ(pty.Read(2s, vFrame.size()), vFrame);

    // Three bytes are less than a whole frame, which shows that the port hands on raw bytes
    // without waiting for a complete one.
    ASSERT_TRUE(pty.Write({0xFA, 0x13, 0x80}));
    // Polls for at most 200 * 10 ms = 2 s, because the bytes arrive independently of this thread;
    // the checks below report a timeout.
    for (int i = 0; i < 200 && port.m_nLastSize.load() < 3; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(port.m_nLastSize.load(), 3u);
    EXPECT_EQ(port.RxBuffer().Size(), 3u);
    port.Close();
    EXPECT_EQ(port.RxBuffer().Size(), 0u) << "Close empties the receive buffer";
}

// The trace sink is a plain function: it collects into this list.
std::mutex g_mtxTrace;
std::string g_strTrace;
void CollectTrace(std::string_view sv)
{
    std::lock_guard<std::mutex> lock(g_mtxTrace);
    g_strTrace += sv;
}

// Collects the trace for one scope. The sink is set before tracing is enabled and removed after it
// is disabled, so enabled tracing has a sink throughout; the constructor's Take drops text left by
// an earlier test.
class CTraceScope
{
public:
    CTraceScope()
    {
        Trace::SetSink(&CollectTrace);
        Trace::SetEnabled(true);
        Take();
    }
    ~CTraceScope()
    {
        Trace::SetEnabled(false);
        Trace::SetSink(nullptr);
    }
    static std::string Take()
    {
        std::lock_guard<std::mutex> lock(g_mtxTrace);
        // Fetches and empties the text under one lock, so no line is lost or returned twice, and
        // each case sees what was traced since the previous Take.
        return std::exchange(g_strTrace, std::string());
    }
};

TEST(LinkSerialTransport, TxDTracesAllButKeepAlivesAndZeroPayloads)
{
    CPty pty;
    CKordexComm comm;
    comm.SetPort(pty.SlavePath());
    ASSERT_EQ(comm.Create(), CSerialPort::CREATE_OK);
    // Declared after Create, so the opening is not collected, and destroyed before comm, so
    // tracing is off again when the port goes away.
    CTraceScope trace;
    const struct
    {
        const char* pszName;
        std::vector<uint8_t> vFrame;
        int nMsg;
        bool bTraced;
    } aCases[] = {
        {"connect", Frame(0x50, {0x01}), 0x10, true},
        {"identity request", Frame(0x45), 0x05, true},
        {"keep-alive", Frame(0x40, {0x00}), 0x00, false},
        {"factory reset is a 0x40 command too", Frame(0x40, {0x03}), 0x00, false},
        {"disconnect", Frame(0x50, {0x00}), 0x10, false},
        {"too short", {0xFA, 0x13, 0x45}, 0x05, false},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // The result is 1 for untraced frames as well: the filter affects the trace and not the
        // sending.
        EXPECT_EQ(comm.TxD(c.nMsg, static_cast<int>(c.vFrame.size()), c.vFrame.data(), 0), 1);
        const std::string strTrace = CTraceScope::Take();
        EXPECT_EQ(strTrace.find("CKordexComm::TxD [") != std::string::npos, c.bTraced) << strTrace;
    }
    // The fields are message number, length in decimal, then the bytes and the command's name. The
    // message number is the command less 0x40 (0x50 gives 0x10), and the checksum is the sum of
    // the bytes between the start byte and itself: 0x13 + 0x50 + 0x01 = 0x64.
    const std::string strExpected = "CKordexComm::TxD [0x10][006] >> FA 13 50 01 64 FB | connect\n";
    const std::vector<uint8_t> vConnect = Frame(0x50, {0x01});
    comm.TxD(0x10, 6, vConnect.data(), 0);
    const std::string strTrace = CTraceScope::Take();
    EXPECT_NE(strTrace.find(strExpected), std::string::npos) << strTrace;
}

TEST(LinkSerialTransport, KeepAliveWhenIdle)
{
    CPty pty;
    CKordexComm comm;
    comm.SetPort(pty.SlavePath());
    ASSERT_EQ(comm.Create(), CSerialPort::CREATE_OK);
    // No connect was sent, so 30 ms without traffic is enough to trigger the keep-alive; the 3 s
    // below merely allow for a busy machine.
    comm.SetIdleLimit(30);
    const std::vector<uint8_t> vKeepAlive = {0xFA, 0x13, 0x40, 0x00, 0x53, 0xFB};
    EXPECT_EQ(pty.Read(3s, 6), vKeepAlive);
}

TEST(LinkSerialTransport, UnpluggedPortIsReportedOnceAndClosesWithoutHanging)
{
    auto pPty = std::make_unique<CPty>();
    // Declared before comm, which keeps a pointer to it, so that it outlives comm.
    CRecorder recorder;
    CKordexComm comm(nullptr, &recorder);
    comm.SetPort(pPty->SlavePath());
    ASSERT_EQ(comm.Create(), CSerialPort::CREATE_OK);
    // Closing the master end hangs up the slave, which is how a pulled adapter looks to the port.
    pPty->CloseMaster();
    EXPECT_TRUE(recorder.WaitFor('L', 0, 1, 3s));
    comm.Close();
    EXPECT_FALSE(comm.IsOpen());
    // Counted after Close, so a second notice raised by the closing itself would be caught too.
    EXPECT_EQ(recorder.Count('L', 0), 1u);
}

TEST(LinkSerialEnumeration, PresentPortsInNaturalOrderWithCountChange)
{
    CPty pty;
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kordex-link-enum-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string strTen = (dir / "ttyX10").string();
    const std::string strTwo = (dir / "ttyX2").string();
    const std::string strFile = (dir / "ttyX3").string();
    std::filesystem::create_symlink(pty.SlavePath(), strTen);
    std::filesystem::create_symlink(pty.SlavePath(), strTwo);
    {
        std::ofstream(strFile) << "not a device";
    }
    {
        // Four candidates go in and two come out: ttyX1 does not exist and ttyX3 is a plain file.
        // Natural order compares the numbers, so ttyX2 precedes ttyX10, where plain string order
        // would reverse them. Both links lead to the same terminal and are still listed
        // separately.
        CPortSourceScope scope({strTen, (dir / "ttyX1").string(), strFile, strTwo});
        EXPECT_EQ(CSerialPort::EnumeratePortPaths(), (std::vector<std::string>{strTwo, strTen}));
        // Listed a second time so that the last two counts are both 2; before that, the comparison
        // would depend on what an earlier test had listed.
        EXPECT_EQ(CSerialPort::EnumeratePortPaths().size(), 2u);
        EXPECT_FALSE(CSerialPort::PortCountChanged());
        std::filesystem::remove(strTen);
        EXPECT_EQ(CSerialPort::EnumeratePortPaths(), (std::vector<std::string>{strTwo}));
        EXPECT_TRUE(CSerialPort::PortCountChanged());
        ::setenv("KORDEX_SERIAL_EXTRA", pty.SlavePath().c_str(), 1);
        // One path is left in the source and the environment adds one, which makes 2. The variable
        // holds for the whole process, hence the unset right after.
        EXPECT_EQ(CSerialPort::EnumeratePortPaths().size(), 2u) << "the environment adds paths";
        ::unsetenv("KORDEX_SERIAL_EXTRA");
    }
    std::filesystem::remove_all(dir);
}

// The search order, driven step by step as the owner does when an attempt fails (no waiting
// for real timeouts here).
class CLinkSerialSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_func.SetNotify(&m_recorder);
        m_func.AttachSerial(&m_comm);
    }
    void TearDown() override
    {
        // Closes while the link is still attached, then detaches, so that m_func holds no pointer
        // to m_comm when the members are destroyed.
        m_comm.Close();
        m_func.AttachSerial(nullptr);
    }
    std::pair<std::string, uint32_t> Attempt() { return {m_comm.GetPort(), m_comm.GetBaud()}; }

    CRecorder m_recorder;
    CKordexFunc m_func;
    // Last on purpose: it is given the addresses of the two members above, so it is built after
    // them and destroyed before them.
    CKordexComm m_comm{&m_func, &m_recorder};
};

TEST_F(CLinkSerialSearch, FixedPortTriesTheRemainingRatesThenReportsNotFound)
{
    CPty pty;
    const std::vector<uint8_t> vConnect = {0xFA, 0x13, 0x50, 0x01, 0x64, 0xFB};
    const struct
    {
        int nStartIndex;
        std::vector<uint32_t> vRates;
    } aCases[] = {
        {0, {115200, 57600, 38400, 19200, 9600}},
        {2, {38400, 19200, 9600}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nStartIndex);
        m_recorder.Clear();
        m_comm.SetBaudIndex(c.nStartIndex);
        std::vector<uint32_t> vTried;
        int nResult = m_comm.StartSearch(pty.SlavePath());
        // The limit of 10 is above the five possible rates and ends the loop should the search
        // fail to stop.
        while (nResult == 1 && vTried.size() < 10)
        {
            EXPECT_TRUE(m_comm.IsOpen());
            EXPECT_EQ(m_comm.GetPort(), pty.SlavePath());
            vTried.push_back(m_comm.GetBaud());
            // Reading the frame also drains the terminal, so the next attempt is checked against
            // its own connect.
            EXPECT_EQ(pty.Read(2s, vConnect.size()), vConnect) << "each attempt sends connect";
            nResult = m_comm.OnConnectTimeout();
        }
        EXPECT_EQ(nResult, 0);
        EXPECT_EQ(vTried, c.vRates);
        EXPECT_EQ(m_recorder.Count('T', KMSG_CONNECT), 1u) << "not found, once";
        // Giving up puts the index back to the first rate, so a later search does not begin at the
        // last one; the next case therefore sets its own start.
        EXPECT_EQ(m_comm.GetBaudIndex(), 0);
        EXPECT_FALSE(m_comm.IsOpen());
    }
}

TEST_F(CLinkSerialSearch, AutomaticSearchCyclesPortsThenRatesAndNeverGivesUp)
{
    CPty ptyA;
    CPty ptyB;
    std::vector<std::string> vPorts = {ptyA.SlavePath(), ptyB.SlavePath()};
    CPortSourceScope scope(vPorts);
    // Takes the paths back in listing order, which is the order the search follows and may differ
    // from the order the terminals were created in.
    vPorts = CSerialPort::EnumeratePortPaths();
    ASSERT_EQ(vPorts.size(), 2u);
    m_comm.SetBaudIndex(3);
    ASSERT_EQ(m_comm.StartSearch(""), 1);
    EXPECT_TRUE(m_comm.IsAutomaticSearch());
    // StartSearch makes the first attempt itself, so with five timeouts there are six: two ports
    // at each of three rates. The index runs 3, 4 and then wraps to 0, giving 19200, 9600 and
    // 115200.
    std::vector<std::pair<std::string, uint32_t>> vTried = {Attempt()};
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_EQ(m_comm.OnConnectTimeout(), 1);
        vTried.push_back(Attempt());
    }
    const std::vector<std::pair<std::string, uint32_t>> vExpected = {
        {vPorts[0], 19200}, {vPorts[1], 19200},  {vPorts[0], 9600},
        {vPorts[1], 9600},  {vPorts[0], 115200}, {vPorts[1], 115200},
    };
    EXPECT_EQ(vTried, vExpected);
    EXPECT_EQ(m_recorder.Count('T', KMSG_CONNECT), 0u);
}

TEST_F(CLinkSerialSearch, NothingToOpenArmsTheRetryDelay)
{
    CPortSourceScope scope({});
    // With no port at all the search still counts as running (1) and arms the delay instead of an
    // attempt. The recorder is not cleared in between, so the next timeout brings the count to 2.
    ASSERT_EQ(m_comm.StartSearch(""), 1);
    EXPECT_EQ(m_recorder.Count('S', CKordexComm::s_nRetryDelayMs), 1u);
    ASSERT_EQ(m_comm.OnConnectTimeout(), 1);
    EXPECT_EQ(m_recorder.Count('S', CKordexComm::s_nRetryDelayMs), 2u);
    m_comm.StopSearch();
    EXPECT_EQ(m_comm.OnConnectTimeout(), 0) << "a stopped search does not go on";

    // A fixed port that cannot be opened: the retry moves on to the next rate.
    m_recorder.Clear();
    m_comm.SetBaudIndex(0);
    ASSERT_EQ(m_comm.StartSearch("/nonexistent/ttyUSB7"), 1);
    EXPECT_EQ(m_recorder.Count('S', CKordexComm::s_nRetryDelayMs), 1u);
    ASSERT_EQ(m_comm.OnConnectTimeout(), 1);
    EXPECT_EQ(m_comm.GetBaudIndex(), 1);
}
} // namespace
