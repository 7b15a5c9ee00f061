// The start-up behaviour page against a recording link: what a refresh shows, what each kind of
// control writes, the enable rules and the delayed numeric writes.
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "protocol/KordexFunc.h"
#include "tests/utility/test_pages_support.h"
#include "utility/pages/system/TabPageSTARTUP.h"
#include "utility/base/LangText.h"

namespace
{
// Page, protocol object and recording link wired together without hardware. The link holds two
// register sets: the record the page reads, which tests set through Reg and SetWord, and the
// controller's copy that AnswerReads answers from. A test fills the record, calls Show, acts on a
// control and then inspects m_vSent.
class StartupPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because a QApplication must exist before a widget is constructed.
        TestApp();
        // LangText keeps its file outside the fixture, so a test that stopped before its own reset
        // could otherwise pass its texts on to the next one.
        LangText::SetLanguageFile({});
        m_link.SetReady(true);
        m_func.AttachNetwork(&m_link);
        // SetUp stops short of Refresh, so a test that needs register values on screen calls Show
        // itself; the text and colour tests do without it.
        m_pPage = std::make_unique<CTabPageSTARTUP>(&m_func);
        m_pPage->Initialise();
        m_pPage->resize(820, 660);
        m_pPage->show();
    }

    // What the form does when the controller becomes ready (or goes away).
    void Show(bool bReady = true)
    {
        // Readiness is set before Refresh because the page decides from it whether to display the
        // record or go blank. Clearing the list and copying the record come last, so a test sees
        // just its own frames and starts with a controller that agrees with the record.
        m_link.SetReady(bReady);
        m_pPage->SetControlsEnabled(bReady);
        m_pPage->Refresh();
        m_link.m_vSent.clear();
        m_link.TakeControllerCopy();
    }
    // The controller answers the reads sent so far (see CRecordingLink::AnswerReads).
    std::vector<uint32_t> AnswerReads() { return m_link.AnswerReads(m_func); }
    // Stores the low byte at the lower address: 0x052A at 0x000E puts 0x2A there and 0x05 in
    // 0x000F. Only the record changes; the controller's copy follows at the next Show.
    void SetWord(uint32_t dwAddress, uint16_t wValue)
    {
        m_link.Reg(dwAddress) = static_cast<uint8_t>(wValue);
        m_link.Reg(dwAddress + 1) = static_cast<uint8_t>(wValue >> 8);
    }
    // Finds a child by its object name, the decimal control number. The type matters as well,
    // since an edit and its delay timer share one name (3121 is both a QLineEdit and a QTimer). A
    // missing control is reported without ending the test, so the pointer can still be null.
    template <typename T> T* Get(int nId)
    {
        T* p = m_pPage->findChild<T*>(QString::number(nId));
        EXPECT_NE(p, nullptr) << "control " << nId;
        return p;
    }
    // A failed assertion leaves this helper but not the calling test. The enabled check is needed
    // because a disabled button ignores the mouse, which would look like a click that wrote
    // nothing.
    void Click(int nId)
    {
        auto* pButton = Get<QAbstractButton>(nId);
        ASSERT_NE(pButton, nullptr);
        ASSERT_TRUE(pButton->isEnabled()) << "control " << nId;
        // On the indicator: a button laid out wider than its text ignores clicks past the text.
        QTest::mouseClick(pButton, Qt::LeftButton, {}, QPoint(6, pButton->height() / 2));
    }
    // Sends one arrow key per step, up for positive counts and down for negative ones, so each
    // step is a separate change as a user would make it. Steps past the end of the range leave the
    // value at the limit.
    void StepSpin(int nSpinId, int nSteps)
    {
        auto* pSpin = Get<QSpinBox>(nSpinId);
        ASSERT_NE(pSpin, nullptr);
        for (int i = 0; i < std::abs(nSteps); ++i)
            QTest::keyClick(pSpin, nSteps > 0 ? Qt::Key_Up : Qt::Key_Down);
    }

    // Members are destroyed in reverse order, so the page goes first while the protocol object and
    // link it works with still exist. Keep m_pPage last.
    CKordexFunc m_func;
    CRecordingLink m_link;
    std::unique_ptr<CTabPageSTARTUP> m_pPage;
};

// --- refresh ---

