#pragma once

#include "utility/pages/BoundWidget.h"

// The ten-band graphic equaliser of a microphone: one slider per band, the top the largest
// boost; each move writes its band's byte at once without waiting for the answer. Shown for a
// microphone whose equaliser type is graphic; it rebinds to the microphone it shows.
class CSubGEQ : public CBoundWidget
{
    Q_OBJECT

public:
    static constexpr int s_nBands = 10;
    static int SliderId(int nBand) { return 5111 + nBand; }

    explicit CSubGEQ(CKordexFunc* pFunc, QWidget* pParent = nullptr);

    // Shows the equaliser of channel c (5 MIC #1, 6 MIC #2) when its type is graphic, else hides.
    void ShowChannel(int nChannel);
    // The microphone shown (1 or 2), 0 while hidden.
    int Mic() const { return m_nMic; }

private:
    int m_nMic = 0;
};
