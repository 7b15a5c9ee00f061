// The touch LCD page and its clock and schedule group.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include "protocol/KordexFunc.h"
#include "tests/utility/test_pages_support.h"
#include "utility/pages/lcd/ClockSchedules.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/lcd/TabPageTOUCHLCD.h"

namespace
{
class LcdPage : public CPageTest<CTabPageTOUCHLCD>
{
protected:
    void SetWord(uint32_t dwAddress, uint16_t w)
    {
        m_link.Reg(dwAddress) = uint8_t(w);
        m_link.Reg(dwAddress + 1) = uint8_t(w >> 8);
    }
    uint16_t Word(uint32_t dwAddress) { return uint16_t(m_link.Reg(dwAddress) | m_link.Reg(dwAddress + 1) << 8); }
    // A clock answer as the controller sends it.
    void ClockAnswer(std::vector<uint8_t> vData)
    {
        const auto vFrame = KordexFrame::Build(0x8C, vData);
        m_func.RxD(m_link, vFrame.data(), vFrame.size());
        m_pPage->OnClockNotice();
    }
};

TEST_F(LcdPage, FlagsWriteTheirBit)
{
    struct stROW
    {
        int nId;
        uint32_t dwAddress;
        uint8_t byMask;
    };
    const stROW aRows[] = {
        {3519, 0x60, 0x02}, {3521, 0x60, 0x04}, {3528, 0x60, 0x08}, {3532, 0x60, 0x10},
        {3538, 0x60, 0x40}, {3537, 0x60, 0x80}, {3555, 0x6F, 0x01}, {3556, 0x0D, 0x01},
    };
    // Bits 0 and 5 of the panel flags stay as they are.
    m_link.Reg(0x60) = 0x21 | 0x02 | 0x10;
    m_link.Reg(0x0D) = 120 << 1;
    ClockAnswer({24, 3, 5, 3, 8, 9, 10});
    for (const stROW& row : aRows)
    {
        SCOPED_TRACE(row.nId);
        m_link.Reg(0x60) = 0x21 | 0x02 | 0x10;
        Show();
        const uint8_t byBefore = m_link.Reg(row.dwAddress);
        Click(row.nId);
        // 0x6F holds its flag alone; the other bytes hold more fields and are read first.
        EXPECT_EQ(AnswerReads(), row.dwAddress == 0x6F ? Reads{} : Reads{row.dwAddress});
        const uint8_t byAfter = row.nId == 3519 ? uint8_t(byBefore | row.byMask)
                                                : uint8_t(byBefore ^ row.byMask);
        EXPECT_EQ(TakeSent(), std::vector<std::vector<uint8_t>>{WriteFrame(row.dwAddress, {byAfter})});
    }
    // Start at once: the password and screen-off choices are disabled and keep their state.
    m_link.Reg(0x60) = 0x02 | 0x04 | 0x08;
    Show();
    Click(3518);
    EXPECT_EQ(AnswerReads(), Reads{0x60});
    EXPECT_EQ(TakeSent(), std::vector<std::vector<uint8_t>>{WriteFrame(0x60, {0x0C})});
    EXPECT_FALSE(Get(3521)->isEnabled());
    EXPECT_FALSE(Get(3528)->isEnabled());
    EXPECT_FALSE(Get(3524)->isEnabled());
    EXPECT_TRUE(Get<QCheckBox>(3521)->isChecked());
}

TEST_F(LcdPage, NumbersClampAndWriteAfterTheTimer)
{
    SetWord(0x69, 1);
    m_link.Reg(0x0D) = 0x01;
    m_link.Reg(0x60) = 0x10;
    Show();
    EXPECT_EQ(Get<QSpinBox>(3534)->value(), 3);
    EXPECT_FALSE(m_pPage->IsEditTimerActive(3533));
    Get<QSpinBox>(3558)->setValue(120);
    ASSERT_TRUE(m_pPage->FireEditTimer(3557));
    EXPECT_EQ(AnswerReads(), Reads{0x0D});
    EXPECT_EQ(TakeSent(), std::vector<std::vector<uint8_t>>{WriteFrame(0x0D, {0xF1})});
    Get<QSpinBox>(3534)->setValue(4);
    Get<QSpinBox>(3534)->setValue(5);
    EXPECT_EQ(m_pPage->EditTimerInterval(3533), 500);
    ASSERT_TRUE(m_pPage->FireEditTimer(3533));
    EXPECT_EQ(AnswerReads(), Reads{}) << "the word is the field's alone";
    EXPECT_EQ(TakeSent(), std::vector<std::vector<uint8_t>>{WriteFrame(0x69, {5, 0})});
}

TEST_F(LcdPage, PasswordChange)
{
    m_link.Reg(0x60) = 0x06;
    for (uint8_t by : {'9', '8', '7', '6'})
        m_link.Reg(0x61 + (by == '9' ? 0 : by == '8' ? 1 : by == '7' ? 2 : 3)) = by;
    Show();
    EXPECT_EQ(Get<QLineEdit>(3523)->text(), QStringLiteral("9876"));
    EXPECT_FALSE(Get(3525)->isVisibleTo(m_pPage.get()));
    Click(3524);
    EXPECT_TRUE(Get(3525)->isVisibleTo(m_pPage.get()));
    EXPECT_FALSE(Get(3524)->isEnabled());
    Get<QLineEdit>(3525)->setText(QStringLiteral("12"));
    Click(3526);
    EXPECT_EQ(TakeSent(), std::vector<std::vector<uint8_t>>{WriteFrame(0x61, {0x31, 0x32, 0, 0})});
    EXPECT_FALSE(Get(3525)->isVisibleTo(m_pPage.get()));
    EXPECT_TRUE(Get(3524)->isEnabled());
    EXPECT_EQ(Get<QLineEdit>(3523)->text(), QStringLiteral("12"));
}

// The entry words are read through the catalogue (the page's schedule tests); the action
// texts fill what a language leaves out.
TEST(ClockSchedules, ActionTexts)
{
    EXPECT_EQ(ClockSchedules::ActionTexts(QStringLiteral(" A | B")),
              (QStringList{"A", "B", "Turn on Start Preset #2 mode", "Shutdown system"}));
}

TEST_F(LcdPage, SchedulesShowEditAndKeepUnknownBits)
{
    ClockAnswer({24, 3, 5, 3, 8, 9, 10});
    SetWord(0x80, 0x1B4F);               // 13:15 shutdown
    SetWord(0x82, 0xFFFF);               // erased
    SetWord(0x84, (5 << 11) | (7 << 6)); // 07:00, an action code without an entry
    SetWord(0x8A, 0x8000 | (1 << 11) | (6 << 6) | 30);
    Show();
    EXPECT_EQ(Get<QTimeEdit>(3561)->time().hour(), 13);
    EXPECT_EQ(Get<QTimeEdit>(3561)->time().minute(), 15);
    EXPECT_EQ(Get<QComboBox>(3562)->currentData().toInt(), 3);
    EXPECT_FALSE(Get<QCheckBox>(3563)->isChecked());
    // The erased entry is blank and the refresh went on past it.
    EXPECT_EQ(Get<QTimeEdit>(3565)->text(), QStringLiteral("-- : -- : --"));
    EXPECT_EQ(Get<QTimeEdit>(3569)->time().hour(), 7);
    EXPECT_EQ(Get<QComboBox>(3570)->currentIndex(), -1);

    // A flag click on the entry with the unknown action keeps its action bits.
    Click(3571);
    EXPECT_EQ(AnswerReads(), Reads{0x84});
    EXPECT_EQ(TakeSent(), std::vector<std::vector<uint8_t>>{WriteFrame(0x84, {0xC0, 0x69})});
    EXPECT_EQ(Word(0x84), 0x4000 | (5 << 11) | (7 << 6));

    // Action 2 on entry 6 keeps hour, minute and bit 15.
    ChooseCode(3582, 2);
    EXPECT_EQ(AnswerReads(), Reads{0x8A});
    EXPECT_EQ(Word(0x8A), 0x8000 | (2 << 11) | (6 << 6) | 30);
    EXPECT_EQ(TakeSent().size(), 1u);

    // A time change writes once after the timer; changing it back writes nothing.
    Get<QTimeEdit>(3561)->setTime(QTime(13, 45, 1));
    ASSERT_TRUE(m_pPage->FireEditTimer(3561));
    EXPECT_EQ(AnswerReads(), Reads{0x80});
    EXPECT_EQ(Word(0x80), (3 << 11) | (13 << 6) | 45);
    EXPECT_EQ(TakeSent().size(), 1u);
    Get<QTimeEdit>(3561)->setTime(QTime(13, 50, 1));
    Get<QTimeEdit>(3561)->setTime(QTime(13, 45, 1));
    ASSERT_TRUE(m_pPage->FireEditTimer(3561));
    EXPECT_TRUE(TakeSent().empty());
}

// The time pickers: a word outside the day shows the blank and keeps its marker, whatever is
// written beside it; midnight is a time like any other; a time set on an erased entry goes out
// with the entry's other bits.
TEST_F(LcdPage, SchedulePickersShowAndKeepTheErasedMarker)
{
    struct stCASE
    {
        uint16_t wStored;
        const char* pszShown;
    };
    const stCASE aCases[] = {
        {0xFFFF, "-- : -- : --"},                   // erased: hour 31, minute 63
        {24 << 6, "-- : -- : --"},                  // hour 24
        {(3 << 11) | (5 << 6) | 60, "-- : -- : --"}, // minute 60
        {0x0000, "00 : 00 : 00"},
        {(23 << 6) | 59, "23 : 59 : 00"},
    };
    ClockAnswer({24, 3, 5, 3, 8, 9, 10});
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszShown);
        SetWord(0x80, c.wStored);
        Show();
        auto* pTime = Get<QTimeEdit>(3561);
        EXPECT_EQ(pTime->text(), QString::fromLatin1(c.pszShown));
        // A change that comes back to what was shown writes nothing: the marker stays.
        const QTime timeShown = pTime->time();
        pTime->setTime(QTime(9, 10, 0));
        pTime->setTime(timeShown);
        ASSERT_TRUE(m_pPage->FireEditTimer(3561));
        EXPECT_TRUE(TakeSent().empty());
        EXPECT_EQ(Word(0x80), c.wStored);
    }

    // An action written on an erased entry leaves its hour and minute bits as they were.
    SetWord(0x80, 0xFFFF);
    Show();
    ChooseCode(3562, 2);
    EXPECT_EQ(AnswerReads(), Reads{0x80});
    EXPECT_EQ(TakeSent().size(), 1u);
    EXPECT_EQ(Word(0x80), (0xFFFF & ~(7 << 11)) | (2 << 11));
    EXPECT_EQ(Get<QTimeEdit>(3561)->text(), QStringLiteral("-- : -- : --"));

    // A time typed into the erased entry is stored with its action and the controller's bit.
    Get<QTimeEdit>(3561)->setTime(QTime(6, 30, 0));
    ASSERT_TRUE(m_pPage->FireEditTimer(3561));
    EXPECT_EQ(AnswerReads(), Reads{0x80});
    EXPECT_EQ(TakeSent().size(), 1u);
    EXPECT_EQ(Word(0x80), 0x8000 | 0x4000 | (2 << 11) | (6 << 6) | 30);
}

