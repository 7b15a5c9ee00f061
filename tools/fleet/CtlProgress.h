#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// Progress of a long step on standard error: a bar redrawn in place on a terminal, plain lines
// at every tenth otherwise, nothing when quiet.
class CCtlProgress
{
public:
    CCtlProgress(std::ostream& err, bool bTerminal, bool bQuiet, std::string strLabel);
    ~CCtlProgress();
    void Update(uint64_t nDone, uint64_t nTotal);
    // Ends the bar's line (on a terminal).
    void Finish();

private:
    std::ostream& m_err;
    bool m_bTerminal;
    bool m_bQuiet;
    std::string m_strLabel;
    int m_nLastPercent = -1;
    bool m_bOpen = false;
};
