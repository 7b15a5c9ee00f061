#include "protocol/KordexDevice.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "common/DebugTrace.h"
#include "protocol/ClockTime.h"
#include "protocol/ConfigFile.h"
#include "protocol/ExtProtocol.h"
#include "protocol/KordexFrame.h"
#include "protocol/LumorFrame.h"
#include "protocol/ProjectorSlots.h"
#include "protocol/StatusTable.h"
#include "protocol/catalog/FieldCatalog.h"

namespace
{
using namespace std::chrono;
using StatusTable::EStatus;

// A firmware image larger than this is not taken (the controller's flash is far smaller).
constexpr size_t s_nMaxFirmware = 16u * 1024u * 1024u;
// Answer status bytes.
constexpr uint8_t s_byOk = KANSWER_OK;
constexpr uint8_t s_byFailed = KANSWER_FAILED;
constexpr uint8_t s_byFactoryData = KANSWER_FACTORY_DATA;
constexpr uint8_t s_byIrLearned = KANSWER_IR_LEARNED;
constexpr uint8_t s_byIrCleared = KANSWER_IR_CLEARED;

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void PutLe32(std::vector<uint8_t>& v, uint32_t dw)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(dw >> (8 * i)));
}
void PutText(std::vector<uint8_t>& v, const std::string& str, size_t nField)
{
    for (size_t i = 0; i < nField; ++i)
        v.push_back(i < str.size() ? static_cast<uint8_t>(str[i]) : 0);
}
} // namespace

CKordexDevice::CKordexDevice(const stDEVFACTORY& factory, std::shared_ptr<const IDeviceClock> pTime)
    : m_pTime(pTime ? std::move(pTime) : std::make_shared<CSteadyDeviceClock>()),
      m_factory(factory), m_regs(factory.regs), m_abyStatus(factory.abyStatus)
{
    SetClockNow();
}

std::vector<uint8_t> CKordexDevice::Answer(int nMsg, const std::vector<uint8_t>& vData) const
{
    return KordexFrame::BuildAnswer(nMsg, vData);
}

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

std::vector<std::vector<uint8_t>> CKordexDevice::HandleAgent(const uint8_t* pFrame, size_t nLength)
{
    if (LumorFrame::CheckRequest(pFrame, nLength) != static_cast<int>(nLength))
        return {};
    std::lock_guard<std::mutex> lock(m_mtx);
    switch (pFrame[1])
    {
    case KAGENT_SEARCH:
    {
        // Search reply: this controller's hardware address, then the PC adapter it wakes.
        const auto mac = FieldCatalog::LoadBytes(m_regs, FieldCatalog::Named("network.mac"));
        const auto pcMac = FieldCatalog::LoadBytes(m_regs, FieldCatalog::Named("pc.wol.mac"));
        std::vector<uint8_t> vPayload(mac.begin(), mac.end());
        vPayload.insert(vPayload.end(), pcMac.begin(), pcMac.end());
        vPayload.push_back(0);
        vPayload.push_back(0);
        return {LumorFrame::Build(LumorFrame::s_byReplySearch, vPayload)};
    }
    case KAGENT_POLL:
        // Polls go out by broadcast to every controller; only the one whose hardware address
        // the agent names answers.
        if (const auto mac = FieldCatalog::LoadBytes(m_regs, FieldCatalog::Named("network.mac"));
            std::memcmp(pFrame + 2, mac.data(), mac.size()) != 0)
            return {};
        return {LumorFrame::Build(LumorFrame::s_byReplyPoll, {m_byPowerRequest})};
    case KAGENT_NOTICE:
        ++m_nShutdownNotices;
        m_nLastShutdownSeconds = pFrame[2];
        return {};
    default:
        return {};
    }
}

std::vector<uint8_t> CKordexDevice::StatusReport(uint8_t byCode) const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    SettleMotors();
    return StatusFrame(CommandTable::MessageOfAnswer(byCode));
}

