#pragma once

#include "utility/pages/TabPage.h"

// The touch LCD page: panel start, password, savers, logo clock, input-loss shutdown, and its
// lower group: the controller clock and the six daily schedule entries. Every change is
// written at once.
class CTabPageTOUCHLCD : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageTOUCHLCD(CKordexFunc* pFunc, QWidget* pParent = nullptr);

    void Initialise() override;
    void Refresh() override;
    void ApplyTexts() override;
    void OnClockNotice() override;

    // Shows the clock maintenance buttons (RTC enable and reset) of the program settings.
    void SetMaintenance(bool bShow);

protected:
    void OnControl(int nId, EControlEvent eEvent) override;
    // The clock button's text, which ticks only while the page is shown.
    void showEvent(QShowEvent* pEvent) override;

private:
    void ShowNewPassword(bool bShow);
    void UpdateClock();

    bool m_bMaintenance = false;
};
