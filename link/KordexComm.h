#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "link/LinkTiming.h"
#include "link/SerialPort.h"
#include "protocol/KordexFunc.h"
#include "protocol/KordexLink.h"

// Events of the serial link that its owner (the main form, or a command-line loop) must act on
// with its own thread. They come from worker threads (or from a search step on the owner's
// thread) and must only queue the work: a worker never waits for the owner.
class IKordexCommEvents
{
public:
    virtual ~IKordexCommEvents() = default;
    // The search attempt failed: after nDelayMs (0 = at once; 500 when nothing could be
    // opened) call CKordexComm::OnConnectTimeout(), which closes the port and continues.
    virtual void OnSearchContinue(int nDelayMs) = 0;
    // The port went away (unplugged, or its other end closed) while the link was open; the
    // owner closes the link as it does for a lost link.
    virtual void OnPortLost() = 0;
};

// The serial link to the controller: the device information record of this link, TxD with its
// trace, the keep-alive poll after 3000 ms without a write, the search over the ports and the
// five baud rates, and the close with the disconnect frame.
//
// The receive loop and the dispatcher run on the port's receive thread under the record lock;
// reply timeouts reach CKordexFunc::OnRxTimeout on the timeout thread. A fixed-port search that
// exhausts its rates reports "not found" as IKordexNotify::OnRxTimeout(0x10) through the
// protocol object, so the serial link must be attached to it while it searches.
class CKordexComm : public CSerialPort, public IKordexLink
{
public:
    static constexpr int s_nBaudRates = 5;
    static constexpr uint32_t s_adwBaudRates[s_nBaudRates] = {115200, 57600, 38400, 19200, 9600};
    static constexpr uint32_t s_dwIdleLimitMs = stLinkTiming{}.dwKeepAliveMs;
    static constexpr uint32_t s_dwConnectTimeoutMs = stLinkTiming{}.dwConnectTimeoutMs;
    static constexpr int s_nRetryDelayMs = stLinkTiming{}.nRetryDelayMs;

    explicit CKordexComm(CKordexFunc* pFunc = nullptr, IKordexCommEvents* pEvents = nullptr);
    ~CKordexComm() override;

    void SetFunc(CKordexFunc* pFunc) { m_pFunc.store(pFunc); }
    void SetEvents(IKordexCommEvents* pEvents) { m_pEvents.store(pEvents); }
    // Keep-alive, reply timeouts and the search's waits; set while the link is closed.
    void SetTiming(const stLinkTiming& timing);
    const stLinkTiming& Timing() const { return m_timing; }

    size_t QueuedFrames() override { return Sender().QueuedEntries(); }
    // IKordexLink
    int TxD(int nMsg, int nLength, const uint8_t* pFrame, uint32_t dwTimeoutMs) override;
    stKORDEXINFO& Info() override { return m_info; }
    std::recursive_mutex& InfoLock() override { return m_mtxInfo; }
    void MatchAnswer(int nMsg) override;
    void OnAnswer(int nMsg, std::optional<uint32_t> answeredAddress) override;
    int RetryCount() override;
    void SetTimeoutResult(int nRetry, bool bDrop) override;

    // Starts a search at a fixed port (its path) or, with an empty path, over every present
    // port. Returns 1 while the search goes on, 0 when it has given up.
    int StartSearch(const std::string& strPort);
    // The next attempt of the running search; 0 when no search runs or it has given up.
    int ContinueSearch();
    // The connect command went unanswered or the retry delay passed: close and continue.
    int OnConnectTimeout();
    // Clears the searching flag (the connect answer arrived, or the user stopped it).
    void StopSearch() { m_bSearching.store(false); }
    bool IsSearching() const { return m_bSearching.load(); }
    bool IsAutomaticSearch() const { return m_bAutomatic.load(); }
    // Baud-rate index 0..4, kept between searches.
    int GetBaudIndex() const { return m_nBaudIndex.load(); }
    void SetBaudIndex(int nIndex);

    // Sends the disconnect frame when the controller is ready (at most 1000 ms for it to go
    // out), zeroes the record and closes the port.
    void Close();
    bool IsReady();

protected:
    void OnRxData(size_t nSize) override;
    void OnRxTimeout(int nMsg) override;
    void OnIdle() override;
    void OnPortError(int nError) override;

private:
    int Search(bool bStart, const std::string& strPort);
    void ClearInfo();

    std::atomic<CKordexFunc*> m_pFunc{nullptr};
    std::atomic<IKordexCommEvents*> m_pEvents{nullptr};
    std::recursive_mutex m_mtxInfo;
    stKORDEXINFO m_info{};
    stLinkTiming m_timing;

    // Search state, kept for the life of the object.
    std::atomic<bool> m_bSearching{false};
    std::atomic<bool> m_bAutomatic{false};
    std::atomic<int> m_nBaudIndex{0};
    std::string m_strRequestedPort;
    std::vector<std::string> m_vPorts;
    size_t m_nPortPos = 0;
    std::atomic<bool> m_bPortLostSent{false};
};
