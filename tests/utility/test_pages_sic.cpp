// The controller test page: what the status bytes show, what each kind of button sends, and the
// page following the simulator's status reports.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "link/SerialPort.h"
#include "protocol/ExtProtocol.h"
#include "tests/utility/test_pages_support.h"
#include "tests/utility/test_shell_support.h"
#include "tools/kordex-sim/KordexSim.h"
#include "utility/base/LangText.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/projector/TabPagePROTOCOL.h"
#include "utility/pages/projector/TabPageSIC.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainForm.h"
#include "utility/shell/MainFrm.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Every button of the page.
std::vector<int> AllButtons()
{
    std::vector<int> v = {23013, 23014, 23015};
    for (int nId = 23023; nId <= 23027; ++nId)
        v.push_back(nId);
    for (int o = 0; o < 4; ++o)
        for (int i = 1; i <= 5; ++i)
            v.push_back(23052 + 6 * o + i);
    for (int nFirst : {23083, 23094, 23105})
        for (int i = 0; i < 2; ++i)
            v.push_back(nFirst + i);
    for (int nFirst : {23087, 23097, 23108})
        for (int i = 0; i < 4; ++i)
            v.push_back(nFirst + i);
    for (int nFirst : {23091, 23102, 23113})
        for (int i = 0; i < 2; ++i)
            v.push_back(nFirst + i);
    for (int nId : {23123, 23124, 23125, 23127, 23128, 23129})
        v.push_back(nId);
    return v;
}

class SicPage : public CPageTest<CTabPageSIC>
{
protected:
    void SetStatus(int nByte, uint8_t byValue)
    {
        m_link.Info().stConfig.byLiveStatus[nByte] = byValue;
        m_link.Info().stConfig.byStatus[nByte] = byValue;
    }
    void SetLevel(int nChannel, uint8_t byLevel)
    {
        m_link.Info().stConfig.byStatus[17 + nChannel] = byLevel;
    }
    bool Checked(int nId) { return Get<QAbstractButton>(nId)->isChecked(); }
    bool Enabled(int nId) { return Get<QWidget>(nId)->isEnabled(); }
    // The buttons of the page that are checked.
    std::vector<int> CheckedButtons()
    {
        std::vector<int> v;
        for (int nId : AllButtons())
            if (Checked(nId))
                v.push_back(nId);
        std::sort(v.begin(), v.end());
        return v;
    }
};
} // namespace

// The status bytes as the buttons show them.
TEST_F(SicPage, StatusBytesCheckTheButtons)
{
    struct stCASE
    {
        const char* pszName;
        std::vector<std::pair<int, uint8_t>> vBytes; // byte 1 = 0x01 unless given
        std::vector<int> vChecked;
    };
    // Defaults of every case: system on, preset #1, mode #1, projectors off and shown on input
    // #1, motors stopped, HDMI nibbles 0 (none).
    const std::vector<int> vIdle = {23014, 23023, 23083, 23087, 23092, 23094,
                                    23097, 23103, 23105, 23108, 23114, 23124, 23128};
    const auto with = [&vIdle](std::vector<int> vReplace, std::vector<int> vAdd)
    {
        std::vector<int> v;
        for (int nId : vIdle)
            if (std::find(vReplace.begin(), vReplace.end(), nId) == vReplace.end())
                v.push_back(nId);
        v.insert(v.end(), vAdd.begin(), vAdd.end());
        std::sort(v.begin(), v.end());
        return v;
    };
    const stCASE aCases[] = {
        {"system off", {{1, 0x00}}, with({23014}, {23013})},
        {"preset #2 and mode #3 from byte 2", {{2, 0x05}}, with({23014, 23023}, {23015, 23025})},
        {"mode index 6 checks no mode", {{2, 0x0C}}, with({23023}, {})},
        {"routing nibbles: out #1 USB-C, out #2 input 2, out #4 input 6 is none",
         {{11, 0x25}, {12, 0x60}},
         with({}, {23057, 23060})},
        {"motor bits: #1 down, #2 up", {{9, 0x60}}, with({23124, 23128}, {23125, 23127})},
        {"motor value 3 checks none", {{9, 0x30}}, with({23124}, {})},
        {"projector group on and cut on input #4 (shared with #1), #2 on input #3",
         {{1, 0x03}, {3, 0x0E}, {6, 0x09}},
         with({23083, 23087, 23092, 23097, 23103, 23105, 23108},
              {23084, 23090, 23091, 23100, 23102, 23106, 23110})},
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        std::memset(m_link.Info().stConfig.byLiveStatus, 0, 16);
        std::memset(m_link.Info().stConfig.byStatus, 0, 48);
        SetStatus(1, 0x01);
        for (const auto& [nByte, byValue] : c.vBytes)
            SetStatus(nByte, byValue);
        Show();
        std::vector<int> vExpected = c.vChecked;
        std::sort(vExpected.begin(), vExpected.end());
        EXPECT_EQ(CheckedButtons(), vExpected);
    }
}