std::vector<std::vector<uint8_t>> CKordexDevice::LiveReports(uint8_t byCommand) const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    SettleMotors();
    switch (CommandTable::MessageOfRequest(byCommand))
    {
    case KMSG_POWER: // power: the system bits, the start mode and the start volumes
    case KMSG_MODE:  // mode: the mode bits, its routing and the source level shown
        return {StatusFrame(KMSG_LIVE_STATUS), StatusFrame(KMSG_LEVELS)};
    case KMSG_MOTOR:
    case KMSG_PROJECTOR:
    case KMSG_HDMI_ROUTE:
        return {StatusFrame(KMSG_LIVE_STATUS)};
    case KMSG_AUDIO:
        return {StatusFrame(KMSG_LEVELS)};
    default:
        return {};
    }
}

std::vector<uint8_t> CKordexDevice::StatusFrame(int nMsg) const
{
    switch (nMsg)
    {
    case KMSG_LIVE_STATUS:
        return Answer(KMSG_LIVE_STATUS,
                      std::vector<uint8_t>(m_abyStatus.begin(),
                                           m_abyStatus.begin() + StatusTable::s_nLiveBytes));
    case KMSG_LEVELS:
    {
        const auto itFirst = m_abyStatus.begin() + StatusTable::s_nLevelsReportFirst;
        return Answer(KMSG_LEVELS,
                      std::vector<uint8_t>(itFirst, itFirst + StatusTable::s_nLevelsReportBytes));
    }
    case KMSG_NET_STATUS:
        return Answer(KMSG_NET_STATUS, {m_abyStatus[StatusTable::s_nLinksReportByte]});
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

// --- system commands and live status ---

uint8_t CKordexDevice::SystemCommand(uint8_t byCode)
{
    switch (byCode)
    {
    case KSYS_KEEPALIVE:
    case KSYS_APPLY:
    case KSYS_HDMI_RESET:
        return s_byOk;
    case KSYS_FACTORY_RESET:
        // The user's factory-reset settings when they were saved, else the shipment state.
        m_regs = m_userFactory ? *m_userFactory : m_factory.regs;
        return s_byOk;
    case KSYS_FACTORY_SHIPMENT:
        m_regs = m_factory.regs;
        m_userFactory.reset();
        SetStatus(EStatus::FactoryData, 0);
        return s_byFactoryData;
    case KSYS_USERFACTORY_SAVE:
        m_userFactory = m_regs;
        SetStatus(EStatus::FactoryData, 1);
        return s_byFactoryData;
    case KSYS_USERFACTORY_CLEAR:
        m_userFactory.reset();
        SetStatus(EStatus::FactoryData, 0);
        return s_byFactoryData;
    default:
        return s_byFailed;
    }
}

int32_t CKordexDevice::Value(const std::string& strField) const
{
    return FieldCatalog::Load(m_regs, FieldCatalog::Named(strField));
}

void CKordexDevice::SetStatus(StatusTable::EStatus eId, uint32_t dwValue) const
{
    StatusTable::Set(m_abyStatus, eId, dwValue);
}

uint32_t CKordexDevice::StatusOf(StatusTable::EStatus eId) const
{
    return StatusTable::Get(m_abyStatus, eId);
}

void CKordexDevice::SystemPower(uint8_t byMode)
{
    if (byMode & 0x01)
    {
        // Start with preset #1 or #2: its power targets, its start mode, the start volumes.
        const bool bPreset2 = (byMode & 0x80) != 0;
        const int nPreset = bPreset2 ? 2 : 1;
        SetStatus(EStatus::Power, 1);
        SetStatus(EStatus::Preset2, bPreset2 ? 1 : 0);
        for (int p = 1; p <= 2; ++p)
            if (Value(FieldName("start.preset%d.on.projector%d", nPreset, p)) != 0)
                SetStatus(StatusTable::ProjectorPower(p), 1);
        const int nStartMode = Value(FieldName("start.preset%d.mode", nPreset));
        if (nStartMode >= 1 && nStartMode <= 5)
            SelectMode(nStartMode - 1);
        for (int c = 0; c < 7; ++c)
            if (Value(FieldName("sound.channel%d.start.mode", c + 1)) != 0)
                SetStatus(
                    StatusTable::Level(c),
                    static_cast<uint32_t>(Value(FieldName("sound.channel%d.start.volume", c + 1))));
        return;
    }
    SetStatus(EStatus::Power, 0);
    bool bProjectorOff = false;
    for (int p = 1; p <= 2; ++p)
        if (Value(FieldName("start.off.projector%d", p)) != 0)
        {
            SetStatus(StatusTable::ProjectorPower(p), 0);
            bProjectorOff = true;
        }
    if (bProjectorOff)
        SetStatus(EStatus::GroupPower, 0);
}

void CKordexDevice::SelectMode(int nMode)
{
    if (nMode < 0 || nMode > 4)
        return;
    SetStatus(EStatus::Mode, static_cast<uint32_t>(nMode));
    // The mode's routing entry: a source 1..5 per output, 15 keeps what the output shows.
    for (int o = 0; o < 4; ++o)
    {
        const int nSource = Value(FieldName("hdmi.mode%d.out%d.source", nMode + 1, o + 1));
        if (nSource >= 1 && nSource <= 5)
            SetStatus(StatusTable::Route(o), static_cast<uint32_t>(nSource));
    }
}

void CKordexDevice::Projector(uint8_t byTarget, uint8_t byCode)
{
    if (byTarget > 2)
        return;
    // The unnumbered group has a power bit of its own and shares cut and input with
    // projector #1.
    const int nShared = byTarget == 2 ? 2 : 1;
    const EStatus ePower =
        byTarget == 0 ? EStatus::GroupPower : StatusTable::ProjectorPower(byTarget);
    // Live codes and the editors' test codes of the same functions.
    switch (byCode)
    {
    case KPROJ_POWER_OFF:
    case KPROJ_TEST_POWER_OFF:
        SetStatus(ePower, 0);
        break;
    case KPROJ_POWER_ON:
    case KPROJ_TEST_POWER_ON:
        SetStatus(ePower, 1);
        break;
    case KPROJ_PICTURE_CUT:
    case KPROJ_TEST_PICTURE_CUT:
        SetStatus(StatusTable::ProjectorCut(nShared), 1);
        break;
    case KPROJ_PICTURE_SHOW:
    case KPROJ_TEST_PICTURE_SHOW:
        SetStatus(StatusTable::ProjectorCut(nShared), 0);
        break;
    default:
        for (const uint8_t byBase : {KPROJ_INPUT_BASE, KPROJ_TEST_INPUT_BASE})
            if (byCode > byBase && byCode <= byBase + 4)
                SetStatus(StatusTable::ProjectorInput(nShared), uint32_t(byCode - byBase - 1));
        break;
    }
}

CKordexDevice::Frames CKordexDevice::ProjectorQuery(uint8_t byTarget, uint8_t byCode) const
{
    if ((byTarget != 1 && byTarget != 2) ||
        (byCode != KPROJ_QUERY_POWER && byCode != KPROJ_QUERY_LAMP))
        return {};
    const int nQuery = byCode == KPROJ_QUERY_POWER ? DEVPROJ_POWER : DEVPROJ_LAMP;
    const size_t nProj = byTarget - 1u;
    std::vector<uint8_t> vReply;
    if (const auto& set = m_aProjReplies[nProj][size_t(nQuery)])
        vReply = *set;
    else
    {
        // From the stored slots: ON (9) / OFF (10) pattern, lamp pattern (13) and the hours.
        const bool bOn = StatusOf(StatusTable::ProjectorPower(byTarget)) != 0;
        const int nSlot = nQuery == DEVPROJ_LAMP ? 13 : bOn ? 9 : 10;
        const char* pszSlot = ProjectorSlots::SlotAt(nSlot)->pszName;
        const auto data = FieldCatalog::LoadBytes(
            m_regs, FieldCatalog::Named(FieldName("projector%d.%s.data", byTarget, pszSlot)));
        const auto nLength = static_cast<size_t>(FieldCatalog::Load(
            m_regs, FieldCatalog::Named(FieldName("projector%d.%s.length", byTarget, pszSlot))));
        vReply.assign(data.begin(), data.begin() + ptrdiff_t(std::min(nLength, data.size())));
        if (nQuery == DEVPROJ_LAMP)
        {
            const std::string strHours =
                std::to_string(StatusOf(StatusTable::ProjectorLamp(byTarget)));
            vReply.insert(vReply.end(), strHours.begin(), strHours.end());
        }
    }
    Frames vFrames;
    if (!vReply.empty())
        vFrames.push_back(PortData(byTarget == 2 ? KPORT_PROJECTOR2 : KPORT_PROJECTOR1, vReply));
    if (nQuery == DEVPROJ_LAMP)
        vFrames.push_back(StatusFrame(KMSG_LIVE_STATUS));
    return vFrames;
}

void CKordexDevice::SetProjectorReply(int nProjector, int nQuery,
                                      std::optional<std::vector<uint8_t>> vReply)
{
    if ((nProjector != 1 && nProjector != 2) || (nQuery != DEVPROJ_POWER && nQuery != DEVPROJ_LAMP))
        return;
    std::lock_guard<std::mutex> lock(m_mtx);
    m_aProjReplies[size_t(nProjector - 1)][size_t(nQuery)] = std::move(vReply);
}

void CKordexDevice::SetLampHours(int nProjector, uint16_t wHours)
{
    if (nProjector != 1 && nProjector != 2)
        return;
    std::lock_guard<std::mutex> lock(m_mtx);
    SetStatus(StatusTable::ProjectorLamp(nProjector), wHours);
}

uint16_t CKordexDevice::LampHours(int nProjector) const
{
    if (nProjector != 1 && nProjector != 2)
        return 0;
    std::lock_guard<std::mutex> lock(m_mtx);
    return static_cast<uint16_t>(StatusOf(StatusTable::ProjectorLamp(nProjector)));
}

void CKordexDevice::SetIrLearn(const stDEVIRLEARN& stIrLearn)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_stIrLearn = stIrLearn;
}

stDEVIRLEARN CKordexDevice::IrLearn() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_stIrLearn;
}

