// The start modes and PC control page: what a refresh shows and enables, the writes of each
// control, the adapter list and the agent hand-over after a fill.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "common/AdapterList.h"
#include "tests/utility/test_pages_support.h"
#include "utility/base/PageAgent.h"
#include "utility/controls/NumSpinCtrl.h"
#include "utility/pages/system/TabPageDEF.h"
#include "utility/shell/LumorAgent.h"

namespace
{
stADAPTER Adapter(const char* pszName, std::vector<uint8_t> vMac, const char* pszIp)
{
    stADAPTER st;
    st.strName = pszName;
    st.strDescription = std::string(pszName) + " Ethernet";
    st.nAddressLength = int(vMac.size());
    std::copy(vMac.begin(), vMac.end(), st.abyAddress);
    st.strIpAddress = pszIp;
    return st;
}

class DefPage : public CPageTest<CTabPageDEF>
{
protected:
    void SetUp() override
    {
        CPageTest::SetUp();
        m_pPage->SetAdapterProvider([this] { return m_vAdapters; });
        PageAgent::SetHandler(
            [this](int nOffTime)
            {
                m_vAgentCalls.push_back(nOffTime);
                m_vLoadedAtCall.push_back(m_pPage->IsLoaded());
                if (!m_strIni.isEmpty())
                {
                    auto lock = m_func.LockInfo();
                    LumorAgent::WriteSettings(m_strIni, *m_func.GetConfig(), "/opt/kordex/kordex",
                                              "KORDEX", nOffTime);
                }
                return 1;
            });
        // A PC with two adapters to wake, one without a six-byte address and one that is down.
        m_vAdapters = {Adapter("eth0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "192.168.0.20"),
                       Adapter("wwan0", {0x01, 0x02, 0x03, 0x04}, "10.1.1.1"),
                       Adapter("ifb0", {0x5A, 0x11, 0x22, 0x33, 0x44, 0x55}, ""),
                       Adapter("eth1", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F}, "10.0.0.7")};
        m_vAdapters[2].bDown = true;
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        PageAgent::SetHandler({});
        CPageTest::TearDown();
    }
    void SetWord(uint32_t dwAddress, uint16_t wValue)
    {
        m_link.Reg(dwAddress) = static_cast<uint8_t>(wValue);
        m_link.Reg(dwAddress + 1) = static_cast<uint8_t>(wValue >> 8);
    }
    // Runs the hand-over queued by the page.
    void RunQueued() { QCoreApplication::processEvents(); }
    QTreeWidget* List() { return Get<QTreeWidget>(3395); }