// While off only the two start buttons work; while on everything else.
TEST_F(SicPage, PowerDecidesWhatIsEnabled)
{
    SetStatus(1, 0x00);
    Show();
    for (int nId : AllButtons())
        EXPECT_EQ(Enabled(nId), nId == 23014 || nId == 23015) << nId;
    for (int nId : {23034, 23035, 23033, 23043})
        EXPECT_FALSE(Enabled(nId)) << nId;
    SetStatus(1, 0x01);
    m_pPage->OnStatusNotice(0x01);
    // MODE #5 has no code in the mode command: it stays disabled and its tooltip says why.
    for (int nId : AllButtons())
        EXPECT_EQ(Enabled(nId), nId != 23014 && nId != 23015 && nId != 23027) << nId;
    EXPECT_TRUE(Enabled(23043));
    EXPECT_EQ(Get<QWidget>(23027)->toolTip(), LangText::Text("IDS_SIC_MODE5_NONE"));
    SetStatus(2, 0x08); // the controller reports mode #5: shown, still not to be chosen
    m_pPage->OnStatusNotice(0x02);
    EXPECT_TRUE(Checked(23027));
    EXPECT_FALSE(Enabled(23027));
}

// The volume arrows set the channel's level with the level command; the mute bit stays.
TEST_F(SicPage, VolumeArrowsSetTheLevel)
{
    SetStatus(1, 0x01);
    SetStatus(2, 0x04); // mode #3
    SetLevel(2, 0x80 | 20);
    SetLevel(5, 40);
    Show();
    Get<QSpinBox>(23035)->stepBy(1);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{KordexFrame::Build(0x57, {0x02, 0x00, 0x80 | 21})});
    Get<QSpinBox>(23038)->stepBy(-2);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{KordexFrame::Build(0x57, {0x05, 0x00, 38})});
    // A report that moves the numbers sends nothing back.
    SetLevel(5, 50);
    m_pPage->OnStatusNotice(0x03);
    EXPECT_EQ(Get<QSpinBox>(23038)->value(), 50);
    EXPECT_TRUE(TakeSent().empty());
}

// One button of each kind to its frame.
TEST_F(SicPage, ButtonsSendTheirCommands)
{
    struct stCASE
    {
        const char* pszName;
        bool bOn;
        int nId;
        std::vector<Bytes> vFrames;
    };
    const auto frame = [](uint8_t byCommand, Bytes vPayload)
    { return std::vector<Bytes>{KordexFrame::Build(byCommand, vPayload)}; };
    const stCASE aCases[] = {
        {"start preset #2", false, 23015, frame(0x51, {0x01, 0x81})},
        {"system off", true, 23013, frame(0x51, {0x01, 0x00})},
        {"mode #4", true, 23026, frame(0x56, {0x03, 0x00})},
        {"mode #5 has no code", true, 23027, {}},
        {"USB-C on output #3", true, 23064 + 5, frame(0x6A, {0x03, 0x05})},
        {"projector #2 input #3", true, 23110, frame(0x55, {0x02, 0x13})},
        {"projector group power on", true, 23084, frame(0x55, {0x00, 0x01})},
        {"projector #1 picture cut", true, 23102, frame(0x55, {0x01, 0x21})},
        {"projector #1 show", true, 23103, frame(0x55, {0x01, 0x22})},
        {"motor #1 down", true, 23125, frame(0x52, {0x01, 0x02})},
        {"motor #2 up", true, 23127, frame(0x52, {0x04, 0x04})},
        {"motor #2 down", true, 23129, frame(0x52, {0x04, 0x08})},
        {"mic #2 mute keeps the volume", true, 23043, frame(0x57, {0x06, 0x00, 0xA8})},
        {"source mute of mode #3", true, 23033, frame(0x57, {0x02, 0x00, 0x90})},
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        SetStatus(1, c.bOn ? 0x01 : 0x00);
        SetStatus(2, 0x04); // mode #3
        SetLevel(2, 0x10);
        SetLevel(6, 0x28);
        Show();
        Click(c.nId);
        EXPECT_EQ(TakeSent(), c.vFrames);
    }
    // The motor buttons never check themselves; the status report shows what the motor does.
    EXPECT_FALSE(Checked(23129));
    EXPECT_TRUE(Checked(23128));
}

