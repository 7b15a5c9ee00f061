/*
 * Runs the serial link: frames leave through TxD, received bytes go to the protocol object's
 * RxLoop, and a search tries ports and baud rates until a controller answers a connect frame. Each
 * attempt opens the port and queues that frame. A matching answer ends the search in OnAnswer,
 * while a timeout reaches the owner as OnSearchContinue, whose call to OnConnectTimeout closes the
 * port and makes the next attempt. The record's device address, guarded by m_mtxInfo, says whether
 * the link is ready; 0 means it is not.
 */
#include "link/KordexComm.h"

#include <cstdio>
#include <cstring>

#include "common/DebugTrace.h"
#include "protocol/FrameDecode.h"
#include "protocol/KordexFrame.h"

// Neither pointer is owned and either may be null, so each use loads it once and tests that copy.
CKordexComm::CKordexComm(CKordexFunc* pFunc, IKordexCommEvents* pEvents)
    : m_pFunc(pFunc), m_pEvents(pEvents)
{
    SetIdleLimit(m_timing.dwKeepAliveMs);
}

void CKordexComm::SetTiming(const stLinkTiming& timing)
{
    m_timing = timing;
    // Only the keep-alive time is handed on; the other timings are read from m_timing when they
    // are needed.
    SetIdleLimit(m_timing.dwKeepAliveMs);
}

CKordexComm::~CKordexComm()
{
    // The workers call this object's hooks: they end before its members go.
    Close();
}

// With a timeout of 0 the frame is written at once, and 1 means that all its bytes went out. Any
// other timeout queues it with the wait ReplyTimeout works out, so success says nothing yet about
// an answer.
int CKordexComm::TxD(int nMsg, int nLength, const uint8_t* pFrame, uint32_t dwTimeoutMs)
{
    if (pFrame == nullptr || nLength <= 0)
        return 0;
    // Keep-alives and frames whose first payload byte is 0 (the disconnect among them) would
    // only flood the trace.
    if (Trace::IsEnabled() && nLength >= 4 && nMsg != KMSG_SYSTEM && pFrame[3] != 0)
    {
        char szHead[64];
        std::snprintf(szHead, sizeof(szHead), "CKordexComm::TxD [0x%.2X][%.3d] >>", nMsg, nLength);
        FrameDecode::TraceFrame(szHead, pFrame, nLength);
    }
    if (dwTimeoutMs != 0)
        return Queue(nMsg, nLength, pFrame, m_timing.ReplyTimeout(dwTimeoutMs));
    return WriteNow(pFrame, nLength) == nLength ? 1 : 0;
}

void CKordexComm::MatchAnswer(int nMsg)
{
    OnAnswer(nMsg, std::nullopt);
}

// A connect answer that the sender does not match to a frame leaves the search running.
void CKordexComm::OnAnswer(int nMsg, std::optional<uint32_t> answeredAddress)
{
    // The connect answer ends the search.
    if (Sender().MatchAnswer(nMsg, answeredAddress) && nMsg == KMSG_CONNECT)
        m_bSearching = false;
}

int CKordexComm::RetryCount()
{
    return Sender().RetryCount();
}

void CKordexComm::SetTimeoutResult(int nRetry, bool bDrop)
{
    Sender().SetTimeoutResult(nRetry, bDrop);
}

int CKordexComm::StartSearch(const std::string& strPort)
{
    return Search(true, strPort);
}

int CKordexComm::ContinueSearch()
{
    return Search(false, std::string());
}

int CKordexComm::OnConnectTimeout()
{
    Close();
    return ContinueSearch();
}

// An index outside 0..4 becomes 0, so 5 or -1 selects 115200 and the rate table is not read out of
// bounds.
void CKordexComm::SetBaudIndex(int nIndex)
{
    m_nBaudIndex = (nIndex >= 0 && nIndex < s_nBaudRates) ? nIndex : 0;
}