struct stREFRESHCASE
{
    const char* pszName;
    // Bytes laid over a zeroed record; addresses left out stay 0.
    std::map<uint32_t, uint8_t> mapRegs;
    std::vector<int> vChecked; // every other radio and check box must be clear
    // Expected spin values by control number. A spin left out is not checked, as 3134 in the last
    // case.
    std::map<int, int> mapSpins;
};

TEST_F(StartupPage, RefreshShowsTheRecordAndWritesNothing)
{
    // Worked values: 0x0B in 0x0001 has bit 0 set (3033), 1 in bits 1-2 (3013) and bit 3 set
    // (3023). 0x1B in 0x000B gives 3 in bits 0-1 (3101), 2 in bits 2-3 (3067) and bit 4 set
    // (3043). The word 0x052A at 0x000E holds mode 2 in its low bits (3114), 5 in bits 3-5 (spin
    // 3118) and 20 from bit 6 up (spin 3122). 0xE8 in 0x0003 shows 8, so its top three bits are
    // ignored.
    const std::vector<stREFRESHCASE> vCases = {
        {"all zero",
         {},
         {3012, 3022, 3032, 3053, 3057, 3061, 3065, 3069, 3083, 3088, 3093, 3098, 3103, 3112, 3143,
          3146, 3152},
         {{3118, 0}, {3122, 0}, {3134, 0}}},
        {"options and modes",
         {{0x0001, 0x0B},
          {0x0002, 0x3F},
          {0x0003, 0xE8},
          {0x0008, 0x05},
          {0x0009, 0x0A},
          {0x000A, 0x13},
          {0x000B, 0x1B},
          {0x000C, 0x10},
          {0x000E, 0x2A},
          {0x000F, 0x05}},
         {3013, 3023, 3033, 3042, 3043, 3044, 3054, 3059, 3061, 3067, 3069, 3084,
          3090, 3096, 3101, 3103, 3114, 3144, 3147, 3149, 3150, 3151, 3153},
         {{3118, 5}, {3122, 20}, {3134, 8}}},
        // Power-on value 3 matches no radio; the off delay field holds 31, more than the edit's 30.
        {"values outside the choices",
         {{0x0001, 0x06}, {0x000E, 0xC0}, {0x000F, 0x07}},
         {3022, 3032, 3053, 3057, 3061, 3065, 3069, 3083, 3088, 3093, 3098, 3103, 3112, 3143, 3146,
          3152},
         {{3118, 0}, {3122, 30}}},
    };
    const std::vector<int> vChoices = []
    {
        std::vector<int> v = {3012, 3013, 3014, 3022, 3023, 3032, 3033, 3042, 3043, 3044, 3112,
                              3113, 3114, 3143, 3144, 3146, 3147, 3149, 3150, 3151, 3152, 3153};
        // Five rows of three radios, starting at 3053, 3057, 3061, 3065 and 3069. The number after
        // each row, such as 3056, is no choice and is skipped.
        for (int nId = 3053; nId <= 3071; ++nId)
            if ((nId - 3052) % 4 != 0)
                v.push_back(nId);
        // The same scheme with four radios per row: 3083 to 3086 are choices, 3087 is skipped, and
        // the next row starts at 3088.
        for (int nId = 3083; nId <= 3106; ++nId)
            if ((nId - 3082) % 5 != 0)
                v.push_back(nId);
        return v;
    }();

    for (const stREFRESHCASE& c : vCases)
    {
        SCOPED_TRACE(c.pszName);
        // Without this, registers set by the previous case would leak into this one.
        std::memset(&m_link.Info().stConfig, 0, sizeof(stKORDEXCONFIG));
        for (const auto& [dwAddress, byValue] : c.mapRegs)
            m_link.Reg(dwAddress) = byValue;
        Show();
        EXPECT_TRUE(m_pPage->IsLoaded());
        for (int nId : vChoices)
        {
            const bool bExpected =
                std::find(c.vChecked.begin(), c.vChecked.end(), nId) != c.vChecked.end();
            EXPECT_EQ(Get<QAbstractButton>(nId)->isChecked(), bExpected) << "control " << nId;
        }
        for (const auto& [nId, nValue] : c.mapSpins)
            EXPECT_EQ(Get<QSpinBox>(nId)->value(), nValue) << "spin " << nId;
        // Show empties the sent list, so a second refresh is needed to prove that filling the page
        // sends nothing. The timer checks cover writes that would only come later, from spins
        // moved by the fill.
        m_pPage->Refresh();
        EXPECT_TRUE(m_link.m_vSent.empty());
        for (int nEdit : {3117, 3121, 3133})
            EXPECT_FALSE(m_pPage->IsEditTimerActive(nEdit));
    }
}

