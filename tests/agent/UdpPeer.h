#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A plain UDP socket on a loopback address: the sink of a test agent's sends, or a stand-in
// controller that sends hand-made datagrams.
class CUdpPeer
{
public:
    explicit CUdpPeer(const char* pszAddress = "127.0.0.1")
    {
        m_hSocket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        inet_pton(AF_INET, pszAddress, &addr.sin_addr);
        // The port is still 0 here, which makes the system choose a free one.
        bind(m_hSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t nLen = sizeof(m_addr);
        getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&m_addr), &nLen);
    }
    ~CUdpPeer() { close(m_hSocket); }
    CUdpPeer(const CUdpPeer&) = delete;
    CUdpPeer& operator=(const CUdpPeer&) = delete;

    int Port() const { return ntohs(m_addr.sin_port); }
    // A failed bind leaves the port at 0, so it shows here too.
    bool IsOpen() const { return m_hSocket >= 0 && Port() != 0; }

    // One datagram to 127.0.0.1:nPort.
    bool SendTo(int nPort, const std::vector<uint8_t>& v)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(nPort));
        to.sin_addr.s_addr = htonl(0x7F000001u);
        return sendto(m_hSocket, v.data(), v.size(), 0, reinterpret_cast<sockaddr*>(&to),
                      sizeof(to)) == static_cast<ssize_t>(v.size());
    }

    // One datagram, or empty after nTimeoutMs; pnFromPort gets the sender's port.
    std::vector<uint8_t> Receive(int nTimeoutMs, int* pnFromPort = nullptr)
    {
        pollfd pfd{m_hSocket, POLLIN, 0};
        if (poll(&pfd, 1, nTimeoutMs) <= 0)
            return {};
        // Larger than any UDP payload over IPv4, so no datagram is cut.
        std::vector<uint8_t> v(65536);
        sockaddr_in from{};
        socklen_t nLen = sizeof(from);
        const ssize_t n =
            recvfrom(m_hSocket, v.data(), v.size(), 0, reinterpret_cast<sockaddr*>(&from), &nLen);
        if (n < 0)
            return {};
        v.resize(static_cast<size_t>(n));
        if (pnFromPort != nullptr)
            *pnFromPort = ntohs(from.sin_port);
        return v;
    }

private:
    int m_hSocket = -1;
    sockaddr_in m_addr{};
};
