// The controller network page: the three sections with their Apply and Cancel, the addresses
// in use under DHCP, the hardware address rule, the lamps and the host and port edit.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QTest>

#include "protocol/KordexFunc.h"
#include "tests/utility/test_pages_support.h"
#include "utility/base/PageAgent.h"
#include "utility/base/RefusedText.h"
#include "utility/controls/ByteLimitValidator.h"
#include "utility/controls/IpAddressEdit.h"
#include "utility/controls/LinkLamp.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/system/TabPageNETWORK.h"

namespace
{
// Runs the network page against a link whose registers and status bytes the test sets itself, then
// compares the frames it sent and the registers it left. A test fills the record first and calls
// Show or Refresh, since the page takes its fields from the registers at that point. Clicks and
// texts then go to controls by number, and TakeSent tells whether anything was written. Apply
// changes both the frame and the registers, so one can be checked against the other. Work the page
// leaves in the event queue is seen only after processEvents.
class NetworkPage : public CPageTest<CTabPageNETWORK>
{
protected:
    void SetUp() override
    {
        CPageTest::SetUp();
        // The comma expression records the argument and answers 1. The lambda holds this fixture,
        // so TearDown has to remove it.
        PageAgent::SetHandler([this](int nOffTime) { return m_vAgentCalls.push_back(nOffTime), 1; });
        const uint8_t abyMac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
        for (int i = 0; i < 6; ++i)
            m_link.Reg(0x0020 + i) = abyMac[i];
        SetBytes(0x0027, {192, 168, 0, 50});
        // From 0x0020 the record runs hardware address, addressing byte, address, gateway, mask,
        // two DNS servers and port. The second server at 0x0037 is not set here.
        SetBytes(0x002B, {192, 168, 0, 1});
        SetBytes(0x002F, {255, 255, 255, 0});
        SetBytes(0x0033, {8, 8, 8, 8});
        SetWord(0x003B, 5000);
    }
    void TearDown() override
    {
        // Queued calls run while the recording handler is still in place; once it is removed they
        // would no longer reach m_vAgentCalls.
        QCoreApplication::processEvents();
        PageAgent::SetHandler({});
        CPageTest::TearDown();
    }
    void SetBytes(uint32_t dwAddress, std::vector<uint8_t> v)
    {
        // Goes straight into the registers, so no frame results and TakeSent stays empty.
        for (size_t i = 0; i < v.size(); ++i)
            m_link.Reg(dwAddress + uint32_t(i)) = v[i];
    }
    // Low byte first: 5000 is 0x1388 and is stored as 0x88, 0x13.
    void SetWord(uint32_t dwAddress, uint16_t w) { SetBytes(dwAddress, {uint8_t(w), uint8_t(w >> 8)}); }
    void SetText(uint32_t dwAddress, const char* psz, size_t nBytes)
    {
        // The rest of the field is filled with zeros. A text of nBytes or more is cut there and
        // gets no closing NUL.
        for (size_t i = 0; i < nBytes; ++i)
            m_link.Reg(dwAddress + uint32_t(i)) = i < std::strlen(psz) ? uint8_t(psz[i]) : 0;
    }
    void SetStatus(int nIndex, std::vector<uint8_t> v)
    {
        for (size_t i = 0; i < v.size(); ++i)
            m_link.Info().stConfig.byStatus[size_t(nIndex) + i] = v[i];
    }
    QString Text(int nId) { return Get<QLineEdit>(nId)->text(); }
    std::vector<uint8_t> Record(uint32_t dwAddress, size_t nCount)
    {
        // Comparing a frame with this proves its address, its length and its agreement with the
        // registers, not that the values are right. Tests therefore check the important bytes
        // against literals as well.
        std::vector<uint8_t> v;
        for (size_t i = 0; i < nCount; ++i)
            v.push_back(m_link.Reg(dwAddress + uint32_t(i)));
        return v;
    }