// Makes one attempt per call. With two ports and rate index 0, an automatic search tries both at
// 115200, lists the ports again, tries both at 57600, and after 9600 wraps round to 115200 without
// giving up.
int CKordexComm::Search(bool bStart, const std::string& strPort)
{
    if (bStart)
    {
        m_bSearching = true;
        m_strRequestedPort = strPort;
        m_bAutomatic = strPort.empty();
        m_nPortPos = 0;
    }
    else if (!m_bSearching)
    {
        return 0;
    }

    // A fixed port is first tried at the rate index left by the last search; each later attempt
    // moves on by one.
    bool bAdvance = !m_bAutomatic && !bStart;
    std::string strTry = m_strRequestedPort;
    if (m_bAutomatic)
    {
        if (bStart || m_nPortPos == 0 || m_nPortPos >= m_vPorts.size())
        {
            // Every port was tried at this rate: the next round uses the next rate.
            if (m_nPortPos >= m_vPorts.size() && m_nPortPos != 0)
                bAdvance = true;
            // The list is read only when a round starts, so a port plugged in midway is tried from
            // the next round on.
            m_nPortPos = 0;
            m_vPorts = EnumeratePortPaths();
        }
        if (m_vPorts.empty())
        {
            // Leaves before the rate is advanced; with the position at 0, the next attempt lists
            // the ports again.
            if (IKordexCommEvents* pEvents = m_pEvents.load())
                pEvents->OnSearchContinue(m_timing.nRetryDelayMs);
            return 1;
        }
        strTry = m_vPorts[m_nPortPos++];
    }

    if (bAdvance)
    {
        const int nNext = m_nBaudIndex + 1;
        if (nNext >= s_nBaudRates)
        {
            m_nBaudIndex = 0;
            if (!m_bAutomatic)
            {
                // A fixed port answered at none of the rates: "not found", as the network
                // link reports an unanswered connect.
                if (CKordexFunc* pFunc = m_pFunc.load())
                    pFunc->OnRxTimeout(KMSG_CONNECT);
                return 0;
            }
        }
        else
        {
            m_nBaudIndex = nNext;
        }
    }

    const uint32_t dwBaud = s_adwBaudRates[m_nBaudIndex];
    DebugTrace(true, "CSerialPort::Create(%s/%u)\n", strTry.c_str(), dwBaud);
    SetPort(strTry);
    SetLine(dwBaud, 8, 0, 0);
    m_bPortLostSent = false;
    if (Create() == CREATE_OK)
    {
        {
            std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
            // With the address at 0, IsReady is false and closing an unanswered attempt sends no
            // disconnect frame.
            m_info.stIdent.byAddress = 0;
        }
        const std::vector<uint8_t> vFrame = KordexFrame::ConnectRequest(true, 0);
        if (TxD(KMSG_CONNECT, static_cast<int>(vFrame.size()), vFrame.data(),
                m_timing.dwConnectTimeoutMs) == 1)
            return 1;
    }
    // No connect frame is waiting for a reply here, so no timeout would move the search on; the
    // owner is asked to retry after the delay.
    if (IKordexCommEvents* pEvents = m_pEvents.load())
        pEvents->OnSearchContinue(m_timing.nRetryDelayMs);
    return 1;
}

void CKordexComm::Close()
{
    uint8_t byAddress = 0;
    {
        // The lock is held only for the copy: the receive thread needs it in OnRxData while the
        // wait below may last a second.
        std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
        byAddress = m_info.stIdent.byAddress;
    }
    if (IsOpen() && byAddress != 0)
    {
        const std::vector<uint8_t> vFrame = KordexFrame::ConnectRequest(false, byAddress);
        if (TxD(KMSG_CONNECT, static_cast<int>(vFrame.size()), vFrame.data(),
                m_timing.dwConnectTimeoutMs) == 1)
            WaitQueuedWritten(std::chrono::milliseconds(1000));
    }
    CSerialPort::Close();
    ClearInfo();
}

bool CKordexComm::IsReady()
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
    return m_info.stIdent.byAddress != 0;
}

void CKordexComm::ClearInfo()
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
    std::memset(&m_info, 0, sizeof(m_info));
}

void CKordexComm::OnRxData(size_t nSize)
{
    (void)nSize;
    CKordexFunc* pFunc = m_pFunc.load();
    if (pFunc == nullptr)
    {
        RxBuffer().Clear();
        return;
    }
    // Pages read the record under this lock; they see every frame of a chunk applied or none.
    std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
    // The record lock comes first and the buffer lock second; code taking them the other way round
    // could deadlock with this.
    auto lockRx = RxBuffer().Lock();
    pFunc->RxLoop(*this, RxBuffer());
}

void CKordexComm::OnRxTimeout(int nMsg)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
        CKordexFunc::GiveUpPartialFrame(RxBuffer());
    }
    if (nMsg == KMSG_CONNECT)
    {
        // The attempt failed: drop the connect frame; the owner closes and tries the next
        // port or rate on its own thread.
        SetTimeoutResult(RetryCount(), true);
        if (IKordexCommEvents* pEvents = m_pEvents.load())
            pEvents->OnSearchContinue(0);
        return;
    }
    if (CKordexFunc* pFunc = m_pFunc.load())
        pFunc->OnRxTimeout(nMsg);
}

// The poll is queued with a reply timeout, so a controller that stays silent shows up in
// OnRxTimeout.
void CKordexComm::OnIdle()
{
    uint8_t byAddress = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
        byAddress = m_info.stIdent.byAddress;
    }
    const std::vector<uint8_t> vFrame = KordexFrame::KeepAliveRequest(byAddress);
    TxD(KMSG_SYSTEM, static_cast<int>(vFrame.size()), vFrame.data(), KTIMEOUT_DEFAULT);
}

void CKordexComm::OnPortError(int nError)
{
    DebugTrace(true, "CKordexComm: port error %d\n", nError);
    // The exchange lets only the first error after an opening through; Search resets the flag
    // before it opens a port.
    if (!m_bPortLostSent.exchange(true))
        if (IKordexCommEvents* pEvents = m_pEvents.load())
            pEvents->OnPortLost();
}
