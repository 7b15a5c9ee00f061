/*
 * Runs the simulator executable as a separate process and checks it from outside: its arguments,
 * console lines, answers over UDP or a pseudo-terminal, exit status and the files it leaves.
 * CChild starts the process and holds its pid and the pipe ends. A test must first read the line
 * that announces the port or terminal, because only the child knows which one it got, and then
 * connects a client to it. It ends the child by command or signal and waits for the exit before
 * reading the dump files, which may be incomplete until then.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ConfigFile.h"
#include "tests/sim/SimTestUtil.h"

namespace
{
using SimTest::Request;
using SimTest::WriteRequest;

// The macro has to be defined by the build as a string. It must be a usable path, since execv does
// not search PATH.
std::string ProgramPath()
{
    return KORDEX_SIM_PROGRAM;
}

// The program as a child process with pipes on its standard streams. Ended only by its pid.
class CChild
{
public:
    explicit CChild(const std::vector<std::string>& vArgs)
    {
        int aIn[2], aOut[2], aErr[2];
        // Close-on-exec keeps the original pipe descriptors out of the started program. Otherwise
        // the child would hold a write end of its own standard input and would not see the end of
        // input after CloseInput.
        if (pipe2(aIn, O_CLOEXEC) || pipe2(aOut, O_CLOEXEC) || pipe2(aErr, O_CLOEXEC))
            return;
        m_pid = fork();
        if (m_pid == 0)
        {
            // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0, 1 and
            // 2 survive execv.
            dup2(aIn[0], 0);
            dup2(aOut[1], 1);
            dup2(aErr[1], 2);
            // execv takes a null-terminated array of pointers, so the strings behind them must
            // stay alive up to the call.
            std::vector<char*> vArgv;
            const std::string strProgram = ProgramPath();
            vArgv.push_back(const_cast<char*>(strProgram.c_str()));
            for (const std::string& str : vArgs)
                vArgv.push_back(const_cast<char*>(str.c_str()));
            vArgv.push_back(nullptr);
            execv(vArgv[0], vArgv.data());
            // Reached only when execv failed. _exit skips the exit handlers and stream buffers
            // copied from the test process, and 127 differs from the statuses 0 and 2 that the
            // tests expect.
            _exit(127);
        }
        // The parent drops the child's ends. While it held a write end of the output pipes, read
        // could not report end of file after the child's exit.
        close(aIn[0]);
        close(aOut[1]);
        close(aErr[1]);
        m_fdIn = aIn[1];
        m_fdOut = aOut[0];
        m_fdErr = aErr[0];
    }
    ~CChild()
    {
        // After a successful Wait the pid may belong to another process, so it must not be
        // signalled again. SIGKILL cannot be caught, which keeps the blocking waitpid short.
        if (m_pid > 0 && !m_bReaped)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_fdIn, m_fdOut, m_fdErr})
            if (fd >= 0)
                close(fd);
    }
    // The next line of standard output (or error), "" after the timeout.
    std::string ReadLine(bool bError = false, int nTimeoutMs = 5000)
    {
        // One read can bring several lines or part of one, so each stream keeps its unread rest
        // for the next call.
        std::string& strBuf = bError ? m_strErr : m_strOut;
        const auto tpEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        for (;;)
        {
            const size_t nEnd = strBuf.find('\n');
            if (nEnd != std::string::npos)
            {
                std::string strLine = strBuf.substr(0, nEnd);
                strBuf.erase(0, nEnd + 1);
                return strLine;
            }
            // The remaining time is computed again on each pass, so output without a line break
            // cannot extend the deadline.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                tpEnd - std::chrono::steady_clock::now());
            pollfd st{bError ? m_fdErr : m_fdOut, POLLIN, 0};
            // The check for zero or less comes first because poll takes a negative timeout as
            // waiting without limit.
            if (ms.count() <= 0 || poll(&st, 1, static_cast<int>(ms.count())) <= 0)
                return "";
            char sz[512];
            const ssize_t n = read(st.fd, sz, sizeof sz);
            // At end of file or on an error the result is "" as well, and an unfinished last line
            // stays in the buffer.
            if (n <= 0)
                return "";
            strBuf.append(sz, static_cast<size_t>(n));
        }
    }
    // The text is sent as it stands, so callers add the line break that ends a command.
    void Write(const std::string& str) { (void)!write(m_fdIn, str.data(), str.size()); }
    void CloseInput()
    {
        close(m_fdIn);
        // Keeps the destructor from closing the same number again, which could by then be another
        // open file.
        m_fdIn = -1;
    }
    void Signal(int nSignal) { kill(m_pid, nSignal); }
    // Exit status, or -1 when it did not end within the timeout.
    int Wait(int nTimeoutMs = 5000)
    {
        const auto tpEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        int nStatus = 0;
        while (waitpid(m_pid, &nStatus, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > tpEnd)
                return -1;
            // With no descriptors to watch, poll serves as a 10 ms pause between the checks.
            pollfd st{-1, 0, 0};
            poll(&st, 0, 10);
        }
        m_bReaped = true;
        // Death by a signal is mapped above 128: an unhandled SIGTERM (15) gives 143, so it cannot
        // pass for a clean exit with 0.
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_bReaped = false;
    int m_fdIn = -1;
    int m_fdOut = -1;
    int m_fdErr = -1;
    std::string m_strOut;
    std::string m_strErr;
};

int UdpPortOf(const std::string& strLine)
{
    const std::string strHead = "kordex-sim: udp 127.0.0.1:";
    // The line must be the head followed by digits only. The size check is needed because an empty
    // rest passes the digit search, and stoi throws on it. The "" of a timed-out ReadLine ends
    // here too and gives -1.
    if (strLine.rfind(strHead, 0) != 0 || strLine.size() == strHead.size() ||
        strLine.find_first_not_of("0123456789", strHead.size()) != std::string::npos)
        return -1;
    return std::stoi(strLine.substr(strHead.size()));
}

// Returns nCount bytes starting at the register's place in the parsed file. A file that cannot be
// read gives an empty vector, which fails the callers' comparisons.
std::vector<uint8_t> RegistersInFile(const std::string& strPath, uint32_t dwAddress, size_t nCount)
{
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    std::memset(pConfig.get(), 0, sizeof *pConfig);
    if (ConfigFile::ReadFile(strPath, nullptr, pConfig.get()) != ConfigFile::CF_OK)
        return {};
    const uint8_t* p = RegisterPtr(pConfig.get(), dwAddress);
    return std::vector<uint8_t>(p, p + nCount);
}

TEST(SimProgram, ServesUdpTakesLineCommandsAndDumpsOnQuit)
{
    SimTest::CTempDir dir;
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    CChild child({"--udp", "127.0.0.1:0", "--name", "ROOM-7", "--fw", "2.4.1.3", "--dump",
                  dir.Path("exit.cfg")});
    const int nPort = UdpPortOf(child.ReadLine());
    ASSERT_GT(nPort, 0);
    SimTest::CUdpClient client(nPort);
    const std::vector<uint8_t> vIdent = client.Exchange(Request(0x45));
    ASSERT_EQ(vIdent.size(), 53u);
    // The payload begins at index 3, after FA 13 and the code. The name is read up to its zero
    // byte, and the four version bytes follow at 23 to 26.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&vIdent[3])), "ROOM-7");
    EXPECT_EQ(std::vector<uint8_t>(&vIdent[23], &vIdent[27]), (std::vector<uint8_t>{2, 4, 1, 3}));
    ASSERT_EQ(client.Exchange(WriteRequest(0x0400, {2, 2, 2})).size(), 6u);

    // Two commands in one write check that input is split at line breaks. The first sets 0405 and
    // 0406, so the dumps show 2 2 2 from the UDP write, 3 3 which no step here wrote, and 6 6.
    child.Write("set 0405 06 06\nbogus command\n");
    EXPECT_EQ(child.ReadLine(true), "kordex-sim: unknown command: bogus command (help lists the commands)");
    child.Write("power-request 1\n");
    child.Write("dump " + dir.Path("live.cfg") + "\nquit\n");
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(RegistersInFile(dir.Path("live.cfg"), 0x0400, 7),
              (std::vector<uint8_t>{2, 2, 2, 3, 3, 6, 6}));
    EXPECT_EQ(RegistersInFile(dir.Path("exit.cfg"), 0x0400, 7),
              (std::vector<uint8_t>{2, 2, 2, 3, 3, 6, 6}));
}

TEST(SimProgram, KeepsServingAfterEndOfInputAndStopsOnSigterm)
{
    SimTest::CTempDir dir;
    const std::string strState = dir.Path("state.cfg");
    // Register 0x0040 (motor interlock) = 0x11, in a file from another controller.
    const std::string strRecord = ":0100400011AE";
    // The record reads as one byte, address 0040, type 00, data 11. Its bytes add up to 0x52, and
    // 0x100 - 0x52 is the checksum AE. Parsing it here separates a mistyped literal from a
    // simulator failure.
    ConfigFile::stHEXRECORD record;
    ASSERT_TRUE(ConfigFile::ParseRecord(strRecord, &record));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the child starts.
    std::ofstream(strState, std::ios::binary) << "/* OTHER-v2.5.1100 Configuration File */\r\n\r\n"
                                              << strRecord << "\r\n:00000001FF\r\n";

    CChild child({"--state", strState, "--udp", "127.0.0.1:0", "--firmware-out", dir.Path("fw.bin"),
                  "--dump", dir.Path("exit.cfg")});
    const int nPort = UdpPortOf(child.ReadLine());
    ASSERT_GT(nPort, 0);
    child.CloseInput();
    SimTest::CUdpClient client(nPort);
    const std::vector<uint8_t> vRead = client.Exchange(SimTest::ReadRequest(0x0040, 1));
    ASSERT_EQ(vRead.size(), 12u);
    // Three leading bytes and six payload bytes come before the data, so the single register value
    // is at index 9.
    EXPECT_EQ(vRead[9], 0x11) << "state file loaded";

    // A firmware image of 300 bytes in two blocks, then the finish.
    std::vector<uint8_t> vImage(300);
    for (size_t i = 0; i < vImage.size(); ++i)
        vImage[i] = static_cast<uint8_t>(255 - i);
    // The lengths come out as 256 and 300 - 256 = 44, so a short last block is covered.
    for (uint32_t dwOffset : {0u, 256u})
    {
        const uint16_t wLength =
            static_cast<uint16_t>(std::min<size_t>(256, vImage.size() - dwOffset));
        // Offset (four bytes) and length (two) go low byte first: the second block starts 00 01 00
        // 00 2C 00. The upper offset bytes can stay 0 for an image this small.
        std::vector<uint8_t> vPayload = {uint8_t(dwOffset), uint8_t(dwOffset >> 8), 0, 0,
                                         uint8_t(wLength),  uint8_t(wLength >> 8)};
        vPayload.insert(vPayload.end(), vImage.begin() + dwOffset,
                        vImage.begin() + dwOffset + wLength);
        ASSERT_EQ(client.Exchange(Request(0x0E, vPayload)).size(), 11u);
    }
    // 2C 01 00 00 is the total size, 0x012C = 300, low byte first.
    const std::vector<uint8_t> vEnd = client.Exchange(Request(0x0F, {0x2C, 0x01, 0, 0}));
    ASSERT_EQ(vEnd.size(), 6u);
    EXPECT_EQ(vEnd[3], 0);

    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(), 0);
    std::ifstream fw(dir.Path("fw.bin"), std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration. A missing file gives an empty vector and fails the comparison.
    const std::vector<uint8_t> vWritten((std::istreambuf_iterator<char>(fw)), {});
    EXPECT_EQ(vWritten, vImage);
    EXPECT_EQ(RegistersInFile(dir.Path("exit.cfg"), 0x0040, 1), std::vector<uint8_t>{0x11});
}

