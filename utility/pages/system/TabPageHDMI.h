#pragma once

#include "utility/pages/TabPage.h"

// The HDMI matrix page: per classroom mode the source of each output, the speakers' source and
// the multiview layout; the inputs' EDIDs and the outputs' resolutions (each with its Apply),
// the audio embedded in each output, the PIP window, the 2-split ratio and the fan speed.
class CTabPageHDMI : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageHDMI(CKordexFunc* pFunc, QWidget* pParent = nullptr);

    void Initialise() override;

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    // The fan speed's Apply: asks before going below the speed the controller recommends.
    void ApplyFanSpeed();
};
