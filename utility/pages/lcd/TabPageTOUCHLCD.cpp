#include "utility/pages/lcd/TabPageTOUCHLCD.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "protocol/KordexFunc.h"
#include "utility/base/AccessKit.h"
#include "utility/base/LangText.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/lcd/ClockSchedules.h"
#include "utility/pages/PageLayout.h"

namespace
{
// These ids stand again as plain numbers in the text table, for example 3519 and 3524, so a
// changed id has to be changed there as well.
constexpr int s_nModeSelect = 3519;
constexpr int s_nPassword = 3523;
constexpr int s_nPasswordChange = 3524;
constexpr int s_nPasswordNew = 3525;
constexpr int s_nPasswordOk = 3526;
constexpr int s_nPasswordCancel = 3527;
constexpr int s_nPreview = 3536;
constexpr int s_nClock = 3552;
constexpr int s_nRtcEnable = 3553;
constexpr int s_nRtcReset = 3554;
constexpr int s_nLogoClock = 3555;

// One schedule entry a line: its label, time, action and extended flag.
struct stSCHEDULEROW
{
    int nLabel;
    int nTime;
    int nAction;
    int nExtended;
};
// Row k starts at 3560 + 4 * k: the third entry (k = 2) has label 3568, time 3569, action 3570 and
// extended flag 3571. The text table spells out the same label, action and flag ids.
const stSCHEDULEROW s_aSchedules[ClockSchedules::s_nEntries] = {
    {3560, 3561, 3562, 3563}, {3564, 3565, 3566, 3567}, {3568, 3569, 3570, 3571},
    {3572, 3573, 3574, 3575}, {3576, 3577, 3578, 3579}, {3580, 3581, 3582, 3583},
};

// Flags and timeouts; numbers go out 500 ms after their last change with a short reply timeout.
// The password shows masked and changes by OK; the schedule entries' words go out whole.
std::vector<stBIND> Bindings()
{
    std::vector<stBIND> v = Radios({3518, s_nModeSelect}, "lcd.start.mode");
    v.push_back(Check(3521, "lcd.password.protect"));
    v.push_back(Check(3528, "lcd.screen_off.enable"));
    v.push_back(Check(3532, "lcd.saver.enable"));
    v.push_back(Check(3537, "lcd.saver.password"));
    v.push_back(Check(3538, "lcd.close.auto"));
    v.push_back(Check(s_nLogoClock, "lcd.logo_clock"));
    v.push_back(Check(3556, "lcd.inputloss.enable"));
    // Of the two ids given to Spin, the layout in Initialise places the second; the rules list
    // both where a field can be disabled.
    v.push_back(Spin(3513, 3514, "lcd.start.press_time").Timer().Typed());
    v.push_back(Spin(3529, 3530, "lcd.screen_off.timeout").Timer().Typed());
    v.push_back(Spin(3533, 3534, "lcd.saver.delay").Timer().Typed());
    v.push_back(Spin(3539, 3540, "lcd.close.delay").Timer().Typed());
    v.push_back(Spin(3557, 3558, "lcd.inputloss.minutes").Timer().Typed());
    // Two boxes share one field. The masked one is marked Never, while the entry box belongs to
    // the OK button's group, so digits typed there wait for OK.
    v.push_back(Digits(s_nPassword, "lcd.password").Never());
    v.push_back(Digits(s_nPasswordNew, "lcd.password").Group(s_nPasswordOk));
    for (int k = 0; k < ClockSchedules::s_nEntries; ++k)
    {
        // The table counts from 0 and the field names from 1: k = 0 ties control 3561 to
        // schedule1.hour and schedule1.minute together.
        const stSCHEDULEROW& row = s_aSchedules[k];
        v.push_back(TimeOfDay(row.nTime, FieldName("schedule%d.hour", k + 1),
                              FieldName("schedule%d.minute", k + 1))
                        .Timer());
        v.push_back(List(row.nAction, FieldName("schedule%d.action", k + 1)).Timeout(300));
        v.push_back(Check(row.nExtended, FieldName("schedule%d.extended", k + 1)).Timeout(300));
    }
    return v;
}

// An id without a control, or with one that is not a button, counts as unchecked, so the condition
// turns false instead of failing.
bool BothChecked(const CPageBinder& binder, int nFirst, int nSecond)
{
    auto checked = [&binder](int nId)
    {
        const auto* p = qobject_cast<const QAbstractButton*>(binder.Control(nId));
        return p != nullptr && p->isChecked();
    };
    return checked(nFirst) && checked(nSecond);
}

const stRULE s_aRules[] = {
    EnableWhenChecked(s_nModeSelect, {3521, 3528}),
    {false, {3522, s_nPassword, s_nPasswordChange},
     [](const CPageBinder& binder) { return BothChecked(binder, s_nModeSelect, 3521); }},
    {false, {3529, 3530, 3531},
     [](const CPageBinder& binder) { return BothChecked(binder, s_nModeSelect, 3528); }},
    EnableWhenChecked(3532, {3533, 3534, 3535, 3537}),
    EnableWhenChecked(3538, {3539, 3540, 3541}),
    EnableWhenChecked(3556, {3557, 3558, 3559}),
};

const stTEXTITEM s_aTexts[] = {
    {3501, "IDC_PAGETOUCHLCD_HEADER"},
    {3511, "IDC_STATIC_LCDSTART"},
    {3512, "IDC_STATIC_LCDSTART_TIME"},
    {3515, "IDC_STATIC_LCDSTART_TIME_SEC"},
    {3516, "IDC_STATIC_LCDSTART_TIME_DESC"},
    {3517, "IDC_STATIC_LCDMODE"},
    {3518, "IDC_RADIO_LCDMODE0"},
    {3519, "IDC_RADIO_LCDMODE1"},
    {3521, "IDC_CHECK_LCDPASSWD"},
    {3522, "IDC_STATIC_LCDPASSWD"},
    {3524, "IDC_BUTTON_LCDPASSWD_CHANGE"},
    {3526, "IDC_BUTTON_LCDPASSWD_OK"},
    {3527, "IDC_BUTTON_LCDPASSWD_CANCEL"},
    {3528, "IDC_CHECK_LCDSTARTSAVER"},
    {3531, "IDC_STATIC_LCDSTARTSAVER_TIME_SEC"},
    {3532, "IDC_CHECK_LCDSCRSAVER"},
    {3535, "IDC_STATIC_LCDSCRSAVER_TIME_MIN"},
    {3536, "IDC_BUTTON_LCDSCRSAVER_TEST"},
    {3537, "IDC_CHECK_LCDSCRSAVERPASSWD"},
    {3538, "IDC_CHECK_LCDCLOSESAVER"},
    {3541, "IDC_STATIC_LCDCLOSESAVER_TIME_SEC"},
    {3551, "IDC_STATIC_PWRSAVER"},
    {3552, "IDC_BUTTON_RTC_TIMESET"},
    Fixed(3553, "RTC 활성화"),
    Fixed(3554, "RTC 초기화"),
    {3555, "IDC_CHECK_LOGO_CLOCK"},
    {3556, "IDC_CHECK_INPUTLOSS_SYSTEMPWR"},
    {3559, "IDC_STATIC_INPUTLOSS_SYSTEMPWR_TIME"},
    {3560, "IDC_STATIC_RTC_RUN1"},
    {3562, "IDC_COMBO_RTC_RUN1_SYSTEM"},
    {3563, "IDC_CHECK_RTC_RUN1_EXTP"},
    {3564, "IDC_STATIC_RTC_RUN2"},
    {3566, "IDC_COMBO_RTC_RUN1_SYSTEM"},
    {3567, "IDC_CHECK_RTC_RUN1_EXTP"},
    {3568, "IDC_STATIC_RTC_RUN3"},
    {3570, "IDC_COMBO_RTC_RUN1_SYSTEM"},
    {3571, "IDC_CHECK_RTC_RUN1_EXTP"},
    {3572, "IDC_STATIC_RTC_RUN4"},
    {3574, "IDC_COMBO_RTC_RUN1_SYSTEM"},
    {3575, "IDC_CHECK_RTC_RUN1_EXTP"},
    {3576, "IDC_STATIC_RTC_RUN5"},
    {3578, "IDC_COMBO_RTC_RUN1_SYSTEM"},
    {3579, "IDC_CHECK_RTC_RUN1_EXTP"},
    {3580, "IDC_STATIC_RTC_RUN6"},
    {3582, "IDC_COMBO_RTC_RUN1_SYSTEM"},
    {3583, "IDC_CHECK_RTC_RUN1_EXTP"},
};
} // namespace

