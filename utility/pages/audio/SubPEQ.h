#pragma once

#include <array>

#include "utility/pages/BoundWidget.h"

class CPeqFrame;
class CWndPEQ;
class QTableWidget;

// The five-band parametric equaliser of a microphone: the bands in a list, the summed response
// curve whose handles the user drags, and two buttons that reset every band's gain (and Q).
// Each change writes the band's four bytes at once without waiting for the answer. Shown for a
// microphone whose equaliser type is parametric; it rebinds to the microphone it shows.
class CSubPEQ : public CBoundWidget
{
    Q_OBJECT

public:
    static constexpr int s_nBands = 5;
    // What a band of the record stands for; a frequency or Q of 0 shows its default.
    struct stBAND
    {
        int nHz;
        int nQ;
        int nGain;
        bool operator==(const stBAND&) const = default;
    };
    static constexpr std::array<int, s_nBands> s_anDefaultHz = {30, 100, 360, 1500, 6000};
    static constexpr int s_nDefaultQ = 10;

    explicit CSubPEQ(CKordexFunc* pFunc, QWidget* pParent = nullptr);

    // Shows the equaliser of channel c (5 MIC #1, 6 MIC #2) when its type is parametric, else
    // hides.
    void ShowChannel(int nChannel);
    int Mic() const { return m_nMic; }
    void ApplyTexts() override;
    // Fills the list from the record; the selected band is recomputed and highlighted.
    void RefreshList();
    void SelectBand(int nBand);
    int SelectedBand() const;

    // The band as shown: the record's values with defaults for empty fields.
    stBAND Band(int nBand) const;
    CWndPEQ* Curve() const;
    QTableWidget* List() const { return m_pList; }

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    // Stores the band's values and writes its four bytes, when they differ from what is shown.
    bool StoreBand(int nBand, const stBAND& band);
    // Tells assistive tools the chosen band's values (the curve's description).
    void DescribeBand(int nBand, const stBAND& band);
    void OnCentreDragged(int nBand, int nHz, int nGain);
    void OnQDragged(int nBand, int nQ);
    // The two buttons: every band's gain 0, and with bDefaultQ its Q 10.
    void ResetBands(bool bDefaultQ);

    int m_nMic = 0;
    bool m_bListFilled = false;
    QTableWidget* m_pList;
    CPeqFrame* m_pFrame;
};
