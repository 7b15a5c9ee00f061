// The sound page on a recording link: channel buttons and the mode command, the options per
// channel, the graphic equaliser's one-byte writes and the parametric equaliser's curve.
#include <gtest/gtest.h>

#include <QGroupBox>

#include <QRadioButton>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

#include "protocol/KordexFrame.h"
#include "tests/utility/test_pages_support.h"
#include "utility/base/LangText.h"
#include "utility/controls/NumSpinCtrl.h"
#include "utility/controls/PeqCurve.h"
#include "utility/controls/WndPEQ.h"
#include "utility/pages/audio/SubGEQ.h"
#include "utility/pages/audio/SubPEQ.h"
#include "utility/pages/audio/SubSND.h"
#include "utility/pages/audio/TabPageSOUND.h"

namespace
{
// The mode goes out zero-based and offset by 0x10, so ModeFrame(2), which is MODE #3, carries 0x12
// and 0x00.
std::vector<uint8_t> ModeFrame(int nMode)
{
    return KordexFrame::Build(0x56, {static_cast<uint8_t>(0x10 + nMode), 0x00});
}
// The channel goes out zero-based. Bit 7 of the level byte is the mute and the low seven bits are
// the volume, so 0x80 | 45 means muted at 45.
std::vector<uint8_t> LevelFrame(int nChannel, uint8_t byLevel)
{
    return KordexFrame::Build(0x57, {static_cast<uint8_t>(nChannel), 0x00, byLevel});
}

class SoundPage : public CPageTest<CTabPageSOUND>
{
protected:
    // The controller plays MODE #3; MIC #1 and MIC #2 use the graphic equaliser.
    void SetUp() override
    {
        CPageTest::SetUp();
        // The mode index sits above bit 0 of status byte 2, so index 2 (MODE #3) is stored as 4.
        // It must be in the record before the page is shown, because the first refresh picks the
        // channel from it.
        Status(2) = 2 << 1;
    }
    // Hands out a reference into the link's record, so a test plays a controller report by
    // assigning to it. The page takes note at its next refresh or status notice. The level of
    // channel n is byte 17 + n.
    uint8_t& Status(int nByte) { return m_link.Info().stConfig.byStatus[nByte]; }
    // Connects (the first refresh selects the controller's mode) and picks a channel.
    void ShowChannel(int nChannel)
    {
        Show();
        Click(CTabPageSOUND::ButtonId(nChannel));
        // A click on channels 0 to 4 sends a mode command. Dropping it here leaves a test with
        // just the frames its own steps cause.
        m_link.m_vSent.clear();
    }
    void Type(int nEditId, const QString& strText)
    {
        auto* pEdit = Get<QLineEdit>(nEditId);
        ASSERT_NE(pEdit, nullptr) << nEditId;
        // setText emits textChanged but neither textEdited nor editingFinished, so the frames a
        // test expects after this call come without the edit being left. A test that needs the
        // leaving step emits editingFinished itself.
        pEdit->setText(strText);
    }
    QString Text(int nEditId) { return Get<QLineEdit>(nEditId)->text(); }
    // A missing widget counts as hidden. isVisible also needs the parents to be shown, so the
    // answer means something only after Show().
    bool Visible(int nId) { return Get<QWidget>(nId) != nullptr && Get<QWidget>(nId)->isVisible(); }
};

TEST_F(SoundPage, ConnectChecksTheCurrentModeWithOneModeCommand)
{
    // Two refreshes and two status notices must add up to a single mode frame: once a channel is
    // selected, further refreshes and reports must not send the command again.
    m_pPage->Refresh();
    m_pPage->Refresh();
    m_pPage->OnStatusNotice(0x02);
    m_pPage->OnStatusNotice(0x03);
    EXPECT_EQ(TakeSent(), (std::vector<std::vector<uint8_t>>{ModeFrame(2)}));
    for (int c = 0; c < CTabPageSOUND::s_nChannels; ++c)
        EXPECT_EQ(Get<QAbstractButton>(CTabPageSOUND::ButtonId(c))->isChecked(), c == 2) << c;

    // Disconnected, nothing is checked; the next connection starts again from the mode.
    m_link.SetReady(false);
    // This refresh has to run while the link is down. It drops the channel to -1, and that lets
    // the next connected refresh select from the mode again, here index 4 with payload 0x14, 0x00.
    m_pPage->Refresh();
    EXPECT_EQ(m_pPage->Channel(), -1);
    m_link.SetReady(true);
    Status(2) = 4 << 1;
    m_pPage->Refresh();
    EXPECT_EQ(TakeSent(), (std::vector<std::vector<uint8_t>>{ModeFrame(4)}));
}

// What each channel button shows and sends.
TEST_F(SoundPage, ChannelButtonsShowTheirViews)
{
    struct stCASE
    {
        int nChannel;
        uint8_t bySoundOption;
        int nGroups;
        bool bPhantom, bMic, bGraphic, bParametric, bMainOut;
    };
    const stCASE aCases[] = {
        {0, 0x00, 2, false, false, false, false, false},
        {2, 0x00, 2, false, false, false, false, false},
        {5, 0x00, 5, true, true, true, false, false},
        {5, 0x02, 5, true, true, false, true, false},
        {6, 0x00, 5, false, true, true, false, false},
        {6, 0x02, 5, false, true, false, true, false},
        {7, 0x02, 6, false, false, false, false, true},
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.nChannel);
        m_link.Reg(0x0004) = c.bySoundOption;
        Show();
        Click(CTabPageSOUND::ButtonId(c.nChannel));
        const auto vSent = TakeSent();
        if (c.nChannel < 5)
            EXPECT_EQ(vSent, (std::vector<std::vector<uint8_t>>{ModeFrame(c.nChannel)}));
        else
            EXPECT_TRUE(vSent.empty());
        int nGroups = 0;
        for (int g = 0; g < CSubSND::s_nGroups; ++g)
            nGroups += Visible(CSubSND::SliderId(g)) ? 1 : 0;
        EXPECT_EQ(nGroups, c.nGroups);
        EXPECT_EQ(Visible(5071), c.bPhantom);
        EXPECT_EQ(Visible(5075), c.bMic);
        EXPECT_EQ(Visible(5083), !c.bMainOut);
        EXPECT_EQ(Visible(23059), c.bMainOut);
        EXPECT_EQ(m_pPage->Graphic()->isVisible(), c.bGraphic);
        EXPECT_EQ(m_pPage->Parametric()->isVisible(), c.bParametric);
        // The equaliser's frame stands only where there is an equaliser to show.
        EXPECT_EQ(Visible(5011), c.bGraphic || c.bParametric);
    }
}

