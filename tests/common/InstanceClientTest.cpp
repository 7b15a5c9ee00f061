// Asking a running program to show its window over its own local socket, against a peer that
// answers as the test says.
#include "common/InstanceClient.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/InstanceName.h"

namespace
{
constexpr const char* s_pszTitle = "KORDEX TEST WINDOW";

// Listens on the title's socket and serves one client: reads its request, sends the chunks
// (none: stays silent) and holds the connection until the client goes.
class CPeer
{
public:
    // The socket listens before the constructor returns, so a client can connect at once even if
    // the thread has not reached accept yet; the waiting connection is held in the queue.
    explicit CPeer(std::vector<std::string> vChunks) : m_vChunks(std::move(vChunks))
    {
        const std::string strPath = InstanceSocketPath(s_pszTitle);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The zeroed structure supplies the ending zero, so the path must be shorter than
        // sun_path.
        std::memcpy(addr.sun_path, strPath.data(), strPath.size());
        ::unlink(strPath.c_str());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
        EXPECT_EQ(::listen(m_fd, 1), 0);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CPeer()
    {
        // Joined first, because Serve still uses m_fd. Serve waits in accept for a client and then
        // until that client has gone, so a peer that no client calls would block here.
        Finish();
        ::close(m_fd);
        ::unlink(InstanceSocketPath(s_pszTitle).c_str());
    }
    // Once the client went: what it sent.
    std::string Finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        // Read after the join, so the thread no longer writes to it.
        return m_strRequest;
    }

private:
    void Serve()
    {
        const int fd = ::accept(m_fd, nullptr, nullptr);
        if (fd < 0)
            return;
        char ach[64];
        while (m_strRequest.find('\n') == std::string::npos)
        {
            const ssize_t n = ::recv(fd, ach, sizeof(ach), 0);
            if (n <= 0)
                break;
            m_strRequest.append(ach, static_cast<size_t>(n));
        }
        for (const std::string& strChunk : m_vChunks)
        {
            ::send(fd, strChunk.data(), strChunk.size(), MSG_NOSIGNAL);
            std::this_thread::yield();
        }
        // Holding the connection open makes the client decide by itself: with a silent peer, or a
        // "1" without a line end, it has to stop waiting of its own accord.
        while (::recv(fd, ach, sizeof(ach), 0) > 0)
        {
        }
        ::close(fd);
    }

    std::vector<std::string> m_vChunks;
    int m_fd = -1;
    std::string m_strRequest;
    std::thread m_thread;
};

class InstanceClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char szTemplate[] = "/tmp/kordex-instance-XXXXXX";
        ASSERT_NE(::mkdtemp(szTemplate), nullptr);
        m_strDir = szTemplate;
        const char* pszOld = std::getenv("XDG_RUNTIME_DIR");
        // Remembers whether the variable was set at all, since TearDown must tell an unset one
        // from an empty one.
        m_bHadOld = pszOld != nullptr;
        if (m_bHadOld)
            m_strOld = pszOld;
        ::setenv("XDG_RUNTIME_DIR", m_strDir.c_str(), 1);
    }
    // rmdir takes away only an empty folder; whatever a test leaves in it keeps it on disk.
    void TearDown() override
    {
        if (m_bHadOld)
            ::setenv("XDG_RUNTIME_DIR", m_strOld.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        ::rmdir(m_strDir.c_str());
    }

    std::string m_strDir;
    std::string m_strOld;
    bool m_bHadOld = false;
};
} // namespace

TEST_F(InstanceClientTest, ShownOnlyWhenTheProgramSaysSo)
{
    EXPECT_FALSE(InstanceClient::AskToShow(s_pszTitle, 200)) << "nobody listens";
    const struct
    {
        const char* pszName;
        std::vector<std::string> vChunks;
        bool bShown;
    } aCases[] = {
        {"shown", {g_pszInstanceShown}, true},        {"the answer in pieces", {"1", "\n"}, true},
        {"another answer", {"0\n"}, false},           {"a longer line", {"10\n"}, false},
        {"no line end before it went", {"1"}, false}, {"silent", {}, false},
    };
    for (const auto& c : aCases)
    {
        CPeer peer(c.vChunks);
        EXPECT_EQ(InstanceClient::AskToShow(s_pszTitle, 200), c.bShown) << c.pszName;
        // Finish returns once the client has closed its end, so this also shows that AskToShow
        // leaves no connection open. The request must be the same whatever the answer was.
        EXPECT_EQ(peer.Finish(), g_pszInstanceShow) << c.pszName;
    }
}