// The clock ticks into its button only while the page is shown, and the button's name holds
// while it has the focus: assistive tools are told no new name every second.
TEST_F(LcdPage, ClockButtonTicksOnlyWhereItIsSeen)
{
    Show();
    ClockAnswer({24, 3, 5, 3, 8, 9, 10});
    auto* pButton = Get<QPushButton>(3552);
    const QString strShown = pButton->text();
    m_pPage->hide();
    ClockAnswer({24, 3, 5, 3, 8, 9, 11});
    EXPECT_EQ(pButton->text(), strShown) << "renamed while the page was hidden";
    m_pPage->show();
    EXPECT_EQ(pButton->text(), QStringLiteral("시간 (2024/03/05  08:09:11) 재설정"));
    QApplication::setActiveWindow(pButton->window());
    pButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pButton->hasFocus());
    const QString strName = pButton->accessibleName();
    ClockAnswer({24, 3, 5, 3, 8, 9, 12});
    EXPECT_EQ(pButton->text(), QStringLiteral("시간 (2024/03/05  08:09:12) 재설정"));
    EXPECT_EQ(pButton->accessibleName(), strName);
}

TEST_F(LcdPage, ClockGroupFollowsTheClockNotice)
{
    Show();
    ClockAnswer({24, 3, 5, 3, 8, 9, 10});
    EXPECT_TRUE(Get(3552)->isVisibleTo(m_pPage.get()));
    EXPECT_TRUE(Get(3561)->isVisibleTo(m_pPage.get()));
    EXPECT_EQ(Get<QPushButton>(3552)->text(), QStringLiteral("시간 (2024/03/05  08:09:10) 재설정"));
    // The unset markers: the group hides without a page refresh.
    ClockAnswer({0xC1, 0xC2, 0xC3, 1, 0, 0, 0});
    EXPECT_FALSE(Get(3552)->isVisibleTo(m_pPage.get()));
    EXPECT_FALSE(Get(3561)->isVisibleTo(m_pPage.get()));
    EXPECT_FALSE(Get(3555)->isVisibleTo(m_pPage.get()));
    EXPECT_FALSE(Get(3553)->isVisibleTo(m_pPage.get()));
    m_pPage->SetMaintenance(true);
    EXPECT_TRUE(Get(3553)->isVisibleTo(m_pPage.get()));

    // The button asks, and on Yes sets the controller's clock from the PC.
    ClockAnswer({24, 3, 5, 3, 8, 9, 10});
    CMsgBox::SetNextAnswer(QMessageBox::Yes);
    Click(3552);
    const auto vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0][2], 0x4D);
    Click(3536);
    EXPECT_EQ(TakeSent()[0][2], 0x5F);
}
} // namespace
