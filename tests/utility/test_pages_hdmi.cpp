// The HDMI matrix page: routing, speakers and multiview written at once; EDIDs and resolutions
// by their Apply; PIP and 2-split bytes; the fan speed's question.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSpinBox>

#include "tests/utility/test_pages_support.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/system/TabPageHDMI.h"

namespace
{
using HdmiPage = CPageTest<CTabPageHDMI>;

TEST_F(HdmiPage, ChoicesWriteTheirRegisterAtOnce)
{
    struct stCASE
    {
        const char* pszName;
        int nList;
        int nCode;
        uint32_t dwAddress;
        uint8_t byStored; // the register before the choice
        uint8_t byWritten;
        bool bReadFirst; // the byte holds another field: read just before the write
    };
    const stCASE aCases[] = {
        {"MODE #3 output 2 no change", 3742, 15, 0x040D + 10 + 1, 0x01, 15, false},
        {"MODE #1 4-split keeps speaker HDMI #2", 3726, 3, 0x0411, 0x02, 0x32, true},
        {"MODE #5 speaker USB-C keeps multiview PIP", 3765, 5, 0x040D + 20 + 4, 0x10, 0x15, true},
        {"output 3 full audio", 3795, 2, 0x040B, 0x00, 0x02, false},
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        m_link.Reg(c.dwAddress) = c.byStored;
        Show();
        ChooseCode(c.nList, c.nCode);
        EXPECT_EQ(AnswerReads(), c.bReadFirst ? std::vector<uint32_t>{c.dwAddress}
                                              : std::vector<uint32_t>{});
        const auto vSent = TakeSent();
        ASSERT_EQ(vSent.size(), 1u);
        EXPECT_EQ(vSent[0], WriteFrame(c.dwAddress, {c.byWritten}));
    }
}

TEST_F(HdmiPage, ApplySendsEveryListOfItsGroupAndNothingBefore)
{
    for (int i = 0; i < 5; ++i)
        m_link.Reg(0x0400 + i) = uint8_t(1 + i);
    m_link.Reg(0x0402) = 0x42; // a code the page has no entry for
    Show();
    EXPECT_EQ(Get<QComboBox>(3775)->currentIndex(), -1);
    ChooseCode(3773, 6);
    EXPECT_TRUE(TakeSent().empty());
    Click(10076);
    auto vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0], WriteFrame(0x0400, {6, 2, 0x42, 4, 5})) << "the unknown byte survives";

    ChooseCode(3786, 3);
    EXPECT_TRUE(TakeSent().empty());
    Click(10077);
    vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0], WriteFrame(0x0405, {0, 0, 0, 3}));
}

TEST_F(HdmiPage, SplitRatioAndPipGoOutWithTheirCompanionBytes)
{
    m_link.Reg(0x0461) = 150; // shows 100, not written back
    m_link.Reg(0x0462) = 20;
    Show();
    EXPECT_EQ(Get<QSpinBox>(3808)->value(), 100);
    EXPECT_TRUE(TakeSent().empty());

    ChooseCode(3803, 1);
    auto vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0], WriteFrame(0x0463, {0xC0, 0xC0, 0xC0, 0x01, 0x01, 0x00}));

    Get<QSpinBox>(3806)->stepUp();
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(m_pPage->FireEditTimer(3805));
    vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0], WriteFrame(0x045D, {0xC0, 0xC0, 0xC0, 0x01, 150, 20}))
        << "the other PIP values go out as the record holds them";
}

TEST_F(HdmiPage, FanSpeedBelowTheRecommendedAsksFirst)
{
    struct stCASE
    {
        int nSteps;
        QMessageBox::StandardButton eAnswer; // NoButton: no question expected
        bool bWritten;
        uint8_t byWritten;
    };
    const stCASE aCases[] = {
        {-2, QMessageBox::No, false, 0},    // 4 < 5: No puts the spin back
        {-2, QMessageBox::Yes, true, 0x54}, // Yes writes 4 with bits 4-7 kept
        {2, QMessageBox::NoButton, true, 0x58},
    };
    for (const stCASE& c : aCases)
    {
        m_link.Reg(0x046F) = 0x56; // lowest 5, speed 6
        Show();
        CMsgBox::ClearShown();
        auto* pSpin = Get<QSpinBox>(3813);
        pSpin->setValue(pSpin->value() + c.nSteps);
        if (c.eAnswer != QMessageBox::NoButton)
            CMsgBox::SetNextAnswer(c.eAnswer);
        Click(3814);
        EXPECT_EQ(CMsgBox::Shown().size(), c.eAnswer != QMessageBox::NoButton ? 1 : 0);
        // Speed and lowest speed share the byte: a write reads it first.
        EXPECT_EQ(AnswerReads(), c.bWritten ? std::vector<uint32_t>{0x046F} : std::vector<uint32_t>{});
        const auto vSent = TakeSent();
        if (c.bWritten)
        {
            ASSERT_EQ(vSent.size(), 1u);
            EXPECT_EQ(vSent[0], WriteFrame(0x046F, {c.byWritten}));
        }
        else
        {
            EXPECT_TRUE(vSent.empty());
            EXPECT_EQ(pSpin->value(), 6);
        }
    }
}
} // namespace
