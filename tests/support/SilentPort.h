#pragma once

#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestPorts
{
// A loopback UDP port where no controller answers: bound by this test program and never read
// until it ends, so no other program (a simulator of a test running beside this one) can take
// the number meanwhile. A port bound once and let go again can be, and then answers. Returns 0
// when no socket could be bound.
inline int SilentUdpPort()
{
    static std::vector<int> s_vHeld;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLen) != 0)
    {
        ::close(fd);
        return 0;
    }
    s_vHeld.push_back(fd);
    return ntohs(addr.sin_port);
}
} // namespace TestPorts
