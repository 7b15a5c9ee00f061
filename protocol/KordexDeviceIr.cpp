#include "protocol/KordexDevice.h"

#include <algorithm>
#include <span>

#include "protocol/KordexDeviceBytes.h"
#include "protocol/ProjectorSlots.h"
#include "protocol/catalog/FieldCatalog.h"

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