TEST_F(StartupPage, RefreshWithoutControllerClearsEverything)
{
    m_link.Reg(0x0001) = 0x0B;
    m_link.Reg(0x0002) = 0x3F;
    SetWord(0x000E, 0x052A);
    Show();
    // Proves the controls were really set, so that the checks below see them being cleared and not
    // merely never filled.
    ASSERT_TRUE(Get<QRadioButton>(3013)->isChecked());

    // The record keeps its bytes; only the ready state changes. Blank controls therefore come from
    // the missing controller, not from empty data.
    Show(false);
    for (int nId : {3012, 3013, 3014, 3023, 3033, 3144, 3147, 3153, 3114})
        EXPECT_FALSE(Get<QRadioButton>(nId)->isChecked()) << nId;
    for (int nId : {3149, 3150, 3151})
        EXPECT_FALSE(Get<QCheckBox>(nId)->isChecked()) << nId;
    for (int nId : {3118, 3122, 3134})
        EXPECT_EQ(Get<QSpinBox>(nId)->value(), 0) << nId;
    EXPECT_FALSE(Get<QWidget>(3013)->isEnabled());

    // With no link attached at all the page still refreshes to an empty state.
    m_func.AttachNetwork(nullptr);
    m_pPage->Refresh();
    // 3012 is the choice for value 0, so finding it clear tells an empty page from one showing a
    // zeroed record.
    EXPECT_FALSE(Get<QRadioButton>(3012)->isChecked());
    EXPECT_TRUE(m_link.m_vSent.empty());
}

// --- clicks ---

struct stCLICKCASE
{
    const char* pszName;
    int nId;
    std::map<uint32_t, uint8_t> mapRegs;
    // First address of the write. Two bytes in vData mean that the word at 0x000E goes out as one
    // frame.
    uint32_t dwAddress;
    std::vector<uint8_t> vData;
};

TEST_F(StartupPage, EachClickWritesItsRegisterKeepingTheOtherBits)
{
    // Start values have neighbouring bits set so that a lost field shows. Standby clears bits 1-2
    // of 0x0D and leaves 0x09; audio #1 for MODE #3 replaces 2 by 1 in bits 2-3, turning 0x1B into
    // 0x17; DC always off clears the low three bits of 0x07FF, giving 0x07F8. The radio that is
    // already checked still writes its unchanged 0x02.
    const std::vector<stCLICKCASE> vCases = {
        {"power-on standby", 3012, {{0x0001, 0x0D}}, 0x0001, {0x09}},
        {"power-on preset 2", 3014, {{0x0001, 0x01}}, 0x0001, {0x05}},
        {"checked radio clicked again", 3013, {{0x0001, 0x02}}, 0x0001, {0x02}},
        {"front lamp off after a minute", 3023, {{0x0001, 0x03}}, 0x0001, {0x0B}},
        {"pad beep muted", 3032, {{0x0001, 0x0F}}, 0x0001, {0x0E}},
        {"AUX to MODE #3", 3042, {{0x000A, 0x05}}, 0x000A, {0x15}},
        {"AUX off for MODE #5", 3044, {{0x000C, 0x1F}}, 0x000C, {0x0F}},
        {"USB-C for MODE #4", 3101, {{0x000B, 0x18}}, 0x000B, {0x1B}},
        {"USB no change for MODE #1", 3083, {{0x0008, 0x0F}}, 0x0008, {0x0C}},
        {"audio #2 for MODE #5", 3071, {{0x000C, 0x13}}, 0x000C, {0x1B}},
        {"audio none for MODE #1", 3053, {{0x0008, 0x0D}}, 0x0008, {0x01}},
        {"audio #1 for MODE #3", 3062, {{0x000A, 0x1B}}, 0x000A, {0x17}},
        {"DC follows the system", 3114, {{0x000E, 0x01}, {0x000F, 0x03}}, 0x000E, {0x02, 0x03}},
        {"DC always off", 3112, {{0x000E, 0xFF}, {0x000F, 0x07}}, 0x000E, {0xF8, 0x07}},
        {"sensor N.C", 3144, {{0x0002, 0x30}}, 0x0002, {0x31}},
        {"sensor trigger", 3147, {{0x0002, 0x01}}, 0x0002, {0x03}},
        {"sensor EM", 3149, {}, 0x0002, {0x20}},
        {"sensor PD", 3150, {{0x0002, 0x20}}, 0x0002, {0x24}},
        {"sensor system off keeps the preset bit", 3151, {{0x0002, 0x18}}, 0x0002, {0x10}},
        {"sensor preset 2", 3153, {{0x0002, 0x08}}, 0x0002, {0x18}},
    };
    for (const stCLICKCASE& c : vCases)
    {
        SCOPED_TRACE(c.pszName);
        std::memset(&m_link.Info().stConfig, 0, sizeof(stKORDEXCONFIG));
        for (const auto& [dwAddress, byValue] : c.mapRegs)
            m_link.Reg(dwAddress) = byValue;
        Show();
        Click(c.nId);
        // Every register of the page holds several fields: the click reads its register first
        // and writes once the answer came.
        EXPECT_EQ(AnswerReads(), std::vector<uint32_t>{c.dwAddress});
        // AnswerReads has removed the read, so the write is all that may remain. The assertion
        // also guards front() against an empty list.
        ASSERT_EQ(m_link.m_vSent.size(), 1u);
        const CRecordingLink::stSENT& sent = m_link.m_vSent.front();
        EXPECT_EQ(sent.vFrame, WriteFrame(c.dwAddress, c.vData));
        EXPECT_EQ(sent.nMsg, KMSG_WRITE);
        EXPECT_EQ(sent.dwTimeoutMs, 1000u);
        // Reg looks at the page's record, not the controller's copy, so this checks that both the
        // frame and the local data carry the new value.
        for (size_t i = 0; i < c.vData.size(); ++i)
            EXPECT_EQ(m_link.Reg(c.dwAddress + static_cast<uint32_t>(i)), c.vData[i])
                << "record kept the write";
    }
}

