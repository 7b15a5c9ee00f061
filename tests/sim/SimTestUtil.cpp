/*
 * Builds request frames for the controller simulator and exchanges them with it over a loopback
 * UDP socket or a pseudo-terminal. Both clients append whatever arrives to their own byte stream
 * and let TakeFrame cut frames from it, so frame boundaries need not match datagrams or reads.
 * Exchange sends one request and then reads frames until one is not a report. Bytes left over
 * after a frame stay in the stream for the next receive call. Failures and timeouts come back as
 * false or an empty vector, not as exceptions.
 */
#include "tests/sim/SimTestUtil.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace SimTest
{
namespace
{
using SteadyClock = std::chrono::steady_clock;

// Clamped at 0 because poll() takes a negative timeout as "wait forever". Less than a millisecond
// left truncates to 0, which makes poll() check once without waiting.
int RemainingMs(SteadyClock::time_point tpEnd)
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(tpEnd - SteadyClock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

speed_t BaudToSpeed(int nBaud)
{
    switch (nBaud)
    {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    // 115200 has no case of its own; it and any unlisted rate end here.
    default:
        return B115200;
    }
}
} // namespace

// Address and count go out low byte first: ReadRequest(0xA000, 16) carries the payload 00 A0 00 00
// 10 00.
std::vector<uint8_t> ReadRequest(uint32_t dwAddress, uint16_t wCount)
{
    return Request(0x0A, {uint8_t(dwAddress), uint8_t(dwAddress >> 8), uint8_t(dwAddress >> 16),
                          uint8_t(dwAddress >> 24), uint8_t(wCount), uint8_t(wCount >> 8)});
}

// Same address and count layout as ReadRequest, followed by the data. The count field has 16 bits,
// so the data must not exceed 65535 bytes.
std::vector<uint8_t> WriteRequest(uint32_t dwAddress, const std::vector<uint8_t>& vData)
{
    std::vector<uint8_t> vPayload = {uint8_t(dwAddress),       uint8_t(dwAddress >> 8),
                                     uint8_t(dwAddress >> 16), uint8_t(dwAddress >> 24),
                                     uint8_t(vData.size()),    uint8_t(vData.size() >> 8)};
    vPayload.insert(vPayload.end(), vData.begin(), vData.end());
    return Request(0x0B, vPayload);
}

// In this table a command below 0x40 is answered by its code plus 0x80 (0x0A by 0x8A), and one
// from 0x40 up by its code plus 0x40 (0x6A by 0xAA). A new entry needs its answer code written
// out, since nothing here computes it.
std::vector<stCOMMAND> CommandSet()
{
    return {
        {"read block", ReadRequest(0x0000, 18), 0x8A},
        {"read end marker", ReadRequest(0xA000, 16), 0x8A},
        {"write block", WriteRequest(0x0020, {0xC0, 0xA8}), 0x8B},
        {"firmware data", Request(0x0E, {0, 0, 0, 0, 4, 0, 1, 2, 3, 4}), 0x8E},
        {"firmware end", Request(0x0F, {4, 0, 0, 0}), 0x8F},
        {"keep-alive", Request(0x40, {0x00}), 0x80},
        {"apply", Request(0x40, {0x01}), 0x80},
        {"factory shipment", Request(0x40, {0x02}), 0x80},
        {"factory reset", Request(0x40, {0x03}), 0x80},
        {"remove factory data", Request(0x40, {0x04}), 0x80},
        {"save factory data", Request(0x40, {0x05}), 0x80},
        {"HDMI chip reset", Request(0x40, {0x13}), 0x80},
        {"status", Request(0x42), 0x82},
        {"identity", Request(0x45), 0x85},
        {"clock", Request(0x4C), 0x8C},
        {"set clock", Request(0x4D, {0x18, 3, 5, 3, 14, 7, 9}), 0x8D},
        {"connect", Request(0x50, {0x01}), 0x90},
        {"disconnect", Request(0x50, {0x00}), 0x90},
        {"system power", Request(0x51, {0x01, 0x01}), 0x91},
        {"motor", Request(0x52, {0x03, 0x0D}), 0x92},
        {"projector", Request(0x55, {0x01, 0x81}), 0x95},
        {"mode", Request(0x56, {0x10, 0x00}), 0x96},
        {"audio level", Request(0x57, {0x05, 0x00, 0x28}), 0x97},
        {"saver preview", Request(0x5F, {0x01}), 0x9F},
        {"IR learning", Request(0x60, {0x01, 0x13}), 0xA0},
        {"external test", Request(0x61, {0x13}), 0xA1},
        {"HDMI route", Request(0x6A, {0x01, 0x05}), 0xAA},
    };
}

// None of these codes is an answer in CommandSet, so Exchange can drop them without losing a
// reply.
bool IsReport(uint8_t byCode)
{
    return byCode == 0x81 || byCode == 0x83 || byCode == 0x84;
}

// CheckFrame's result steers the scan: 0 means wait for more bytes, 1 means skip one byte, and a
// larger value is the length of the frame found. With two garbage bytes before an 8-byte frame,
// nPos reaches 2, bytes 2 to 9 are copied out and the first 10 are erased. On a return of 0,
// vFrame is left untouched.
size_t TakeFrame(std::vector<uint8_t>& vStream, std::vector<uint8_t>& vFrame)
{
    size_t nPos = 0;
    while (nPos < vStream.size())
    {
        const int n = KordexFrame::CheckFrame(vStream.data() + nPos, vStream.size() - nPos);
        if (n == 0)
            break;
        if (n == 1)
        {
            ++nPos;
            continue;
        }
        vFrame.assign(vStream.begin() + static_cast<ptrdiff_t>(nPos),
                      vStream.begin() + static_cast<ptrdiff_t>(nPos) + n);
        vStream.erase(vStream.begin(), vStream.begin() + static_cast<ptrdiff_t>(nPos) + n);
        return static_cast<size_t>(n);
    }
    // Drops only the skipped bytes; the start of an unfinished frame moves to the front and is
    // completed by later input.
    vStream.erase(vStream.begin(), vStream.begin() + static_cast<ptrdiff_t>(nPos));
    return 0;
}

// --- UDP ---

CUdpClient::CUdpClient(int nServerPort) : m_nServerPort(nServerPort)
{
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free port, and getsockname reads back which one. Port() stays
    // 0 if any of these calls fails.
    sockaddr_in st{};
    st.sin_family = AF_INET;
    st.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof st;
    if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&st), nLen) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&st), &nLen) == 0)
        m_nPort = ntohs(st.sin_port);
}

