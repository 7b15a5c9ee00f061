#pragma once

#include "utility/pages/TabPage.h"

// The HDMI matrix page: routing of the inputs to the outputs for each mode, EDIDs, output
// resolutions, embedded audio, multiview and fan speed.
// Until its controls are built it shows its title and header.
class CTabPageHDMI : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageHDMI(CKordexFunc* pFunc, QWidget* pParent = nullptr);
    void Initialise() override;
};
