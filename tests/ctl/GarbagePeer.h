/*
 * Runs a thread that waits for datagrams on a loopback socket and sends the same fixed text back
 * to whoever wrote, until the destructor sets the stop flag and joins it. The port is chosen by
 * the system, so tests get it from Address().
 */
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Something on a loopback UDP port that answers every datagram with bytes that hold no
// controller frame: a wrong device at a controller's address.
class CGarbagePeer
{
public:
    CGarbagePeer()
    {
        m_hSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_hSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        // The address was bound with port 0, which lets the system pick a free one; getsockname
        // reads back which.
        socklen_t nLength = sizeof(addr);
        ::getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&addr), &nLength);
        m_nPort = ntohs(addr.sin_port);
        // Started last, because Loop uses the socket from its first pass.
        m_thread = std::thread([this] { Loop(); });
    }
    ~CGarbagePeer()
    {
        // The thread must have ended before the socket is closed, or it would poll a closed
        // descriptor.
        m_bStop = true;
        m_thread.join();
        ::close(m_hSocket);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_nPort); }

private:
    void Loop()
    {
        static const char s_szAnswer[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
        while (!m_bStop)
        {
            pollfd fd{m_hSocket, POLLIN, 0};
            // The timeout of 20 ms bounds how long the destructor waits for the flag to be
            // noticed.
            if (::poll(&fd, 1, 20) <= 0)
                continue;
            char abyBuffer[2048];
            sockaddr_in from{};
            socklen_t nFrom = sizeof(from);
            if (::recvfrom(m_hSocket, abyBuffer, sizeof(abyBuffer), 0,
                           reinterpret_cast<sockaddr*>(&from), &nFrom) < 0)
                continue;
            ::sendto(m_hSocket, s_szAnswer, sizeof(s_szAnswer) - 1, 0,
                     reinterpret_cast<sockaddr*>(&from), nFrom);
        }
    }

    int m_hSocket = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
