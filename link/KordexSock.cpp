/*
 * Carries controller frames over UDP: the sender writes queued frames through the hooks set up in
 * the constructor, and arriving datagrams go to the protocol object's RxLoop. Open drops any
 * earlier connection, sets the peer, then starts and activates the sender; Close queues a
 * disconnect frame, stops the keep-alive and closes the socket before it clears the record.
 * Threads share the record under m_mtxInfo, and a non-zero address in it marks the link as ready.
 * While the frame tap has an observer, traffic in both directions is reported to it with its
 * addresses.
 */
#include "link/KordexSock.h"

#include <cstdio>
#include <cstring>

#include <arpa/inet.h>

#include "common/AddressText.h"
#include "common/DebugTrace.h"
#include "protocol/FrameDecode.h"
#include "protocol/KordexFrame.h"

namespace
{
constexpr size_t s_nMaxAddressText = 255;

// Sets only the command and value bytes itself and leaves the rest to MakeFrame; pFrame must have
// room for 6 bytes. Address 0, meaning no controller has answered yet, is replaced by the default
// address.
void SimpleFrame(uint8_t* pFrame, uint8_t byCommand, uint8_t byValue, uint8_t byAddress)
{
    pFrame[2] = byCommand;
    pFrame[3] = byValue;
    KordexFrame::MakeFrame(pFrame, 6, byAddress != 0 ? byAddress : KordexFrame::s_byAddress);
}
} // namespace

// The three hooks write a frame, handle a reply timeout and send the keep-alive. They capture
// this, so the sender must be stopped before the object's members go.
CKordexSock::CKordexSock(CKordexFunc* pFunc, const stLinkTiming& timing)
    : m_pFunc(pFunc),
      m_sender(0,
               CFrameSender::stHooks{
                   [this](const uint8_t* pFrame, int nLength)
                   {
                       // A failed send is recorded by the socket; the frame stays queued and
                       // the reply timeout decides about it.
                       // Reported before it leaves, so that its answer is never seen first.
                       if (CFrameTap::Process().IsOn())
                           TapSent(CFrameTap::NowUs(), pFrame, nLength);
                       const int nSent = Send(pFrame, nLength);
                       return nSent > 0 ? nSent : 0;
                   },
                   [this](int nMsg)
                   {
                       {
                           // This scope ends before OnRxTimeout is called, so the notification
                           // does not run under a record lock taken here.
                           std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
                           CKordexFunc::GiveUpPartialFrame(*this);
                       }
                       if (CKordexFunc* pFunc = m_pFunc.load())
                           pFunc->OnRxTimeout(nMsg);
                   },
                   [this]
                   {
                       uint8_t byAddress = 0;
                       {
                           std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
                           byAddress = m_info.stIdent.byAddress;
                       }
                       uint8_t abyFrame[6];
                       SimpleFrame(abyFrame, 0x40, KSYS_KEEPALIVE, byAddress);
                       TxD(KMSG_SYSTEM, sizeof(abyFrame), abyFrame, KTIMEOUT_DEFAULT);
                   },
               },
               true)
{
    SetTiming(timing);
}

void CKordexSock::SetTiming(const stLinkTiming& timing)
{
    m_timing = timing;
    // The keep-alive time is not applied here; OnReadAllDone takes it from m_timing.
    m_sender.SetReplyTiming(timing);
}

CKordexSock::~CKordexSock()
{
    // Close needs the sender still running to get the disconnect frame out, so Stop comes after
    // it.
    Close();
    m_sender.Stop();
}

// Splits at the last colon: "host:4000" gives "host" and 4000, "host" alone gives port 65535, and
// "host:" is refused. On failure nPort may already have been changed.
bool CKordexSock::ParseAddress(const std::string& strAddress, std::string& strHost, int& nPort)
{
    std::string strText = strAddress.substr(0, s_nMaxAddressText);
    nPort = s_nDefaultPort;
    const size_t nColon = strText.rfind(':');
    if (nColon != std::string::npos)
    {
        const std::string strPort = strText.substr(nColon + 1);
        strText.resize(nColon);
        // At most five digits reach stoi, so it can neither throw nor overflow; 99999 gets through
        // here and fails the range check below.
        if (strPort.empty() || strPort.size() > 5 ||
            strPort.find_first_not_of("0123456789") != std::string::npos)
            return false;
        nPort = std::stoi(strPort);
        if (nPort > 65535)
            return false;
    }
    strHost = strText;
    return !strHost.empty() && AddressText::IsUsableHost(strHost);
}

