#pragma once

#include "utility/pages/TabPage.h"

// The start-up behaviour page: what the controller does at mains power-on, the front lamp, the
// wall pad, the modes' audio inputs and USB hosts, the DC output, the amplifier delay and the
// room sensor. Every control is a row of its tables.
class CTabPageSTARTUP : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageSTARTUP(CKordexFunc* pFunc, QWidget* pParent = nullptr);

    void Initialise() override;
};