void CKordexDevice::Motor(uint8_t bySelect, uint8_t byAction)
{
    SettleMotors();
    // Selector bits 0-1 address motor #1 and bits 2-3 motor #2; each motor's action sits in the
    // same two bits: 0 stop, 1 up, 2 down (3 = not addressed).
    for (int nMotor = 0; nMotor < 2; ++nMotor)
    {
        const int nShift = 2 * nMotor;
        if (!(bySelect >> nShift & 0x01))
            continue;
        const int nAction = byAction >> nShift & 0x03;
        if (nAction == 3)
            continue;
        stMOTOR& motor = m_aMotors[size_t(nMotor)];
        const auto tpNow = m_pTime->Now();
        if (motor.nAction != 0 && motor.dTravelSeconds > 0.0)
        {
            // Where a running motor got to before this command.
            const double dDone =
                std::chrono::duration<double>(tpNow - motor.tpStart).count() / motor.dTravelSeconds;
            motor.dPosition =
                std::clamp(motor.dPosition + (motor.nAction == 2 ? dDone : -dDone), 0.0, 1.0);
        }
        motor.nAction = nAction;
        motor.tpStart = tpNow;
        const int nTime =
            Value(FieldName("motor%d.%s.time", nMotor + 1, nAction == 2 ? "down" : "up"));
        motor.dTravelSeconds = nAction == 0 ? 0.0 : nTime * m_dMotorTimeScale;
        SetStatus(StatusTable::Motor(nMotor), static_cast<uint32_t>(nAction));
    }
}

