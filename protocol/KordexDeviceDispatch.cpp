#include "protocol/KordexDevice.h"

#include <algorithm>
#include <string>

#include "protocol/KordexDeviceBytes.h"
#include "protocol/KordexFrame.h"

using namespace KordexDeviceBytes;

namespace
{
void PutText(std::vector<uint8_t>& v, const std::string& str, size_t nField)
{
    for (size_t i = 0; i < nField; ++i)
        v.push_back(i < str.size() ? static_cast<uint8_t>(str[i]) : 0);
}
} // namespace

// Requests from the utility: each frame decoded and answered.

std::vector<std::vector<uint8_t>> CKordexDevice::Handle(const uint8_t* pFrame, size_t nLength,
                                                        stDEVEVENT* pEvent)
{
    if (KordexFrame::CheckRequest(pFrame, nLength) != static_cast<int>(nLength))
        return {};
    const int nMsg = CommandTable::MessageOfRequest(pFrame[2]);
    const uint8_t* pData = pFrame + 3;
    std::lock_guard<std::mutex> lock(m_mtx);
    SettleMotors();
    switch (nMsg)
    {
    case KMSG_READ:
    {
        uint32_t dwAddress = Le32(pData);
        uint16_t wCount = Le16(pData + 4);
        if (dwAddress == g_wReadEndMarker)
            wCount = g_wReadEndMarkerCount;
        std::vector<uint8_t> vData;
        vData.reserve(6 + wCount);
        PutLe32(vData, dwAddress);
        vData.push_back(static_cast<uint8_t>(wCount));
        vData.push_back(static_cast<uint8_t>(wCount >> 8));
        for (uint32_t i = 0; i < wCount; ++i)
        {
            const uint64_t n = uint64_t(dwAddress) + i;
            vData.push_back(dwAddress != g_wReadEndMarker && n < m_regs.size() ? m_regs[n] : 0);
        }
        return {Answer(KMSG_READ, vData)};
    }
    case KMSG_WRITE:
    {
        const uint32_t dwAddress = Le32(pData);
        const uint16_t wCount = Le16(pData + 4);
        size_t nStored = 0;
        for (uint32_t i = 0; i < wCount; ++i)
        {
            const uint64_t n = uint64_t(dwAddress) + i;
            if (n < m_regs.size())
            {
                m_regs[n] = pData[6 + i];
                ++nStored;
            }
        }
        return {Answer(KMSG_WRITE, {nStored == wCount ? s_byOk : s_byFailed})};
    }
    case KMSG_FW_DATA:
        return {Answer(KMSG_FW_DATA, FirmwareData(pFrame))};
    case KMSG_FW_END:
        return {Answer(KMSG_FW_END, {FirmwareEnd(Le32(pData), pEvent)})};
    case KMSG_SYSTEM:
    {
        const uint8_t byStatus = SystemCommand(pData[0]);
        Frames vAnswers{Answer(KMSG_SYSTEM, {byStatus})};
        // The factory-data commands change the live status: the controller reports it at once.
        if (byStatus == s_byFactoryData)
            vAnswers.push_back(StatusFrame(KMSG_LIVE_STATUS));
        return vAnswers;
    }
    case KMSG_STATUS:
    {
        std::vector<uint8_t> vData(m_abyStatus.begin(), m_abyStatus.end());
        vData.push_back(m_byStatusTail);
        return {Answer(KMSG_STATUS, vData)};
    }
    case KMSG_IDENTITY:
    {
        std::vector<uint8_t> vData;
        PutText(vData, m_stIdent.strName, 20);
        vData.insert(vData.end(), m_stIdent.abyFwVersion.begin(), m_stIdent.abyFwVersion.end());
        PutText(vData, m_stIdent.strHdmiModel, 20);
        vData.insert(vData.end(), m_stIdent.abyIdentExtra.begin(), m_stIdent.abyIdentExtra.end());
        return {Answer(KMSG_IDENTITY, vData)};
    }
    case KMSG_CLOCK_GET:
        return {Answer(KMSG_CLOCK_GET, ClockBytes())};
    case KMSG_CLOCK_SET:
        SetClockBytes(pData);
        return {Answer(KMSG_CLOCK_SET, ClockBytes())};
    case KMSG_CONNECT:
        return {Answer(KMSG_CONNECT, {static_cast<uint8_t>(pData[0] == 1 ? 1 : 0)})};
    case KMSG_POWER:
        if (pData[0] == 1)
            SystemPower(pData[1]);
        return {Answer(KMSG_POWER, {pData[0], pData[1]})};
    case KMSG_MOTOR:
        Motor(pData[0], pData[1]);
        return {Answer(KMSG_MOTOR, {pData[0], pData[1]})};
    case KMSG_PROJECTOR:
    {
        Projector(pData[0], pData[1]);
        Frames vAnswers{Answer(KMSG_PROJECTOR, {pData[0], pData[1]})};
        for (auto& vFrame : ProjectorQuery(pData[0], pData[1]))
            vAnswers.push_back(std::move(vFrame));
        return vAnswers;
    }
    case KMSG_MODE:
        SelectMode(pData[0] & 0x0F);
        return {Answer(KMSG_MODE, {pData[0], pData[1]})};
    case KMSG_AUDIO:
        if (pData[0] > 6)
            return {Answer(KMSG_AUDIO, {pData[0], pData[1], pData[2]})};
        SetStatus(StatusTable::Level(pData[0]), pData[2]);
        // The levels report follows the answer, as the controller reports every level change.
        return {Answer(KMSG_AUDIO, {pData[0], pData[1], pData[2]}), StatusFrame(KMSG_LEVELS)};
    case KMSG_SAVER:
        return {Answer(KMSG_SAVER, {pData[0]})};
    case KMSG_IR:
    {
        const bool bLearn = pData[0] == 1;
        if (bLearn && m_stIrLearn.nMode == DEVIR_SILENT)
            return {};
        if (bLearn && pEvent)
            pEvent->dwDelayMs = m_stIrLearn.dwDelayMs;
        const uint8_t byResult =
            bLearn && m_stIrLearn.nMode == DEVIR_FAIL ? s_byFailed : IrCommand(pData[0], pData[1]);
        return {Answer(KMSG_IR, {byResult, pData[1]})};
    }
    case KMSG_EXTTEST:
        ExternalTest(pData[0]);
        return {Answer(KMSG_EXTTEST, {})};
    case KMSG_HDMI_ROUTE:
        if (pData[0] >= 1 && pData[0] <= 4 && pData[1] >= 1 && pData[1] <= 5)
            SetStatus(StatusTable::Route(pData[0] - 1), pData[1]);
        return {Answer(KMSG_HDMI_ROUTE, {})};
    default:
        return {};
    }
}

std::vector<uint8_t> CKordexDevice::PortData(uint8_t byPort, const std::vector<uint8_t>& vData)
{
    const size_t nCount = std::min<size_t>(vData.size(), UINT16_MAX);
    std::vector<uint8_t> vPayload(4 + nCount);
    vPayload[0] = byPort;
    vPayload[2] = static_cast<uint8_t>(nCount);
    vPayload[3] = static_cast<uint8_t>(nCount >> 8);
    std::copy_n(vData.begin(), nCount, vPayload.begin() + 4);
    return KordexFrame::BuildAnswer(KMSG_PORTDATA, vPayload);
}
