/*
 * Writes progress to a stream when the whole percentage changes. m_nLastPercent filters out
 * repeats, and m_bOpen notes a bar line still without its newline, which Finish adds once, at the
 * latest from the destructor.
 */
#include "tools/fleet/CtlProgress.h"

#include <algorithm>

CCtlProgress::CCtlProgress(std::ostream& err, bool bTerminal, bool bQuiet, std::string strLabel)
    : m_err(err), m_bTerminal(bTerminal), m_bQuiet(bQuiet), m_strLabel(std::move(strLabel))
{
}

CCtlProgress::~CCtlProgress()
{
    Finish();
}

void CCtlProgress::Update(uint64_t nDone, uint64_t nTotal)
{
    if (m_bQuiet || nTotal == 0)
        return;
    // A count past the total is capped: 150 of 100 shows 100%.
    const int nPercent = static_cast<int>(std::min<uint64_t>(nDone, nTotal) * 100 / nTotal);
    if (nPercent == m_nLastPercent)
        return;
    if (m_bTerminal)
    {
        constexpr int s_nWidth = 40;
        const int nFilled = nPercent * s_nWidth / 100;
        m_err << '\r' << m_strLabel << " [" << std::string(static_cast<size_t>(nFilled), '#')
              << std::string(static_cast<size_t>(s_nWidth - nFilled), '.') << "] " << nPercent
              << "% " << std::flush;
        m_bOpen = true;
    }
    else if (nPercent / 10 != m_nLastPercent / 10 || m_nLastPercent < 0)
    {
        // 19 to 20 prints a line, 20 to 29 does not. Since -1 / 10 is 0, a first update of 5% is
        // printed thanks to the test for a negative last value.
        m_err << m_strLabel << ' ' << nPercent << "%\n" << std::flush;
    }
    m_nLastPercent = nPercent;
}

void CCtlProgress::Finish()
{
    if (m_bOpen)
        m_err << '\n' << std::flush;
    m_bOpen = false;
}
