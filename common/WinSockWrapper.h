#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <netinet/in.h>

#include "common/SafeBuffer.h"

// The socket class of both programs: one IPv4 socket, a receive thread and the receive buffer
// (the class itself is that buffer). Datagrams received from the peer are offered to the
// receive hook and otherwise appended to the buffer, after which OnDataAppended() runs on the
// receive thread. The utility's network link and the agent's link derive from it.
//
// A derived class that overrides the hooks calls Close() in its own destructor, so that the
// receive thread has ended before the derived part is gone.
//
// Operations report 1 (or a byte count) on success and 0 or -1 on failure; the failure's code
// is kept in GetLastError(). The codes are errno values, the equivalents of the socket error
// numbers the controller software has always reported.
class CWinSockWrapper : public CSafeBuffer
{
public:
    // Socket kinds.
    enum : int
    {
        SOCKKIND_STREAM = 1,
        SOCKKIND_DGRAM = 2,
    };
    // Socket states.
    enum : int
    {
        SOCKSTATE_NONE = 0,
        SOCKSTATE_CLOSING = 1,
        SOCKSTATE_CREATED = 2,
        SOCKSTATE_PEER = 3,   // peer set: ready to send
        SOCKSTATE_LISTEN = 4, // not used by these programs
    };
    // Receive-loop states.
    enum : int
    {
        RECVLOOP_STOPPED = 0,
        RECVLOOP_STOPPING = 1,
        RECVLOOP_RUNNING = 2,
    };
    // Error codes, errno equivalents of the socket error numbers.
    static constexpr int s_nErrAccess = EACCES;             // create while a socket exists
    static constexpr int s_nErrFault = EFAULT;              // send with no data
    static constexpr int s_nErrInvalid = EINVAL;            // port 65536 or more, empty host
    static constexpr int s_nErrNotSocket = ENOTSOCK;        // set peer without a socket
    static constexpr int s_nErrIsConnected = EISCONN;       // set peer on a listening socket
    static constexpr int s_nErrNotConnected = ENOTCONN;     // send before a peer is set
    static constexpr int s_nErrHostNotFound = EHOSTUNREACH; // name resolution failed

    static constexpr int s_nDgramReceiveSize = 2048;

    CWinSockWrapper();
    virtual ~CWinSockWrapper();
    CWinSockWrapper(const CWinSockWrapper&) = delete;
    CWinSockWrapper& operator=(const CWinSockWrapper&) = delete;

    // Creates the socket (IPv4; datagram: UDP with a 2048-byte receive size). Fails with
    // s_nErrAccess while a socket exists. Returns 1 or 0.
    int Create(int nKind = SOCKKIND_DGRAM);
    // Binds the socket to a local address (host empty = any) and port (0 = any). Returns 1 or 0.
    int Bind(const std::string& strHost, int nPort);
    // Sets the peer from a dotted IPv4 address or a host name (first IPv4 address). The
    // limited broadcast address 255.255.255.255 switches broadcast on. Returns 1 or 0.
    int SetPeer(const std::string& strHost, int nPort);
    // Sets the peer from an address in host byte order.
    int SetPeerAddress(uint32_t dwAddress, int nPort);
    // Sends all bytes to the peer; the first successful send starts the receive thread.
    // Returns the number of bytes sent, or -1.
    int Send(const void* pData, int nCount);
    // Shuts the socket down in both directions, ends the receive thread (unless called on it)
    // and closes the socket: state SOCKSTATE_NONE.
    void Close();

    int GetLastError() const { return m_nLastError.load(); }
    int GetState() const { return m_nState.load(); }
    int GetKind() const { return m_nKind.load(); }
    int GetRecvLoopState() const { return m_nRecvLoop.load(); }
    // Set once data has arrived.
    bool IsConnected() const { return m_bConnected.load(); }
    bool IsBroadcast() const;
    // Datagram sockets: take datagrams from every sender, as with the broadcast peer, even
    // when the peer is one address (an agent sent to a test controller still hears any
    // controller that answers).
    void SetAcceptAnySender(bool bAccept) { m_bAnySender.store(bAccept); }
    // Peer and sender of the last datagram taken (network byte order inside sockaddr_in).
    sockaddr_in GetPeer() const;
    sockaddr_in GetLastSender() const;
    // Local address the socket is bound to (port 0 before the first send or bind).
    sockaddr_in GetLocalAddress() const;

protected:
    void SetLastError(int nError) { m_nLastError = nError; }

    // Received bytes were appended to the buffer (receive thread).
    virtual void OnDataAppended() {}
    // Raw bytes of one datagram before they are appended; true = consumed (receive thread).
    virtual bool OnReceive(const uint8_t* pData, int nCount)
    {
        (void)pData;
        (void)nCount;
        return false;
    }
    // The receive loop ended: 1 for a datagram socket (back to SOCKSTATE_CREATED), 0 for a
    // stream socket (closed).
    virtual void OnClosed(int nFlag) { (void)nFlag; }

private:
    void ReceiveLoop();
    bool StartReceiveThread();
    void JoinReceiveThread();

    mutable std::mutex m_mtxSock; // socket handle, state, addresses
    int m_hSocket = -1;
    std::atomic<int> m_nKind{0};
    std::atomic<int> m_nState{SOCKSTATE_NONE};
    std::atomic<int> m_nRecvLoop{RECVLOOP_STOPPED};
    std::atomic<int> m_nLastError{0};
    std::atomic<bool> m_bConnected{false};
    bool m_bBroadcast = false;
    std::atomic<bool> m_bAnySender{false};
    sockaddr_in m_addrPeer{};
    sockaddr_in m_addrLastSender{};
    int m_nReceiveSize = s_nDgramReceiveSize;
    std::thread m_thRecv;
};
