#pragma once

#include "utility/pages/TabPage.h"

// An external control protocol page (two instances): byte strings the controller sends to other
// equipment on its own events.
// Until its controls are built it shows its title and header.
class CTabPagePROTOCOL : public CTabPage
{
    Q_OBJECT

public:
    CTabPagePROTOCOL(CKordexFunc* pFunc, int nInstance, QWidget* pParent = nullptr);
    void Initialise() override;
    int Instance() const { return m_nInstance; }

private:
    int m_nInstance;
};