TEST_F(StartupPage, EnableRulesFollowTheDcModeAndTheSensorSystemBit)
{
    const std::vector<int> vDcDelay = {3116, 3117, 3118, 3119, 3120, 3121, 3122, 3123};
    // Counts the enabled controls of the delay group. Comparing with 0 or all eight makes a partly
    // switched group fail either way.
    auto dcEnabled = [&]
    {
        int nEnabled = 0;
        for (int nId : vDcDelay)
            nEnabled += Get<QWidget>(nId)->isEnabled() ? 1 : 0;
        return nEnabled;
    };
    const int nAll = static_cast<int>(vDcDelay.size());

    struct stCASE
    {
        uint16_t wDc;
        uint8_t bySensor;
        bool bDelays;
        bool bPresets;
    };
    // Modes 2 and 3 enable the delays, 0 and 1 do not. The preset radios depend on bit 3 of 0x0002
    // alone: 0x10 has the preset bit set but leaves them disabled.
    for (const stCASE& c : {stCASE{0x0000, 0x00, false, false}, stCASE{0x0001, 0x08, false, true},
                            stCASE{0x0002, 0x10, true, false}, stCASE{0x0003, 0x18, true, true}})
    {
        SCOPED_TRACE(c.wDc);
        SetWord(0x000E, c.wDc);
        m_link.Reg(0x0002) = c.bySensor;
        Show();
        EXPECT_EQ(dcEnabled(), c.bDelays ? nAll : 0);
        EXPECT_EQ(Get<QWidget>(3152)->isEnabled(), c.bPresets);
        EXPECT_EQ(Get<QWidget>(3153)->isEnabled(), c.bPresets);
    }

    // Choosing the follow mode enables the delays; always-on disables them again.
    SetWord(0x000E, 0x0001);
    Show();
    // No read is answered in this part, so the enable state must follow the click itself and not
    // wait for the controller.
    Click(3114);
    EXPECT_EQ(dcEnabled(), nAll);
    Click(3113);
    EXPECT_EQ(dcEnabled(), 0);

    // Unchecking the sensor's system coupling disables the preset choice; checking enables it.
    m_link.Reg(0x0002) = 0x18;
    Show();
    Click(3151);
    EXPECT_FALSE(Get<QWidget>(3152)->isEnabled());
    // The record already lacks bit 3 although the read is still unanswered; bit 4, the preset
    // choice, survives.
    EXPECT_EQ(m_link.Reg(0x0002), 0x10);
    Click(3151);
    EXPECT_TRUE(Get<QWidget>(3153)->isEnabled());
}

