#pragma once

#include "utility/pages/TabPage.h"

// The update and maintenance page: firmware upload, model and version, factory-reset data and the
// controller's serial ports.
// Until its controls are built it shows its title and header.
class CTabPageUPDATE : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageUPDATE(CKordexFunc* pFunc, QWidget* pParent = nullptr);
    void Initialise() override;
};
