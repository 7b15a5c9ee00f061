#include "tools/kordex-sim/SimFaults.h"

#include <charconv>
#include <cstdlib>

namespace
{
bool ParseFraction(const std::string& strValue, double& fValue)
{
    char* pEnd = nullptr;
    const double f = std::strtod(strValue.c_str(), &pEnd);
    // The end pointer must reach the end of the text, so "0.5x" fails. The range test is written
    // as a negation because strtod accepts "nan", and every comparison with NaN is false.
    if (strValue.empty() || pEnd != strValue.c_str() + strValue.size() || !(f >= 0 && f <= 1))
        return false;
    fValue = f;
    return true;
}
} // namespace

bool ParseFaults(const std::vector<std::string>& vItems, stSIMFAULTS& stFaults,
                 std::string& strError)
{
    stSIMFAULTS st = stFaults;
    for (const std::string& strItem : vItems)
    {
        const size_t nEq = strItem.find('=');
        if (nEq == std::string::npos)
        {
            strError = "fault item without '=': " + strItem;
            return false;
        }
        const std::string strKey = strItem.substr(0, nEq);
        const std::string strValue = strItem.substr(nEq + 1);
        if (strKey == "delay")
        {
            uint32_t dw = 0;
            const auto res =
                std::from_chars(strValue.data(), strValue.data() + strValue.size(), dw);
            // A number too large for 32 bits shows up in res.ec, trailing characters in res.ptr.
            if (strValue.empty() || res.ec != std::errc() ||
                res.ptr != strValue.data() + strValue.size() || dw > 600000)
            {
                strError = "bad delay (milliseconds 0..600000): " + strValue;
                return false;
            }
            st.dwDelayMs = dw;
            continue;
        }
        double f = 0;
        if (!ParseFraction(strValue, f))
        {
            strError = "bad fraction (0..1) for " + strKey + ": " + strValue;
            return false;
        }
        // Items apply in list order, so a later one overrides: "loss=0.1" then "tx-loss=0" leaves
        // loss on the receive side only.
        if (strKey == "loss")
            st.fRxLoss = st.fTxLoss = f;
        else if (strKey == "dup")
            st.fRxDup = st.fTxDup = f;
        else if (strKey == "corrupt")
            st.fRxCorrupt = st.fTxCorrupt = f;
        else if (strKey == "rx-loss")
            st.fRxLoss = f;
        else if (strKey == "rx-dup")
            st.fRxDup = f;
        else if (strKey == "rx-corrupt")
            st.fRxCorrupt = f;
        else if (strKey == "tx-loss")
            st.fTxLoss = f;
        else if (strKey == "tx-dup")
            st.fTxDup = f;
        else if (strKey == "tx-corrupt")
            st.fTxCorrupt = f;
        else if (strKey == "split")
            st.fSplit = f;
        else
        {
            strError = "unknown fault: " + strKey;
            return false;
        }
    }
    stFaults = st;
    return true;
}

void CSimFaults::Set(const stSIMFAULTS& stFaults)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_stFaults = stFaults;
}

stSIMFAULTS CSimFaults::Get() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_stFaults;
}

void CSimFaults::Reseed(uint64_t nSeed)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_rng.seed(nSeed);
}

// A draw is made only for a fault that is switched on, so a setting of 0 leaves the sequence
// of the other faults as it is.
bool CSimFaults::Draw(double fFraction)
{
    if (fFraction <= 0)
        return false;
    // The top 53 bits scaled by 2^-53 give an evenly spaced value from 0 up to but not including
    // 1. A fraction of 1 therefore hits on each draw, and 0.25 on about one in four.
    const double f = static_cast<double>(m_rng() >> 11) * 0x1.0p-53;
    return f < fFraction;
}

uint64_t CSimFaults::Below(uint64_t nLimit)
{
    // Gives 0..nLimit-1, and 0 for a limit of 0, which would otherwise divide by zero. Like Draw,
    // it uses m_rng without locking, so the caller must hold m_mtx.
    return nLimit == 0 ? 0 : m_rng() % nLimit;
}

CSimFaults::stRXFATE CSimFaults::OnReceive()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    stRXFATE fate;
    // The order of the draws is part of the repeatable sequence. A lost frame returns here and
    // uses up no numbers for duplication or corruption.
    if (Draw(m_stFaults.fRxLoss))
    {
        fate.bLost = true;
        return fate;
    }
    if (Draw(m_stFaults.fRxDup))
        fate.nCopies = 2;
    fate.bCorrupt = Draw(m_stFaults.fRxCorrupt);
    return fate;
}

CSimFaults::stTXFATE CSimFaults::OnSend(size_t nLength)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    stTXFATE fate;
    fate.dwDelayMs = m_stFaults.dwDelayMs;
    if (Draw(m_stFaults.fTxLoss))
    {
        fate.bLost = true;
        return fate;
    }
    if (Draw(m_stFaults.fTxDup))
        fate.nCopies = 2;
    fate.bCorrupt = Draw(m_stFaults.fTxCorrupt);
    if (nLength >= 2 && Draw(m_stFaults.fSplit))
    {
        // Two or three pieces, each at least one byte long.
        const size_t nPieces = nLength >= 3 ? 2 + Below(2) : 2;
        size_t nLeft = nLength;
        for (size_t i = 0; i + 1 < nPieces; ++i)
        {
            // Leaves one byte for each piece still to come. With 10 bytes in 3 pieces the first
            // takes 1..8; if it takes 5, the second may take 1..4 of the remaining 5, and the last
            // gets what is left.
            const size_t nMax = nLeft - (nPieces - 1 - i);
            const size_t nPiece = 1 + Below(nMax);
            fate.vPieces.push_back(nPiece);
            nLeft -= nPiece;
        }
        fate.vPieces.push_back(nLeft);
    }
    return fate;
}

void CSimFaults::Corrupt(std::vector<uint8_t>& vFrame)
{
    if (vFrame.empty())
        return;
    std::lock_guard<std::mutex> lock(m_mtx);
    const size_t nByte = Below(vFrame.size());
    vFrame[nByte] ^= static_cast<uint8_t>(1u << Below(8));
}