    std::vector<stADAPTER> m_vAdapters;
    std::vector<int> m_vAgentCalls;
    std::vector<bool> m_vLoadedAtCall;
    QString m_strIni;
};

// Which link, the this-computer tick and the wake-on-LAN bit decide what is usable and whether
// a refresh hands the settings over to the agent.
struct stUSABLE
{
    bool bSerial;
    bool bTick;
    bool bWol;
    bool bWolCheckEnabled;
    bool bSectionEnabled;
    int nRows;
    bool bAgent;
};

TEST_F(DefPage, WolSectionFollowsLinkTickAndBit)
{
    const stUSABLE aRows[] = {
        {true, false, true, true, true, 2, true},
        {true, false, false, true, false, 0, true},
        {false, false, true, false, false, 0, false},
        {false, true, true, true, true, 2, true},
        {false, true, false, true, false, 0, true},
    };
    for (const stUSABLE& row : aRows)
    {
        SCOPED_TRACE(testing::Message() << "serial " << row.bSerial << " tick " << row.bTick
                                        << " wol " << row.bWol);
        m_func.AttachSerial(row.bSerial ? &m_link : nullptr);
        m_func.AttachNetwork(row.bSerial ? nullptr : &m_link);
        m_link.Reg(0x005B) = row.bWol ? 0x02 : 0x00;
        Get<QCheckBox>(3377)->setChecked(row.bTick);
        m_vAgentCalls.clear();
        Show();
        // Nothing runs inside the fill; the hand-over follows once the page has filled.
        EXPECT_TRUE(m_vAgentCalls.empty());
        RunQueued();
        EXPECT_EQ(!m_vAgentCalls.empty(), row.bAgent);
        for (bool bLoaded : m_vLoadedAtCall)
            EXPECT_TRUE(bLoaded);
        EXPECT_EQ(Get(3378)->isEnabled(), row.bWolCheckEnabled);
        for (int nId : {3379, 3381, 3383, 3391, 3395})
            EXPECT_EQ(Get(nId)->isEnabled(), row.bSectionEnabled) << nId;
        EXPECT_EQ(List()->topLevelItemCount(), row.nRows);
        EXPECT_EQ(Get<QCheckBox>(3377)->isChecked(), row.bTick);
    }
    m_func.AttachSerial(nullptr);
}

TEST_F(DefPage, RefreshShowsRecordClampedAndWritesNothing)
{
    m_link.Reg(0x0005) = 0x05;                  // stop: PC and projector #1
    m_link.Reg(0x0006) = 0x80 | (3 << 4) | 0x2; // bit 7 kept, MODE #3, PD contact
    m_link.Reg(0x0007) = 6 << 4;                // a mode no radio stands for
    m_link.Reg(0x005B) = 0x01;
    SetWord(0x0050, 1234);
    SetWord(0x0058, 0);
    m_link.Reg(0x005A) = 75;
    for (int i = 0; i < 6; ++i)
        m_link.Reg(0x0052 + i) = uint8_t(0xA0 + i);
    Show();
    EXPECT_TRUE(Get<QCheckBox>(3363)->isChecked());
    EXPECT_FALSE(Get<QCheckBox>(3364)->isChecked());
    EXPECT_TRUE(Get<QCheckBox>(3365)->isChecked());
    EXPECT_TRUE(Get<QRadioButton>(3326)->isChecked());
    EXPECT_TRUE(Get<QCheckBox>(3331)->isChecked());
    for (int nId = 3343; nId <= 3348; ++nId)
        EXPECT_FALSE(Get<QRadioButton>(nId)->isChecked()) << nId;
    EXPECT_EQ(Get<QLineEdit>(3374)->text(), QStringLiteral("1.2"));
    EXPECT_TRUE(Get(3374)->isEnabled());
    EXPECT_EQ(Get<QSpinBox>(3381)->value(), 1);
    EXPECT_EQ(Get<QSpinBox>(3391)->value(), 60);
    EXPECT_EQ(Get<QLineEdit>(3383)->text(), QStringLiteral("A0"));
    EXPECT_EQ(Get<QLineEdit>(3388)->text(), QStringLiteral("A5"));
    RunQueued();
    EXPECT_TRUE(TakeSent().empty());

    // Without a controller: everything cleared, minimum values.
    m_link.SetReady(false);
    m_pPage->Refresh();
    EXPECT_FALSE(Get<QCheckBox>(3363)->isChecked());
    EXPECT_EQ(Get<QSpinBox>(3381)->value(), 1);
    EXPECT_EQ(Get<QLineEdit>(3383)->text(), QStringLiteral("00"));
    EXPECT_EQ(List()->topLevelItemCount(), 0);
}

TEST_F(DefPage, ChoicesWriteTheirByteKeepingOtherBits)
{
    m_link.Reg(0x0006) = 0x80 | (2 << 4) | 0x1;
    Show();
    // The radio already checked still writes. Each byte holds other fields: every click reads
    // its byte just before the write.
    Click(3325);
    EXPECT_EQ(AnswerReads(), Reads{0x0006});
    Click(3327);
    EXPECT_EQ(AnswerReads(), Reads{0x0006});
    Click(3333);
    EXPECT_EQ(AnswerReads(), Reads{0x0006});
    Click(3372);
    EXPECT_EQ(AnswerReads(), Reads{0x005B});
    const auto vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 4u);
    EXPECT_EQ(vSent[0], WriteFrame(0x0006, {0x80 | (2 << 4) | 0x1}));
    EXPECT_EQ(vSent[1], WriteFrame(0x0006, {0x80 | (4 << 4) | 0x1}));
    EXPECT_EQ(vSent[2], WriteFrame(0x0006, {0x80 | (4 << 4) | 0x9}));
    EXPECT_EQ(vSent[3], WriteFrame(0x005B, {0x01}));
}

TEST_F(DefPage, NumbersWriteAfterTheTimerFromTheShownText)
{
    m_link.Reg(0x005B) = 0x01;
    SetWord(0x0050, 1000);
    Show();
    auto* pCard = Get<QLineEdit>(3374);
    // 0.8 is 800 ms, not 799.
    pCard->setText(QStringLiteral("0.8"));
    EXPECT_TRUE(m_pPage->FireEditTimer(3374));
    auto vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0], WriteFrame(0x0050, {0x20, 0x03}));
    EXPECT_EQ(m_link.m_vSent.size(), 0u);

    // A typed number of sixteen digits saturates and is clamped, not wrapped.
    auto* pPort = Get<QSpinBox>(3381);
    auto* pPortEdit = Get<QLineEdit>(3380);
    pPortEdit->setText(QStringLiteral("9999999999999999"));
    pPort->interpretText();
    EXPECT_EQ(pPort->value(), 65535);
    ASSERT_TRUE(m_pPage->FireEditTimer(3380));
    vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0], WriteFrame(0x0058, {0xFF, 0xFF}));

    // Without wake-on-LAN in use, the off wait goes to the controller only.
    Get<QSpinBox>(3391)->setValue(12);
    ASSERT_TRUE(m_pPage->FireEditTimer(3390));
    EXPECT_EQ(TakeSent(), std::vector<std::vector<uint8_t>>{WriteFrame(0x005A, {12})});
    RunQueued();
    EXPECT_TRUE(m_vAgentCalls.empty());
}