CUdpClient::~CUdpClient()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CUdpClient::Send(const std::vector<uint8_t>& vBytes)
{
    sockaddr_in st{};
    st.sin_family = AF_INET;
    st.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    st.sin_port = htons(static_cast<uint16_t>(m_nServerPort));
    return sendto(m_fd, vBytes.data(), vBytes.size(), 0, reinterpret_cast<sockaddr*>(&st),
                  sizeof st) == static_cast<ssize_t>(vBytes.size());
}

// An empty result can mean a timeout, an error or a datagram without payload.
std::vector<uint8_t> CUdpClient::ReceiveDatagram(int nTimeoutMs)
{
    pollfd stPoll{m_fd, POLLIN, 0};
    if (poll(&stPoll, 1, nTimeoutMs) <= 0)
        return {};
    // Larger than any UDP payload, so recv never cuts a datagram short.
    std::vector<uint8_t> v(65536);
    const ssize_t n = recv(m_fd, v.data(), v.size(), 0);
    v.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return v;
}

std::vector<uint8_t> CUdpClient::ReceiveFrame(int nTimeoutMs)
{
    // One deadline covers the whole frame, however many datagrams it takes. The stream is tried
    // first, so a frame already buffered is returned without touching the socket.
    const auto tpEnd = SteadyClock::now() + std::chrono::milliseconds(nTimeoutMs);
    std::vector<uint8_t> vFrame;
    while (TakeFrame(m_vStream, vFrame) == 0)
    {
        const std::vector<uint8_t> v = ReceiveDatagram(RemainingMs(tpEnd));
        if (v.empty())
            return {};
        m_vStream.insert(m_vStream.end(), v.begin(), v.end());
    }
    return vFrame;
}

