#include "protocol/KordexFunc.h"

#include "protocol/PortDataQueue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "common/DebugTrace.h"
#include "protocol/FrameDecode.h"
#include "protocol/LiveStatus.h"
#include "protocol/PortDataQueue.h"
#include "protocol/ProjectorSlots.h"

IKordexLink* CKordexFunc::ActiveLink() const
{
    if (IKordexLink* pComm = m_pComm.load())
        return pComm;
    return m_pSock.load();
}

uint8_t* CKordexFunc::MakeFrame(uint8_t* pFrame, int nLength) const
{
    uint8_t byAddress = 0;
    if (IKordexLink* pLink = ActiveLink())
    {
        std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
        byAddress = pLink->Info().stIdent.byAddress;
    }
    return KordexFrame::MakeFrame(pFrame, nLength, byAddress);
}

// ---------------------------------------------------------------- receive side

int CKordexFunc::RxD(IKordexLink& link, const uint8_t* pBytes, size_t nCount, int32_t* pnResult)
{
    const int nLength = KordexFrame::CheckFrame(pBytes, nCount);
    if (nLength <= 1)
        return nLength;
    const int32_t nResult = Dispatch(link, pBytes, nLength);
    if (pnResult != nullptr)
        *pnResult = nResult;
    return nLength;
}

int CKordexFunc::RxLoop(IKordexLink& link, CSafeBuffer& rxBuffer)
{
    int nFrames = 0;
    // The lock keeps the head pointer valid while frames are parsed in place.
    auto lock = rxBuffer.Lock();
    for (;;)
    {
        int nLength = 0;
        const size_t nSkip = KordexFrame::NextFrame(rxBuffer.Head(), rxBuffer.Size(), &nLength);
        rxBuffer.Remove(nSkip);
        if (nLength == 0)
            break;
        // Taken before dispatching: a command sent by the dispatcher may append to this very
        // buffer (a loop-back link) and move its storage.
        const uint8_t* pHead = rxBuffer.Head();
        const int nMsg = CommandTable::MessageOfAnswer(pHead[2]);
        const std::optional<uint32_t> answered =
            KordexFrame::ReadAnswerAddress(pHead, static_cast<size_t>(nLength));
        const int32_t nResult = Dispatch(link, pHead, nLength);
        rxBuffer.Remove(static_cast<size_t>(nLength));
        ++nFrames;
        link.OnAnswer(nMsg, answered);
        if (IKordexNotify* pNotify = m_pNotify.load())
            pNotify->OnRxData(nMsg, nResult);
    }
    return nFrames;
}

size_t CKordexFunc::GiveUpPartialFrame(CSafeBuffer& rxBuffer)
{
    auto lock = rxBuffer.Lock();
    const size_t nSize = rxBuffer.Size();
    if (nSize == 0)
        return 0;
    const uint8_t* pHead = rxBuffer.Head();
    size_t nDrop = 1;
    while (nDrop < nSize && pHead[nDrop] != KordexFrame::s_byStart)
        ++nDrop;
    rxBuffer.Remove(nDrop);
    return nDrop;
}

int32_t CKordexFunc::Dispatch(IKordexLink& link, const uint8_t* pFrame, int nLength)
{
    const int nMsg = CommandTable::MessageOfAnswer(pFrame[2]);
    const uint8_t* pData = pFrame + 3;
    if (nMsg != KMSG_SYSTEM && Trace::IsEnabled())
    {
        char szHead[64];
        std::snprintf(szHead, sizeof(szHead), "CKordexFunc::RxD [0x%.2X][%.3d] >>", nMsg, nLength);
        FrameDecode::TraceFrame(szHead, pFrame, nLength);
    }

    stKORDEXCONFIG& config = link.Info().stConfig;
    switch (nMsg)
    {
    case KMSG_SYSTEM:
        return pData[0];
    case KMSG_LIVE_STATUS:
    {
        std::lock_guard<std::recursive_mutex> lock(link.InfoLock());
        std::memcpy(config.byLiveStatus, pData, StatusTable::s_nLiveBytes);
        std::memcpy(config.byStatus, pData, StatusTable::s_nLiveBytes);
        return 0;
    }
    case KMSG_STATUS:
    {
        bool bIdentify = false;
        {
            std::lock_guard<std::recursive_mutex> lock(link.InfoLock());
            std::memcpy(config.byStatus, pData, StatusTable::s_nBytes);
            config.byStatusTail = pData[StatusTable::s_nBytes];
            std::memcpy(config.byLiveStatus, config.byStatus, StatusTable::s_nLiveBytes);
            bIdentify = link.Info().stIdent.byAddress == 0;
        }
        if (bIdentify)
            RequestIdentity();
        return 0;
    }
    case KMSG_LEVELS:
    {
        std::lock_guard<std::recursive_mutex> lock(link.InfoLock());
        std::memcpy(config.byStatus + StatusTable::s_nLevelsReportFirst, pData,
                    StatusTable::s_nLevelsReportBytes);
        return 0;
    }
    case KMSG_NET_STATUS:
    {
        std::lock_guard<std::recursive_mutex> lock(link.InfoLock());
        config.byStatus[StatusTable::s_nLinksReportByte] = pData[0];
        return 0;
    }
    case KMSG_IDENTITY:
        return OnIdentity(link, pFrame);
    case KMSG_READ:
    {
        const uint32_t dwAddress =
            pData[0] | pData[1] << 8 | pData[2] << 16 | uint32_t(pData[3]) << 24;
        const int nCount = pData[4] | pData[5] << 8;
        int64_t nMerged = -1;
        {
            std::lock_guard<std::recursive_mutex> lock(link.InfoLock());
            nMerged = OnReadAnswer(link, config, dwAddress, nCount, pData + 6);
        }
        if (IKordexNotify* pNotify = m_pNotify.load(); pNotify != nullptr && nMerged >= 0)
            pNotify->OnRxData(KMSG_MERGED_READ, static_cast<int32_t>(nMerged));
        return static_cast<int32_t>(dwAddress);
    }
    case KMSG_CLOCK_GET:
    case KMSG_CLOCK_SET:
    {
        std::lock_guard<std::mutex> lock(m_mtxClock);
        if (pData[1] != 0 && pData[2] != 0 && pData[0] != g_abyClockUnset[0] &&
            pData[1] != g_abyClockUnset[1] && pData[2] != g_abyClockUnset[2])
        {
            m_clock.nYear = pData[0] + 2000;
            m_clock.nMonth = pData[1];
            m_clock.nDay = pData[2];
            m_clock.nDayOfWeek = pData[3] - 1;
            m_clock.nHour = pData[4];
            m_clock.nMinute = pData[5];
            m_clock.nSecond = pData[6];
            m_clock.nMilliseconds = 0;
        }
        else
        {
            m_clock = stKORDEXCLOCK{};
        }
        return 0;
    }
    case KMSG_FW_DATA:
        return static_cast<int32_t>(pData[0] | pData[1] << 8 | pData[2] << 16 |
                                    uint32_t(pData[3]) << 24);
    case KMSG_FW_END:
        return pData[0];
    case KMSG_CONNECT:
    {
        bool bIdentify = false;
        {
            std::lock_guard<std::recursive_mutex> lock(link.InfoLock());
            bIdentify = pData[0] == 1 && link.Info().stIdent.byAddress == 0;
        }
        if (!bIdentify)
            return 0;
        RequestIdentity();
        return 1;
    }
    case KMSG_AUDIO:
    {
        std::lock_guard<std::recursive_mutex> lock(link.InfoLock());
        LiveStatus::StoreLevel(config, pData[0], pData[2]);
    }
        return 0;
    case KMSG_IR:
    {
        const uint8_t byStatus = pData[0];
        if (byStatus == KANSWER_IR_LEARNED || byStatus == KANSWER_IR_CLEARED)
        {
            // Each set bit of the low nibble names one learned 128-byte code of the slot group
            // in the high nibble. The byte is copied first: sending may move the frame's buffer.
            const uint8_t bySlots = pData[1];
            for (int j = 0; j < 4; ++j)
                if (bySlots & (1 << j))
                    ReadBlock(IrCodeAddress(bySlots >> 4, j), static_cast<int>(g_nIrCodeBytes));
        }
        // The status byte tells the utility whether the learning succeeded.
        return byStatus;
    }
    case KMSG_PORTDATA:
    {
        const uint8_t byPort = pData[0];
        const int nCount = pData[2] | pData[3] << 8;
        const uint8_t byPortCode = PortDataQueue::Append(
            m_portData, byPort, std::span<const uint8_t>(pData + 4, static_cast<size_t>(nCount)));
        if (Trace::IsEnabled())
        {
            char szHead[96];
            std::snprintf(szHead, sizeof(szHead),
                          "CKordexFunc::DEF_KORDEX_MSG_RXDATA [PORT:0x%.2X][%.3d] >>", byPort,
                          nCount);
            DebugTraceBytes(szHead, pData + 4, nCount);
        }
        return byPortCode;
    }
    default:
        (void)nLength;
        return 0;
    }
}