CTabPageTOUCHLCD::CTabPageTOUCHLCD(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 3500, "IDD_PAGETOUCHLCD", pParent)
{
    SetTextTable(s_aTexts);
}

void CTabPageTOUCHLCD::Initialise()
{
    // The bindings come first because the code below fetches their controls by id.
    for (const stBIND& bind : Bindings())
        Add(bind);
    AddRules(s_aRules);
    // The masked box just displays the password; typing is left to s_nPasswordNew, whose digits
    // stay readable.
    auto* pPassword = ControlAs<QLineEdit>(s_nPassword);
    pPassword->setReadOnly(true);
    pPassword->setEchoMode(QLineEdit::Password);
    for (int nId : {s_nPassword, s_nPasswordNew})
        Control(nId)->setFixedWidth(70);
    // OK has to be an apply button because the new password's binding is grouped on its id. The
    // buttons in the loop below have no bound field and act through OnControl.
    AddApplyButton(s_nPasswordOk);
    for (int nId :
         {s_nPasswordChange, s_nPasswordCancel, s_nPreview, s_nClock, s_nRtcEnable, s_nRtcReset})
        AddButton(nId);
    // This needs the Change, OK and Cancel buttons, so it cannot move above the lines that add
    // them.
    ShowNewPassword(false);

    auto w = [this](int nId) { return Control(nId); };
    auto* pPage = new QVBoxLayout(this);
    pPage->setContentsMargins(16, 12, 16, 12);
    pPage->setSpacing(4);
    pPage->addWidget(AddLabel(3501, ELabelStyle::Header));
    pPage->addSpacing(6);
    pPage->addWidget(AddLabel(3511, ELabelStyle::Section));
    pPage->addLayout(PageLayout::Row({AddLabel(3512, ELabelStyle::SectionLight)}));
    pPage->addLayout(
        PageLayout::Row({w(3514), AddLabel(3515), AddLabel(3516, ELabelStyle::Note)}, 32));
    pPage->addLayout(PageLayout::Row({AddLabel(3517, ELabelStyle::SectionLight)}));
    pPage->addLayout(PageLayout::Row({w(3518)}, 32));
    pPage->addLayout(PageLayout::Row({w(s_nModeSelect)}, 32));
    // The entry box, OK and Cancel share the row with Change. They are hidden until a change
    // starts, and hidden widgets take no room in a layout.
    pPage->addLayout(PageLayout::Row({w(3521), AddLabel(3522), w(s_nPassword), w(s_nPasswordChange),
                                      w(s_nPasswordNew), w(s_nPasswordOk), w(s_nPasswordCancel)},
                                     56));
    pPage->addLayout(PageLayout::Row({w(3528), w(3530), AddLabel(3531)}, 56));
    pPage->addLayout(PageLayout::Row({w(3532), w(3534), AddLabel(3535), w(s_nPreview)}, 32));
    pPage->addLayout(PageLayout::Row({w(3537)}, 56));
    pPage->addLayout(PageLayout::Row({w(3538), w(3540), AddLabel(3541)}, 32));

    pPage->addSpacing(8);
    pPage->addWidget(AddLabel(3551, ELabelStyle::Section));
    pPage->addLayout(PageLayout::Row({w(3556), w(3558), AddLabel(3559)}));
    pPage->addLayout(
        PageLayout::Row({w(s_nLogoClock), w(s_nClock), w(s_nRtcEnable), w(s_nRtcReset)}));
    auto* pGrid = PageLayout::Grid();
    pGrid->setVerticalSpacing(3);
    for (int k = 0; k < ClockSchedules::s_nEntries; ++k)
    {
        const stSCHEDULEROW& row = s_aSchedules[k];
        Control(row.nTime)->setMinimumWidth(130);
        Control(row.nAction)->setMinimumWidth(250);
        pGrid->addWidget(AddLabel(row.nLabel), k, 0);
        pGrid->addWidget(w(row.nTime), k, 1);
        pGrid->addWidget(w(row.nAction), k, 2);
        pGrid->addWidget(w(row.nExtended), k, 3);
    }
    // Column 4 is empty and takes the spare width, which keeps the four schedule columns together
    // at the left.
    pGrid->setColumnStretch(4, 1);
    pPage->addLayout(pGrid);
    pPage->addStretch(1);
    // UpdateClock also shows or hides the schedule labels, which are created in the grid loop
    // above, and ApplyTexts ends by calling it. Both calls therefore have to stay below that loop.
    ApplyTexts();
    UpdateClock();
}

