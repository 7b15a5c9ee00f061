/*
 * Runs one IPv4 socket from two sides: callers create it, set a peer and send, while a thread
 * started by Send blocks in a receive call and passes data to the virtual hooks. m_mtxSock guards
 * the handle and the addresses; the atomic loop state tells the thread when to stop and tells Send
 * whether to start one. The mutex is not held during the blocking receive, the hooks or the join
 * in Close, as the two sides would then block each other. Create comes first, then a peer, then
 * Send; after Close, Create can run again.
 */
#include "common/WinSockWrapper.h"

#include <cstring>
#include <system_error>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Receive errors that one datagram (or the ICMP answer to one) can cause. They cost that
// datagram only; the loop goes on.
bool IsDatagramError(int nError)
{
    switch (nError)
    {
    case EINTR:
    case EAGAIN:
    case ECONNREFUSED:
    case ECONNRESET:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
    case EMSGSIZE:
    case ENOBUFS:
    case ENOMEM:
    case ETIMEDOUT:
    case EPROTO:
        return true;
    default:
        return false;
    }
}

// Both sides hold network byte order, so the fields compare without conversion.
bool SameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}
} // namespace

CWinSockWrapper::CWinSockWrapper() = default;

CWinSockWrapper::~CWinSockWrapper()
{
    Close();
    // Close() returns early when the handle is already gone, as after a stream loop that closed it
    // itself. That thread is still joinable, and destroying a joinable std::thread ends the
    // program.
    JoinReceiveThread();
}