int32_t CKordexFunc::OnIdentity(IKordexLink& link, const uint8_t* pFrame)
{
    const uint8_t* pData = pFrame + 3;
    int32_t nResult = 0;
    bool bStartRead = false;
    {
        std::lock_guard<std::recursive_mutex> lock(link.InfoLock());
        stKORDEXIDENT& ident = link.Info().stIdent;
        if (ident.byAddress == 0)
        {
            // One character per received byte, up to the first 0.
            auto widen = [](void* pTo, const uint8_t* pFrom)
            {
                std::u16string str;
                for (int i = 0; i < g_nIdentTextLength && pFrom[i] != 0; ++i)
                    str.push_back(pFrom[i]);
                SetIdentText(pTo, str);
            };
            ident.byAddress = pFrame[1];
            widen(&ident.szDeviceName, pData);
            std::memcpy(ident.byFwVersion, pData + 20, 4);
            widen(&ident.stHdmiInfo.szModelName, pData + 24);
            std::memcpy(ident.byIdentExtra, pData + 44, 4);
            nResult = 1;
        }
        if (ident.bReadDone != 1 && !m_bIdentityOnly.load())
        {
            const uint32_t dwVersion = uint32_t(pData[20]) << 24 | uint32_t(pData[21]) << 16 |
                                       uint32_t(pData[22]) << 8 | pData[23];
            if (dwVersion < 0x02000000)
                return -1;
            ident.byAddress = 0;
            bStartRead = true;
            ident.nReadIndex = 0;
            ident.bReadDone = 0;
        }
    }
    if (bStartRead)
    {
        const stREADENTRY& entry = GetReadAllEntry(0);
        ReadBlock(entry.wAddress, entry.wCount);
    }
    return nResult;
}

// ---------------------------------------------------------------- read-all and timeouts

void CKordexFunc::StartReadAll(stKORDEXIDENT& ident)
{
    ident.nReadIndex = 0;
    ident.bReadDone = 0;
}

void CKordexFunc::ReadAllStep(int nAddress, bool bRetry)
{
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return;

    int nRead = -1;
    bool bFinish = false;
    {
        std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
        stKORDEXIDENT& ident = pLink->Info().stIdent;
        if (nAddress == -1)
        {
            if (!bRetry)
                StartReadAll(ident);
            nRead = ident.nReadIndex;
        }
        else
        {
            if (ident.bReadDone != 0)
                return;
            const int nPos = FindReadAllEntry(static_cast<uint32_t>(nAddress));
            // Only the answer to the entry being read moves the sequence on: a duplicated or
            // late answer (its read was repeated after a timeout) would start a second chain
            // of reads through the rest of the table.
            if (nPos < 0 || nPos != ident.nReadIndex)
                return;
            if (nAddress == g_wReadEndMarker)
            {
                ident.nReadIndex = 0;
                ident.bReadDone = 1;
                bFinish = true;
            }
            else
            {
                ident.nReadIndex = nPos + 1;
                if (ident.nReadIndex >= g_nReadAllEntries)
                    return;
                nRead = ident.nReadIndex;
            }
        }
    }

    if (bFinish)
    {
        uint32_t dwVersion = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
            dwVersion = FwVersionValue(pLink->Info().stIdent);
        }
        if (dwVersion >= 0x01090000)
            RequestClock();
        RequestStatus();
        pLink->OnReadAllDone();
        return;
    }
    if (nRead >= 0 && nRead < g_nReadAllEntries)
    {
        const stREADENTRY& entry = GetReadAllEntry(nRead);
        ReadBlock(entry.wAddress, entry.wCount);
    }
}

