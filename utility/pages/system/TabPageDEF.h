#pragma once

#include "utility/pages/TabPage.h"

// The start modes and PC control page: start presets, power-off targets, the PC power card and
// wake-on-LAN.
// Until its controls are built it shows its title and header.
class CTabPageDEF : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageDEF(CKordexFunc* pFunc, QWidget* pParent = nullptr);
    void Initialise() override;
};