// With wake-on-LAN in use, the port and the off wait reach the agent's settings as soon as
// they are written, so the countdown is the one the page shows.
TEST_F(DefPage, PortAndOffWaitReachTheAgentSettings)
{
    QTemporaryDir dir;
    m_strIni = dir.filePath("LUMOR.ini");
    m_func.AttachNetwork(nullptr);
    m_func.AttachSerial(&m_link);
    m_link.Reg(0x005B) = 0x02;
    m_link.Reg(0x005A) = 25;
    SetWord(0x0058, 9);
    Show();
    RunQueued();
    const struct
    {
        int nSpin;
        int nValue;
        const char* pszKey;
    } aRows[] = {
        {3391, 40, "OFF_TIME=40"},
        {3381, 7, "WOL_PORT=7"},
    };
    for (const auto& row : aRows)
    {
        SCOPED_TRACE(row.pszKey);
        m_vAgentCalls.clear();
        Get<QSpinBox>(row.nSpin)->setValue(row.nValue);
        ASSERT_TRUE(m_pPage->FireEditTimer(row.nSpin - 1));
        EXPECT_EQ(TakeSent().size(), 1u);
        RunQueued();
        EXPECT_EQ(m_vAgentCalls, std::vector<int>{40});
        QFile file(m_strIni);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(row.pszKey));
    }
    m_func.AttachSerial(nullptr);
}

TEST_F(DefPage, AdapterClickWritesSixBytesAndOffTime)
{
    QTemporaryDir dir;
    m_strIni = dir.filePath("LUMOR.ini");
    m_func.AttachNetwork(nullptr);
    m_func.AttachSerial(&m_link);
    m_link.Reg(0x005B) = 0x02;
    m_link.Reg(0x005A) = 25;
    const uint8_t abyStored[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F};
    for (int i = 0; i < 6; ++i)
        m_link.Reg(0x0052 + i) = abyStored[i];
    Show();
    RunQueued();
    // The stored address marks the second row; the adapters without six bytes or down are
    // left out.
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(List()->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(List()->topLevelItem(1)->text(2), QStringLiteral("00:1A:2B:3C:4D:5F"));
    m_vAgentCalls.clear();

    // Below the last row: every row unchecked, nothing written.
    m_pPage->ChooseAdapter(-1);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(List()->topLevelItem(1)->checkState(0), Qt::Unchecked);

    m_pPage->ChooseAdapter(0);
    EXPECT_EQ(TakeSent(), std::vector<std::vector<uint8_t>>{
                              WriteFrame(0x0052, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})});
    EXPECT_EQ(List()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(Get<QLineEdit>(3388)->text(), QStringLiteral("5E"));
    RunQueued();
    ASSERT_EQ(m_vAgentCalls, std::vector<int>{25});
    QFile file(m_strIni);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ini = file.readAll();
    EXPECT_TRUE(ini.contains("WOL_HAID=00:1A:2B:3C:4D:5E")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("OFF_TIME=25")) << ini.toStdString();

    // Unchecking WOL writes the bit and makes the hand-over write empty keys.
    m_vAgentCalls.clear();
    Click(3378);
    EXPECT_EQ(AnswerReads(), Reads{0x005B});
    EXPECT_EQ(TakeSent(), std::vector<std::vector<uint8_t>>{WriteFrame(0x005B, {0x00})});
    RunQueued();
    EXPECT_EQ(m_vAgentCalls, std::vector<int>{-1});
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("WOL_HAID=\n"));
    m_func.AttachSerial(nullptr);
}

