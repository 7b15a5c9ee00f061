#include "protocol/KordexDevice.h"

#include <algorithm>
#include <string>

#include "protocol/ProjectorSlots.h"
#include "protocol/catalog/FieldCatalog.h"

using StatusTable::EStatus;

// Projector commands and the answers the projectors give.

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