int CKordexFunc::ReadAllAgain()
{
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return 0;
    {
        std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
        stKORDEXIDENT& ident = pLink->Info().stIdent;
        if (ident.byAddress == 0 || ident.bReadDone != 1)
            return 0;
        // The same state the handshake leaves before its read-all: not ready, reading from 0.
        // The status answer after the last read asks for the identity, which makes it ready.
        ident.byAddress = 0;
        StartReadAll(ident);
    }
    const stREADENTRY& entry = GetReadAllEntry(0);
    return ReadBlock(entry.wAddress, entry.wCount);
}

void CKordexFunc::OnRxTimeout(int nMsg)
{
    DebugTrace(true, "OnRxTimeout = 0x%.2X\n", 0);
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return;

    IKordexNotify* pNotify = m_pNotify.load();
    int nRetry = pLink->RetryCount();
    if (nMsg == KMSG_FW_DATA || (nMsg == KMSG_CONNECT && !pLink->WatchesSilence()))
    {
        pLink->SetTimeoutResult(nRetry, true);
        if (pNotify != nullptr)
            pNotify->OnRxTimeout(nMsg);
        return;
    }
    bool bIdentified = false;
    bool bReadDone = false;
    {
        std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
        bIdentified = pLink->Info().stIdent.byAddress != 0;
        bReadDone = pLink->Info().stIdent.bReadDone == 1;
    }
    if (pLink->WatchesSilence())
    {
        OnSilenceRule(*pLink, nMsg, nRetry, bIdentified, bReadDone);
        return;
    }
    // A read of the read-all sequence is restarted by the sequence itself. A read after it (a
    // learned infrared code, a confirming read) stays queued, so the retry asks for the same
    // address instead of the sequence's first one.
    if (nMsg == KMSG_READ)
    {
        // Reads are repeated (the counter still counts them): a controller that answers none
        // of several in a row is gone, and the link ends as it does for other commands.
        if (++nRetry >= s_nReadAttempts)
        {
            DropMerge();
            pLink->SetTimeoutResult(0, true);
            if (pNotify != nullptr)
                pNotify->OnRxTimeout(0);
            return;
        }
        if (bReadDone)
        {
            // A read of its own (a confirming read, a page's read): the same frame again.
            pLink->SetTimeoutResult(nRetry, false);
            return;
        }
        pLink->SetTimeoutResult(nRetry, true);
        ReadAllStep(-1, true);
        return;
    }
    if (nMsg == KMSG_IDENTITY && bIdentified)
    {
        if (++nRetry >= 3)
        {
            pLink->SetTimeoutResult(0, true);
            return;
        }
    }
    if (++nRetry < m_nAttempts.load())
    {
        pLink->SetTimeoutResult(nRetry, false);
        return;
    }
    DropMerge();
    pLink->SetTimeoutResult(0, true);
    if (pNotify != nullptr)
        pNotify->OnRxTimeout(0);
}

void CKordexFunc::OnSilenceRule(IKordexLink& link, int nMsg, int nRetry, bool bIdentified,
                                bool bReadDone)
{
    IKordexNotify* pNotify = m_pNotify.load();
    // A repeated identity request is still given up quietly after its second miss.
    if (nMsg == KMSG_IDENTITY && bIdentified && nRetry >= 1)
    {
        link.SetTimeoutResult(0, true);
        return;
    }
    if (link.IsSilent())
    {
        DropMerge();
        link.SetTimeoutResult(0, true);
        if (pNotify != nullptr)
            pNotify->OnRxTimeout(nMsg == KMSG_CONNECT ? KMSG_CONNECT : 0);
        return;
    }
    if (nMsg == KMSG_READ && !bReadDone)
    {
        link.SetTimeoutResult(nRetry + 1, true);
        ReadAllStep(-1, true);
        return;
    }
    link.SetTimeoutResult(nRetry + 1, false);
}

stKORDEXCLOCK CKordexFunc::GetClock() const
{
    std::lock_guard<std::mutex> lock(m_mtxClock);
    return m_clock;
}

void CKordexFunc::StoreClock(const stKORDEXCLOCK& clock)
{
    std::lock_guard<std::mutex> lock(m_mtxClock);
    m_clock = clock;
}

// ---------------------------------------------------------------- commands

int CKordexFunc::Send(int nMsg, uint8_t* pFrame, int nLength, uint32_t dwTimeoutMs)
{
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return 0;
    MakeFrame(pFrame, nLength);
    std::lock_guard<std::mutex> lock(m_mtxMerge);
    // Queued frames keep their order behind a merged write; a frame sent without an answer
    // watch was never ordered against the queue, and goes at once.
    if (m_pMergeLink == pLink && dwTimeoutMs != 0)
    {
        m_dqHeld.push_back({nMsg, std::vector<uint8_t>(pFrame, pFrame + nLength), dwTimeoutMs, {}});
        return 1;
    }
    return pLink->TxD(nMsg, nLength, pFrame, dwTimeoutMs);
}

int CKordexFunc::SendSimple(int nMsg, std::initializer_list<uint8_t> payload, uint32_t dwTimeoutMs)
{
    uint8_t abyFrame[16];
    const int nLength = static_cast<int>(payload.size()) + KordexFrame::s_nOverhead;
    abyFrame[2] = CommandTable::RequestCode(nMsg);
    std::copy(payload.begin(), payload.end(), abyFrame + 3);
    return Send(nMsg, abyFrame, nLength, dwTimeoutMs);
}

namespace
{
void PutLe32(uint8_t* p, uint32_t dw)
{
    p[0] = static_cast<uint8_t>(dw);
    p[1] = static_cast<uint8_t>(dw >> 8);
    p[2] = static_cast<uint8_t>(dw >> 16);
    p[3] = static_cast<uint8_t>(dw >> 24);
}
} // namespace

