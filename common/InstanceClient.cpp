#include "common/InstanceClient.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/InstanceName.h"

namespace InstanceClient
{
namespace
{
// Waits until fd is ready for events; false on a timeout or an error.
bool WaitFor(int fd, short nEvents, int nTimeoutMs)
{
    pollfd pfd{fd, nEvents, 0};
    int nReady;
    do
        nReady = ::poll(&pfd, 1, nTimeoutMs);
    while (nReady < 0 && errno == EINTR);
    return nReady > 0 && (pfd.revents & nEvents) != 0;
}

bool Exchange(int fd, int nTimeoutMs)
{
    const std::string_view ask = g_pszInstanceShow;
    for (size_t nSent = 0; nSent < ask.size();)
    {
        if (!WaitFor(fd, POLLOUT, nTimeoutMs))
            return false;
        const ssize_t n = ::send(fd, ask.data() + nSent, ask.size() - nSent, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        nSent += n > 0 ? static_cast<size_t>(n) : 0;
    }
    // The answer is one line.
    std::string strLine;
    for (;;)
    {
        if (!WaitFor(fd, POLLIN, nTimeoutMs))
            return false;
        char ach[64];
        const ssize_t n = ::recv(fd, ach, sizeof(ach), 0);
        if (n == 0)
            return false;
        if (n < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        strLine.append(ach, static_cast<size_t>(n));
        const size_t nEnd = strLine.find('\n');
        if (nEnd != std::string::npos)
            return strLine.compare(0, nEnd + 1, g_pszInstanceShown) == 0;
    }
}
} // namespace

bool AskToShow(std::string_view title, int nTimeoutMs)
{
    const std::string strPath = InstanceSocketPath(title);
    sockaddr_un addr{};
    if (strPath.empty() || strPath.size() >= sizeof(addr.sun_path))
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, strPath.data(), strPath.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A listener whose backlog is full makes the connect wait: at most the step's time.
    const timeval tvWait{nTimeoutMs / 1000, (nTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tvWait, sizeof(tvWait));
    const bool bShown =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0 &&
        Exchange(fd, nTimeoutMs);
    ::close(fd);
    return bShown;
}
} // namespace InstanceClient