void CKordexDevice::SettleMotors() const
{
    const auto tpNow = m_pTime->Now();
    for (int nMotor = 0; nMotor < 2; ++nMotor)
    {
        stMOTOR& motor = m_aMotors[size_t(nMotor)];
        if (motor.nAction == 0 || motor.dTravelSeconds <= 0.0)
            continue;
        if (std::chrono::duration<double>(tpNow - motor.tpStart).count() < motor.dTravelSeconds)
            continue;
        motor.dPosition = motor.nAction == 2 ? 1.0 : 0.0;
        motor.nAction = 0;
        SetStatus(StatusTable::Motor(nMotor), 0);
    }
}

void CKordexDevice::SetMotorTimeScale(double dScale)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_dMotorTimeScale = dScale > 0.0 ? dScale : 1.0;
}

CKordexDevice::stMOTORSTATE CKordexDevice::MotorState(int nMotor) const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    SettleMotors();
    if (nMotor < 0 || nMotor > 1)
        return {};
    return {m_aMotors[size_t(nMotor)].nAction, m_aMotors[size_t(nMotor)].dPosition};
}

uint8_t CKordexDevice::IrCommand(uint8_t byOperation, uint8_t byTarget)
{
    const int nFunction = byTarget >> 4;
    const int nMask = byTarget & 0x0F;
    if (nFunction < 1 || nFunction > 8 || (byOperation != 1 && byOperation != 2))
        return s_byFailed;
    for (int c = 0; c < 4; ++c)
    {
        if (!(nMask & 1 << c))
            continue;
        const std::span<uint8_t> code = FieldCatalog::BytesOf(
            m_regs, FieldCatalog::Named(FieldName(
                        "ir.%s.out%d.code", ProjectorSlots::IrFunctionName(nFunction), c + 1)));
        if (byOperation == 2)
        {
            std::fill(code.begin(), code.end(), 0);
            continue;
        }
        // A learned code: a header naming function and output, then pulse lengths that differ
        // from one learning to the next.
        ++m_nIrLearned;
        code[0] = 0x49;
        code[1] = 0x52;
        code[2] = static_cast<uint8_t>(nFunction);
        code[3] = static_cast<uint8_t>(c);
        for (uint32_t i = 4; i < code.size(); ++i)
            code[i] = static_cast<uint8_t>((m_nIrLearned * 37 + i * 11 + nFunction * 7) & 0xFF);
    }
    return byOperation == 1 ? s_byIrLearned : s_byIrCleared;
}

