#pragma once

#include "utility/pages/TabPage.h"

// The controller network page: hardware address, addressing, DNS, port and the monitoring
// managers.
// Until its controls are built it shows its title and header.
class CTabPageNETWORK : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageNETWORK(CKordexFunc* pFunc, QWidget* pParent = nullptr);
    void Initialise() override;
};