// --- numbers ---

TEST_F(StartupPage, NumberIsWrittenOnceWhenItsTimerFires)
{
    struct stCASE
    {
        const char* pszName;
        // The timer goes by the number of the edit, while the keys go to the spin box beside it.
        int nEdit;
        int nSpin;
        int nSteps;
        uint32_t dwAddress;
        std::vector<uint8_t> vData;
        bool bReadFirst; // the register holds other fields
    };
    // Off delay 12 is 12 << 6 = 0x0300; with mode 2 and the foreign bit 0x8000 the word is 0x8302,
    // sent as 0x02, 0x83. On delay stops at 7, and 7 << 3 = 0x38 plus mode 2 gives 0x3A. Forty
    // steps on the amplifier delay stop at 31, or 0x1F.
    const std::vector<stCASE> vCases = {
        {"off delay 12", 3121, 3122, 12, 0x000E, {0x02, 0x83}, true},
        {"on delay 7 (more steps stop at the top)", 3117, 3118, 9, 0x000E, {0x3A, 0x80}, true},
        {"amplifier delay 6", 3133, 3134, 6, 0x0003, {0x06}, false},
        {"amplifier delay at the field's top", 3133, 3134, 40, 0x0003, {0x1F}, false},
    };
    for (const stCASE& c : vCases)
    {
        SCOPED_TRACE(c.pszName);
        std::memset(&m_link.Info().stConfig, 0, sizeof(stKORDEXCONFIG));
        SetWord(0x000E, 0x0002);
        Show();
        // Another program set bit 7 of 0x000F since the fill: a write of the word keeps it.
        m_link.ControllerReg(0x000F) = 0x80;
        StepSpin(c.nSpin, c.nSteps);
        EXPECT_TRUE(m_link.m_vSent.empty()) << "nothing is written before the timer fires";
        ASSERT_TRUE(m_pPage->IsEditTimerActive(c.nEdit));
        EXPECT_EQ(m_pPage->EditTimerInterval(c.nEdit), CPageBinder::s_nEditDelayMs);
        EXPECT_TRUE(m_pPage->FireEditTimer(c.nEdit));
        // The amplifier delay is written without a read first, so its list of addresses is empty.
        EXPECT_EQ(AnswerReads(), c.bReadFirst ? std::vector<uint32_t>{c.dwAddress}
                                              : std::vector<uint32_t>{});
        ASSERT_EQ(m_link.m_vSent.size(), 1u);
        EXPECT_EQ(m_link.m_vSent[0].vFrame, WriteFrame(c.dwAddress, c.vData));
        EXPECT_EQ(m_link.m_vSent[0].dwTimeoutMs, 300u);
        // The seam returns false once no timer is pending, which shows that the burst was used up
        // by the first firing.
        EXPECT_FALSE(m_pPage->FireEditTimer(c.nEdit)) << "one write per burst of changes";
    }
}

TEST_F(StartupPage, NumberBackAtTheRecordValueWritesNothing)
{
    SetWord(0x000E, 0x0102); // off delay 4, follow mode
    Show();
    // The value goes from 4 to 7 and back to 4. The timer still runs, but when it fires the value
    // equals the record, so not even a read is sent.
    StepSpin(3122, 3);
    StepSpin(3122, -3);
    EXPECT_TRUE(m_pPage->FireEditTimer(3121));
    EXPECT_TRUE(m_link.m_vSent.empty());
}

TEST_F(StartupPage, NumberChangesWithoutControllerOrWhileFillingStartNoTimer)
{
    SetWord(0x000E, 0x0002);
    Show();
    SetWord(0x000E, 0x0302);
    m_pPage->Refresh(); // moves the off delay spin to 12 while the loaded flag is clear
    EXPECT_EQ(Get<QSpinBox>(3122)->value(), 12);
    EXPECT_FALSE(m_pPage->IsEditTimerActive(3121));

    Show(false);
    // Show(false) disables the spin, so it is enabled by force: the missing timer must then come
    // from the page not being loaded, not from keys a disabled control ignores.
    Get<QSpinBox>(3122)->setEnabled(true);
    StepSpin(3122, 2);
    EXPECT_FALSE(m_pPage->IsEditTimerActive(3121));
    EXPECT_TRUE(m_link.m_vSent.empty());
}