    std::vector<int> m_vAgentCalls;
};

TEST(NetworkHost, HostAndPortText)
{
    // A missing port means 80, but a colon must be followed by a whole number from 1 to 65535.
    // Host and port of a refused row are not compared.
    struct stROW
    {
        const char* pszText;
        bool bValid;
        const char* pszHost;
        int nPort;
    };
    const stROW aRows[] = {
        {"10.0.0.9:8080", true, "10.0.0.9", 8080},
        {"10.0.0.9", true, "10.0.0.9", 80},
        {"127.0.0.2:1", true, "127.0.0.2", 1},
        {"127.0.0.4:65535", true, "127.0.0.4", 65535},
        {"127.0.0.4:99999", false, "", 0},
        {"127.0.0.4:0", false, "", 0},
        {"127.0.0.4:", false, "", 0},
        {"127.0.0.4:80x", false, "", 0},
    };
    for (const stROW& row : aRows)
    {
        const auto hostPort = CTabPageNETWORK::ParseHost(QString::fromLatin1(row.pszText));
        // Must be an ASSERT: an accepted row that came back empty would be dereferenced below.
        ASSERT_EQ(hostPort.has_value(), row.bValid) << row.pszText;
        if (!row.bValid)
            continue;
        EXPECT_EQ(hostPort->strHost, QString::fromLatin1(row.pszHost)) << row.pszText;
        EXPECT_EQ(hostPort->nPort, row.nPort) << row.pszText;
    }
    // The reverse of ParseHost: port 80 is left out because a text without a port reads back as
    // 80. Port 0 is left out too.
    EXPECT_EQ(CTabPageNETWORK::HostText("h", 80), QStringLiteral("h"));
    EXPECT_EQ(CTabPageNETWORK::HostText("h", 0), QStringLiteral("h"));
    EXPECT_EQ(CTabPageNETWORK::HostText("h", 8080), QStringLiteral("h:8080"));
    // Byte limits cut on a character boundary.
    EXPECT_EQ(CByteLimitValidator::Fit(QStringLiteral("ab한글"), 6), QStringLiteral("ab한"));
    EXPECT_EQ(CIpAddressEdit::Format({0, 0, 0, 0}), QString());
    EXPECT_FALSE(CIpAddressEdit::Parse(QStringLiteral("1.2.3.256")).has_value());
}

TEST_F(NetworkPage, StaticAndDhcpAddresses)
{
    // Address, gateway, mask and two DNS servers in use, four bytes each, so the first DNS server
    // starts at index 37. They differ from the record so that a text tells which source it came
    // from.
    SetStatus(25, {10, 0, 0, 77, 10, 0, 0, 1, 255, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0});
    Show();
    EXPECT_EQ(Text(2919), QStringLiteral("192.168.0.50"));
    EXPECT_EQ(Text(2923), QStringLiteral("192.168.0.1"));
    EXPECT_EQ(Text(2930), QString()); // all zero shows empty
    EXPECT_TRUE(Get<QRadioButton>(2924)->isChecked());
    EXPECT_FALSE(Get(2925)->isEnabled());
    EXPECT_EQ(Get<QSpinBox>(2913)->value(), 5000);
    EXPECT_EQ(Text(2908), QStringLiteral("33"));

    // DHCP and automatic DNS show the addresses in use, disabled.
    m_link.Reg(0x0026) = 0x03;
    Show();
    EXPECT_EQ(Text(2919), QStringLiteral("10.0.0.77"));
    EXPECT_EQ(Text(2921), QStringLiteral("255.0.0.0"));
    EXPECT_EQ(Text(2923), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(Text(2928), QStringLiteral("1.1.1.1"));
    EXPECT_FALSE(Get(2919)->isEnabled());
    EXPECT_FALSE(Get(2928)->isEnabled());

    // Choosing a static address forces manual DNS and shows the static fields.
    Click(2915);
    EXPECT_TRUE(Get<QRadioButton>(2924)->isChecked());
    EXPECT_TRUE(Get(2928)->isEnabled());
    EXPECT_EQ(Text(2928), QStringLiteral("8.8.8.8"));
    EXPECT_TRUE(TakeSent().empty());
}

// A record with a static address and automatic DNS shows manual DNS with the stored servers,
// editable; nothing is written until Apply.
TEST_F(NetworkPage, StaticAddressShowsManualDnsFromTheRecord)
{
    // Bit 1 asks for automatic DNS while bit 0, DHCP, is off.
    m_link.Reg(0x0026) = 0x02;
    SetStatus(25, {10, 0, 0, 77, 10, 0, 0, 1, 255, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0});
    Show();
    EXPECT_TRUE(Get<QRadioButton>(2924)->isChecked());
    EXPECT_FALSE(Get<QRadioButton>(2925)->isChecked());
    EXPECT_FALSE(Get(2925)->isEnabled());
    EXPECT_TRUE(Get(2928)->isEnabled());
    EXPECT_FALSE(Get<QLineEdit>(2928)->isReadOnly());
    EXPECT_EQ(Text(2928), QStringLiteral("8.8.8.8"));
    EXPECT_EQ(Text(2919), QStringLiteral("192.168.0.50"));
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(NetworkPage, NetworkApplyWritesTheBlockAndClearsAddressesInUse)
{
    m_link.Reg(0x0026) = 0x01;
    SetStatus(25, {10, 0, 0, 77});
    Show();
    // The field takes hex digits in either case; this is the last byte of the hardware address,
    // 0x55 before.
    Get<QLineEdit>(2910)->setText(QStringLiteral("5a"));
    Get<QLineEdit>(2928)->setText(QStringLiteral("9.9.9.9"));
    Click(2931);
    const auto vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    // 29 bytes, 0x0020 to 0x003C, go out in one frame, from the hardware address to both bytes of
    // the port.
    EXPECT_EQ(vSent[0], WriteFrame(0x0020, Record(0x0020, 29)));
    EXPECT_EQ(Record(0x0020, 6), (std::vector<uint8_t>{0x00, 0x11, 0x22, 0x33, 0x44, 0x5A}));
    EXPECT_EQ(Record(0x0033, 4), (std::vector<uint8_t>{9, 9, 9, 9}));
    EXPECT_EQ(m_link.Info().stConfig.byStatus[25], 0);
    // DHCP on and the address changed: the addresses stay empty until the next status.
    EXPECT_EQ(Text(2919), QString());
    // The agent call is queued by Apply and arrives only when the event loop runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_vAgentCalls, std::vector<int>{-1});
}

// Apply writes the addressing byte the checked radios stand for, from every start, and the
// page then shows what was written.
TEST_F(NetworkPage, ApplyWritesTheCheckedAddressingChoices)
{
    struct stROW
    {
        uint8_t byStart;
        std::vector<int> vClicks;
        uint8_t byWritten;
    };
    // Bit 0 is DHCP and bit 1 automatic DNS. Click order matters: 2925 is disabled under a static
    // address, so 2916 comes first. Going static from 0x03 gives 0x00, not 0x02, because it forces
    // manual DNS.
    const stROW aRows[] = {
        {0x00, {}, 0x00},
        {0x00, {2916}, 0x01},
        {0x00, {2916, 2925}, 0x03},
        {0x01, {}, 0x01},
        {0x01, {2925}, 0x03},
        {0x01, {2915}, 0x00},
        {0x03, {}, 0x03},
        {0x03, {2924}, 0x01},
        {0x03, {2915}, 0x00},
        {0x80, {2916, 2925}, 0x83}, // bits beside the two flags are kept
    };
    for (const stROW& row : aRows)
    {
        m_link.Reg(0x0026) = row.byStart;
        Show();
        for (int nId : row.vClicks)
            Click(nId);
        Click(2931);
        const auto vSent = TakeSent();
        ASSERT_EQ(vSent.size(), 1u) << int(row.byStart);
        EXPECT_EQ(m_link.Reg(0x0026), row.byWritten) << int(row.byStart) << " " << row.vClicks.size();
        EXPECT_EQ(vSent[0], WriteFrame(0x0020, Record(0x0020, 29)));
        EXPECT_EQ(Get<QRadioButton>(2916)->isChecked(), (row.byWritten & 0x01) != 0);
        EXPECT_EQ(Get<QRadioButton>(2925)->isChecked(), (row.byWritten & 0x02) != 0);
        // Lets work queued by this Apply finish before the next row changes the byte.
        QCoreApplication::processEvents();
    }
}

TEST_F(NetworkPage, AddressEndingFfFfFfGetsRandomBytesOnce)
{
    SetBytes(0x0023, {0xFF, 0xFF, 0xFF});
    // Loading the record is enough to replace the bytes; no Apply is involved.
    m_pPage->Refresh();
    const auto vMac = Record(0x0020, 6);
    // With each byte at most 0xFE the ending cannot be FF FF FF again, so the second Refresh below
    // finds nothing to replace.
    for (int i = 3; i < 6; ++i)
        EXPECT_LE(vMac[size_t(i)], 0xFE);
    const auto vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    // Only the six address bytes are written, not the 29-byte block that Apply sends.
    EXPECT_EQ(vSent[0], WriteFrame(0x0020, vMac));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_vAgentCalls.size(), 1u);
    m_pPage->Refresh();
    EXPECT_EQ(Record(0x0020, 6), vMac);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(NetworkPage, WebHostAndPort)
{
    SetWord(0x0246, 8080);
    SetText(0x0248, "10.0.0.9", 60);
    m_link.Reg(0x0243) = 1;
    Show();
    EXPECT_EQ(Text(2941), QStringLiteral("10.0.0.9:8080"));

    // A host of 57 characters with its port is held whole and stores port 8080.
    const QString strHost(57, u'h');
    Get<QLineEdit>(2941)->setText(strHost + QStringLiteral(":8080"));
    // The text has 57 + 5 = 62 characters, more than the 60 bytes of the host field, so the edit's
    // limit must leave room for the port.
    EXPECT_EQ(Text(2941), strHost + QStringLiteral(":8080"));
    Click(2947);
    auto vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    // 161 bytes from 0x0243 end at 0x02E3, the last byte of the index text.
    EXPECT_EQ(vSent[0], WriteFrame(0x0243, Record(0x0243, 161)));
    // 8080 is 0x1F90, low byte first.
    EXPECT_EQ(Record(0x0246, 2), (std::vector<uint8_t>{0x90, 0x1F}));
    EXPECT_EQ(m_link.Reg(0x0248 + 56), 'h');
    // The NUL right after the 57th character shows that the port did not get into the stored host.
    EXPECT_EQ(m_link.Reg(0x0248 + 57), 0);

    // A port the field cannot hold: a message, the edit kept, nothing written.
    CMsgBox::SetNonInteractive(true);
    Get<QLineEdit>(2941)->setText(QStringLiteral("127.0.0.4:99999"));
    Click(2947);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(Text(2941), QStringLiteral("127.0.0.4:99999"));
    // Still 8080 from the Apply before, so the refused text did not change the record either.
    EXPECT_EQ(Record(0x0246, 2), (std::vector<uint8_t>{0x90, 0x1F}));
    // The setting belongs to the class, not to this fixture, and would carry over into later
    // tests.
    CMsgBox::SetNonInteractive(false);

    // Without a colon the port is 80.
    Get<QLineEdit>(2941)->setText(QStringLiteral("127.0.0.3"));
    Click(2947);
    EXPECT_EQ(Record(0x0246, 2), (std::vector<uint8_t>{80, 0}));
    m_pPage->Refresh();
    EXPECT_EQ(Text(2941), QStringLiteral("127.0.0.3"));
}

// The path and index texts keep a closing NUL when typed; a full-length text another tool
// stored without one goes back whole when the section is applied without touching it.
TEST_F(NetworkPage, UneditedFullTextsAreAppliedWhole)
{
    for (uint32_t w = 0; w < 64; ++w)
        m_link.Reg(0x0284 + w) = 'p';
    for (uint32_t w = 0; w < 32; ++w)
        m_link.Reg(0x02C4 + w) = 'i';
    Show();
    Click(2947);
    // Taken from the edit, which leaves room for a NUL, the last p would be lost.
    EXPECT_EQ(Record(0x0284, 64), std::vector<uint8_t>(64, 'p'));
    EXPECT_EQ(Record(0x02C4, 32), std::vector<uint8_t>(32, 'i'));
}

TEST_F(NetworkPage, CancelRestoresOnlyItsSection)
{
    m_link.Reg(0x0202) = 1;
    m_link.Reg(0x0243) = 1;
    SetText(0x0207, "tcp.server", 60);
    SetText(0x0284, "/index", 64);
    Show();
    // One unapplied edit in each of the three sections; 2963 cancels only the TCP one.
    Get<QLineEdit>(2957)->setText(QStringLiteral("edited.tcp"));
    Get<QLineEdit>(2943)->setText(QStringLiteral("/edited"));
    Get<QSpinBox>(2913)->setValue(6000);
    Click(2963);
    EXPECT_EQ(Text(2957), QStringLiteral("tcp.server"));
    EXPECT_EQ(Text(2943), QStringLiteral("/edited"));
    EXPECT_EQ(Get<QSpinBox>(2913)->value(), 6000);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(NetworkPage, LinkByteKeepsEditsStatusReplacesThem)
{
    Show();
    Get<QLineEdit>(2943)->setText(QStringLiteral("/unapplied"));
    m_link.Info().stConfig.byStatus[24] = 0x02;
    // Notice 0x04 updates the lamps from status byte 24, where 0x02 lights the TCP lamp alone.
    // Notice 0x02 below loads the whole page again, and the edit gives way to the empty stored
    // path.
    m_pPage->OnStatusNotice(0x04);
    EXPECT_EQ(Text(2943), QStringLiteral("/unapplied"));
    EXPECT_FALSE(Get<CLinkLamp>(2946)->IsOn());
    EXPECT_TRUE(Get<CLinkLamp>(2961)->IsOn());
    m_pPage->OnStatusNotice(0x02);
    EXPECT_EQ(Text(2943), QString());
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(NetworkPage, TcpApplyWritesItsBlock)
{
    Show();
    Click(2951);
    Get<QLineEdit>(2957)->setText(QStringLiteral("서버"));
    Get<QSpinBox>(2960)->setValue(9100);
    Click(2962);
    const auto vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0], WriteFrame(0x0202, Record(0x0202, 65)));
    EXPECT_EQ(m_link.Reg(0x0202) & 1, 1);
    EXPECT_EQ(Record(0x0205, 2), (std::vector<uint8_t>{0x8C, 0x23}));
    EXPECT_EQ(Record(0x0207, 7), (std::vector<uint8_t>{0xEC, 0x84, 0x9C, 0xEB, 0xB2, 0x84, 0}));
}

// The status line of the window a page sits in: what the page's notes say, the last one.
class CStatusLine : public QObject
{
public:
    explicit CStatusLine(QWidget* pPage) { pPage->installEventFilter(this); }
    QString m_strLast;

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::StatusTip)
            if (const QString strTip = static_cast<QStatusTipEvent*>(pEvent)->tip();
                !strTip.isEmpty())
                m_strLast = strTip;
        return false;
    }
};

// Every box of an address (and the controller's own address bytes) takes its text by one rule:
// four decimal parts 0-255, a name too for a server, empty only where none is allowed. A
// section with a refused box writes nothing of itself; the box is marked with the reason, and
// the status line names the box and says why.
TEST_F(NetworkPage, AnApplyWithARefusedBoxWritesNothingAndSaysWhy)
{
    struct stCASE
    {
        int nApply;
        int nEnable; // the section's check box, clicked first (0: none)
        int nBox;
        const char* pszText;
        bool bRefused;
    };
    const stCASE aCases[] = {
        {2931, 0, 2919, "10.0.0", true},
        {2931, 0, 2919, "", true},
        {2931, 0, 2919, "10.0.0.256", true},
        {2931, 0, 2919, "10..0.1", true},
        {2931, 0, 2919, "010.0.0.1", true},
        {2931, 0, 2919, "10.0.0.9", false},
        {2931, 0, 2921, "", true},
        {2931, 0, 2921, "255.255.0", true},
        {2931, 0, 2923, "8.8", true},
        {2931, 0, 2923, "", false}, // no gateway
        {2931, 0, 2928, "8.8", true},
        {2931, 0, 2930, "1.1.1", true},
        {2931, 0, 2930, "", false}, // no second server
        {2931, 0, 2910, "", true},
        {2931, 0, 2910, "G0", true},
        {2931, 0, 2910, "5", false}, // one digit is the byte 05
        {2947, 2935, 2941, "10.0.0", true},
        {2947, 2935, 2941, "10.0.0:8080", true},
        {2947, 2935, 2941, "", true},
        {2947, 2935, 2941, "monitor.school.lan:8080", false},
        {2962, 2951, 2957, "10.0.0", true},
        {2962, 2951, 2957, "", true},
        {2962, 2951, 2957, "10.0.0.200", false},
    };
    CStatusLine status(m_pPage.get());
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nBox << " \"" << c.pszText << '"');
        Show();
        m_vAgentCalls.clear();
        status.m_strLast.clear();
        const std::vector<uint8_t> vBefore = Record(0x0020, 29);
        const std::vector<uint8_t> vManagers = Record(0x0202, 0xE2);
        if (c.nEnable != 0)
            Click(c.nEnable);
        auto* pBox = Get<QLineEdit>(c.nBox);
        pBox->clear();
        QTest::keyClicks(pBox, QString::fromLatin1(c.pszText));
        ASSERT_EQ(pBox->text(), QString::fromLatin1(c.pszText));
        Click(c.nApply);
        QCoreApplication::processEvents();
        if (!c.bRefused)
        {
            EXPECT_EQ(TakeSent().size(), 1u);
            EXPECT_FALSE(RefusedText::IsMarked(pBox));
            continue;
        }
        EXPECT_TRUE(TakeSent().empty());
        EXPECT_EQ(Record(0x0020, 29), vBefore);
        EXPECT_EQ(Record(0x0202, 0xE2), vManagers);
        EXPECT_TRUE(m_vAgentCalls.empty()) << "LUMOR.ini stays as it is";
        EXPECT_TRUE(RefusedText::IsMarked(pBox));
        EXPECT_FALSE(pBox->toolTip().isEmpty());
        EXPECT_TRUE(status.m_strLast.endsWith(pBox->toolTip())) << status.m_strLast.toStdString();
        EXPECT_EQ(pBox->text(), QString::fromLatin1(c.pszText)) << "kept for correcting";
        EXPECT_TRUE(pBox->hasFocus());
    }
}

// A refused box says so until its text reads; the record's fill clears the mark.
TEST_F(NetworkPage, ARefusedAddressIsClearedOnceItReads)
{
    Show();
    auto* pIp = Get<QLineEdit>(2919);
    pIp->clear();
    QTest::keyClicks(pIp, QStringLiteral("10.0.0"));
    Click(2931);
    ASSERT_TRUE(RefusedText::IsMarked(pIp));
    QTest::keyClicks(pIp, QStringLiteral(".7"));
    EXPECT_FALSE(RefusedText::IsMarked(pIp));
    Click(2931);
    ASSERT_EQ(TakeSent().size(), 1u);
    EXPECT_EQ(Record(0x0027, 4), (std::vector<uint8_t>{10, 0, 0, 7}));

    pIp->clear();
    Click(2931);
    ASSERT_TRUE(RefusedText::IsMarked(pIp));
    Show();
    EXPECT_FALSE(RefusedText::IsMarked(pIp));
    EXPECT_EQ(Text(2919), QStringLiteral("10.0.0.7"));
}
} // namespace