// The compressor and the equaliser type are one setting of both microphones: set on MIC #2,
// MIC #1 shows it too, and each view's frame says it serves both.
TEST_F(SoundPage, MicrophoneOptionsAreShared)
{
    m_link.Reg(0x0004) = 0x00;
    ShowChannel(6);
    Click(5077); // compressor on
    EXPECT_EQ(AnswerReads(), Reads{0x0004});
    EXPECT_EQ(TakeSent(), (std::vector<std::vector<uint8_t>>{WriteFrame(0x0004, {0x04})}));
    for (int nChannel : {5, 6})
    {
        SCOPED_TRACE(nChannel);
        Click(CTabPageSOUND::ButtonId(nChannel));
        EXPECT_TRUE(Get<QRadioButton>(5077)->isChecked());
        EXPECT_TRUE(Visible(5075));
        EXPECT_EQ(Get<QGroupBox>(5075)->title(), LangText::Shown("IDC_STATIC_SOUNDOPT_MICSHARED"));
    }
}

TEST_F(SoundPage, VolumeSliderEndsSendTheLevelCommand)
{
    // Starting between the ends makes both slider actions real changes. Each is sent at once
    // without the edit timer: 0x00 first, then 0x63, which is 99.
    Status(17 + 1) = 50;
    ShowChannel(1);
    auto* pSlider = Get<QSlider>(CSubSND::SliderId(0));
    pSlider->triggerAction(QAbstractSlider::SliderToMinimum);
    pSlider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(TakeSent(),
              (std::vector<std::vector<uint8_t>>{LevelFrame(1, 0x00), LevelFrame(1, 0x63)}));
    EXPECT_EQ(Text(CSubSND::EditId(0)), "99.0");
    // The timer's second look finds nothing left to send.
    EXPECT_TRUE(m_pPage->Options()->FireEditTimer(CSubSND::EditId(0)));
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(SoundPage, VolumeChangeUnmutesAndClearsTheMuteBoxAtOnce)
{
    // Muted at volume 30. The edit must show 30.0, so bit 7 has to be stripped before the byte is
    // displayed as a number.
    Status(17 + 5) = 0x80 | 30;
    ShowChannel(5);
    auto* pMute = Get<QCheckBox>(5083);
    ASSERT_TRUE(pMute->isChecked());
    EXPECT_EQ(Text(CSubSND::EditId(0)), "30.0");
    Type(CSubSND::EditId(0), "45");
    // The frame carries a plain 45 with bit 7 clear, so the same command that sets the volume also
    // lifts the mute.
    EXPECT_EQ(TakeSent(), (std::vector<std::vector<uint8_t>>{LevelFrame(5, 45)}));
    EXPECT_FALSE(pMute->isChecked());
    // Muting again sends the volume with bit 7.
    Click(5083);
    EXPECT_EQ(TakeSent(), (std::vector<std::vector<uint8_t>>{LevelFrame(5, 0x80 | 45)}));
}

TEST_F(SoundPage, StartVolumeKeepsTheSetAtStartBit)
{
    m_link.Reg(0x0104) = 0x80 | 40;
    ShowChannel(2);
    EXPECT_TRUE(Get<QAbstractButton>(5063)->isChecked());
    EXPECT_TRUE(Get<QWidget>(5065)->isEnabled());
    Get<QSpinBox>(5065)->setValue(55);
    // The number box is 5065, but its pending write is filed under 5064. Firing that timer
    // replaces waiting for it to run out.
    ASSERT_TRUE(m_pPage->Options()->FireEditTimer(5064));
    EXPECT_EQ(AnswerReads(), Reads{0x0104}) << "the byte holds the set-at-start bit";
    // The new number is merged into the byte just read: 55 is 0x37, and with bit 7 kept it becomes
    // 0xB7. The read has to be answered first, since the write is built from it.
    EXPECT_EQ(TakeSent(), (std::vector<std::vector<uint8_t>>{WriteFrame(0x0104, {0xB7})}));
    // Keeping the last volume clears only bit 7 and disables the number.
    Click(5062);
    EXPECT_EQ(AnswerReads(), Reads{0x0104});
    EXPECT_EQ(TakeSent(), (std::vector<std::vector<uint8_t>>{WriteFrame(0x0104, {55})}));
    EXPECT_FALSE(Get<QWidget>(5065)->isEnabled());
}

// Typed values: signed bytes round trip, a number past a limit is held to it, text that is not
// a finite number is ignored.
TEST_F(SoundPage, TypedValuesAreHeldToTheirRange)
{
    m_link.Reg(0x010B) = 0xFB; // MIC #1 gain -5
    ShowChannel(5);
    EXPECT_EQ(Text(CSubSND::EditId(1)), "-5.0");
    struct stCASE
    {
        int nGroup;
        const char* pszText;
        std::vector<std::vector<uint8_t>> vExpected;
    };
    // The rows run in order on one page. Negative values go out as two's complement: -7 is 0xF9,
    // and -200 is held to -14, which is 0xF2. 9.9 is cut to 9, not rounded. "nan" and "inf" need
    // their own rows because Qt's number parsing accepts both. The volume row leaves 99 in use,
    // which the last check of the test relies on.
    const stCASE aCases[] = {
        {1, "-7", {WriteFrame(0x010B, {0xF9})}},
        {0, "150", {LevelFrame(5, 99)}},
        {2, "-200", {WriteFrame(0x010E, {0xF2})}},
        {3, "nan", {}},
        {3, "inf", {}},
        {4, "abc", {}},
        {4, "9.9", {WriteFrame(0x0110, {9})}},
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszText);
        Type(CSubSND::EditId(c.nGroup), QString::fromLatin1(c.pszText));
        EXPECT_EQ(TakeSent(), c.vExpected);
    }
    EXPECT_EQ(Get<QSlider>(CSubSND::SliderId(2))->value(), -14);
    // Leaving the edit shows the value in use.
    emit Get<QLineEdit>(CSubSND::EditId(0))->editingFinished();
    EXPECT_EQ(Text(CSubSND::EditId(0)), "99.0");
}