// Call this after Initialise, because UpdateClock uses the controls without testing that they
// exist.
void CTabPageTOUCHLCD::SetMaintenance(bool bShow)
{
    m_bMaintenance = bShow;
    UpdateClock();
}

void CTabPageTOUCHLCD::ApplyTexts()
{
    CTabPage::ApplyTexts();
    // The six action lists share one text; missing entries keep the English defaults and the
    // selection stays where it was.
    const QString strText = LangText::Shown("IDC_COMBO_RTC_RUN1_SYSTEM");
    const QStringList lstItems = ClockSchedules::ActionTexts(strText);
    for (int k = 0; k < ClockSchedules::s_nEntries; ++k)
        if (auto* pList = ControlAs<QComboBox>(s_aSchedules[k].nAction))
            for (int i = 0; i < pList->count() && i < lstItems.size(); ++i)
                pList->setItemText(i, lstItems[i]);
    UpdateClock();
}

void CTabPageTOUCHLCD::Refresh()
{
    CTabPage::Refresh();
    // A refresh ends a password change under way and discards the typed digits. It follows the
    // base refresh so that it reads boxes 3519 and 3521 as that call left them.
    ShowNewPassword(false);
    UpdateClock();
}

void CTabPageTOUCHLCD::ShowNewPassword(bool bShow)
{
    for (int nId : {s_nPasswordNew, s_nPasswordOk, s_nPasswordCancel})
        Control(nId)->setVisible(bShow);
    // Emptied on opening and on closing, so cancelled digits do not come back at the next change.
    ControlAs<QLineEdit>(s_nPasswordNew)->clear();
    // Repeats the condition of the page rule for this button, because the state is set directly
    // here, and adds that no change may be open.
    if (auto* pChange = Control(s_nPasswordChange))
        pChange->setEnabled(!bShow && BothChecked(Binder(), s_nModeSelect, 3521));
}