int CKordexFunc::ReadBlock(uint32_t dwAddress, int nCount)
{
    if (nCount <= 0 || nCount > 0xFFFF)
        return 0;
    ForgetMergedAnswer(dwAddress, size_t(nCount));
    uint8_t abyFrame[11];
    abyFrame[2] = CommandTable::RequestCode(KMSG_READ);
    PutLe32(abyFrame + 3, dwAddress);
    abyFrame[7] = static_cast<uint8_t>(nCount);
    abyFrame[8] = static_cast<uint8_t>(nCount >> 8);
    return Send(KMSG_READ, abyFrame, sizeof(abyFrame), KTIMEOUT_DEFAULT);
}

namespace
{
// Write-block and firmware-data frames: a 6-byte header (address, count) and the data.
std::vector<uint8_t> BlockFrame(int nMsg, uint32_t dwAddress, const uint8_t* pData, int nCount)
{
    std::vector<uint8_t> vFrame(static_cast<size_t>(nCount) + 11);
    vFrame[2] = CommandTable::RequestCode(nMsg);
    PutLe32(&vFrame[3], dwAddress);
    vFrame[7] = static_cast<uint8_t>(nCount);
    vFrame[8] = static_cast<uint8_t>(nCount >> 8);
    std::memcpy(&vFrame[9], pData, static_cast<size_t>(nCount));
    return vFrame;
}
} // namespace

int CKordexFunc::WriteBlock(uint32_t dwAddress, const uint8_t* pData, int nCount,
                            uint32_t dwTimeoutMs)
{
    if (nCount <= 0 || nCount > KordexFrame::s_nMaxWriteData || pData == nullptr)
        return 0;
    auto vFrame = BlockFrame(KMSG_WRITE, dwAddress, pData, nCount);
    return Send(KMSG_WRITE, vFrame.data(), static_cast<int>(vFrame.size()), dwTimeoutMs);
}

int CKordexFunc::FirmwareData(uint32_t dwAddress, const uint8_t* pData, int nCount)
{
    if (nCount <= 0 || nCount > KordexFrame::s_nMaxWriteData || pData == nullptr)
        return 0;
    auto vFrame = BlockFrame(KMSG_FW_DATA, dwAddress, pData, nCount);
    return Send(KMSG_FW_DATA, vFrame.data(), static_cast<int>(vFrame.size()), KTIMEOUT_DEFAULT);
}

int CKordexFunc::FirmwareEnd(uint32_t dwValue)
{
    return SendSimple(KMSG_FW_END,
                      {static_cast<uint8_t>(dwValue), static_cast<uint8_t>(dwValue >> 8),
                       static_cast<uint8_t>(dwValue >> 16), static_cast<uint8_t>(dwValue >> 24)});
}

int CKordexFunc::SystemCommand(uint8_t byCode)
{
    return SendSimple(KMSG_SYSTEM, {byCode});
}

int CKordexFunc::RequestStatus()
{
    return SendSimple(KMSG_STATUS, {});
}

int CKordexFunc::RequestIdentity()
{
    return SendSimple(KMSG_IDENTITY, {});
}

int CKordexFunc::RequestClock()
{
    return SendSimple(KMSG_CLOCK_GET, {});
}

int CKordexFunc::SetClock(const stKORDEXCLOCK& clock)
{
    return SendSimple(KMSG_CLOCK_SET,
                      {static_cast<uint8_t>(clock.nYear + 48), static_cast<uint8_t>(clock.nMonth),
                       static_cast<uint8_t>(clock.nDay), static_cast<uint8_t>(clock.nDayOfWeek + 1),
                       static_cast<uint8_t>(clock.nHour), static_cast<uint8_t>(clock.nMinute),
                       static_cast<uint8_t>(clock.nSecond)});
}

stKORDEXCLOCK LocalClockNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm tmLocal{};
    localtime_r(&t, &tmLocal);
    stKORDEXCLOCK clock;
    clock.nYear = tmLocal.tm_year + 1900;
    clock.nMonth = tmLocal.tm_mon + 1;
    clock.nDay = tmLocal.tm_mday;
    clock.nDayOfWeek = tmLocal.tm_wday;
    clock.nHour = tmLocal.tm_hour;
    clock.nMinute = tmLocal.tm_min;
    // A leap second reads as 60; the controller counts 0..59.
    clock.nSecond = std::min(tmLocal.tm_sec, 59);
    return clock;
}

int CKordexFunc::SetClockNow()
{
    return SetClock(LocalClockNow());
}

int CKordexFunc::RtcEnable()
{
    return SendSimple(KMSG_CLOCK_SET, {g_abyRtcEnableCode[0], g_abyRtcEnableCode[1],
                                       g_abyRtcEnableCode[2], 0, 0, 0, 0});
}

int CKordexFunc::RtcReset()
{
    return SendSimple(KMSG_CLOCK_SET, {0, 0, 0, 0, 0, 0, 0});
}

int CKordexFunc::Connect(bool bConnect)
{
    // A new session reads everything anyway: nothing of the last one may wait for it.
    if (bConnect)
        DropMerge();
    return SendSimple(KMSG_CONNECT, {static_cast<uint8_t>(bConnect ? 1 : 0)});
}

int CKordexFunc::SystemPower(ESystemPower ePower)
{
    return SendSimple(KMSG_POWER, {0x01, static_cast<uint8_t>(ePower)});
}

int CKordexFunc::MoveMotor(int nMotor, EMotorAction eAction, EMotorForm eForm)
{
    if (nMotor < 0 || nMotor > 1)
        return 0;
    // Each motor owns two bits of both bytes: motor #1 bits 0-1, motor #2 bits 2-3.
    const int nShift = 2 * nMotor;
    const int nOther = 2 * (1 - nMotor);
    const int nAction = static_cast<int>(eAction) << nShift;
    const uint8_t bySelect =
        static_cast<uint8_t>((eForm == EMotorForm::Pair ? 0x03 : 0x01) << nShift);
    const uint8_t byAction =
        static_cast<uint8_t>(eForm == EMotorForm::Pair ? nAction | 0x03 << nOther : nAction);
    return SendSimple(KMSG_MOTOR, {bySelect, byAction});
}

int CKordexFunc::ProjectorCommand(uint8_t byTarget, uint8_t byCode)
{
    return SendSimple(KMSG_PROJECTOR, {byTarget, byCode});
}

