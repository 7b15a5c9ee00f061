#pragma once

#include "utility/pages/TabPage.h"

// A projector page (one instance per projector): name, control type and its command editor.
// Until its controls are built it shows its title and header.
class CTabPagePROJ : public CTabPage
{
    Q_OBJECT

public:
    CTabPagePROJ(CKordexFunc* pFunc, int nProjector, QWidget* pParent = nullptr);
    void Initialise() override;
    int Projector() const { return m_nProjector; }

private:
    int m_nProjector;
};
