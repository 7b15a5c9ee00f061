#pragma once

#include "utility/pages/TabPage.h"

// The sound sets page: the sound channels of the modes and microphones with their options and
// equalisers.
// Until its controls are built it shows its title and header.
class CTabPageSOUND : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageSOUND(CKordexFunc* pFunc, QWidget* pParent = nullptr);
    void Initialise() override;
};