namespace
{
bool IsProjectorGroup(int nGroup)
{
    return nGroup >= 0 && nGroup <= 2;
}
} // namespace

int CKordexFunc::ProjectorPower(int nGroup, bool bOn)
{
    if (!IsProjectorGroup(nGroup))
        return 0;
    return ProjectorCommand(static_cast<uint8_t>(nGroup), bOn ? KPROJ_POWER_ON : KPROJ_POWER_OFF);
}

int CKordexFunc::ProjectorInput(int nGroup, int nInput)
{
    if (!IsProjectorGroup(nGroup) || nInput < 1 || nInput > 4)
        return 0;
    return ProjectorCommand(static_cast<uint8_t>(nGroup),
                            static_cast<uint8_t>(KPROJ_INPUT_BASE + nInput));
}

int CKordexFunc::ProjectorPicture(int nGroup, bool bCut)
{
    if (!IsProjectorGroup(nGroup))
        return 0;
    return ProjectorCommand(static_cast<uint8_t>(nGroup),
                            bCut ? KPROJ_PICTURE_CUT : KPROJ_PICTURE_SHOW);
}

int CKordexFunc::SelectMode(int nMode, EModeCode eCode)
{
    const int nModes = eCode == EModeCode::Live ? 4 : 5;
    if (nMode < 0 || nMode >= nModes)
        return 0;
    const int nBase = eCode == EModeCode::Live ? 0x00 : 0x10;
    return SendSimple(KMSG_MODE, {static_cast<uint8_t>(nBase + nMode), 0x00});
}

int CKordexFunc::SetAudioLevel(int nChannelIndex, uint8_t byLevel)
{
    if (nChannelIndex < 0 || nChannelIndex > 6)
        return 0;
    return SendSimple(KMSG_AUDIO, {static_cast<uint8_t>(nChannelIndex), 0x00, byLevel});
}

int CKordexFunc::SetAudioMute(int nChannel, EMute eMute)
{
    int nResolved = nChannel;
    if (nChannel == 0)
    {
        auto lock = LockInfo();
        const stKORDEXCONFIG* pConfig = GetConfig();
        if (pConfig == nullptr)
            return 0;
        // Mode indexes 5..7 name no source: counted on, they would reach a microphone.
        const int nSource = LiveStatus::SourceChannel(LiveStatus::Decode(*pConfig));
        if (nSource < 0)
            return 0;
        nResolved = nSource + 1;
    }
    if (nResolved < 1 || nResolved > 7)
        return 0;
    const uint8_t byLevel = GetAudioLevel(nResolved);
    uint8_t bySend = static_cast<uint8_t>(byLevel + 0x80);
    if (eMute == EMute::Mute)
        bySend = byLevel | 0x80;
    else if (eMute == EMute::Unmute)
        bySend = byLevel & 0x7F;
    return SetAudioLevel(nResolved - 1, bySend);
}

int CKordexFunc::ScreenSaverPreview()
{
    return SendSimple(KMSG_SAVER, {0x01});
}

namespace
{
// Operations of the infrared command 0x60.
constexpr uint8_t s_byIrLearn = 1;
constexpr uint8_t s_byIrClear = 2;
constexpr int s_nIrFunctions = 8;

uint8_t IrTarget(uint8_t byFunction, uint8_t byMask)
{
    return static_cast<uint8_t>((byFunction << 4) | (byMask & 0x0F));
}
} // namespace

int CKordexFunc::IrLearn(uint8_t byFunction, uint8_t byMask)
{
    return SendSimple(KMSG_IR, {s_byIrLearn, IrTarget(byFunction, byMask)}, 0);
}

int CKordexFunc::IrClear(uint8_t byFunction, uint8_t byMask)
{
    return SendSimple(KMSG_IR, {s_byIrClear, IrTarget(byFunction, byMask)});
}

int CKordexFunc::IrClearAll()
{
    int nQueued = 0;
    for (int f = 1; f <= s_nIrFunctions; ++f)
        nQueued += IrClear(static_cast<uint8_t>(f), 0x0F);
    return nQueued;
}

int CKordexFunc::IrTest(int nFunction)
{
    if (nFunction < 1 || nFunction > s_nIrFunctions)
        return 0;
    return ProjectorCommand(1, ProjectorSlots::IrTestCode(nFunction));
}

int CKordexFunc::ExternalTest(int nPage, int nRow)
{
    return SendSimple(KMSG_EXTTEST, {static_cast<uint8_t>((nPage << 4) + nRow + 1)});
}

int CKordexFunc::HdmiRoute(uint8_t byOutput, uint8_t byInput)
{
    return SendSimple(KMSG_HDMI_ROUTE, {byOutput, byInput});
}

// ---------------------------------------------------------------- record accessors

stKORDEXIDENT* CKordexFunc::GetIdentity() const
{
    IKordexLink* pLink = ActiveLink();
    return pLink == nullptr ? nullptr : &pLink->Info().stIdent;
}

stKORDEXCONFIG* CKordexFunc::GetConfig() const
{
    IKordexLink* pLink = ActiveLink();
    return pLink == nullptr ? nullptr : &pLink->Info().stConfig;
}

std::unique_lock<std::recursive_mutex> CKordexFunc::LockInfo() const
{
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return {};
    return std::unique_lock<std::recursive_mutex>(pLink->InfoLock());
}

bool CKordexFunc::IsReady() const
{
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
    return pLink->Info().stIdent.byAddress != 0;
}

int CKordexFunc::StoreRegisters(int nCount, uint32_t dwAddress, const uint8_t* pData)
{
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
    return ::StoreRegisters(&pLink->Info().stConfig, nCount, dwAddress, pData);
}

int CKordexFunc::GetBlockAddress(const void* pBlockStart) const
{
    const stKORDEXCONFIG* pConfig = GetConfig();
    return pConfig == nullptr ? -1 : ::GetBlockAddress(pConfig, pBlockStart);
}

