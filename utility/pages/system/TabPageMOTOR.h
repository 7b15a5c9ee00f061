#pragma once

#include "utility/pages/TabPage.h"

// The screen motors page: screens and lifts coupled to projector power, delays and run times.
// Until its controls are built it shows its title and header.
class CTabPageMOTOR : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageMOTOR(CKordexFunc* pFunc, QWidget* pParent = nullptr);
    void Initialise() override;
};