// --- external protocol ---

void CKordexDevice::ExternalTest(uint8_t byRow)
{
    if (byRow < 1 || byRow > ExtProtocol::s_nRows)
        return;
    const size_t nStart = ExtProtocol::s_wRowBase + ExtProtocol::s_nRowBytes * (byRow - 1u);
    stDEVEXTTEST test;
    test.nRow = byRow;
    test.vRow.assign(m_regs.begin() + ptrdiff_t(nStart),
                     m_regs.begin() + ptrdiff_t(nStart + ExtProtocol::s_nRowBytes));
    DebugTrace(true, "controller: protocol row #%.2d sent: %s\n", byRow,
               ExtProtocol::DescribeRow(std::span<const uint8_t, ExtProtocol::s_nRowBytes>(
                                            test.vRow.data(), ExtProtocol::s_nRowBytes))
                   .c_str());
    m_vExtTests.push_back(std::move(test));
    constexpr size_t s_nKept = 256;
    if (m_vExtTests.size() > s_nKept)
        m_vExtTests.erase(m_vExtTests.begin());
}

std::vector<stDEVEXTTEST> CKordexDevice::ExternalTests() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vExtTests;
}

// --- firmware ---

std::vector<uint8_t> CKordexDevice::FirmwareData(const uint8_t* pFrame)
{
    const uint32_t dwOffset = Le32(pFrame + 3);
    const uint16_t wLength = Le16(pFrame + 7);
    if (dwOffset == 0)
        m_vFwReceiving.clear();
    // Blocks are taken in order; any other offset is answered with the one still wanted.
    if (dwOffset == m_vFwReceiving.size() && dwOffset + size_t(wLength) <= s_nMaxFirmware)
        m_vFwReceiving.insert(m_vFwReceiving.end(), pFrame + 9, pFrame + 9 + wLength);
    std::vector<uint8_t> vData;
    PutLe32(vData, static_cast<uint32_t>(m_vFwReceiving.size()));
    vData.push_back(static_cast<uint8_t>(wLength));
    vData.push_back(static_cast<uint8_t>(wLength >> 8));
    return vData;
}

uint8_t CKordexDevice::FirmwareEnd(uint32_t dwSize, stDEVEVENT* pEvent)
{
    // A finish sent again because its answer was lost names the image just accepted.
    if (m_vFwReceiving.empty() && m_nFwImages > 0 && dwSize != 0 && dwSize == m_vFwImage.size())
        return s_byOk;
    if (dwSize == 0 || dwSize != m_vFwReceiving.size())
        return s_byFailed;
    m_vFwImage = std::move(m_vFwReceiving);
    m_vFwReceiving.clear();
    ++m_nFwImages;
    if (pEvent)
        pEvent->bFirmwareComplete = true;
    return s_byOk;
}