int CKordexFunc::WriteRegisters(const void* pBlockStart, const void* pField, int nCount,
                                uint32_t dwTimeoutMs)
{
    int nBlock = GetBlockAddress(pBlockStart);
    if (nBlock < 0)
    {
        // The register areas are written by address as well, so that no change of the record
        // stays unsent.
        const auto* pBase = reinterpret_cast<const uint8_t*>(GetConfig());
        for (int i = 13; pBase != nullptr && i < g_nRegBlocks; ++i)
            if (pBase + g_aRegBlocks[i].wOffset == pBlockStart)
                nBlock = g_aRegBlocks[i].wAddress;
        if (nBlock < 0)
            return 0;
    }
    const auto nDistance =
        static_cast<const uint8_t*>(pField) - static_cast<const uint8_t*>(pBlockStart);
    return WriteBlock(static_cast<uint32_t>(nBlock + nDistance),
                      static_cast<const uint8_t*>(pField), nCount, dwTimeoutMs);
}

int CKordexFunc::WriteRange(uint32_t dwAddress, int nCount, uint32_t dwTimeoutMs)
{
    if (nCount <= 0)
        return 0;
    std::vector<uint8_t> vData;
    {
        auto lock = LockInfo();
        const stKORDEXCONFIG* pConfig = GetConfig();
        if (pConfig == nullptr)
            return 0;
        // The whole range must lie in one block or area of the record.
        const uint8_t* pFirst = RegisterPtr(pConfig, dwAddress);
        const uint8_t* pLast = RegisterPtr(pConfig, dwAddress + uint32_t(nCount) - 1);
        if (pFirst == nullptr || pLast == nullptr || pLast - pFirst != nCount - 1)
            return 0;
        vData.assign(pFirst, pLast + 1);
    }
    return WriteBlock(dwAddress, vData.data(), nCount, dwTimeoutMs);
}

std::optional<int32_t> CKordexFunc::ReadField(const stFIELD& field) const
{
    auto lock = LockInfo();
    const stKORDEXCONFIG* pConfig = GetConfig();
    if (pConfig == nullptr || FieldCatalog::BlockOf(field) == nullptr)
        return std::nullopt;
    return FieldCatalog::Load(*pConfig, field);
}

bool CKordexFunc::StoreField(const stFIELD& field, int32_t nValue)
{
    auto lock = LockInfo();
    stKORDEXCONFIG* pConfig = GetConfig();
    return pConfig != nullptr && FieldCatalog::Store(*pConfig, field, nValue);
}

std::optional<std::vector<uint8_t>> CKordexFunc::ReadFieldBytes(const stFIELD& field) const
{
    auto lock = LockInfo();
    const stKORDEXCONFIG* pConfig = GetConfig();
    if (pConfig == nullptr)
        return std::nullopt;
    return FieldCatalog::LoadBytes(*pConfig, field);
}

bool CKordexFunc::StoreFieldBytes(const stFIELD& field, std::span<const uint8_t> bytes)
{
    auto lock = LockInfo();
    stKORDEXCONFIG* pConfig = GetConfig();
    return pConfig != nullptr && FieldCatalog::StoreBytes(*pConfig, field, bytes);
}

std::optional<std::string> CKordexFunc::FormatField(const stFIELD& field) const
{
    auto lock = LockInfo();
    const stKORDEXCONFIG* pConfig = GetConfig();
    if (pConfig == nullptr)
        return std::nullopt;
    return FieldCatalog::FormatValue(*pConfig, field);
}

std::optional<std::vector<uint8_t>>
CKordexFunc::ParseField(const stFIELD& field, std::string_view strText, std::string& strError) const
{
    auto lock = LockInfo();
    const stKORDEXCONFIG* pConfig = GetConfig();
    if (pConfig == nullptr)
        return std::nullopt;
    return FieldCatalog::ParseValue(*pConfig, field, strText, strError);
}

std::optional<std::vector<uint8_t>> CKordexFunc::ReadSpan(const FieldCatalog::stSPAN& span) const
{
    auto lock = LockInfo();
    const stKORDEXCONFIG* pConfig = GetConfig();
    return pConfig != nullptr ? FieldCatalog::LoadSpan(*pConfig, span) : std::nullopt;
}

bool CKordexFunc::StoreSpan(const FieldCatalog::stSPAN& span, std::span<const uint8_t> bytes)
{
    auto lock = LockInfo();
    stKORDEXCONFIG* pConfig = GetConfig();
    return pConfig != nullptr && FieldCatalog::StoreSpan(*pConfig, span, bytes);
}

int CKordexFunc::WriteSpan(const FieldCatalog::stSPAN& span, uint32_t dwTimeoutMs)
{
    if (span.wCount == 0)
        return 0;
    return WriteRange(span.wAddress, span.wCount, dwTimeoutMs);
}

int CKordexFunc::WriteField(const stFIELD& field, int32_t nValue, uint32_t dwTimeoutMs)
{
    if (!StoreField(field, nValue))
        return 0;
    const stFIELD* apField[] = {&field};
    return WriteFields(apField, dwTimeoutMs);
}

int CKordexFunc::WriteFields(std::span<const stFIELD* const> fields, uint32_t dwTimeoutMs)
{
    uint32_t dwStart = UINT32_MAX;
    uint32_t dwEnd = 0;
    for (const stFIELD* pField : fields)
    {
        dwStart = std::min<uint32_t>(dwStart, pField->wAddress);
        dwEnd = std::max<uint32_t>(dwEnd, uint32_t(pField->wAddress) + pField->wBytes);
    }
    if (dwEnd <= dwStart)
        return 0;
    std::vector<uint8_t> vOwned(dwEnd - dwStart, 0);
    for (const stFIELD* pField : fields)
        FieldCatalog::AddBits(*pField, dwStart, vOwned);
    return WriteOwned(dwStart, vOwned, dwTimeoutMs);
}

namespace
{
bool Overlap(uint32_t dwStartA, size_t nCountA, uint32_t dwStartB, size_t nCountB)
{
    return dwStartA < dwStartB + nCountB && dwStartB < dwStartA + nCountA;
}

// The register range of a queued write-block frame.
std::optional<std::pair<uint32_t, size_t>> WriteRangeOf(int nMsg,
                                                        const std::vector<uint8_t>& vFrame)
{
    if (nMsg != KMSG_WRITE || vFrame.size() < 11)
        return std::nullopt;
    const uint32_t dwAddress =
        vFrame[3] | vFrame[4] << 8 | vFrame[5] << 16 | uint32_t(vFrame[6]) << 24;
    return std::make_pair(dwAddress, size_t(vFrame[7] | vFrame[8] << 8));
}
} // namespace

