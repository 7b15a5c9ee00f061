/*
 * Gives link tests a far end to talk to and a record of what the link reports. CUdpPeer and CPty
 * play the device over UDP or a pseudo-terminal: a test reads the bytes the link sent and writes
 * answers, which Frame can build. CRecorder collects the callbacks in one list under a mutex, so a
 * test can wait for an event raised on another thread. CPortSourceScope changes a process-wide
 * setting and puts the earlier one back when it is destroyed.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "link/KordexComm.h"
#include "protocol/KordexFrame.h"
#include "protocol/KordexLink.h"

namespace LinkTest
{
using namespace std::chrono_literals;

inline std::vector<uint8_t> Frame(uint8_t byCommand, std::vector<uint8_t> vPayload = {})
{
    return KordexFrame::Build(byCommand, vPayload);
}

// A plain UDP socket on a loopback address: the other end of a link under test.
class CUdpPeer
{
public:
    explicit CUdpPeer(const char* pszAddress = "127.0.0.1", int nPort = 0)
    {
        m_hSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Has to be set before bind, where it takes effect.
        const int nOn = 1;
        ::setsockopt(m_hSocket, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(nPort));
        ::inet_pton(AF_INET, pszAddress, &addr.sin_addr);
        // A failed bind does not throw; a test that asks for a fixed port checks IsBound.
        m_bBound = ::bind(m_hSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        // With nPort 0 the kernel chooses the port, and only this call makes it known to Port().
        socklen_t nLength = sizeof(m_addr);
        ::getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&m_addr), &nLength);
    }
    ~CUdpPeer() { ::close(m_hSocket); }
    // A copy would close the same descriptor a second time.
    CUdpPeer(const CUdpPeer&) = delete;
    CUdpPeer& operator=(const CUdpPeer&) = delete;

    bool IsBound() const { return m_bBound; }
    int Port() const { return ntohs(m_addr.sin_port); }
    std::string Address() const { return "127.0.0.1:" + std::to_string(Port()); }

    bool SendTo(const sockaddr_in& addrTo, const std::vector<uint8_t>& vBytes) const
    {
        // An error returns -1, which no size equals, so it gives false.
        return ::sendto(m_hSocket, vBytes.data(), vBytes.size(), 0,
                        reinterpret_cast<const sockaddr*>(&addrTo),
                        sizeof(addrTo)) == static_cast<ssize_t>(vBytes.size());
    }
    // Answers the sender of the last datagram received.
    bool Reply(const std::vector<uint8_t>& vBytes) const { return SendTo(m_addrLast, vBytes); }

    // Returns nullopt on a timeout or an error, while an empty datagram gives an empty vector. A
    // timeout of 0 only looks at what is already waiting. Reply needs a successful call of this
    // first, since the sender's address is stored here.
    std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds timeout)
    {
        pollfd fd{m_hSocket, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0)
            return std::nullopt;
        // Larger than the biggest UDP payload over IPv4, 65507 bytes, so no datagram is cut off.
        std::vector<uint8_t> vBuffer(65536);
        socklen_t nLength = sizeof(m_addrLast);
        const ssize_t n = ::recvfrom(m_hSocket, vBuffer.data(), vBuffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&m_addrLast), &nLength);
        if (n < 0)
            return std::nullopt;
        vBuffer.resize(static_cast<size_t>(n));
        return vBuffer;
    }
    const sockaddr_in& LastSender() const { return m_addrLast; }

private:
    int m_hSocket = -1;
    bool m_bBound = false;
    sockaddr_in m_addr{};
    sockaddr_in m_addrLast{};
};

// A pseudo-terminal whose slave end the serial port under test opens.
class CPty
{
public:
    CPty()
    {
        m_hMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The slave cannot be opened before grantpt and unlockpt. On failure SlavePath() stays
        // empty, and the destructor closes the master if it was opened.
        if (m_hMaster < 0 || ::grantpt(m_hMaster) != 0 || ::unlockpt(m_hMaster) != 0)
            return;
        char szName[128] = {};
        if (::ptsname_r(m_hMaster, szName, sizeof(szName)) == 0)
            m_strSlave = szName;
        // Raw mode stops the terminal from echoing, translating line ends or holding input back
        // until a newline, any of which would alter binary frames.
        termios tio{};
        ::tcgetattr(m_hMaster, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_hMaster, TCSANOW, &tio);
        // Holding the slave open keeps the master readable between two opens of the port.
        m_hHold = ::open(m_strSlave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~CPty() { CloseMaster(); }
    CPty(const CPty&) = delete;
    CPty& operator=(const CPty&) = delete;

    const std::string& SlavePath() const { return m_strSlave; }
    // Unplugs the device: the slave side sees a hang-up.
    void CloseMaster()
    {
        // The held slave is closed as well.
        if (m_hHold >= 0)
            ::close(m_hHold);
        if (m_hMaster >= 0)
            ::close(m_hMaster);
        // With both at -1, the destructor does nothing more after an explicit call.
        m_hHold = m_hMaster = -1;
    }
    bool Write(const std::vector<uint8_t>& vBytes) const
    {
        return ::write(m_hMaster, vBytes.data(), vBytes.size()) ==
               static_cast<ssize_t>(vBytes.size());
    }
    // Bytes that arrive within the time (stops early once nWant bytes are in).
    std::vector<uint8_t> Read(std::chrono::milliseconds timeout, size_t nWant = SIZE_MAX) const
    {
        std::vector<uint8_t> vBytes;
        // One due time covers the whole call, so bytes that trickle in do not extend it.
        const auto tpDue = std::chrono::steady_clock::now() + timeout;
        while (vBytes.size() < nWant)
        {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                tpDue - std::chrono::steady_clock::now());
            // The cast drops fractions, so a remainder of 0.7 ms counts as 0 and ends the loop.
            if (ms.count() <= 0)
                break;
            pollfd fd{m_hMaster, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(ms.count())) <= 0)
                break;
            // nWant is checked only between reads, so more can come back: with nWant 8 and 20
            // bytes pending, all 20 are returned.
            uint8_t aby[4096];
            const ssize_t n = ::read(m_hMaster, aby, sizeof(aby));
            if (n <= 0)
                break;
            vBytes.insert(vBytes.end(), aby, aby + n);
        }
        return vBytes;
    }
    termios SlaveSettings() const
    {
        // Settings belong to the terminal, not to a descriptor, so the held slave shows what the
        // port under test has set.
        termios tio{};
        ::tcgetattr(m_hHold, &tio);
        return tio;
    }

private:
    int m_hMaster = -1;
    int m_hHold = -1;
    std::string m_strSlave;
};

// Records every notification of the protocol object and of the serial link.
class CRecorder : public IKordexNotify, public IKordexCommEvents
{
public:
    struct stEvent
    {
        char chKind; // 'D' data, 'T' timeout, 'S' search continue, 'L' port lost
        // The message, the reason or the delay in ms, depending on chKind; 0 for 'L'. nResult is
        // filled only for 'D'.
        int nValue;
        int32_t nResult;
    };

    void OnRxData(int nMsg, int32_t nResult) override { Add({'D', nMsg, nResult}); }
    void OnRxTimeout(int nReason) override { Add({'T', nReason, 0}); }
    void OnSearchContinue(int nDelayMs) override { Add({'S', nDelayMs, 0}); }
    void OnPortLost() override { Add({'L', 0, 0}); }

    std::vector<stEvent> Events() const
    {
        // Returns a copy, so the caller can walk through it while new events arrive.
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_events;
    }
    size_t Count(char chKind, int nValue) const
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        size_t n = 0;
        for (const stEvent& e : m_events)
            n += e.chKind == chKind && e.nValue == nValue ? 1 : 0;
        return n;
    }
    bool WaitFor(char chKind, int nValue, size_t nCount, std::chrono::milliseconds timeout) const
    {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, timeout,
                             [&]
                             {
                                 // Counts events since the last Clear, including those from before
                                 // the call: with one already recorded, nCount 2 waits for just
                                 // one more. Count() cannot be used here, because the mutex is
                                 // already held and is not recursive.
                                 size_t n = 0;
                                 for (const stEvent& e : m_events)
                                     n += e.chKind == chKind && e.nValue == nValue ? 1 : 0;
                                 return n >= nCount;
                             });
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_events.clear();
    }

private:
    void Add(const stEvent& e)
    {
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_events.push_back(e);
        }
        // Notified after the lock is released, so a woken waiter can take the mutex at once.
        m_cv.notify_all();
    }

    // Mutable because the const readers lock it too.
    mutable std::mutex m_mtx;
    mutable std::condition_variable m_cv;
    std::vector<stEvent> m_events;
};

// Restricts the port enumeration to the given paths for the life of the object.
class CPortSourceScope
{
public:
    explicit CPortSourceScope(std::vector<std::string> vPaths)
        : m_previous(CSerialPort::GetPortSource())
    {
        ::unsetenv("KORDEX_SERIAL_EXTRA");
        // The previous source was saved in the initializer list, before this replaces it.
        CSerialPort::SetPortSource({false, std::move(vPaths)});
    }
    // Nested scopes unwind correctly, since each puts back what it found.
    ~CPortSourceScope() { CSerialPort::SetPortSource(m_previous); }

private:
    stSerialPortSource m_previous;
};
} // namespace LinkTest
