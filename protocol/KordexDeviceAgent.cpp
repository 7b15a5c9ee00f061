#include "protocol/KordexDevice.h"

#include <cstring>

#include "protocol/LumorFrame.h"
#include "protocol/catalog/FieldCatalog.h"

// The agent side: search, poll and shutdown notices.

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
