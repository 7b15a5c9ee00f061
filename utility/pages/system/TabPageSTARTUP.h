#pragma once

#include "utility/pages/TabPage.h"

// The start-up behaviour page: what the controller does at mains power-on, the front lamp, the
// wall pad's beep and AUX button, the analog audio input and USB host of each mode, the DC
// (tablet USB) output, the amplifier's start delay and the room sensor. Every field lies in
// register block 0x0000.
class CTabPageSTARTUP : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageSTARTUP(CKordexFunc* pFunc, QWidget* pParent = nullptr);

    void Initialise() override;
    void Refresh() override;

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    // The DC delay controls follow the DC mode; the sensor's preset choice follows its
    // system check box.
    void ApplyDcRule();
    void ApplySensorRule();
};