TEST_F(SoundPage, MainOutputRangesAndReset)
{
    ShowChannel(7);
    auto* pP3 = Get<QSlider>(CSubSND::SliderId(2));
    pP3->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Text(CSubSND::EditId(2)), "6.0");
    pP3->triggerAction(QAbstractSlider::SliderToMinimum);
    // On the main output this group runs from -57 to 6, unlike the microphone's lower end of -14.
    // -57 goes out as 0xC7.
    EXPECT_EQ(Text(CSubSND::EditId(2)), "-57.0");
    EXPECT_EQ(TakeSent(), (std::vector<std::vector<uint8_t>>{WriteFrame(0x0152, {0x06}),
                                                             WriteFrame(0x0152, {0xC7})}));
    Click(23059);
    // The reset writes all six groups in one frame from 0x0150 on, one byte per group. Group 2 is
    // therefore 0x0152, as in the slider writes above, and group 5 takes the last byte, 6.
    EXPECT_EQ(TakeSent(), (std::vector<std::vector<uint8_t>>{
                              WriteFrame(0x0150, {0x03, 0x03, 0x00, 0x00, 0x00, 0x06})}));
    EXPECT_EQ(Text(CSubSND::EditId(5)), "6.0");
}

TEST_F(SoundPage, GraphicEqualiserWritesOneByteWithoutWaiting)
{
    m_link.Reg(0x0132) = static_cast<uint8_t>(-20); // MIC #2, 125 Hz
    ShowChannel(6);
    // The stored -20 lies below the slider's range, so the slider stops at -15. Showing the
    // limited value must not write it back to the register.
    EXPECT_EQ(Get<QSlider>(CSubGEQ::SliderId(0))->value(), -15);
    EXPECT_TRUE(TakeSent().empty());
    Get<QSlider>(CSubGEQ::SliderId(4))->triggerAction(QAbstractSlider::SliderToMaximum);
    // Looks at the link's own list because the timeout is checked as well as the frame. Slider 4
    // belongs to 0x0132 + 4 = 0x0136.
    ASSERT_EQ(m_link.m_vSent.size(), 1u);
    EXPECT_EQ(m_link.m_vSent[0].vFrame, WriteFrame(0x0136, {0x0F}));
    EXPECT_EQ(m_link.m_vSent[0].dwTimeoutMs, 0u);
}

