#include "protocol/KordexDevice.h"

#include <span>

#include "common/DebugTrace.h"
#include "protocol/ExtProtocol.h"

// External protocol test rows.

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
