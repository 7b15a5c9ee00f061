#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/WinSockWrapper.h"
#include "link/FrameSender.h"
#include "link/FrameTap.h"
#include "link/LinkTiming.h"
#include "protocol/KordexFunc.h"
#include "protocol/KordexLink.h"

// The network link to the controller: frames in UDP datagrams to host[:port] (default 65535).
// Adds to the socket class the device information record of this link, a send queue with its
// send and timeout workers, the keep-alive poll every 3 s once the read-all has finished, and
// the debug trace. Reply timeouts follow the measured round trip, and an unanswered frame is
// tried again until nothing valid has come from the controller for the silence limit (see
// stLinkTiming and CReplyTimer): a lossy line costs time, a silent controller ends the link.
// The receive loop and the dispatcher run on the socket's receive thread under
// the record lock; reply timeouts reach CKordexFunc::OnRxTimeout on the timeout thread.
//
// The workers are created by the first Open and kept until the object is destroyed. Open and
// Close belong to the owner's thread; never call them from a notification.
class CKordexSock : public CWinSockWrapper, public IKordexLink
{
public:
    static constexpr int s_nDefaultPort = 65535;
    static constexpr size_t s_nEntryHeader = 12; // frame length, reply timeout, message number
    static constexpr uint32_t s_dwKeepAliveMs = stLinkTiming{}.dwKeepAliveMs;

    explicit CKordexSock(CKordexFunc* pFunc = nullptr, const stLinkTiming& timing = {});
    ~CKordexSock() override;

    void SetFunc(CKordexFunc* pFunc) { m_pFunc.store(pFunc); }
    // Replaces the timings; only while the link is closed.
    void SetTiming(const stLinkTiming& timing);
    const stLinkTiming& Timing() const { return m_timing; }

    // Opens the link to "host" or "host:port" (dotted address or host name). Returns 1, or 0
    // when the text is empty, the port is out of range, the host cannot be resolved or the
    // workers cannot be started (GetLastError() tells which).
    int Open(const std::string& strAddress);
    // Sends the disconnect frame when the controller is ready (at most 1000 ms for it to go
    // out), zeroes the record, empties the queue, stops the keep-alive and closes the socket.
    void Close();
    bool IsOpen() const { return GetState() == SOCKSTATE_PEER; }
    bool IsKeepAlive() const { return m_bKeepAlive.load(); }
    bool IsReady();

    size_t QueuedFrames() override { return m_sender.QueuedEntries(); }
    // IKordexLink
    int TxD(int nMsg, int nLength, const uint8_t* pFrame, uint32_t dwTimeoutMs) override;
    stKORDEXINFO& Info() override { return m_info; }
    std::recursive_mutex& InfoLock() override { return m_mtxInfo; }
    void MatchAnswer(int nMsg) override;
    void OnAnswer(int nMsg, std::optional<uint32_t> answeredAddress) override;
    int RetryCount() override;
    void SetTimeoutResult(int nRetry, bool bDrop) override;
    void OnReadAllDone() override;
    bool WatchesSilence() override { return true; }
    bool IsSilent() override { return m_sender.IsSilent(); }

    CFrameSender& Sender() { return m_sender; }

    // Splits "host[:port]"; false for an empty host, a port outside 0..65535, or a host that is
    // neither four decimal parts nor a name (a half-typed address such as "10.0.0").
    static bool ParseAddress(const std::string& strAddress, std::string& strHost, int& nPort);

protected:
    void OnDataAppended() override;
    // Reports each datagram to the frame tap; never consumes it.
    bool OnReceive(const uint8_t* pData, int nCount) override;

private:
    void ClearInfo();
    void TapSent(int64_t nTimeUs, const uint8_t* pFrame, int nLength);
    // This side's address as the datagrams carry it (the socket is bound to any address).
    sockaddr_in TapLocal();

    std::atomic<CKordexFunc*> m_pFunc{nullptr};
    std::recursive_mutex m_mtxInfo;
    stKORDEXINFO m_info{};
    stLinkTiming m_timing;
    std::atomic<bool> m_bKeepAlive{false};
    std::atomic<uint64_t> m_nLastQueued{0};
    CFrameSender m_sender;
    std::atomic<uint64_t> m_nTapRoute{0}; // peer address << 32 | source address
    std::mutex m_mtxTapBind;
};
