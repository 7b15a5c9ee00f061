#pragma once

#include "utility/pages/TabPage.h"

// The touch LCD page: panel start, password, savers, logo clock, input-loss shutdown and the
// controller clock with its schedules.
// Until its controls are built it shows its title and header.
class CTabPageTOUCHLCD : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageTOUCHLCD(CKordexFunc* pFunc, QWidget* pParent = nullptr);
    void Initialise() override;
};