TEST_F(SoundPage, EqualiserTypeSwitchesTheView)
{
    ShowChannel(5);
    ASSERT_TRUE(m_pPage->Graphic()->isVisible());
    Click(5080);
    EXPECT_EQ(AnswerReads(), Reads{0x0004});
    EXPECT_EQ(TakeSent(), (std::vector<std::vector<uint8_t>>{WriteFrame(0x0004, {0x02})}));
    EXPECT_FALSE(m_pPage->Graphic()->isVisible());
    EXPECT_TRUE(m_pPage->Parametric()->isVisible());
}

// The export's pictures show channels 0..5 alone and restore the page, sending nothing.
TEST_F(SoundPage, PictureViewsSendNothing)
{
    ShowChannel(1);
    ASSERT_EQ(m_pPage->PictureViews(), 6);
    for (int v = 0; v < m_pPage->PictureViews(); ++v)
    {
        m_pPage->SelectPictureView(v);
        for (int c = 0; c < CTabPageSOUND::s_nChannels; ++c)
            EXPECT_EQ(Visible(CTabPageSOUND::ButtonId(c)), c == v) << v;
        EXPECT_EQ(m_pPage->Options()->Channel(), v);
    }
    // -1 ends the picture views. Going back to channel 1 must not send its mode command, although
    // a click on its button would.
    m_pPage->SelectPictureView(-1);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(m_pPage->Channel(), 1);
    EXPECT_EQ(m_pPage->Options()->Channel(), 1);
    for (int c = 0; c < CTabPageSOUND::s_nChannels; ++c)
        EXPECT_TRUE(Visible(CTabPageSOUND::ButtonId(c)));
}