void CTabPageTOUCHLCD::OnClockNotice()
{
    UpdateClock();
}

void CTabPageTOUCHLCD::UpdateClock()
{
    const stKORDEXCLOCK clock = Func() != nullptr ? Func()->GetClock() : stKORDEXCLOCK{};
    const bool bGroup = IsConnected() && clock.nMonth != 0;
    // The clock group follows the clock copy after every refresh and every clock notice.
    Control(s_nLogoClock)->setVisible(bGroup);
    for (const stSCHEDULEROW& row : s_aSchedules)
        for (int nId : {row.nLabel, row.nTime, row.nAction, row.nExtended})
            Control(nId)->setVisible(bGroup);
    auto* pButton = ControlAs<QPushButton>(s_nClock);
    const bool bButton = bGroup && ClockSchedules::HasDate(clock);
    // The clock ticks into the button's text only while the page is shown (it is made anew when
    // the page shows); while the button has the focus its name for assistive tools stays, or a
    // screen reader would say it again every second.
    if (bButton && isVisible())
    {
        const QString strTemplate = LangText::Shown("IDC_BUTTON_RTC_TIMESET");
        const QString strText = LangText::FormatText(
            strTemplate,
            {LangText::MakeFormatArg(clock.nYear), LangText::MakeFormatArg(clock.nMonth),
             LangText::MakeFormatArg(clock.nDay), LangText::MakeFormatArg(clock.nHour),
             LangText::MakeFormatArg(clock.nMinute), LangText::MakeFormatArg(clock.nSecond)});
        pButton->setText(strText);
        if (!pButton->hasFocus())
            pButton->setAccessibleName(AccessKit::CleanLabel(strText));
    }
    pButton->setVisible(bButton);
    for (int nId : {s_nRtcEnable, s_nRtcReset})
        Control(nId)->setVisible(m_bMaintenance);
}

void CTabPageTOUCHLCD::showEvent(QShowEvent* pEvent)
{
    CTabPage::showEvent(pEvent);
    UpdateClock();
}

void CTabPageTOUCHLCD::OnControl(int nId, EControlEvent eEvent)
{
    if (eEvent != EControlEvent::Clicked)
        return;
    switch (nId)
    {
    case s_nPasswordChange:
        ShowNewPassword(true);
        Control(s_nPasswordNew)->setFocus();
        break;
    case s_nPasswordOk:
        // The new password has gone out with the OK button's group; the masked one shows it.
        Binder().Fill();
        // Both password boxes are bound to the same field, so this runs after Fill and leaves the
        // entry box empty whatever Fill put there.
        ShowNewPassword(false);
        break;
    case s_nPasswordCancel:
        ShowNewPassword(false);
        break;
    case s_nPreview:
        if (IsConnected())
            Func()->ScreenSaverPreview();
        break;
    case s_nClock:
        // The connection is tested before the question, so without a controller the user is not
        // asked at all.
        if (IsConnected() && CMsgBox::Show(this, "IDS_MSGBOX_RTC_TIMESET", QMessageBox::Question,
                                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            Func()->SetClockNow();
        break;
    case s_nRtcEnable:
        if (IsConnected())
            Func()->RtcEnable();
        break;
    case s_nRtcReset:
        if (IsConnected())
            Func()->RtcReset();
        break;
    // Clicking 3518 unchecks 3519 in the same radio group, so a click on any of these three ids
    // can change the condition for the Change button. With 3519 and 3521 both checked the rule
    // would enable it, even while the entry box is open.
    case 3521:
    case s_nModeSelect:
    case 3518:
        // The password button follows its rule unless a change is under way.
        if (Control(s_nPasswordNew)->isVisible())
            Control(s_nPasswordChange)->setEnabled(false);
        break;
    default:
        break;
    }
}