size_t CKordexDevice::FirmwareReceived() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vFwReceiving.size();
}

std::vector<uint8_t> CKordexDevice::FirmwareImage() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vFwImage;
}

int CKordexDevice::FirmwareImages() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nFwImages;
}

// --- clock ---

std::vector<uint8_t> CKordexDevice::ClockBytes() const
{
    if (!m_bClockSet)
        return {g_abyClockUnset[0], g_abyClockUnset[1], g_abyClockUnset[2], 0, 0, 0, 0};
    const sys_seconds tp = m_tpClockBase + duration_cast<seconds>(m_pTime->Now() - m_tpClockSetAt);
    const sys_days tpDay = floor<days>(tp);
    const year_month_day ymd{tpDay};
    const hh_mm_ss<seconds> hms{tp - tpDay};
    const weekday wd{tpDay};
    return {static_cast<uint8_t>(int(ymd.year()) + 48), static_cast<uint8_t>(unsigned(ymd.month())),
            static_cast<uint8_t>(unsigned(ymd.day())),  static_cast<uint8_t>(wd.c_encoding() + 1),
            static_cast<uint8_t>(hms.hours().count()),  static_cast<uint8_t>(hms.minutes().count()),
            static_cast<uint8_t>(hms.seconds().count())};
}

bool CKordexDevice::SetClockBytes(const uint8_t* pBytes)
{
    static const uint8_t s_abyZero[7] = {};
    if (std::memcmp(pBytes, s_abyZero, 7) == 0)
    {
        m_bClockSet = false; // RTC reset
        return true;
    }
    if (std::memcmp(pBytes, g_abyRtcEnableCode, 3) == 0 &&
        std::memcmp(pBytes + 3, s_abyZero, 4) == 0)
    {
        // RTC enable: a clock that never ran starts at 2000-01-01 00:00:00.
        if (!m_bClockSet)
        {
            m_bClockSet = true;
            m_tpClockBase = sys_days{year{2000} / January / 1};
            m_tpClockSetAt = m_pTime->Now();
        }
        return true;
    }
    const int nYear = 2000 + pBytes[0];
    if (!ClockTime::IsCalendarTime(nYear, pBytes[1], pBytes[2], pBytes[4], pBytes[5], pBytes[6]))
        return false;
    m_bClockSet = true;
    m_tpClockBase = sys_days{year{nYear} / month{pBytes[1]} / day{pBytes[2]}} + hours{pBytes[4]} +
                    minutes{pBytes[5]} + seconds{pBytes[6]};
    m_tpClockSetAt = m_pTime->Now();
    return true;
}

void CKordexDevice::SetClockUnset()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bClockSet = false;
}

bool CKordexDevice::SetClock(const stKORDEXCLOCK& clock)
{
    if (clock.nYear < 2000 || clock.nYear > 2255)
        return false;
    const uint8_t abyBytes[7] = {
        static_cast<uint8_t>(clock.nYear - 2000), static_cast<uint8_t>(clock.nMonth),
        static_cast<uint8_t>(clock.nDay),         static_cast<uint8_t>(clock.nDayOfWeek + 1),
        static_cast<uint8_t>(clock.nHour),        static_cast<uint8_t>(clock.nMinute),
        static_cast<uint8_t>(clock.nSecond)};
    if (!ClockTime::IsCalendarTime(clock.nYear, clock.nMonth, clock.nDay, clock.nHour,
                                   clock.nMinute, clock.nSecond))
        return false;
    std::lock_guard<std::mutex> lock(m_mtx);
    return SetClockBytes(abyBytes);
}

void CKordexDevice::SetClockNow()
{
    SetClock(LocalClockNow());
}

bool CKordexDevice::ClockIsSet() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_bClockSet;
}

