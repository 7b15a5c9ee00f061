#pragma once

#include <array>
#include <string>

#include "utility/pages/BoundWidget.h"

class CSliderSpin;

// The sound options of one channel (0..4 MODE #1..#5, 5 MIC #1, 6 MIC #2, 7 MAIN OUT): up to six
// slider-and-spin groups (live volume, gain, tone; the main output's six parameters), the start
// volume, the live mute and, for the microphones, phantom power, compressor and equaliser type.
// It rebinds to the channel it shows; nothing of a channel is kept but its index.
class CSubSND : public CBoundWidget
{
    Q_OBJECT

public:
    static constexpr int s_nGroups = 6;
    static constexpr int s_nMainOut = 7;

    explicit CSubSND(CKordexFunc* pFunc, QWidget* pParent = nullptr);

    // Shows the groups, ranges and choices of channel c and fills them.
    void ShowChannel(int nChannel);
    int Channel() const { return m_nChannel; }
    void Refresh() override;
    void ApplyTexts() override;

    CSliderSpin* Group(int nGroup) const { return m_apGroups[size_t(nGroup)]; }
    // Ids of a group's label, slider, edit and arrows.
    static int LabelId(int nGroup) { return 5012 + 4 * nGroup; }
    static int SliderId(int nGroup) { return 5013 + 4 * nGroup; }
    static int EditId(int nGroup) { return 5014 + 4 * nGroup; }
    static int SpinId(int nGroup) { return 5015 + 4 * nGroup; }

signals:
    // The equaliser type changed: the page shows the other equaliser.
    void EqTypeChanged();

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    // A group's value as the channel holds it: the live volume or a register field.
    struct stGROUPFIELD
    {
        bool bShown = false;
        bool bLiveVolume = false;
        std::string strField;
        int nLow = 0;
        int nHigh = 0;
        int nTick = 1;
        const char* pszUnit = nullptr; // text key of the level's unit
    };
    stGROUPFIELD GroupField(int nGroup) const;
    std::optional<int32_t> GroupValue(const stGROUPFIELD& group) const;
    // Writes a group's value when it differs from what the controller holds.
    void WriteGroup(int nGroup);
    void ResetMainOut();
    void SendMute(bool bMuted);

    int m_nChannel = 0;
    std::array<CSliderSpin*, s_nGroups> m_apGroups{};
};