int CKordexFunc::WriteOwned(uint32_t dwAddress, std::span<const uint8_t> owned,
                            uint32_t dwTimeoutMs)
{
    const int nCount = static_cast<int>(owned.size());
    if (nCount <= 0 || nCount > KordexFrame::s_nMaxWriteData)
        return 0;
    const std::vector<uint8_t> vNamed = FieldCatalog::NamedBits(dwAddress, owned.size());
    bool bShared = false;
    for (size_t i = 0; i < owned.size(); ++i)
        bShared = bShared || (vNamed[i] & ~owned[i]) != 0;
    if (!bShared)
        return WriteRange(dwAddress, nCount, dwTimeoutMs);

    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> lockInfo(pLink->InfoLock());
    const stKORDEXCONFIG* pConfig = &pLink->Info().stConfig;
    const uint8_t* pFirst = RegisterPtr(pConfig, dwAddress);
    const uint8_t* pLast = RegisterPtr(pConfig, dwAddress + uint32_t(nCount) - 1);
    if (pFirst == nullptr || pLast == nullptr || pLast - pFirst != nCount - 1)
        return 0;

    stMERGE merge{dwAddress, std::vector<uint8_t>(owned.begin(), owned.end()), dwTimeoutMs};
    std::lock_guard<std::mutex> lock(m_mtxMerge);
    if (m_pMergeLink != nullptr && m_pMergeLink != pLink)
    {
        m_pMergeLink = nullptr;
        m_merge.reset();
        m_dqHeld.clear();
    }
    if (m_pMergeLink == nullptr)
        return StartMerge(*pLink, std::move(merge));
    // A second change of the same registers joins the write still waiting for them, unless a
    // whole write of them was queued in between (it must stay behind the first).
    auto join = [&](stMERGE& waiting)
    {
        for (size_t i = 0; i < owned.size(); ++i)
            waiting.vOwned[i] |= owned[i];
        waiting.dwTimeoutMs = std::max(waiting.dwTimeoutMs, dwTimeoutMs);
        return 1;
    };
    for (auto it = m_dqHeld.rbegin(); it != m_dqHeld.rend(); ++it)
    {
        if (it->merge)
        {
            if (it->merge->dwAddress == dwAddress && it->merge->vOwned.size() == owned.size())
                return join(*it->merge);
            if (!Overlap(it->merge->dwAddress, it->merge->vOwned.size(), dwAddress, owned.size()))
                continue;
        }
        else if (const auto range = WriteRangeOf(it->nMsg, it->vFrame);
                 !range || !Overlap(range->first, range->second, dwAddress, owned.size()))
        {
            continue;
        }
        m_dqHeld.push_back({KMSG_WRITE, {}, dwTimeoutMs, std::move(merge)});
        return 1;
    }
    if (m_merge && m_merge->dwAddress == dwAddress && m_merge->vOwned.size() == owned.size())
        return join(*m_merge);
    m_dqHeld.push_back({KMSG_WRITE, {}, dwTimeoutMs, std::move(merge)});
    return 1;
}

bool CKordexFunc::IsMerging() const
{
    std::lock_guard<std::mutex> lock(m_mtxMerge);
    return m_pMergeLink != nullptr;
}

void CKordexFunc::ForgetMergedAnswer(uint32_t dwAddress, size_t nCount)
{
    std::lock_guard<std::mutex> lock(m_mtxMerge);
    ForgetMergedAnswerLocked(dwAddress, nCount);
}

void CKordexFunc::ForgetMergedAnswerLocked(uint32_t dwAddress, size_t nCount)
{
    // Once the register is asked for again, an answer with those bytes may be the controller's.
    if (m_lastMerged &&
        Overlap(m_lastMerged->dwAddress, m_lastMerged->vBytes.size(), dwAddress, nCount))
        m_lastMerged.reset();
}

int CKordexFunc::StartMerge(IKordexLink& link, stMERGE merge)
{
    ForgetMergedAnswerLocked(merge.dwAddress, merge.vOwned.size());
    uint8_t abyFrame[11];
    abyFrame[2] = CommandTable::RequestCode(KMSG_READ);
    PutLe32(abyFrame + 3, merge.dwAddress);
    abyFrame[7] = static_cast<uint8_t>(merge.vOwned.size());
    abyFrame[8] = static_cast<uint8_t>(merge.vOwned.size() >> 8);
    KordexFrame::MakeFrame(abyFrame, sizeof(abyFrame), link.Info().stIdent.byAddress);
    if (link.TxD(KMSG_READ, sizeof(abyFrame), abyFrame, KTIMEOUT_DEFAULT) != 1)
    {
        // The link takes nothing (closed): what waited goes with it.
        m_pMergeLink = nullptr;
        m_merge.reset();
        m_dqHeld.clear();
        return 0;
    }
    m_pMergeLink = &link;
    m_merge = std::move(merge);
    return 1;
}