int CKordexSock::Open(const std::string& strAddress)
{
    Close();
    std::string strHost;
    int nPort = 0;
    if (!ParseAddress(strAddress, strHost, nPort))
    {
        SetLastError(s_nErrInvalid);
        return 0;
    }
    if (GetState() < SOCKSTATE_CREATED && Create(SOCKKIND_DGRAM) == 0)
        return 0;
    if (SetPeer(strHost, nPort) == 0 || m_sender.Start() == 0)
    {
        // Closing the socket could overwrite the error that explains the failure, so it is saved
        // and put back for the caller.
        const int nError = GetLastError();
        CWinSockWrapper::Close();
        SetLastError(nError);
        return 0;
    }
    // Comes last, once the peer is set and the workers run.
    m_sender.Activate();
    return 1;
}

void CKordexSock::Close()
{
    if (IsOpen() && IsReady())
    {
        uint8_t byAddress = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
            byAddress = m_info.stIdent.byAddress;
        }
        uint8_t abyFrame[6];
        SimpleFrame(abyFrame, 0x50, 0x00, byAddress);
        // TxD has just stored the frame's sequence number in m_nLastQueued, and the wait uses it
        // to see the frame written before the sender is deactivated.
        if (TxD(KMSG_CONNECT, sizeof(abyFrame), abyFrame, KTIMEOUT_DEFAULT) == 1)
            m_sender.WaitWritten(m_nLastQueued.load(), std::chrono::milliseconds(1000));
    }
    // The keep-alive is switched off before the socket goes, so that the idle hook does not queue
    // a poll on a link being closed.
    m_bKeepAlive = false;
    m_sender.SetIdleLimit(0);
    m_sender.Deactivate();
    // The receive thread ends with the socket; only then is the record zeroed, so that no late
    // answer lands in it afterwards.
    CWinSockWrapper::Close();
    ClearInfo();
    CSafeBuffer::Clear();
}

bool CKordexSock::IsReady()
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
    return m_info.stIdent.byAddress != 0;
}

int CKordexSock::TxD(int nMsg, int nLength, const uint8_t* pFrame, uint32_t dwTimeoutMs)
{
    if (pFrame == nullptr || nLength <= 0)
        return 0;
    if (Trace::IsEnabled())
    {
        char szHead[64];
        std::snprintf(szHead, sizeof(szHead), "CKordexSock::TxD [0x%.2X][%.3d] >>", nMsg, nLength);
        FrameDecode::TraceFrame(szHead, pFrame, nLength);
    }
    if (dwTimeoutMs == 0)
    {
        if (CFrameTap::Process().IsOn())
            TapSent(CFrameTap::NowUs(), pFrame, nLength);
        const bool bAll = Send(pFrame, nLength) == nLength;
        // This write bypassed the queue, so the sender has to be told about it.
        m_sender.NoteWrite();
        return bAll ? 1 : 0;
    }
    // A sequence number of 0 means the frame was not queued; any other is kept for the wait in
    // Close.
    const uint64_t nSeq = m_sender.Queue(nMsg, pFrame, nLength, m_timing.ReplyTimeout(dwTimeoutMs));
    if (nSeq == 0)
        return 0;
    m_nLastQueued = nSeq;
    return 1;
}

// Takes the next result of the scan OnDataAppended made, so it belongs inside RxLoop: the scan is
// cleared once the loop returns.
void CKordexSock::MatchAnswer(int nMsg)
{
    m_sender.MatchAnswer(nMsg, m_answerScan.Next());
}

int CKordexSock::RetryCount()
{
    return m_sender.RetryCount();
}

