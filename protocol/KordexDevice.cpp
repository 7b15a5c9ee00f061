#include "protocol/KordexDevice.h"

#include <memory>

#include "protocol/KordexFrame.h"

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

// The result has nCount bytes whatever the address; those outside the registers are zero.
std::vector<uint8_t> CKordexDevice::ReadRegisters(uint32_t dwAddress, size_t nCount) const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    std::vector<uint8_t> v(nCount, 0);
    for (size_t i = 0; i < nCount; ++i)
        if (uint64_t(dwAddress) + i < m_regs.size())
            v[i] = m_regs[dwAddress + i];
    return v;
}

// Returns how many bytes were stored, which is less than nCount when the range runs past the
// registers.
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

// Goes further than the shipment system command, which changes only one status bit: here all
// status bytes and the tail are reset as well.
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

// Index 48 is the tail byte, matching its place in the 0x82 status answer.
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

// The value goes out unchanged in the next poll reply, where FrameDecode reads 1 as a power-off
// request.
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