int CWinSockWrapper::Create(int nKind)
{
    if (nKind != SOCKKIND_DGRAM && nKind != SOCKKIND_STREAM)
    {
        m_nLastError = s_nErrInvalid;
        return 0;
    }
    JoinReceiveThread();
    std::lock_guard<std::mutex> lock(m_mtxSock);
    if (m_hSocket >= 0)
    {
        m_nLastError = s_nErrAccess;
        return 0;
    }
    const bool bDgram = nKind == SOCKKIND_DGRAM;
    const int hSocket = ::socket(AF_INET, (bDgram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC,
                                 bDgram ? IPPROTO_UDP : IPPROTO_TCP);
    if (hSocket < 0)
    {
        m_nLastError = errno;
        return 0;
    }
    m_hSocket = hSocket;
    m_nKind = nKind;
    m_nReceiveSize = s_nDgramReceiveSize;
    m_bBroadcast = false;
    m_bConnected = false;
    m_addrPeer = {};
    m_addrLastSender = {};
    m_nState = SOCKSTATE_CREATED;
    return 1;
}

int CWinSockWrapper::Bind(const std::string& strHost, int nPort)
{
    if (nPort < 0 || nPort > 65535)
    {
        m_nLastError = s_nErrInvalid;
        return 0;
    }
    // An empty host keeps INADDR_ANY. Otherwise inet_pton overwrites it and takes dotted addresses
    // only; names are not resolved here.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!strHost.empty() && ::inet_pton(AF_INET, strHost.c_str(), &addr.sin_addr) != 1)
    {
        m_nLastError = s_nErrInvalid;
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mtxSock);
    if (m_hSocket < 0)
    {
        m_nLastError = s_nErrNotSocket;
        return 0;
    }
    if (::bind(m_hSocket, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0)
    {
        m_nLastError = errno;
        return 0;
    }
    return 1;
}

int CWinSockWrapper::SetPeer(const std::string& strHost, int nPort)
{
    if (nPort < 0 || nPort > 65535 || strHost.empty())
    {
        m_nLastError = s_nErrInvalid;
        return 0;
    }
    // An early test that spares a name lookup without a socket. SetPeerAddress tests again under
    // the lock, because the socket may be closed during the lookup.
    if (GetState() == SOCKSTATE_NONE)
    {
        m_nLastError = s_nErrNotSocket;
        return 0;
    }
    in_addr addr{};
    if (::inet_pton(AF_INET, strHost.c_str(), &addr) != 1)
    {
        // Not a dotted address: resolve the name, first IPv4 address.
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* pResult = nullptr;
        if (::getaddrinfo(strHost.c_str(), nullptr, &hints, &pResult) != 0 || pResult == nullptr)
        {
            m_nLastError = s_nErrHostNotFound;
            return 0;
        }
        addr = reinterpret_cast<const sockaddr_in*>(pResult->ai_addr)->sin_addr;
        ::freeaddrinfo(pResult);
    }
    return SetPeerAddress(ntohl(addr.s_addr), nPort);
}

int CWinSockWrapper::SetPeerAddress(uint32_t dwAddress, int nPort)
{
    if (nPort < 0 || nPort > 65535)
    {
        m_nLastError = s_nErrInvalid;
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mtxSock);
    if (m_hSocket < 0)
    {
        m_nLastError = s_nErrNotSocket;
        return 0;
    }
    const int nState = m_nState.load();
    // A datagram socket may change its peer at any time, but a connected stream may not.
    if (nState == SOCKSTATE_LISTEN || (m_nKind == SOCKKIND_STREAM && nState == SOCKSTATE_PEER))
    {
        m_nLastError = s_nErrIsConnected;
        return 0;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    addr.sin_addr.s_addr = htonl(dwAddress);
    // Only the limited broadcast address may reach every host; a subnet's directed broadcast
    // stays refused by the system.
    const int nBroadcast = dwAddress == INADDR_BROADCAST ? 1 : 0;
    if (m_nKind == SOCKKIND_DGRAM &&
        ::setsockopt(m_hSocket, SOL_SOCKET, SO_BROADCAST, &nBroadcast, sizeof(nBroadcast)) != 0)
    {
        m_nLastError = errno;
        return 0;
    }
    if (m_nKind == SOCKKIND_STREAM &&
        ::connect(m_hSocket, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0)
    {
        m_nLastError = errno;
        return 0;
    }
    // Stored only after the system calls succeed, so a failure leaves the former peer and state in
    // place.
    m_bBroadcast = nBroadcast != 0;
    m_addrPeer = addr;
    m_nState = SOCKSTATE_PEER;
    return 1;
}

int CWinSockWrapper::Send(const void* pData, int nCount)
{
    if (pData == nullptr || nCount <= 0)
    {
        m_nLastError = s_nErrFault;
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_mtxSock);
    if (m_hSocket < 0)
    {
        m_nLastError = s_nErrNotSocket;
        return -1;
    }
    // A datagram loop that ends by itself puts the state back to SOCKSTATE_CREATED, so the peer
    // must then be set again before sending.
    if (m_nState != SOCKSTATE_PEER)
    {
        m_nLastError = s_nErrNotConnected;
        return -1;
    }
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    int nSent = 0;
    // A stream may take part of the data: if 400 of 1000 bytes go out, the next turn sends the 600
    // from offset 400. MSG_NOSIGNAL turns a broken stream into an error code instead of a SIGPIPE.
    while (nSent < nCount)
    {
        const ssize_t n =
            m_nKind == SOCKKIND_DGRAM
                ? ::sendto(m_hSocket, pBytes + nSent, static_cast<size_t>(nCount - nSent),
                           MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&m_addrPeer),
                           sizeof(m_addrPeer))
                : ::send(m_hSocket, pBytes + nSent, static_cast<size_t>(nCount - nSent),
                         MSG_NOSIGNAL);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            m_nLastError = errno;
            break;
        }
        nSent += static_cast<int>(n);
    }
    // An error after some bytes went out still returns their count, with the code in m_nLastError,
    // so callers must compare the result with nCount.
    if (nSent == 0)
        return -1;
    // The data is already sent, so a thread that cannot start does not fail the call; the next
    // Send tries again.
    if (m_nRecvLoop == RECVLOOP_STOPPED && !StartReceiveThread())
        m_nLastError = EAGAIN;
    return nSent;
}

// Called with m_mtxSock held.
bool CWinSockWrapper::StartReceiveThread()
{
    // A loop that ended on an error has left its thread to be collected; it no longer takes
    // the socket lock, so it can be joined here.
    if (m_thRecv.joinable())
    {
        if (m_thRecv.get_id() == std::this_thread::get_id())
            m_thRecv.detach();
        else
            m_thRecv.join();
    }
    // Set before the thread exists, because ReceiveLoop leaves at once if it does not find
    // RECVLOOP_RUNNING.
    m_nRecvLoop = RECVLOOP_RUNNING;
    try
    {
        m_thRecv = std::thread(&CWinSockWrapper::ReceiveLoop, this);
    }
    catch (const std::system_error&)
    {
        m_nRecvLoop = RECVLOOP_STOPPED;
        return false;
    }
    return true;
}

// Must be called without m_mtxSock, which the loop takes while ending. On the receive thread
// itself it detaches, since a thread cannot join itself.
void CWinSockWrapper::JoinReceiveThread()
{
    if (!m_thRecv.joinable())
        return;
    if (m_thRecv.get_id() == std::this_thread::get_id())
        m_thRecv.detach();
    else
        m_thRecv.join();
}

void CWinSockWrapper::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mtxSock);
        if (m_hSocket < 0)
        {
            m_nState = SOCKSTATE_NONE;
            return;
        }
        // This state keeps the ending loop from resetting the state or closing the handle, which
        // are left to the code below.
        m_nState = SOCKSTATE_CLOSING;
        // A stopped loop stays RECVLOOP_STOPPED; otherwise no thread would be left to reset the
        // value and Send would never start one.
        if (m_nRecvLoop == RECVLOOP_RUNNING)
            m_nRecvLoop = RECVLOOP_STOPPING;
        // Wakes a receive call that is blocked on the socket.
        ::shutdown(m_hSocket, SHUT_RDWR);
    }
    // Called from another thread, this waits until the loop has ended, so the handle is not
    // closed, and its number not reused, under a running receive call.
    JoinReceiveThread();
    std::lock_guard<std::mutex> lock(m_mtxSock);
    ::close(m_hSocket);
    m_hSocket = -1;
    m_bBroadcast = false;
    m_bConnected = false;
    m_nState = SOCKSTATE_NONE;
}