void CKordexSock::SetTimeoutResult(int nRetry, bool bDrop)
{
    m_sender.SetTimeoutResult(nRetry, bDrop);
}

// Until this call after an Open no keep-alive is sent, because Close leaves the idle limit at 0.
void CKordexSock::OnReadAllDone()
{
    m_bKeepAlive = true;
    m_sender.SetIdleLimit(m_timing.dwKeepAliveMs);
}

void CKordexSock::ClearInfo()
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
    std::memset(&m_info, 0, sizeof(m_info));
}

void CKordexSock::OnDataAppended()
{
    CKordexFunc* pFunc = m_pFunc.load();
    if (pFunc == nullptr)
    {
        // With no protocol object to consume them, the bytes are dropped instead of piling up.
        CSafeBuffer::Clear();
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
    auto lockRx = CSafeBuffer::Lock();
    // The scan looks at the buffer before RxLoop works on it, and both happen under one buffer
    // lock so that they see the same bytes.
    m_answerScan.Scan(*this);
    pFunc->RxLoop(*this, *this);
    m_answerScan.Clear();
}

namespace
{
stTAPFRAME UdpHead(int64_t nTimeUs, ETapDir eDir, const sockaddr_in& src, const sockaddr_in& dst)
{
    stTAPFRAME head;
    head.nTimeUs = nTimeUs;
    head.eDir = eDir;
    head.eLink = ETapLink::Udp;
    head.dwSrcIp = ntohl(src.sin_addr.s_addr);
    head.wSrcPort = ntohs(src.sin_port);
    head.dwDstIp = ntohl(dst.sin_addr.s_addr);
    head.wDstPort = ntohs(dst.sin_port);
    return head;
}
} // namespace

sockaddr_in CKordexSock::TapLocal()
{
    sockaddr_in local = GetLocalAddress();
    if (local.sin_port == 0)
    {
        // Before the first datagram the system has not chosen the port yet: bind now, as the
        // first send would, so that the frame can be reported before it leaves.
        std::lock_guard<std::mutex> lock(m_mtxTapBind);
        // Another thread may have bound the socket while this one waited for the lock, so the port
        // is read again before binding.
        local = GetLocalAddress();
        if (local.sin_port == 0)
        {
            // Reporting to the tap must not change the error the link's owner sees, so a failed
            // bind leaves the last error as it was.
            const int nError = GetLastError();
            Bind("", 0);
            SetLastError(nError);
            local = GetLocalAddress();
        }
    }
    if (local.sin_addr.s_addr == htonl(INADDR_ANY))
    {
        const uint32_t dwPeer = ntohl(GetPeer().sin_addr.s_addr);
        // Peer and source share one atomic value, so a reader never pairs one peer with another's
        // source. Peer 0x11223344 and source 0x55667788 are stored as 0x1122334455667788; the
        // shift gives back the peer and the cast to 32 bits the source. SourceFor runs again only
        // when the peer changes or nothing is stored.
        uint64_t nRoute = m_nTapRoute.load();
        if (nRoute >> 32 != dwPeer || nRoute == 0)
        {
            nRoute = uint64_t(dwPeer) << 32 | CFrameTap::SourceFor(dwPeer);
            m_nTapRoute = nRoute;
        }
        local.sin_addr.s_addr = htonl(uint32_t(nRoute));
    }
    return local;
}

// Callers test IsOn first, since TapLocal may bind the socket and probe for the source address.
void CKordexSock::TapSent(int64_t nTimeUs, const uint8_t* pFrame, int nLength)
{
    CFrameTap::Process().ReportBytes(UdpHead(nTimeUs, ETapDir::Sent, TapLocal(), GetPeer()),
                                     pFrame, size_t(nLength));
}

bool CKordexSock::OnReceive(const uint8_t* pData, int nCount)
{
    // The addresses are the reverse of TapSent's: the datagram's sender is the source and this
    // side the destination.
    if (CFrameTap& tap = CFrameTap::Process(); tap.IsOn())
        tap.ReportBytes(UdpHead(CFrameTap::NowUs(), ETapDir::Received, GetLastSender(), TapLocal()),
                        pData, size_t(nCount));
    return false;
}
