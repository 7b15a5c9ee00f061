#include "protocol/KordexDevice.h"

#include "protocol/KordexDeviceBytes.h"

using namespace KordexDeviceBytes;

namespace
{
// A firmware image larger than this is not taken (the controller's flash is far smaller).

constexpr size_t s_nMaxFirmware = 16u * 1024u * 1024u;
} // namespace

// Firmware images received piece by piece.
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