// The mute of the source acts on the current mode's channel; a mode index of 5-7 would name a
// microphone, so the box shows nothing and nothing is sent.
TEST_F(SicPage, SourceVolumeFollowsTheMode)
{
    SetStatus(1, 0x01);
    SetLevel(1, 0x80 | 33);
    SetLevel(5, 0x11);
    SetStatus(2, 0x02); // mode #2
    Show();
    EXPECT_EQ(Get<QSpinBox>(23035)->value(), 33);
    EXPECT_TRUE(Checked(23033));
    EXPECT_EQ(Get<QSpinBox>(23038)->value(), 0x11);

    SetStatus(2, 0x0C); // mode index 6
    m_pPage->OnStatusNotice(0x02);
    EXPECT_EQ(Get<QLineEdit>(23034)->text().trimmed(), "");
    EXPECT_FALSE(Checked(23033));
    EXPECT_FALSE(Enabled(23033));
    EXPECT_TRUE(Enabled(23039));
    Get<QAbstractButton>(23033)->setEnabled(true);
    Click(23033);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(Checked(23033));

    // A level report moves the numbers.
    SetStatus(2, 0x00);
    SetLevel(0, 0x80 | 120);
    m_pPage->OnStatusNotice(0x03);
    EXPECT_EQ(Get<QSpinBox>(23035)->value(), 99) << "limited to the box's range";
    EXPECT_TRUE(Checked(23033));
}

// --- against the simulator ---

namespace
{
class SicOnSim : public CShellTest
{
protected:
    void SetUp() override
    {
        CShellTest::SetUp();
        StartAppOn(StartSim(Options()));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return Func().IsReady() && Page()->IsLoaded() && Page()->isEnabled(); },
            10000));
        Sim().ClearLog();
    }
    CTabPage* Page() { return Form().Page(CMainForm::TAB_SIC); }
    template <typename T = QAbstractButton> T* Get(int nId, int nTab = CMainForm::TAB_SIC)
    {
        return Form().Page(nTab)->findChild<T*>(QString::number(nId));
    }
    void Click(int nId, int nTab = CMainForm::TAB_SIC)
    {
        auto* pButton = Get<QAbstractButton>(nId, nTab);
        ASSERT_NE(pButton, nullptr);
        ASSERT_TRUE(pButton->isEnabled()) << nId;
        QTest::mouseClick(pButton, Qt::LeftButton, {}, QPoint(6, pButton->height() / 2));
    }
    bool WaitChecked(int nId)
    {
        return QTest::qWaitFor([&] { return Get(nId)->isChecked(); }, 3000);
    }

    static stSIMOPTIONS Options()
    {
        stSIMOPTIONS options;
        options.bLiveReports = true;
        return options;
    }

};
} // namespace

// Each click reaches the controller, and the page shows the state the controller reports back.
TEST_F(SicOnSim, PageFollowsTheControllersReports)
{
    Form().Tabs()->setCurrentIndex(CMainForm::TAB_SIC);
    ASSERT_TRUE(Get(23013)->isChecked()) << "a new unit starts switched off";
    // A radio checks itself when clicked; the enabled buttons come from the report.
    Click(23014);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Get(23013)->isEnabled(); }, 3000));
    EXPECT_TRUE(Get(23014)->isChecked());
    EXPECT_FALSE(Get(23015)->isEnabled());

    Click(23052 + 6 * 1 + 5); // USB-C on output #2
    EXPECT_TRUE(QTest::qWaitFor([&] { return Sim().Status()[11] >> 4 == 5; }, 3000));
    EXPECT_TRUE(WaitChecked(23063));
    Click(23129); // motor #2 down: motor buttons never check themselves
    EXPECT_TRUE(WaitChecked(23129));
    Click(23099); // projector #1 input #3
    EXPECT_TRUE(WaitChecked(23099));

    // A change the controller makes on its own arrives as a report and is shown.
    ASSERT_TRUE(Sim().SetStatusByte(9, 0x10));
    ASSERT_GT(Sim().InjectUnsolicited(0x81), 0);
    EXPECT_TRUE(WaitChecked(23123));
    EXPECT_TRUE(WaitChecked(23128));
}

// A tested protocol row reaches the controller first, then its test; the simulator logs the row
// with its bytes.
TEST_F(SicOnSim, TestedProtocolRowIsLoggedWithItsBytes)
{
    const int nTab = 10; // the second protocol page in tab order
    Form().Tabs()->setCurrentIndex(nTab);
    auto* pEdit = Get<QLineEdit>(5214 + 20, nTab);
    ASSERT_NE(pEdit, nullptr);
    pEdit->setText("FA 13 55 01 81 CS FB");
    Click(5219 + 20, nTab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Sim().ExternalTests().empty(); }, 3000));
    const stDEVEXTTEST test = Sim().ExternalTests().back();
    EXPECT_EQ(test.nRow, 19);
    ASSERT_EQ(test.vRow.size(), ExtProtocol::s_nRowBytes);
    EXPECT_EQ(Bytes(test.vRow.begin() + 3, test.vRow.begin() + 12),
              (Bytes{7, 0xFA, 0x13, 0x55, 0x01, 0x81, 0x6A, 0xFB, 0xFF}));
}