int64_t CKordexFunc::OnReadAnswer(IKordexLink& link, stKORDEXCONFIG& config, uint32_t dwAddress,
                                  int nCount, const uint8_t* pFresh)
{
    std::lock_guard<std::mutex> lock(m_mtxMerge);
    if (m_lastMerged && nCount > 0)
    {
        const stMERGEDANSWER& last = *m_lastMerged;
        const bool bCopy = last.pLink == &link && last.dwAddress == dwAddress &&
                           last.vBytes.size() == size_t(nCount) &&
                           std::equal(last.vBytes.begin(), last.vBytes.end(), pFresh);
        // Taken once: a later answer with the same bytes is the controller's own.
        if (bCopy || Overlap(last.dwAddress, last.vBytes.size(), dwAddress, size_t(nCount)))
            m_lastMerged.reset();
        if (bCopy)
            return -1;
    }
    if (m_pMergeLink != &link || nCount <= 0)
    {
        ::StoreRegisters(&config, nCount, dwAddress, pFresh);
        return -1;
    }
    // Bits changed in the record but not yet handed to the link stay as the program set them:
    // the merged writes' own bits and the bytes of the writes waiting behind them.
    std::vector<uint8_t> vKeep(size_t(nCount), 0);
    auto keep = [&](uint32_t dwFrom, size_t nFrom, const uint8_t* pMask)
    {
        for (size_t i = 0; i < nFrom; ++i)
            if (dwFrom + i >= dwAddress && dwFrom + i - dwAddress < vKeep.size())
                vKeep[dwFrom + i - dwAddress] |= pMask != nullptr ? pMask[i] : 0xFF;
    };
    if (m_merge)
        keep(m_merge->dwAddress, m_merge->vOwned.size(), m_merge->vOwned.data());
    for (const stHELD& held : m_dqHeld)
    {
        if (held.merge)
            keep(held.merge->dwAddress, held.merge->vOwned.size(), held.merge->vOwned.data());
        else if (const auto range = WriteRangeOf(held.nMsg, held.vFrame))
            keep(range->first, range->second, nullptr);
    }
    std::vector<uint8_t> vOld(size_t(nCount), 0);
    for (int i = 0; i < nCount; ++i)
        if (const uint8_t* p = RegisterPtr(&config, dwAddress + uint32_t(i)))
            vOld[size_t(i)] = *p;
    ::StoreRegisters(&config, nCount, dwAddress, pFresh);
    for (int i = 0; i < nCount; ++i)
        if (uint8_t* p = RegisterPtr(&config, dwAddress + uint32_t(i));
            p != nullptr && vKeep[size_t(i)] != 0)
            *p = static_cast<uint8_t>((*p & ~vKeep[size_t(i)]) |
                                      (vOld[size_t(i)] & vKeep[size_t(i)]));

    if (!m_merge || m_merge->dwAddress != dwAddress || m_merge->vOwned.size() != size_t(nCount))
        return -1;
    // The merged write: the controller's bytes with this write's bits in place (a write still
    // waiting brings its own bits itself).
    std::vector<uint8_t> vData(static_cast<size_t>(nCount), 0);
    for (size_t i = 0; i < vData.size(); ++i)
        vData[i] = static_cast<uint8_t>((pFresh[i] & ~m_merge->vOwned[i]) |
                                        (vOld[i] & m_merge->vOwned[i]));
    auto vFrame = BlockFrame(KMSG_WRITE, dwAddress, vData.data(), nCount);
    KordexFrame::MakeFrame(vFrame.data(), static_cast<int>(vFrame.size()),
                           link.Info().stIdent.byAddress);
    const uint32_t dwTimeoutMs = m_merge->dwTimeoutMs;
    m_lastMerged = stMERGEDANSWER{&link, dwAddress, std::vector<uint8_t>(pFresh, pFresh + nCount)};
    m_merge.reset();
    m_pMergeLink = nullptr;
    link.TxD(KMSG_WRITE, static_cast<int>(vFrame.size()), vFrame.data(), dwTimeoutMs);
    // Then what waited, in order, up to the next merged write, which waits for its own read.
    while (!m_dqHeld.empty())
    {
        stHELD held = std::move(m_dqHeld.front());
        m_dqHeld.pop_front();
        if (held.merge)
        {
            StartMerge(link, std::move(*held.merge));
            break;
        }
        link.TxD(held.nMsg, static_cast<int>(held.vFrame.size()), held.vFrame.data(),
                 held.dwTimeoutMs);
    }
    return int64_t(dwAddress & 0xFFFF) | int64_t(nCount) << 16;
}

void CKordexFunc::DropMerge()
{
    std::lock_guard<std::mutex> lock(m_mtxMerge);
    m_pMergeLink = nullptr;
    m_merge.reset();
    m_lastMerged.reset();
    m_dqHeld.clear();
}

int CKordexFunc::GetBoardType() const
{
    auto lock = LockInfo();
    const stKORDEXIDENT* pIdent = GetIdentity();
    if (pIdent == nullptr)
        return -1;
    static const char s_szModel0[] = "TQ.220";
    char szName[21] = {};
    bool bMatch = true;
    for (int i = 0; i < 20; ++i)
    {
        const char16_t ch = pIdent->stHdmiInfo.szModelName[i];
        szName[i] = static_cast<char>(ch < 0x80 ? ch : '?');
        if (ch == 0)
            break;
    }
    for (int i = 0; i < 7; ++i)
    {
        const char16_t ch = pIdent->stHdmiInfo.szModelName[i];
        const char16_t chLower = (ch >= u'A' && ch <= u'Z') ? ch + 32 : ch;
        const char chModel =
            static_cast<char>(std::tolower(static_cast<unsigned char>(s_szModel0[i])));
        if (chLower != static_cast<char16_t>(chModel))
        {
            bMatch = false;
            break;
        }
    }
    if (bMatch)
        return 0;
    DebugTrace(true, "g_pKORDEXINFO->stHdmiInfo.szModelName = %s(%d)\n", szName, 0);
    return -1;
}

bool CKordexFunc::IsBoardType0() const
{
    const int nType = IsReady() ? GetBoardType() : -1;
    DebugTrace(true, "GetBoardType() == %d\n", nType);
    return nType == 0;
}

int CKordexFunc::CompareFirmware1901() const
{
    auto lock = LockInfo();
    const stKORDEXIDENT* pIdent = GetIdentity();
    if (pIdent == nullptr)
        return -1;
    const uint32_t dwVersion = FwVersionValue(*pIdent);
    if (dwVersion < 0x01090001)
        return -1;
    return dwVersion == 0x01090001 ? 0 : 1;
}

uint8_t CKordexFunc::GetAudioLevel(int nChannel) const
{
    auto lock = LockInfo();
    const stKORDEXCONFIG* pConfig = GetConfig();
    if (pConfig == nullptr || nChannel < 0 || nChannel > 7)
        return 0;
    const LiveStatus::stSTATE state = LiveStatus::Decode(*pConfig);
    if (nChannel == 0)
    {
        const int nSource = LiveStatus::SourceChannel(state);
        if (nSource < 0)
            return 0;
        nChannel = nSource + 1;
    }
    return state.abyLevels[size_t(nChannel - 1)];
}