// The seam runs the page's own timer: a real one-shot timer of 500 ms that the event loop would
// fire, restarted by every change.
TEST_F(StartupPage, NumberWriteIsARealOneShotTimer)
{
    SetWord(0x000E, 0x0002);
    Show();
    StepSpin(3122, 1);
    auto* pTimer = m_pPage->findChild<QTimer*>("3121");
    ASSERT_NE(pTimer, nullptr);
    EXPECT_TRUE(pTimer->isSingleShot());
    EXPECT_EQ(pTimer->interval(), 500);
    // Stopped by hand so that the active state checked below can only come from the next change.
    pTimer->stop();
    StepSpin(3122, 1); // restarts the timer
    EXPECT_TRUE(pTimer->isActive());
    EXPECT_TRUE(m_link.m_vSent.empty());
    EXPECT_TRUE(m_pPage->FireEditTimer(3121));
    EXPECT_EQ(AnswerReads(), std::vector<uint32_t>{0x000E});
    ASSERT_EQ(m_link.m_vSent.size(), 1u);
    // Both steps end up in one write: off delay 2 is 2 << 6 = 0x80, plus mode 2 gives 0x82.
    EXPECT_EQ(m_link.m_vSent[0].vFrame, WriteFrame(0x000E, {0x82, 0x00}));
}

TEST_F(StartupPage, EditsAreReadOnlyAndArrowsWork)
{
    SetWord(0x000E, 0x0002);
    Show();
    auto* pEdit = Get<QLineEdit>(3121);
    ASSERT_NE(pEdit, nullptr);
    EXPECT_TRUE(pEdit->isReadOnly());
    // A typed digit must leave the value at 0, while the arrow keys below still move it.
    QTest::keyClicks(Get<QSpinBox>(3122), "9");
    EXPECT_EQ(Get<QSpinBox>(3122)->value(), 0);
    StepSpin(3122, 2);
    EXPECT_EQ(Get<QSpinBox>(3122)->value(), 2);
}

// --- texts ---

TEST_F(StartupPage, TextsComeFromTheLanguageFileOrStayBuiltIn)
{
    EXPECT_EQ(Get<QRadioButton>(3012)->text(), QString::fromUtf8("대기 모드"));
    EXPECT_EQ(Get<QLabel>(3135)->text(),
              QString::fromUtf8("초 (순차전원공급기 사용시 6 ~ 8초 추천)"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString strFile = dir.filePath("Test.ini");
    QFile file(strFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file goes by text keys, not control numbers. Only two keys are given, so the other
    // controls can show what a missing key does.
    file.write("[STRING]\nIDC_RADIO_STARTUP_POWERON0=Standby\nIDC_RADIO_USB_MODE3=Type-C\n");
    // Closing flushes the buffered text to disk before LangText is pointed at the file.
    file.close();
    LangText::SetLanguageFile(strFile);
    // The page was built with its built-in texts, so they have to be applied again after the
    // language file changes.
    m_pPage->ApplyTexts();
    EXPECT_EQ(Get<QRadioButton>(3012)->text(), "Standby");
    // One key serves the same choice in every mode's row.
    for (int nId : {3086, 3091, 3096, 3101, 3106})
        EXPECT_EQ(Get<QRadioButton>(nId)->text(), "Type-C");
    // A key the file lacks empties the text.
    EXPECT_EQ(Get<QLabel>(3001)->text(), "");
    EXPECT_EQ(Get<QRadioButton>(3013)->text(), "");
    // The temporary directory is deleted when the test ends, so LangText must not keep pointing
    // into it.
    LangText::SetLanguageFile({});
}

TEST_F(StartupPage, HeaderAndSectionLabelsUseTheirColours)
{
    auto colour = [&](int nId) { return Get<QLabel>(nId)->palette().color(QPalette::WindowText); };
    EXPECT_EQ(colour(3001), QColor(0, 49, 150));
    EXPECT_TRUE(Get<QLabel>(3001)->font().bold());
    for (int nId : {3011, 3021, 3051, 3081, 3141})
        EXPECT_EQ(colour(nId), QColor(72, 115, 255)) << nId;
    // 3142 is checked apart from 3141 because it keeps plain black instead of the section colour.
    EXPECT_EQ(colour(3142), QColor(Qt::black));
}
} // namespace
