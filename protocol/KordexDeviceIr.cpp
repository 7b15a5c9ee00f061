#include "protocol/KordexDevice.h"

#include <cstring>

#include "protocol/KordexDeviceBytes.h"

using namespace KordexDeviceBytes;

// Infrared learning and clearing.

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
        uint8_t* pCode = &m_regs[IrCodeAddress(nFunction, c)];
        if (byOperation == 2)
        {
            std::memset(pCode, 0, g_nIrCodeBytes);
            continue;
        }
        // A learned code: a header naming function and output, then pulse lengths that differ
        // from one learning to the next.
        ++m_nIrLearned;
        pCode[0] = 0x49;
        pCode[1] = 0x52;
        pCode[2] = static_cast<uint8_t>(nFunction);
        pCode[3] = static_cast<uint8_t>(c);
        for (uint32_t i = 4; i < g_nIrCodeBytes; ++i)
            pCode[i] = static_cast<uint8_t>((m_nIrLearned * 37 + i * 11 + nFunction * 7) & 0xFF);
    }
    return byOperation == 1 ? s_byIrLearned : s_byIrCleared;
}