// After the other link became the active one the views show its record and write to it.
TEST_F(SoundPage, ViewsFollowTheActiveRecord)
{
    ShowChannel(5);
    CRecordingLink other;
    other.SetReady(true);
    other.Reg(0x010B) = 0x03;
    other.Info().stConfig.byStatus[2] = 2 << 1;
    m_func.AttachNetwork(&other);
    // Attaching the other link is followed by an explicit refresh, which makes the views reread
    // their values. Channel 5 stays selected, so the gain now comes from the other record's
    // 0x010B.
    m_pPage->Refresh();
    EXPECT_EQ(Text(CSubSND::EditId(1)), "3.0");
    Type(CSubSND::EditId(1), "4");
    ASSERT_EQ(other.m_vSent.size(), 1u);
    EXPECT_EQ(other.m_vSent[0].vFrame, WriteFrame(0x010B, {0x04}));
    EXPECT_EQ(other.Reg(0x010B), 4);
    // The second link is a local of this test, so the shared object must point back to the
    // fixture's link before the local is destroyed.
    m_func.AttachNetwork(&m_link);
}

// A band is four bytes in the record: frequency with the low byte first, Q, then the signed gain.
// MIC #1 starts at 0x011B, which puts its band #3 at 0x011B + 2 * 4 = 0x0123; MIC #2 starts at
// 0x013C. On the curve 0 dB is row 100 and one dB is four rows.
class ParametricEqualiser : public SoundPage
{
protected:
    void SetUp() override
    {
        SoundPage::SetUp();
        // Chooses the parametric view for the microphones, so it must be set before a test calls
        // ShowChannel.
        m_link.Reg(0x0004) = 0x02;
    }
    void Mouse(QEvent::Type eType, QPoint pt)
    {
        CWndPEQ* pCurve = m_pPage->Parametric()->Curve();
        // Follows Qt's rules for mouse events: a move names no button as its cause but still
        // reports the left one as held, and a release no longer reports it as held.
        const Qt::MouseButton eButton = eType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(eType, QPointF(pt), QPointF(pCurve->mapToGlobal(pt)), eButton,
                          eType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers directly and returns after handling, so the frames can be checked at
        // once and points outside the widget reach it unchanged.
        QApplication::sendEvent(pCurve, &event);
    }
    void Drag(QPoint ptFrom, std::initializer_list<QPoint> path)
    {
        Mouse(QEvent::MouseButtonPress, ptFrom);
        for (QPoint pt : path)
            Mouse(QEvent::MouseMove, pt);
        // Releases where the path ended, or at the start for an empty path, so the release brings
        // no further movement.
        Mouse(QEvent::MouseButtonRelease, path.size() ? *(path.end() - 1) : ptFrom);
    }
    QPoint Centre(int nBand)
    {
        // Gives the centre as drawn at this moment, so it must be asked for after the channel is
        // shown and before a drag moves the band.
        const auto& pt = m_pPage->Parametric()->Curve()->Points(nBand).centre;
        return {pt.x, pt.y};
    }
};

TEST_F(ParametricEqualiser, EmptyFieldsShowDefaultsWithoutWriting)
{
    ShowChannel(5);
    CSubPEQ* pPeq = m_pPage->Parametric();
    ASSERT_TRUE(pPeq->isVisible());
    EXPECT_TRUE(TakeSent().empty());
    // The list shows the default 360 while the record still holds 0. Columns 1, 2 and 3 are
    // frequency, gain and Q.
    EXPECT_EQ(pPeq->List()->item(2, 1)->text(), "360");
    EXPECT_EQ(pPeq->List()->item(2, 3)->text(), "10");
    EXPECT_EQ(m_link.Reg(0x0123), 0); // band #3 frequency still empty in the record
    // Default All on bands that already show gain 0 and Q 10 writes nothing.
    Click(7003);
    EXPECT_TRUE(TakeSent().empty());
    // The first change stores the whole entry, defaults included.
    const QPoint pt = Centre(2);
    Drag(pt, {{pt.x(), 0}});
    const uint16_t wHz = static_cast<uint16_t>(PeqCurve::Frequencies()[size_t(pt.x())]);
    EXPECT_EQ(TakeSent(),
              (std::vector<std::vector<uint8_t>>{WriteFrame(
                  0x0123, {uint8_t(wHz), uint8_t(wHz >> 8), 10, 25})}));
}

TEST_F(ParametricEqualiser, CentreDragsToTheEdgesAndBeyond)
{
    // Band #1 at 1000 Hz, Q 10, gain 0 on MIC #2.
    m_link.Reg(0x013C) = 0xE8;
    m_link.Reg(0x013D) = 0x03;
    m_link.Reg(0x013E) = 10;
    ShowChannel(6);
    const QPoint pt = Centre(0);
    ASSERT_EQ(pt, QPoint(233, 100));
    struct stCASE
    {
        QPoint ptTo;
        int nGain;
        int nColumn;
    };
    // Row 0 gives (100 - 0) / 4 = 25 dB; row 199 gives -24.75, cut to -24. Points outside are held
    // to rows 0 to 199 and columns 0 to 383, so the last two cases end in corners.
    const stCASE aCases[] = {
        {{233, 0}, 25, 233},
        {{233, 199}, -24, 233},
        {{-50, 900}, -24, 0},
        {{9000, -900}, 25, 383},
    };
    // One press serves all cases, so each move starts from the previous result and has to differ
    // from it to cause its single write.
    Mouse(QEvent::MouseButtonPress, pt);
    for (const stCASE& c : aCases)
    {
        Mouse(QEvent::MouseMove, c.ptTo);
        const auto vSent = TakeSent();
        ASSERT_EQ(vSent.size(), 1u);
        // A pointer still in the band's column keeps its own 1000 Hz (the column's is 1008).
        const int nHz = c.nColumn == pt.x() ? 1000 : int(PeqCurve::Frequencies()[size_t(c.nColumn)]);
        EXPECT_EQ(vSent[0], WriteFrame(0x013C, {uint8_t(nHz), uint8_t(nHz >> 8), 10,
                                                 static_cast<uint8_t>(c.nGain)}));
    }
    // The same position again writes nothing.
    Mouse(QEvent::MouseMove, {9000, -900});
    EXPECT_TRUE(TakeSent().empty());
    Mouse(QEvent::MouseButtonRelease, {9000, -900});
    // The release ends the drag, but the band stays selected for the list and the buttons.
    EXPECT_EQ(m_pPage->Parametric()->Curve()->DragBand(), -1);
    EXPECT_EQ(m_pPage->Parametric()->SelectedBand(), 0);
}

TEST_F(ParametricEqualiser, QPointDragAndFlatten)
{
    m_link.Reg(0x011B) = 0xE8; // MIC #1 band #1: 1000 Hz, Q 10, +12 dB
    m_link.Reg(0x011C) = 0x03;
    m_link.Reg(0x011D) = 10;
    m_link.Reg(0x011E) = 12;
    ShowChannel(5);
    const auto& pts = m_pPage->Parametric()->Curve()->Points(0);
    // The centre of +12 dB is on row 100 - 48 = 52; the Q points sit halfway down, on row 76. At Q
    // 10 they are 15 columns from column 233.
    EXPECT_EQ(pts.left, (PeqCurve::stPOINT{218, 76}));
    // Dragging to 33 columns from the centre gives Q 1. Both distances fit 5 + 2 * (15 - Q), so a
    // wider curve means a smaller Q. The gain stays 12 although the pointer is on row 76.
    Drag({pts.right.x, pts.right.y}, {{233 + 5 + 28, 76}});
    EXPECT_EQ(TakeSent(), (std::vector<std::vector<uint8_t>>{
                              WriteFrame(0x011B, {0xE8, 0x03, 1, 12})}));
    Click(7004);
    // Flattening clears the gain and keeps frequency and Q. The other bands are at 0 dB already
    // and cause no write.
    EXPECT_EQ(TakeSent(), (std::vector<std::vector<uint8_t>>{
                              WriteFrame(0x011B, {0xE8, 0x03, 1, 0})}));
    // Gain 0 everywhere: the curve is the straight line on row 100.
    for (int k = 0; k < PeqCurve::s_nColumns; ++k)
        ASSERT_EQ(m_pPage->Parametric()->Curve()->CurveRow(k), 100) << k;
}

TEST_F(ParametricEqualiser, BandAboveTheTopFrequencyIsDrawnAtTheRightEdge)
{
    m_link.Reg(0x011B) = 0x20; // 20000 Hz
    m_link.Reg(0x011C) = 0x4E;
    ShowChannel(5);
    EXPECT_EQ(m_pPage->Parametric()->Curve()->Points(0).centre.x, 383);
}
// Keys alone: band 3 chosen, its gain raised by 2 dB and its frequency by one step write the
// same frames as the drag of its centre along the same path; the curve tells its new values.
TEST_F(ParametricEqualiser, KeysWriteWhatTheSameDragWrites)
{
    const uint8_t abyBand3[] = {0xDC, 0x05, 10, 0}; // MIC #1 band #3: 1500 Hz, Q 10, 0 dB
    auto setBand = [this, &abyBand3]
    {
        for (int i = 0; i < 4; ++i)
            m_link.Reg(0x0123 + i) = abyBand3[i];
        ShowChannel(5);
    };
    setBand();
    CWndPEQ* pCurve = m_pPage->Parametric()->Curve();
    EXPECT_EQ(pCurve->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    const QPoint ptStart = Centre(2);
    QTest::keyClick(pCurve, Qt::Key_3);
    EXPECT_EQ(pCurve->Highlight(), 2);
    EXPECT_EQ(m_pPage->Parametric()->List()->currentRow(), 2);
    EXPECT_TRUE(TakeSent().empty());
    QTest::keyClick(pCurve, Qt::Key_Up);
    QTest::keyClick(pCurve, Qt::Key_Up);
    QTest::keyClick(pCurve, Qt::Key_Right);
    const auto vKeyed = TakeSent();
    const uint16_t wHz = static_cast<uint16_t>(PeqCurve::Frequencies()[size_t(ptStart.x() + 1)]);
    ASSERT_EQ(vKeyed.size(), 3u);
    EXPECT_EQ(vKeyed.back(), WriteFrame(0x0123, {uint8_t(wHz), uint8_t(wHz >> 8), 10, 2}));
    EXPECT_EQ(m_pPage->Parametric()->List()->item(2, 2)->text(), "2");
    const QString strTold = pCurve->accessibleName();
    EXPECT_TRUE(strTold.contains(QStringLiteral("#3")) && strTold.contains(QString::number(wHz)))
        << strTold.toStdString();

    setBand();
    Drag(ptStart, {{ptStart.x(), ptStart.y() - 4},
                   {ptStart.x(), ptStart.y() - 8},
                   {ptStart.x() + 1, ptStart.y() - 8}});
    EXPECT_EQ(TakeSent(), vKeyed);

    // Q by + and -, held to 1..15; Page Down chooses the next band.
    QTest::keyClick(pCurve, Qt::Key_Plus);
    EXPECT_EQ(TakeSent().back(), WriteFrame(0x0123, {uint8_t(wHz), uint8_t(wHz >> 8), 11, 2}));
    QTest::keyClick(pCurve, Qt::Key_PageDown);
    EXPECT_EQ(pCurve->Highlight(), 3);
}
} // namespace
