#include "protocol/KordexDevice.h"

#include "protocol/KordexDeviceBytes.h"
#include "protocol/catalog/FieldCatalog.h"

using namespace KordexDeviceBytes;
using StatusTable::EStatus;

// System commands, power and mode, and the status reports they change.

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