std::vector<uint8_t> CUdpClient::Exchange(const std::vector<uint8_t>& vRequest, int nTimeoutMs)
{
    if (!Send(vRequest))
        return {};
    // Reports the controller sends on its own (a level report after a level command) are not
    // the answer.
    std::vector<uint8_t> vFrame = ReceiveFrame(nTimeoutMs);
    // Byte 2 is the command code, after FA 13. Each report skipped starts a new full timeout, so
    // the total wait can exceed nTimeoutMs. An empty frame fails the size test and ends the loop.
    while (vFrame.size() > 2 && IsReport(vFrame[2]))
        vFrame = ReceiveFrame(nTimeoutMs);
    return vFrame;
}

// --- pseudo-terminal ---

CPtyClient::CPtyClient(const std::string& strPath, int nBaud)
{
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    m_fd = open(strPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Resetting the descriptor makes IsOpen() report a failed setup like a failed open, and stops
    // the destructor from closing it twice.
    if (m_fd >= 0 && !SetBaud(nBaud))
    {
        close(m_fd);
        m_fd = -1;
    }
}

CPtyClient::~CPtyClient()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CPtyClient::SetBaud(int nBaud)
{
    termios st{};
    if (tcgetattr(m_fd, &st) != 0)
        return false;
    // Raw mode turns off echo, line buffering and newline translation, which would alter or hold
    // back binary frames.
    cfmakeraw(&st);
    cfsetspeed(&st, BaudToSpeed(nBaud));
    return tcsetattr(m_fd, TCSANOW, &st) == 0;
}

bool CPtyClient::Send(const std::vector<uint8_t>& vBytes)
{
    // A partial write counts as failure; the rest is not retried.
    return write(m_fd, vBytes.data(), vBytes.size()) == static_cast<ssize_t>(vBytes.size());
}

std::vector<uint8_t> CPtyClient::ReceiveFrame(int nTimeoutMs)
{
    const auto tpEnd = SteadyClock::now() + std::chrono::milliseconds(nTimeoutMs);
    std::vector<uint8_t> vFrame;
    while (TakeFrame(m_vStream, vFrame) == 0)
    {
        pollfd stPoll{m_fd, POLLIN, 0};
        if (poll(&stPoll, 1, RemainingMs(tpEnd)) <= 0)
            return {};
        uint8_t aby[4096];
        const ssize_t n = read(m_fd, aby, sizeof aby);
        // End of file or a read error ends the wait before the deadline.
        if (n <= 0)
            return {};
        m_vStream.insert(m_vStream.end(), aby, aby + n);
    }
    return vFrame;
}

std::vector<uint8_t> CPtyClient::Exchange(const std::vector<uint8_t>& vRequest, int nTimeoutMs)
{
    if (!Send(vRequest))
        return {};
    // Reports the controller sends on its own (a level report after a level command) are not
    // the answer.
    std::vector<uint8_t> vFrame = ReceiveFrame(nTimeoutMs);
    while (vFrame.size() > 2 && IsReport(vFrame[2]))
        vFrame = ReceiveFrame(nTimeoutMs);
    return vFrame;
}

// --- temporary folder ---

CTempDir::CTempDir()
{
    std::string strTemplate =
        (std::filesystem::temp_directory_path() / "kordex-sim-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so strTemplate then holds the real folder name. On
    // failure m_strDir stays empty and the destructor removes nothing.
    if (mkdtemp(strTemplate.data()))
        m_strDir = strTemplate;
}

CTempDir::~CTempDir()
{
    // The error_code overload reports file system errors through ec; the throwing one could end
    // the program from a destructor.
    std::error_code ec;
    if (!m_strDir.empty())
        std::filesystem::remove_all(m_strDir, ec);
}
} // namespace SimTest
