/*
 * Cuts received bytes into frames, files each answer's payload into the link's record and returns
 * a result number for it. RxLoop drains a locked buffer and reports each frame to the link, then
 * to the notify object; RxD handles one frame the caller already holds. Both go through Dispatch,
 * which takes the message code from byte 2 and the payload from byte 3. Some answers trigger
 * further requests, which is how the identity and read-all handshake moves on.
 */
#include "protocol/KordexFunc.h"

#include <cstdio>
#include <cstring>

#include "common/DebugTrace.h"
#include "protocol/ClockTime.h"
#include "protocol/FrameDecode.h"
#include "protocol/LiveStatus.h"
#include "protocol/PortDataQueue.h"

// Receive side: frames out of the byte stream, and each answer into the record.

int CKordexFunc::RxD(IKordexLink& link, const uint8_t* pBytes, size_t nCount, int32_t* pnResult)
{
    const int nLength = KordexFrame::CheckFrame(pBytes, nCount);
    // A length of 1 or less goes back undispatched, and *pnResult keeps its old value.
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
        // Without a complete frame the loop ends, and the bytes NextFrame did not skip stay
        // buffered for the next call.
        if (nLength == 0)
            break;
        // Taken before dispatching: a command sent by the dispatcher may append to this very
        // buffer (a loop-back link) and move its storage.
        const uint8_t* pHead = rxBuffer.Head();
        const int nMsg = CommandTable::MessageOfAnswer(pHead[2]);
        const std::optional<uint32_t> answered =
            KordexFrame::ReadAnswerAddress(pHead, static_cast<size_t>(nLength));
        const int32_t nResult = Dispatch(link, pHead, nLength);
        // Removing from the front stays right if Dispatch appended bytes, as those go to the end.
        // pHead may be stale by now.
        rxBuffer.Remove(static_cast<size_t>(nLength));
        ++nFrames;
        link.OnAnswer(nMsg, answered);
        if (IKordexNotify* pNotify = m_pNotify.load())
            pNotify->OnRxData(nMsg, nResult);
    }
    return nFrames;
}

// Drops the head byte even when it is a start byte, so a frame that never completes cannot block
// the buffer, then runs on to the next start byte. With start bytes at 0 and 5 it removes 5 bytes;
// with no second one it empties the buffer.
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
            // Address 0 marks a controller not yet identified. The flag is taken under the lock
            // and the request sent after its release, so this send does not hold up the record.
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
        // Little-endian: bytes 34 12 00 00 give 0x1234. The top byte is made unsigned first
        // because shifting it as an int could reach the sign bit.
        const uint32_t dwAddress =
            pData[0] | pData[1] << 8 | pData[2] << 16 | uint32_t(pData[3]) << 24;
        const int nCount = pData[4] | pData[5] << 8;
        // Stays -1 unless this answer completes a merged write. Then it holds the low 16 address
        // bits with the count above them: 4 bytes at 0x0100 give 0x00040100. The notification
        // waits until the lock is released.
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
            m_clock = ClockTime::FromBytes(pData);
        }
        else
        {
            // A rejected time clears the clock, so an older reading is not kept as current.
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
            // For 0x25 the high nibble picks group 2 and bits 0 and 2 are set, so two reads go
            // out, for codes 0 and 2.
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

// Returns 1 when a new identity was stored, 0 when one was already there, and -1 when the firmware
// is too old for the read-all.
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
            // Back to 0 so the controller counts as unidentified while the table is read.
            // ReadAllStep requests the status after the last entry; that answer finds address 0
            // and asks for the identity again, and with bReadDone now 1 the address stays.
            ident.byAddress = 0;
            bStartRead = true;
            ident.nReadIndex = 0;
            ident.bReadDone = 0;
        }
    }
    if (bStartRead)
    {
        // nReadIndex had to be 0 before this read goes out, since ReadAllStep advances only on the
        // answer to the entry it names.
        const stREADENTRY& entry = GetReadAllEntry(0);
        ReadBlock(entry.wAddress, entry.wCount);
    }
    return nResult;
}