TEST(SimProgram, PseudoTerminalLineAndBadArguments)
{
    CChild child({"--pty", "--only-baud", "57600"});
    const std::string strLine = child.ReadLine();
    ASSERT_EQ(strLine.rfind("kordex-sim: pty /dev/", 0), 0u) << strLine;
    // "kordex-sim: pty " has 16 characters, so the rest is the device path. The client's rate
    // matches the one given to --only-baud.
    SimTest::CPtyClient pty(strLine.substr(16), 57600);
    ASSERT_TRUE(pty.IsOpen());
    EXPECT_EQ(pty.Exchange(Request(0x50, {1})), KordexFrame::Build(0x90, {1}));
    child.Signal(SIGINT);
    EXPECT_EQ(child.Wait(), 0);

    // Only the first entry spells out its type, from which the list's element type is deduced. The
    // cases are a missing port, a version part above 255, a loss value of 2, an option without its
    // value, an unknown option and a name of 25 characters.
    for (const std::vector<std::string>& vArgs : {std::vector<std::string>{"--udp", "127.0.0.1"},
                                                  {"--fw", "2.5.256.0"},
                                                  {"--loss", "2"},
                                                  {"--baud"},
                                                  {"--frobnicate"},
                                                  {"--name", "a name longer than twenty"}})
    {
        CChild bad(vArgs);
        // Status 2 has to come from the program itself: a failed start gives 127 and a child still
        // running gives -1.
        EXPECT_EQ(bad.Wait(), 2) << vArgs[0];
    }
}
} // namespace
