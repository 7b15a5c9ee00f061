/*
 * Serves HTTP with one I/O thread that polls non-blocking sockets and a pool of workers that run
 * the slow probes. Accept adds a connection, Read and Process take requests from it, and Send and
 * Write return the answer, after which AfterAnswer keeps or winds down the connection. A /probe
 * request goes through dqJobs to a worker, and its answer comes back through vDone, with an
 * eventfd to wake the poll. Only the I/O thread touches mapConns; mtx guards what both sides
 * share. Bind must succeed before Serve, which runs until Stop.
 */
#include "tools/kordex-exporter/ExporterServer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/kordex-exporter/HttpRequest.h"

namespace
{
using Clock = std::chrono::steady_clock;

// After an answer that ends the connection, what the client still sends is read and dropped
// for a moment (at most this much), so that it reads the answer instead of a reset.
constexpr size_t s_nMaxDrain = 1 << 20;
constexpr auto s_drainTime = std::chrono::seconds(2);
constexpr auto s_acceptRest = std::chrono::milliseconds(100);

// One client connection, driven by eState. The deadline counts in each state but Working, where
// the probe's own timeout applies. Nothing here closes the socket on destruction, so a connection
// has to be removed through stIMPL::Close.
struct stCONN
{
    enum eSTATE
    {
        Reading,  // waiting for a whole request
        Working,  // a worker probes
        Writing,  // the answer goes out
        Draining, // answered, closing
    };
    int hSocket = -1;
    eSTATE eState = Reading;
    std::string strIn;
    std::string strOut;
    size_t nOut = 0;
    Clock::time_point deadline;
    bool bCloseAfter = false;
    bool bHead = false; // the request being answered is a HEAD
    int nRequests = 0;
    size_t nDrained = 0;
};

// Carries the connection's id instead of a pointer, so a worker never touches stCONN, which
// belongs to the I/O thread.
struct stJOB
{
    uint64_t nConn = 0;
    stHTTPREQUEST request;
};

struct stDONE
{
    uint64_t nConn = 0;
    stHTTPANSWER answer;
};

// For HEAD the Content-Length still gives the size of the body that a GET would return, and only
// the body is left out. HTTP requires the Allow header with a 405.
std::string AnswerText(const stHTTPANSWER& answer, bool bHead, bool bClose)
{
    std::string str = "HTTP/1.1 " + std::to_string(answer.nStatus) + " " +
                      HttpRequest::StatusText(answer.nStatus) +
                      "\r\nContent-Type: " + answer.strContentType +
                      "\r\nContent-Length: " + std::to_string(answer.strBody.size()) + "\r\n";
    if (answer.nStatus == 405)
        str += "Allow: GET, HEAD\r\n";
    if (bClose)
        str += "Connection: close\r\n";
    str += "\r\n";
    if (!bHead)
        str += answer.strBody;
    return str;
}
} // namespace

struct CExporterServer::stIMPL
{
    CExporter& exporter;
    const size_t nWorkers;
    const std::chrono::milliseconds requestTimeout;
    const size_t nMaxConnections;
    int hListen = -1;
    int hWake = -1; // eventfd: a probe is done, or Stop()
    std::atomic<bool> bStop{false};

    std::map<uint64_t, stCONN> mapConns; // the I/O thread's only
    // Ids only go up and are not reused, unlike socket descriptors, so a late result cannot reach
    // a newer connection by mistake.
    uint64_t nNextConn = 1;
    Clock::time_point tpAcceptAgain;

    std::mutex mtx; // jobs, results and the workers' end
    std::condition_variable cvJobs;
    std::deque<stJOB> dqJobs;
    std::vector<stDONE> vDone;
    bool bWorkersEnd = false;