bool CWinSockWrapper::IsBroadcast() const
{
    std::lock_guard<std::mutex> lock(m_mtxSock);
    return m_bBroadcast;
}

sockaddr_in CWinSockWrapper::GetPeer() const
{
    std::lock_guard<std::mutex> lock(m_mtxSock);
    return m_addrPeer;
}

sockaddr_in CWinSockWrapper::GetLastSender() const
{
    std::lock_guard<std::mutex> lock(m_mtxSock);
    return m_addrLastSender;
}

sockaddr_in CWinSockWrapper::GetLocalAddress() const
{
    std::lock_guard<std::mutex> lock(m_mtxSock);
    sockaddr_in addr{};
    socklen_t nLength = sizeof(addr);
    if (m_hSocket >= 0)
        ::getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&addr), &nLength);
    return addr;
}

void CWinSockWrapper::ReceiveLoop()
{
    int hSocket = -1;
    int nSize = 0;
    {
        std::lock_guard<std::mutex> lock(m_mtxSock);
        // Copied so that the receive call can block without the lock and Send can go on meanwhile.
        hSocket = m_hSocket;
        nSize = m_nReceiveSize;
    }
    const bool bDgram = m_nKind == SOCKKIND_DGRAM;
    std::vector<uint8_t> vBuffer(static_cast<size_t>(nSize));
    while (m_nRecvLoop == RECVLOOP_RUNNING)
    {
        sockaddr_in addrFrom{};
        socklen_t nFromLength = sizeof(addrFrom);
        // MSG_TRUNC makes a datagram socket report the datagram's whole length, so one that
        // did not fit the buffer is recognised and dropped rather than parsed in part.
        const ssize_t n =
            ::recvfrom(hSocket, vBuffer.data(), vBuffer.size(), bDgram ? MSG_TRUNC : 0,
                       reinterpret_cast<sockaddr*>(&addrFrom), &nFromLength);
        // Tested again because Close() wakes the call: that result is neither data nor an error to
        // record.
        if (m_nRecvLoop != RECVLOOP_RUNNING)
            break;
        if (n < 0)
        {
            const int nError = errno;
            m_nLastError = nError;
            if (bDgram && IsDatagramError(nError))
                continue;
            break;
        }
        if (bDgram)
        {
            if (n == 0)
                continue;
            // A 3000-byte datagram gives n = 3000 against a 2048-byte buffer and is dropped.
            if (n > nSize)
            {
                m_nLastError = EMSGSIZE;
                continue;
            }
        }
        else if (n == 0)
        {
            break;
        }
        {
            std::lock_guard<std::mutex> lock(m_mtxSock);
            // Address and port must both match, so an answer from another port of the peer is
            // dropped too. The peer is read for each datagram, so a changed one takes effect
            // without a restart.
            if (bDgram && !m_bBroadcast && !m_bAnySender && !SameAddress(addrFrom, m_addrPeer))
                continue;
            m_addrLastSender = addrFrom;
        }
        m_bConnected = true;
        // Runs after the lock is released: the hook may call Send or the getters, which take the
        // same non-recursive mutex.
        if (!OnReceive(vBuffer.data(), static_cast<int>(n)))
        {
            Append(vBuffer.data(), static_cast<size_t>(n));
            OnDataAppended();
        }
    }

    if (bDgram)
    {
        {
            std::lock_guard<std::mutex> lock(m_mtxSock);
            if (m_nState != SOCKSTATE_CLOSING && m_nState != SOCKSTATE_NONE)
                m_nState = SOCKSTATE_CREATED;
        }
        OnClosed(1);
    }
    else
    {
        {
            std::lock_guard<std::mutex> lock(m_mtxSock);
            // Skipped if Close() is in progress or a hook has already closed the socket on this
            // thread, so the handle is closed once.
            if (m_nState != SOCKSTATE_CLOSING && m_hSocket >= 0)
            {
                ::close(m_hSocket);
                m_hSocket = -1;
                m_nState = SOCKSTATE_NONE;
            }
        }
        OnClosed(0);
    }
    // Must stay the last step: once Send sees this value it joins the thread while holding
    // m_mtxSock, which would deadlock if the loop still needed the lock.
    m_nRecvLoop = RECVLOOP_STOPPED;
}