// A number typed into a box (no Tab, no Enter) is taken after the edit timer's pause when it is
// in range; when the page goes away (FlushEditTimers, as before a link closes) it is taken in
// any case, clamped as leaving the box would. With wake-on-LAN in use the off wait also
// reaches the agent's settings.
TEST_F(DefPage, ATypedNumberIsWrittenAfterThePauseOrWhenThePageGoes)
{
    const struct
    {
        int nEdit;
        const char* pszTyped;
        std::vector<uint8_t> vAfterPause; // empty: nothing yet
        std::vector<uint8_t> vAtClose;    // empty: nothing more
        uint32_t dwAddress;
    } aCases[] = {
        {3390, "15", {15}, {}, 0x005A},
        {3390, "75", {}, {60}, 0x005A},
        {3380, "8", {8, 0}, {}, 0x0058},
        {3380, "0", {}, {1, 0}, 0x0058},
    };
    m_func.AttachNetwork(nullptr);
    m_func.AttachSerial(&m_link);
    m_link.Reg(0x005B) = 0x02;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nEdit << " " << c.pszTyped);
        m_link.Reg(0x005A) = 25;
        SetWord(0x0058, 9);
        Show();
        RunQueued();
        m_vAgentCalls.clear();
        auto* pEdit = Get<QLineEdit>(c.nEdit);
        pEdit->setFocus();
        pEdit->selectAll();
        QTest::keyClicks(pEdit, QString::fromLatin1(c.pszTyped));
        ASSERT_TRUE(m_pPage->IsEditTimerActive(c.nEdit));
        EXPECT_EQ(m_pPage->EditTimerInterval(c.nEdit), 500);
        ASSERT_TRUE(m_pPage->FireEditTimer(c.nEdit));
        auto frames = [&](const std::vector<uint8_t>& v)
        {
            return v.empty() ? std::vector<std::vector<uint8_t>>{}
                             : std::vector<std::vector<uint8_t>>{WriteFrame(c.dwAddress, v)};
        };
        EXPECT_EQ(TakeSent(), frames(c.vAfterPause));
        // Still in the box, the page goes: a number not taken yet is taken now.
        m_pPage->Binder().FlushEditTimers();
        EXPECT_EQ(TakeSent(), frames(c.vAtClose));
        RunQueued();
        if (c.nEdit == 3390)
        {
            ASSERT_FALSE(m_vAgentCalls.empty());
            EXPECT_EQ(m_vAgentCalls.back(), int(m_link.Reg(0x005A)));
        }
    }
    m_func.AttachSerial(nullptr);
}

// The keyboard chooses an adapter as a click does: the arrows move to a row, Space or Enter
// writes its address and hands it over; nothing ticks a row without writing it.
TEST_F(DefPage, KeyboardChoosesAnAdapterAsAClickDoes)
{
    m_func.AttachNetwork(nullptr);
    m_func.AttachSerial(&m_link);
    m_link.Reg(0x005B) = 0x02;
    m_link.Reg(0x005A) = 25;
    Show();
    RunQueued();
    m_vAgentCalls.clear();
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    List()->setFocus();
    List()->setCurrentItem(List()->topLevelItem(0));
    const struct
    {
        Qt::Key eMove;
        Qt::Key eChoose;
        int nRow;
        uint8_t byLast;
    } aSteps[] = {
        {Qt::Key_Down, Qt::Key_Space, 1, 0x5F},
        {Qt::Key_Up, Qt::Key_Return, 0, 0x5E},
        {Qt::Key_unknown, Qt::Key_Space, 0, 0x5E}, // the chosen row again still writes
    };
    for (const auto& step : aSteps)
    {
        SCOPED_TRACE(step.nRow);
        if (step.eMove != Qt::Key_unknown)
        {
            QTest::keyClick(List(), step.eMove);
            EXPECT_TRUE(TakeSent().empty()) << "moving writes nothing";
        }
        QTest::keyClick(List(), step.eChoose);
        EXPECT_EQ(TakeSent(), std::vector<std::vector<uint8_t>>{
                                  WriteFrame(0x0052, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, step.byLast})});
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(List()->topLevelItem(i)->checkState(0),
                      i == step.nRow ? Qt::Checked : Qt::Unchecked);
        RunQueued();
        EXPECT_EQ(m_vAgentCalls, std::vector<int>{25});
        m_vAgentCalls.clear();
    }
    m_func.AttachSerial(nullptr);
}

TEST(AdapterList, MacTextParsing)
{
    struct stROW
    {
        const char* pszText;
        bool bValid;
        std::array<uint8_t, 6> aby;
    };
    const stROW aRows[] = {
        {"00:1A:2b:3C:4D:5E", true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"0-0:1A:2B:3C:4D:5E", true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"00:1A:2B:3C:4D", false, {}},
        {"00:1A:2B:3C:4D:5E:6F", false, {}},
        {"00-1A-2B-3C-4D-5E", false, {}},
    };
    for (const stROW& row : aRows)
    {
        uint8_t aby[6] = {};
        EXPECT_EQ(AdapterList::ParseMac(row.pszText, aby), row.bValid) << row.pszText;
        if (row.bValid)
        {
            EXPECT_TRUE(std::equal(aby, aby + 6, row.aby.begin())) << row.pszText;
        }
    }
    const uint8_t abyMac[6] = {0x0A, 0xB0, 0, 1, 0xFF, 0x10};
    EXPECT_EQ(AdapterList::FormatMac(abyMac), "0A:B0:00:01:FF:10");
    // The system's list never holds the loopback, and never more than ten.
    const auto vSystem = AdapterList::System();
    EXPECT_LE(vSystem.size(), 10u);
    for (const stADAPTER& st : vSystem)
        EXPECT_FALSE(st.bLoopback) << st.strName;
}
} // namespace