stKORDEXCLOCK CKordexDevice::Clock() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    stKORDEXCLOCK clock;
    if (!m_bClockSet)
        return clock;
    const std::vector<uint8_t> v = ClockBytes();
    clock.nYear = 2000 + v[0];
    clock.nMonth = v[1];
    clock.nDay = v[2];
    clock.nDayOfWeek = v[3] - 1;
    clock.nHour = v[4];
    clock.nMinute = v[5];
    clock.nSecond = v[6];
    return clock;
}

// --- the configuration file ---

namespace
{
stKORDEXIDENT MakeIdent(const stDEVIDENT& stIdent)
{
    stKORDEXIDENT ident{};
    ident.byAddress = KordexFrame::s_byAddress;
    for (size_t i = 0; i < 20 && i < stIdent.strName.size(); ++i)
        ident.szDeviceName[i] = static_cast<uint8_t>(stIdent.strName[i]);
    std::memcpy(ident.byFwVersion, stIdent.abyFwVersion.data(), 4);
    for (size_t i = 0; i < 20 && i < stIdent.strHdmiModel.size(); ++i)
        ident.stHdmiInfo.szModelName[i] = static_cast<uint8_t>(stIdent.strHdmiModel[i]);
    std::memcpy(ident.byIdentExtra, stIdent.abyIdentExtra.data(), 4);
    return ident;
}

} // namespace

int CKordexDevice::LoadFile(const std::string& strPath)
{
    DeviceRegisters regs = Registers();
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    RegistersToConfig(regs, *pConfig);
    const int nResult = ConfigFile::ReadFile(strPath, nullptr, pConfig.get());
    if (nResult != ConfigFile::CF_OK)
        return nResult;
    ConfigToRegisters(*pConfig, regs);
    SetRegisters(regs);
    return nResult;
}

int CKordexDevice::WriteFile(const std::string& strPath) const
{
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    RegistersToConfig(Registers(), *pConfig);
    return ConfigFile::WriteFile(strPath, MakeIdent(Identity()), *pConfig);
}

// --- plain accessors ---

void CKordexDevice::SetIdentity(const stDEVIDENT& stIdent)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_stIdent = stIdent;
}

stDEVIDENT CKordexDevice::Identity() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_stIdent;
}

std::vector<uint8_t> CKordexDevice::ReadRegisters(uint32_t dwAddress, size_t nCount) const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    std::vector<uint8_t> v(nCount, 0);
    for (size_t i = 0; i < nCount; ++i)
        if (uint64_t(dwAddress) + i < m_regs.size())
            v[i] = m_regs[dwAddress + i];
    return v;
}

size_t CKordexDevice::WriteRegisters(uint32_t dwAddress, const uint8_t* pData, size_t nCount)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    size_t nStored = 0;
    for (size_t i = 0; i < nCount; ++i)
        if (uint64_t(dwAddress) + i < m_regs.size())
        {
            m_regs[dwAddress + i] = pData[i];
            ++nStored;
        }
    return nStored;
}

DeviceRegisters CKordexDevice::Registers() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_regs;
}

void CKordexDevice::SetRegisters(const DeviceRegisters& regs)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_regs = regs;
}

void CKordexDevice::FactoryShipment()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_regs = m_factory.regs;
    m_userFactory.reset();
    m_abyStatus = m_factory.abyStatus;
    m_byStatusTail = 0;
}

std::array<uint8_t, 48> CKordexDevice::Status() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    SettleMotors();
    return m_abyStatus;
}

uint8_t CKordexDevice::StatusTail() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_byStatusTail;
}

bool CKordexDevice::SetStatusByte(int nIndex, uint8_t byValue)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    if (nIndex >= 0 && nIndex < 48)
        m_abyStatus[nIndex] = byValue;
    else if (nIndex == 48)
        m_byStatusTail = byValue;
    else
        return false;
    return true;
}

bool CKordexDevice::HasUserFactoryData() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_userFactory.has_value();
}

uint8_t CKordexDevice::PowerRequest() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_byPowerRequest;
}

void CKordexDevice::SetPowerRequest(uint8_t byValue)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_byPowerRequest = byValue;
}

int CKordexDevice::ShutdownNotices() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nShutdownNotices;
}

int CKordexDevice::LastShutdownSeconds() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nLastShutdownSeconds;
}
