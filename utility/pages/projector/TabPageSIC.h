#pragma once

#include "utility/pages/TabPage.h"

// The controller test page: system power, modes, mute, HDMI routing, projectors and screens
// operated live.
// Until its controls are built it shows its title and header.
class CTabPageSIC : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageSIC(CKordexFunc* pFunc, QWidget* pParent = nullptr);
    void Initialise() override;
};