    stIMPL(CExporter& exp, size_t nWork, std::chrono::milliseconds timeout, size_t nMaxConn)
        : exporter(exp), nWorkers(nWork), requestTimeout(timeout), nMaxConnections(nMaxConn)
    {
        // Non-blocking, so that the read in TakeResults returns at once even when only another
        // descriptor woke the loop. If creation fails, Run refuses to start.
        hWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    ~stIMPL()
    {
        if (hListen >= 0)
            ::close(hListen);
        if (hWake >= 0)
            ::close(hWake);
    }

    void Wake() const
    {
        // The eventfd adds up what is written, so several wakes before the next poll merge into
        // one, and TakeResults then collects all that is ready.
        const uint64_t n = 1;
        (void)!::write(hWake, &n, sizeof(n));
    }

    void Worker()
    {
        while (true)
        {
            stJOB job;
            {
                std::unique_lock<std::mutex> lock(mtx);
                // The condition is tested again after each wake-up, which covers spurious ones and
                // jobs that another worker took first.
                cvJobs.wait(lock, [&] { return bWorkersEnd || !dqJobs.empty(); });
                if (dqJobs.empty())
                    return;
                job = std::move(dqJobs.front());
                dqJobs.pop_front();
            }
            // Runs without the lock; otherwise the probes would go one after another and the I/O
            // thread would stall when queueing a job.
            stHTTPANSWER answer = exporter.Answer(job.request);
            {
                std::lock_guard<std::mutex> lock(mtx);
                // The result is stored before Wake. The other way round, the I/O thread could
                // wake, find nothing and go back to sleep with the answer still waiting.
                vDone.push_back({job.nConn, std::move(answer)});
            }
            Wake();
        }
    }

    // Erasing the entry ends the life of its stCONN, so any reference to it is dead after this
    // call. An unknown id is ignored.
    void Close(uint64_t nConn)
    {
        const auto it = mapConns.find(nConn);
        if (it == mapConns.end())
            return;
        ::close(it->second.hSocket);
        mapConns.erase(it);
        exporter.SetConnections(static_cast<int>(mapConns.size()));
    }

    // Starts writing at once instead of waiting for the next poll. That can fail and close the
    // connection, so callers must not use conn afterwards without looking the id up again. The
    // deadline covers the whole answer and is not extended by partial progress.
    void Send(uint64_t nConn, stCONN& conn, const stHTTPANSWER& answer, bool bHead, bool bClose)
    {
        conn.strOut = AnswerText(answer, bHead, bClose);
        conn.nOut = 0;
        conn.bCloseAfter = bClose;
        conn.eState = stCONN::Writing;
        conn.deadline = Clock::now() + requestTimeout;
        Write(nConn, conn);
    }

    // Ends the connection in each case, because after a broken or unfinished request there is no
    // telling where the next one would begin.
    void Refuse(uint64_t nConn, stCONN& conn, int nStatus, const char* pszReason)
    {
        exporter.CountRefused(pszReason);
        stHTTPANSWER answer;
        answer.nStatus = nStatus;
        answer.strBody = std::string(HttpRequest::StatusText(nStatus)) + "\n";
        Send(nConn, conn, answer, false, true);
    }

    // Reads the request at the head of the connection's buffer and answers it, or hands it to
    // a worker, or waits for more.
    void Process(uint64_t nConn, stCONN& conn)
    {
        const HttpRequest::stPARSED parsed = HttpRequest::Parse(conn.strIn);
        if (parsed.eState == HttpRequest::stPARSED::Incomplete)
            return;
        if (parsed.eState == HttpRequest::stPARSED::Refused)
        {
            conn.strIn.clear();
            Refuse(nConn, conn, parsed.nStatus, parsed.pszReason);
            return;
        }
        // Removes just this request. Bytes behind it belong to a next request the client sent
        // early, and they stay until AfterAnswer comes back to them.
        conn.strIn.erase(0, parsed.nLength);
        ++conn.nRequests;
        const bool bClose = !parsed.bKeepAlive || conn.nRequests >= s_nKeepAliveRequests;
        const stHTTPREQUEST& request = parsed.request;
        // Only probes wait on the network, so only they go to a worker; the other pages, and
        // methods that will be refused, are answered right here.
        if (request.strPath == "/probe" &&
            (request.strMethod == "GET" || request.strMethod == "HEAD"))
        {
            // Close and HEAD flags are kept on the connection because the result brings back only
            // the id and the answer. From here until TakeResults the connection is neither polled,
            // nor expired, nor evicted.
            conn.eState = stCONN::Working;
            conn.bCloseAfter = bClose;
            conn.bHead = parsed.bHead;
            {
                std::lock_guard<std::mutex> lock(mtx);
                dqJobs.push_back({nConn, request});
            }
            cvJobs.notify_one();
            return;
        }
        Send(nConn, conn, exporter.Answer(request), parsed.bHead, bClose);
    }

    void AfterAnswer(uint64_t nConn, stCONN& conn)
    {
        // Shutting down only the sending side tells the client that the answer is complete, while
        // its remaining bytes can still be read and dropped. The drain lasts 2 s, or less if the
        // request timeout is shorter.
        if (conn.bCloseAfter)
        {
            ::shutdown(conn.hSocket, SHUT_WR);
            conn.eState = stCONN::Draining;
            conn.deadline = Clock::now() + std::min<Clock::duration>(s_drainTime, requestTimeout);
            return;
        }
        conn.eState = stCONN::Reading;
        conn.deadline = Clock::now() + requestTimeout;
        conn.strOut.clear();
        // Gives the memory back, so that idle kept-alive connections do not each hold on to their
        // last answer.
        conn.strOut.shrink_to_fit();
        // These bytes have already left the socket, so poll would not report them and the request
        // would sit until its deadline. The calls nest through Send and Write, but the limit on
        // requests per connection bounds the depth.
        if (!conn.strIn.empty())
            Process(nConn, conn);
    }

    void Write(uint64_t nConn, stCONN& conn)
    {
        while (conn.nOut < conn.strOut.size())
        {
            // MSG_NOSIGNAL turns a vanished client into an error return; without it SIGPIPE would
            // by default end the process.
            const ssize_t n = ::send(conn.hSocket, conn.strOut.data() + conn.nOut,
                                     conn.strOut.size() - conn.nOut, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            // The socket's buffer is full. The state stays Writing, so the loop polls for POLLOUT
            // and the next call goes on from nOut.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0)
            {
                Close(nConn);
                return;
            }
            conn.nOut += static_cast<size_t>(n);
        }
        AfterAnswer(nConn, conn);
    }

    // False when the connection was closed.
    bool Read(uint64_t nConn, stCONN& conn)
    {
        char abyBuffer[16384];
        while (true)
        {
            // Never more than a whole request at its bounds: the parser refuses beyond that.
            size_t nRoom = sizeof(abyBuffer);
            // With s_nMaxBuffered bytes already held, there is room for exactly one more, and that
            // one makes the parser refuse. The room therefore does not fall to 0, where recv would
            // return 0 and look like a closed connection.
            if (conn.eState == stCONN::Reading)
                nRoom = std::min(nRoom, HttpRequest::s_nMaxBuffered + 1 - conn.strIn.size());
            const ssize_t n = ::recv(conn.hSocket, abyBuffer, nRoom, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            // A return of 0 means that the client has finished sending, so a half-received request
            // is dropped without an answer.
            if (n <= 0)
            {
                Close(nConn);
                return false;
            }
            if (conn.eState == stCONN::Draining)
            {
                // Counted over the whole drain, up to 1 MiB. Together with the deadline this ends
                // the connection even if the client keeps sending.
                conn.nDrained += static_cast<size_t>(n);
                if (conn.nDrained > s_nMaxDrain)
                {
                    Close(nConn);
                    return false;
                }
                continue;
            }
            conn.strIn.append(abyBuffer, static_cast<size_t>(n));
            Process(nConn, conn);
            // Process may have closed the connection and destroyed conn, so the id is checked
            // before conn is used again.
            if (mapConns.count(nConn) == 0)
                return false;
            // While an answer is pending, further input stays in the kernel's buffer, which slows
            // the sender down instead of filling strIn.
            if (conn.eState != stCONN::Reading)
                return true;
        }
    }

    // Room for one more connection: the one that has waited longest for its request goes.
    bool MakeRoom()
    {
        if (mapConns.size() < nMaxConnections)
            return true;
        // Deadlines are set a fixed time ahead, so among waiting connections the earliest deadline
        // marks the longest wait. Working and Writing ones are passed over because their answers
        // are under way.
        auto itOldest = mapConns.end();
        for (auto it = mapConns.begin(); it != mapConns.end(); ++it)
            if ((it->second.eState == stCONN::Reading || it->second.eState == stCONN::Draining) &&
                (itOldest == mapConns.end() || it->second.deadline < itOldest->second.deadline))
                itOldest = it;
        if (itOldest == mapConns.end())
            return false;
        exporter.CountRefused("evicted");
        Close(itOldest->first);
        return true;
    }

    void Accept()
    {
        // Takes all queued connections in one go; the listener is non-blocking, so accept4 fails
        // with EAGAIN once the queue is empty and the loop ends.
        while (true)
        {
            const int hSocket = ::accept4(hListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (hSocket < 0)
            {
                // ECONNABORTED concerns only a client that left while queued, so the next one is
                // tried.
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                // Out of descriptors: the waiting connection stays queued; the listener rests a
                // moment instead of waking the loop again at once.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    tpAcceptAgain = Clock::now() + s_acceptRest;
                return;
            }
            if (!MakeRoom())
            {
                // Every connection is being answered: this one is turned away at once.
                ::close(hSocket);
                exporter.CountRefused("evicted");
                continue;
            }
            // Sends small answers immediately instead of holding them back for the acknowledgement
            // of earlier data.
            const int nOne = 1;
            ::setsockopt(hSocket, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof(nOne));
            stCONN conn;
            conn.hSocket = hSocket;
            // Runs from the moment of acceptance and is not renewed as bytes arrive, so a client
            // that sends very slowly cannot hold its place for long.
            conn.deadline = Clock::now() + requestTimeout;
            mapConns.emplace(nNextConn++, std::move(conn));
            exporter.SetConnections(static_cast<int>(mapConns.size()));
        }
    }

    void TakeResults()
    {
        // The eventfd is reset before the results are taken. A result stored after the swap then
        // signals again; resetting afterwards could swallow that signal and leave the answer lying
        // in vDone.
        uint64_t n = 0;
        (void)!::read(hWake, &n, sizeof(n));
        std::vector<stDONE> vResults;
        {
            std::lock_guard<std::mutex> lock(mtx);
            // Swapping keeps the lock short, and the answers are sent without it.
            vResults.swap(vDone);
        }
        for (const stDONE& done : vResults)
        {
            const auto it = mapConns.find(done.nConn);
            if (it == mapConns.end())
                continue;
            stCONN& conn = it->second;
            Send(done.nConn, conn, done.answer, conn.bHead, conn.bCloseAfter);
        }
    }

    void Expire()
    {
        const Clock::time_point now = Clock::now();
        // The ids are gathered first because Close erases from mapConns, which would break the
        // loop over it. Handling one late connection removes at most that one, so the at() below
        // finds each of the others.
        std::vector<uint64_t> vLate;
        for (const auto& [nConn, conn] : mapConns)
            if (conn.eState != stCONN::Working && conn.deadline <= now)
                vLate.push_back(nConn);
        for (const uint64_t nConn : vLate)
        {
            stCONN& conn = mapConns.at(nConn);
            // An idle connection that sent nothing is simply closed; a 408 goes only to a client
            // that began a request.
            if (conn.eState == stCONN::Reading && !conn.strIn.empty())
            {
                // Part of a request came, and not the rest in time.
                // Its answer gets one more period to leave.
                conn.strIn.clear();
                Refuse(nConn, conn, 408, "timeout");
            }
            else
                Close(nConn);
        }
    }

    int PollTimeout() const
    {
        // Finds the nearest event that needs the loop without any socket activity: the end of the
        // accept pause or a connection's deadline. With neither, -1 lets poll wait until something
        // happens.
        Clock::time_point next =
            Clock::now() < tpAcceptAgain ? tpAcceptAgain : Clock::time_point::max();
        for (const auto& [nConn, conn] : mapConns)
            if (conn.eState != stCONN::Working)
                next = std::min(next, conn.deadline);
        if (next == Clock::time_point::max())
            return -1;
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        // The cast drops fractions, so 0.4 ms left would become 0 and spin the loop until the
        // deadline; one extra millisecond avoids that. A deadline already 20 ms past gives -19 and
        // is raised to 0. Waits above a minute are cut, which only costs an extra round.
        return static_cast<int>(std::clamp<int64_t>(wait + 1, 0, 60000));
    }

    // Returns false only when there is no listener or eventfd, and true after Stop or a failed
    // poll. Neither bStop nor bWorkersEnd is set back, so an object serves once.
    bool Run()
    {
        if (hListen < 0 || hWake < 0)
            return false;
        std::vector<std::thread> vThreads;
        for (size_t i = 0; i < nWorkers; ++i)
            vThreads.emplace_back([this] { Worker(); });
        std::vector<pollfd> vFds;
        std::vector<uint64_t> vIds;
        while (!bStop)
        {
            // Slot 0 is the eventfd and slot 1 the listener. During an accept pause the listener
            // becomes -1, which poll ignores, so the positions stay the same. The two zeros in
            // vIds keep both arrays in step; real ids start at 1.
            vFds.assign(
                {{hWake, POLLIN, 0}, {Clock::now() < tpAcceptAgain ? -1 : hListen, POLLIN, 0}});
            vIds.assign({0, 0});
            // A connection whose probe runs is not watched: its answer comes from the worker.
            for (const auto& [nConn, conn] : mapConns)
                if (conn.eState != stCONN::Working)
                {
                    vFds.push_back({conn.hSocket,
                                    short(conn.eState == stCONN::Writing ? POLLOUT : POLLIN), 0});
                    vIds.push_back(nConn);
                }
            if (::poll(vFds.data(), vFds.size(), PollTimeout()) < 0 && errno != EINTR)
                break;
            if (vFds[0].revents != 0)
                TakeResults();
            for (size_t i = 2; i < vFds.size(); ++i)
            {
                if (vFds[i].revents == 0)
                    continue;
                const auto it = mapConns.find(vIds[i]);
                if (it == mapConns.end())
                    continue;
                stCONN& conn = it->second;
                if (conn.eState == stCONN::Writing)
                    Write(vIds[i], conn);
                else if (conn.eState == stCONN::Reading || conn.eState == stCONN::Draining)
                    Read(vIds[i], conn);
            }
            // Comes after the reads, so a connection whose request has just arrived can leave the
            // Reading state before MakeRoom looks for one to close.
            if (vFds[1].revents != 0)
                Accept();
            Expire();
        }
        while (!mapConns.empty())
            Close(mapConns.begin()->first);
        {
            // Set under the lock, so a worker between testing the condition and going to sleep
            // cannot miss the notification. Clearing the queue keeps the workers from starting
            // probes whose connections are already closed.
            std::lock_guard<std::mutex> lock(mtx);
            bWorkersEnd = true;
            dqJobs.clear();
        }
        cvJobs.notify_all();
        // A probe that runs still ends within its timeout.
        for (std::thread& th : vThreads)
            th.join();
        return true;
    }
};

// With 32 probes allowed there are 36 workers, so four can answer 503 while all slots are taken;
// further requests wait in dqJobs. At least one connection is allowed, since with zero MakeRoom
// would turn every client away.
CExporterServer::CExporterServer(CExporter& exporter, int nMaxConcurrent,
                                 std::chrono::milliseconds requestTimeout, int nMaxConnections)
    // Room for the probes allowed at once and a few more: those are the ones that get 503.
    : m_pImpl(std::make_unique<stIMPL>(exporter, static_cast<size_t>(nMaxConcurrent) + 4,
                                       requestTimeout,
                                       static_cast<size_t>(std::max(nMaxConnections, 1))))
{
}

CExporterServer::~CExporterServer()
{
    // Stop only signals and does not wait, so Serve must have returned before the object is
    // destroyed.
    Stop();
}

// Returns the port in use, or -1 on failure. For port 0 the kernel picks one, and getsockname
// reads it back into addr. The cast keeps 16 bits, so the caller has to pass 0..65535, as
// SplitListenAddress ensures.
int CExporterServer::Bind(const std::string& strHost, int nPort)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    if (::inet_pton(AF_INET, strHost.c_str(), &addr.sin_addr) != 1)
        return -1;
    const int hSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (hSocket < 0)
        return -1;
    // Lets a restarted exporter take its port again while connections of the previous run linger
    // in TIME_WAIT.
    const int nOne = 1;
    ::setsockopt(hSocket, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof(nOne));
    socklen_t nLen = sizeof(addr);
    // The queue holds every connection that may be open at once, so a burst of scrapes waits
    // for the accept loop, not for the kernel's retry of a dropped connection request.
    if (::bind(hSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(hSocket, static_cast<int>(m_pImpl->nMaxConnections)) != 0 ||
        ::getsockname(hSocket, reinterpret_cast<sockaddr*>(&addr), &nLen) != 0)
    {
        ::close(hSocket);
        return -1;
    }
    // The old listener is closed only once the new one works, so a failed Bind leaves the former
    // in place. Run reads hListen without a lock, so Bind must not be called while serving.
    if (m_pImpl->hListen >= 0)
        ::close(m_pImpl->hListen);
    m_pImpl->hListen = hSocket;
    return ntohs(addr.sin_port);
}

bool CExporterServer::Serve()
{
    return m_pImpl->Run();
}

void CExporterServer::Stop()
{
    // The flag is set before the wake, so the loop finds it when poll returns. This may be called
    // from another thread than the one in Serve.
    m_pImpl->bStop = true;
    m_pImpl->Wake();
}
