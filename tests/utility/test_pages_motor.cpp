// The screen motors page: interlock bits, the projector lists by firmware, the eight times and
// the travel measurement.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "tests/utility/test_pages_support.h"
#include "utility/pages/system/TabPageMOTOR.h"

namespace
{
class MotorPage : public CPageTest<CTabPageMOTOR>
{
protected:
    void SetFirmware(std::array<uint8_t, 4> aby)
    {
        std::copy(aby.begin(), aby.end(), m_link.Info().stIdent.byFwVersion);
    }
    // Motor command frames (0x52) sent since the last Show.
    std::vector<std::pair<int, int>> MotorCommands()
    {
        std::vector<std::pair<int, int>> v;
        for (const auto& vFrame : TakeSent())
            if (vFrame.size() == 7 && vFrame[2] == 0x52)
                v.emplace_back(vFrame[3], vFrame[4]);
        return v;
    }
};

TEST_F(MotorPage, InterlockTable)
{
    struct stCASE
    {
        const char* pszName;
        uint8_t byStored;
        int nCheck;
        int nProjector; // list index to choose first, -1 none
        bool bClick;
        uint8_t byWritten;
    };
    const stCASE aCases[] = {
        {"motor #2 lowers with projector #2", 0x00, 2841, 1, true, 0x40},
        {"unchecking clears both bits", 0x44, 2841, -1, true, 0x00},
        {"motor #1 raises with projector #1", 0x00, 2851, 0, true, 0x02},
        {"projector choice of a checked interlock", 0x08, 2861, 1, false, 0x80},
    };
    SetFirmware({1, 9, 0, 1});
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        m_link.Reg(0x0040) = c.byStored;
        Show();
        if (c.nProjector >= 0 && c.bClick)
            Get<QComboBox>(c.nCheck + 1)->setCurrentIndex(c.nProjector);
        if (c.bClick)
            Click(c.nCheck);
        else
            ChooseIndex(c.nCheck + 1, c.nProjector);
        // The byte holds the other interlocks' bits too: it is read just before the write.
        EXPECT_EQ(AnswerReads(), std::vector<uint32_t>{0x0040});
        const auto vSent = TakeSent();
        ASSERT_EQ(vSent.size(), 1u);
        EXPECT_EQ(vSent[0], WriteFrame(0x0040, {c.byWritten}));
        EXPECT_EQ(Get(c.nCheck + 4)->isEnabled(), Get<QCheckBox>(c.nCheck)->isChecked());
    }
}

TEST_F(MotorPage, RecordShowsChecksListsAndFirmwareRule)
{
    m_link.Reg(0x0040) = 0x11; // motor #1 lowers with projector #1 and #2: #2 shown
    m_link.Reg(0x0044) = 250;
    for (auto [aby, bShown] : {std::pair{std::array<uint8_t, 4>{1, 9, 0, 0}, false},
                               std::pair{std::array<uint8_t, 4>{1, 9, 0, 1}, true}})
    {
        SetFirmware(aby);
        Show();
        EXPECT_TRUE(Get<QCheckBox>(2831)->isChecked());
        EXPECT_EQ(Get<QComboBox>(2832)->currentIndex(), 1);
        EXPECT_EQ(Get<QComboBox>(2832)->isVisible(), bShown);
        EXPECT_FALSE(Get<QCheckBox>(2841)->isChecked());
        EXPECT_FALSE(Get(2844)->isEnabled());
        EXPECT_TRUE(Get(2847)->isEnabled()) << "the time stays enabled";
    }
    EXPECT_EQ(Get<QSpinBox>(2838)->value(), 240);
    EXPECT_TRUE(TakeSent().empty()) << "a stored 250 shows 240 and is not written back";
}

TEST_F(MotorPage, TimesWriteWhenChangedAndClampTypedNumbers)
{
    Show();
    QLineEdit* pEdit = Get<QLineEdit>(2857);
    pEdit->selectAll();
    QTest::keyClicks(pEdit, "999");
    QTest::keyClick(pEdit, Qt::Key_Return);
    EXPECT_EQ(Get<QSpinBox>(2858)->value(), 240);
    const auto vSent = m_link.m_vSent;
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0].vFrame, WriteFrame(0x0042, {240}));
    EXPECT_EQ(vSent[0].dwTimeoutMs, 300u);
}

TEST_F(MotorPage, ButtonsSendTheirMotorCommands)
{
    Show();
    for (int nId : {2809, 2812})
        Click(nId);
    EXPECT_EQ(MotorCommands(), (std::vector<std::pair<int, int>>{{0x03, 0x0D}, {0x0C, 0x07}}));
    Click(2813);
    EXPECT_FALSE(Get(2812)->isEnabled());
    EXPECT_FALSE(Get(2813)->isEnabled());
    EXPECT_TRUE(Get(2814)->isEnabled());
    Click(2814);
    EXPECT_EQ(MotorCommands(), (std::vector<std::pair<int, int>>{{0x0C, 0x0B}, {0x0C, 0x03}}));
    EXPECT_TRUE(Get(2813)->isEnabled());
}

// Idle: up and check work, done does not; measuring: only done. The form enables every control
// when a controller becomes ready, and a refresh without a controller stops the counter but
// leaves the buttons measuring.
TEST_F(MotorPage, MeasuringStateDecidesTheButtonsAcrossConnections)
{
    const auto enabled = [this](int nMotor)
    {
        const int nUp = nMotor == 0 ? 2809 : 2812;
        return std::vector<bool>{Get(nUp)->isEnabled(), Get(nUp + 1)->isEnabled(),
                                 Get(nUp + 2)->isEnabled()};
    };
    const std::vector<bool> vIdle = {true, true, false};
    const std::vector<bool> vMeasuring = {false, false, true};
    m_pPage->SetControlsEnabled(true);
    Show();
    EXPECT_EQ(enabled(0), vIdle);
    EXPECT_EQ(enabled(1), vIdle);

    Click(2810);
    EXPECT_EQ(enabled(0), vMeasuring);
    EXPECT_EQ(enabled(1), vIdle);

    m_pPage->SetControlsEnabled(false);
    m_link.SetReady(false);
    m_pPage->Refresh();
    EXPECT_FALSE(m_pPage->IsMeasuring(0));
    m_link.SetReady(true);
    m_pPage->SetControlsEnabled(true);
    m_pPage->Refresh();
    EXPECT_EQ(enabled(0), vMeasuring);
    EXPECT_EQ(enabled(1), vIdle);

    Click(2811);
    EXPECT_EQ(enabled(0), vIdle);
}

// Lowering for 7.4 s: seven ticks, plus one, go into both travel times of the motor.
TEST_F(MotorPage, MeasuredTravelFillsBothTimes)
{
    Show();
    Click(2813);
    ASSERT_TRUE(m_pPage->IsMeasuring(1));
    for (int i = 0; i < 7; ++i)
        m_pPage->Tick(1);
    TakeSent();
    Click(2814);
    EXPECT_FALSE(m_pPage->IsMeasuring(1));
    EXPECT_EQ(Get<QSpinBox>(2848)->value(), 8);
    EXPECT_EQ(Get<QSpinBox>(2868)->value(), 8);
    const auto vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 3u); // stop, then the two times
    EXPECT_EQ(vSent[1], WriteFrame(0x0048, {8}));
    EXPECT_EQ(vSent[2], WriteFrame(0x0046, {8}));

    // Shorter than a tick: nothing is filled.
    Click(2810);
    Click(2811);
    EXPECT_EQ(Get<QSpinBox>(2838)->value(), 0);
}
} // namespace
