// The connection flow of the main form against the simulator: typed addresses, list entries,
// "/ip=", the serial search over a pseudo-terminal, status texts and progress, the ready and
// firmware-only states, a lost link, an unknown address, factory reset and the clock.

#include <algorithm>
#include <cerrno>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "tests/utility/test_shell_support.h"
#include "utility/pages/TabPage.h"

namespace
{
struct stSTATUS
{
    QString strText;
    QColor clr;
};

// Every text the status line showed, in order.
class CStatusLog
{
public:
    explicit CStatusLog(CMainForm& form)
    {
        QObject::connect(&form, &CMainForm::StatusChanged,
                         [this](const QString& strText, const QColor& clr) {
                             m_vLog.push_back({strText, clr});
                         });
    }
    bool Saw(const QString& strText) const
    {
        return std::any_of(m_vLog.begin(), m_vLog.end(),
                           [&](const stSTATUS& s) { return s.strText == strText; });
    }
    std::vector<stSTATUS> m_vLog;
};

bool SawFrame(const CKordexSim& sim, const std::vector<uint8_t>& vStart)
{
    for (const stSIMFRAME& frame : sim.ReceivedFrames())
        if (frame.vFrame.size() >= vStart.size() &&
            std::equal(vStart.begin(), vStart.end(), frame.vFrame.begin()))
            return true;
    return false;
}
} // namespace

class ShellConnect : public CShellTest
{
};

TEST_F(ShellConnect, TypedAddressShowsProgressAndGetsReady)
{
    CKordexSim& sim = StartSim();
    CMainForm& form = StartApp();
    CStatusLog log(form);
    // Before any controller: pages and the three buttons are off.
    EXPECT_FALSE(form.Tabs()->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(CMainForm::IDC_EXPORT)->isEnabled());

    ConnectTyped(Address(sim));
    ASSERT_TRUE(WaitReady());

    // Korean is the saved choice by default, so the texts are the Korean file's.
    const QString strSearch = LangText::Text("IDS_MSG_TCPSEARCH");
    const QString strConnected = LangText::Text("IDS_MSG_TCPCONNECTION");
    ASSERT_FALSE(strSearch.isEmpty());
    EXPECT_TRUE(log.Saw(strSearch));
    EXPECT_TRUE(log.Saw(strConnected));
    int nLastPercent = -1;
    int nSteps = 0;
    for (const stSTATUS& status : log.m_vLog)
    {
        if (!status.strText.startsWith(strConnected + QStringLiteral(" [")))
            continue;
        EXPECT_EQ(status.clr, QColor(0, 0, 153));
        const int nPercent = status.strText.section(QLatin1Char('['), -1).chopped(2).toInt();
        EXPECT_GE(nPercent, nLastPercent);
        nLastPercent = nPercent;
        ++nSteps;
    }
    EXPECT_EQ(nSteps, g_nReadAllEntries);
    EXPECT_EQ(nLastPercent, 98);
    EXPECT_TRUE(form.StatusText().isEmpty());

    // Ready: pages, buttons, tab 0 with its controls; the list stays locked while connected.
    EXPECT_TRUE(form.Tabs()->isEnabled());
    EXPECT_EQ(form.Tabs()->currentIndex(), CMainForm::TAB_STARTUP);
    for (int nId : {CMainForm::IDC_EXPORT, CMainForm::IDC_IMPORT, CMainForm::IDC_FACTORYRESET})
        EXPECT_TRUE(Control<QPushButton>(nId)->isEnabled()) << nId;
    EXPECT_FALSE(Control<QComboBox>(CMainForm::IDC_CONTROLLERS)->isEnabled());
    for (int nTab = 0; nTab < CMainForm::TAB_COUNT; ++nTab)
        EXPECT_TRUE(form.Tabs()->isTabVisible(nTab)) << nTab;
    // The typed address became an entry of the list.
    EXPECT_GE(form.Controllers()->findText(Address(sim)), 0);

    // Disconnect: the frame goes out, the form is idle again with the message.
    sim.ClearLog();
    Click(CMainForm::IDC_CONNECT);
    EXPECT_FALSE(Func().IsReady());
    EXPECT_EQ(form.StatusText(), LangText::Text("IDS_MSG_DISCONNECT"));
    EXPECT_TRUE(form.StatusTimer().isActive());
    EXPECT_EQ(form.StatusTimer().interval(), 2000);
    EXPECT_FALSE(form.Tabs()->isEnabled());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(SawFrame(sim, {0xFA, 0x13, 0x50, 0x00}));
    EXPECT_TRUE(Control<QComboBox>(CMainForm::IDC_CONTROLLERS)->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(CMainForm::IDC_CONNECT)->isEnabled());
}

TEST_F(ShellConnect, ListEntriesFromTheControllerFile)
{
    CKordexSim& sim = StartSim();
    const QByteArray byFile = "Building,Room,Address\r\nHall,101," + Address(sim).toLatin1() +
                              "\r\nHall,102,127.0.0.1:9\r\n";
    WriteControllerList(byFile);
    CMainForm& form = StartApp();
    QComboBox* pList = form.Controllers();
    const QString strEntry = QStringLiteral("[Hall::101] ") + Address(sim);
    ASSERT_EQ(pList->itemText(0), QStringLiteral("SERIAL"));
    const int nEntry = pList->findText(strEntry);
    ASSERT_GE(nEntry, 1);
    EXPECT_EQ(pList->itemText(nEntry + 1), QStringLiteral("[Hall::102] 127.0.0.1:9"));

    // A chosen entry connects to the address after its last space.
    pList->setCurrentIndex(nEntry);
    Click(CMainForm::IDC_CONNECT);
    ASSERT_TRUE(WaitReady());
    Click(CMainForm::IDC_CONNECT);
    ASSERT_TRUE(WaitIdle());

    // Typing the address of an entry picks the entry, though others follow it.
    const int nCount = pList->count();
    ConnectTyped(Address(sim));
    EXPECT_EQ(pList->currentIndex(), nEntry);
    EXPECT_EQ(pList->count(), nCount);
    ASSERT_TRUE(WaitReady());
}

// Installed as prefix/bin/kordex: the language files come from prefix/share/kordex and the
// controller list from the data folder, unless a list lies beside the program.
TEST_F(ShellConnect, InstalledLayoutFindsItsFiles)
{
    const QString strPrefix = m_tmp.filePath(QStringLiteral("usr"));
    ASSERT_TRUE(QDir().mkpath(strPrefix + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(strPrefix + QStringLiteral("/share/kordex")));
    ASSERT_TRUE(QDir(m_strProgram).rename(QStringLiteral("language"),
                                          strPrefix + QStringLiteral("/share/kordex/language")));
    m_strProgram = strPrefix + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(m_strData));
    QFile fileData(m_strData + QStringLiteral("/ORVENT-LIST.csv"));
    ASSERT_TRUE(fileData.open(QIODevice::WriteOnly));
    fileData.write("Building,Room,Address\r\nHall,201,127.0.0.1:9\r\n");
    fileData.close();

    CMainForm& form = StartApp();
    EXPECT_EQ(m_pApp->FilesFolder(), strPrefix + QStringLiteral("/share/kordex"));
    EXPECT_GE(form.Languages()->findText(QStringLiteral("English")), 0);
    EXPECT_GE(form.Languages()->findText(QStringLiteral("Korean")), 0);
    EXPECT_GE(form.Controllers()->findText(QStringLiteral("[Hall::201] 127.0.0.1:9")), 0);
    m_pApp.reset();

    WriteControllerList("Building,Room,Address\r\nHall,301,127.0.0.1:9\r\n");
    CMainForm& formBeside = StartApp();
    // The list beside the program comes first; the user's own list in the data folder follows.
    const int nBeside = formBeside.Controllers()->findText(QStringLiteral("[Hall::301] 127.0.0.1:9"));
    const int nOwn = formBeside.Controllers()->findText(QStringLiteral("[Hall::201] 127.0.0.1:9"));
    EXPECT_GE(nBeside, 0);
    EXPECT_GT(nOwn, nBeside);
}

TEST_F(ShellConnect, IpSwitchConnectsAtStart)
{
    CKordexSim& sim = StartSim();
    CMainForm& form = StartApp({"connect/IP=" + Address(sim).toStdString()});
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(form.Controllers()->currentText(), Address(sim));
}

TEST_F(ShellConnect, FirmwareOneShowsOnlyTheUpdateTab)
{
    stSIMOPTIONS options;
    options.stIdent.abyFwVersion = {1, 9, 0, 0};
    CKordexSim& sim = StartSim(options);
    CMainForm& form = StartApp();
    bool bFirmwareOnly = false;
    QObject::connect(&form, &CMainForm::ControllerReady, [&](bool b) { bFirmwareOnly = b; });
    ConnectTyped(Address(sim));
    ASSERT_TRUE(WaitReady());
    EXPECT_TRUE(bFirmwareOnly);
    for (int nTab = 0; nTab < CMainForm::TAB_COUNT; ++nTab)
        EXPECT_EQ(form.Tabs()->isTabVisible(nTab), nTab >= CMainForm::TAB_UPDATE) << nTab;
    EXPECT_EQ(form.Tabs()->currentIndex(), CMainForm::TAB_UPDATE);
    // No configuration was read.
    const auto vCommands = sim.ReceivedCommands();
    EXPECT_EQ(std::count(vCommands.begin(), vCommands.end(), 0x0A), 0);
}

TEST_F(ShellConnect, LostLinkClosesWithTheMessage)
{
    CKordexSim& sim = StartSim();
    CMainForm& form = StartApp();
    ConnectTyped(Address(sim));
    ASSERT_TRUE(WaitReady());
    bool bLost = false;
    QObject::connect(&form, &CMainForm::LinkEnded,
                     [&](CMainForm::ELinkEnd e) { bLost = e == CMainForm::ELinkEnd::Lost; });
    CStatusLog log(form);

    const QString strAddress = Address(sim);
    sim.Stop();
    // A command that goes unanswered three times ends the link (sooner than the keep-alive);
    // a read-again that was running then counts as a ready controller's.
    CMsgBox::SetNextAnswer(QMessageBox::Yes);
    Click(CMainForm::IDC_FACTORYRESET);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bLost; }, 6000));
    EXPECT_TRUE(log.Saw(LangText::Text("IDS_MSG_DISCONNECT")));
    EXPECT_FALSE(Func().IsReady());
    EXPECT_FALSE(form.Tabs()->isEnabled());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Control<QComboBox>(CMainForm::IDC_CONTROLLERS)->isEnabled());
    // The read-again the reset started ended with the link, without its "done" message.
    EXPECT_FALSE(form.IsRereading());

    // The lost link stays on the indicator after the message is cleared, until the next
    // connection attempt.
    QLabel* pState = Control<QLabel>(CMainForm::IDC_LINKSTATE);
    ASSERT_NE(pState, nullptr);
    form.ClearStatus(); // as the status line's timer does
    EXPECT_EQ(form.LinkState(), CMainForm::ELinkState::Lost);
    EXPECT_TRUE(pState->text().contains(form.LinkStateText()));
    EXPECT_TRUE(pState->text().contains(strAddress));
    ConnectTyped(strAddress);
    EXPECT_EQ(form.LinkState(), CMainForm::ELinkState::Searching);
}

TEST_F(ShellConnect, EnterInTheAddressConnectsAndTheIndicatorFollows)
{
    CKordexSim& sim = StartSim();
    CMainForm& form = StartApp();
    EXPECT_EQ(form.LinkState(), CMainForm::ELinkState::Idle);
    std::vector<CMainForm::ELinkState> vStates;
    QObject::connect(&form, &CMainForm::StatusChanged,
                     [&] { vStates.push_back(form.LinkState()); });
    form.Controllers()->setEditText(Address(sim));
    QTest::keyClick(form.Controllers()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(form.LinkState(), CMainForm::ELinkState::Searching);
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(form.LinkState(), CMainForm::ELinkState::Ready);
    // "Reading" was shown while the progress ran, never "ready" before the end.
    EXPECT_NE(std::find(vStates.begin(), vStates.end(), CMainForm::ELinkState::Reading),
              vStates.end());
    EXPECT_TRUE(Control<QLabel>(CMainForm::IDC_LINKSTATE)->text().contains(Address(sim)));

    // A language switch makes the indicator again, its place included, in the new language.
    for (const char* pszLanguage : {"English", "Korean", "English"})
    {
        form.Languages()->setCurrentIndex(form.Languages()->findText(QLatin1String(pszLanguage)));
        const QString strExpected = LangText::Format(
            "IDS_LINK_READY", LangText::Format("IDS_LINK_NETWORK", Address(sim)));
        EXPECT_TRUE(Control<QLabel>(CMainForm::IDC_LINKSTATE)->text().contains(strExpected))
            << pszLanguage << ": "
            << Control<QLabel>(CMainForm::IDC_LINKSTATE)->text().toStdString();
    }

    // A manual disconnect is not a lost link.
    Click(CMainForm::IDC_CONNECT);
    EXPECT_EQ(form.LinkState(), CMainForm::ELinkState::Idle);
    ASSERT_TRUE(WaitIdle());
}

TEST_F(ShellConnect, UnusableAddressesGetAMessage)
{
    CMainForm& form = StartApp();
    // Addresses without a host, with a port out of 1..65535 or not a number (no name server is
    // asked for any of them).
    for (const char* pszText : {":7000", "127.0.0.1:70000", "127.0.0.1:0", "127.0.0.1:x"})
    {
        CMsgBox::ClearShown();
        ConnectTyped(QString::fromLatin1(pszText));
        EXPECT_FALSE(form.Link().HasLink()) << pszText;
        EXPECT_TRUE(form.Controllers()->isEnabled()) << pszText;
        ASSERT_EQ(CMsgBox::Shown().size(), 1) << pszText;
        EXPECT_TRUE(CMsgBox::Shown().front().strBody.contains(QLatin1String(pszText))) << pszText;
        EXPECT_FALSE(CMsgBox::Shown().front().strCaption.isEmpty());
    }
}

TEST_F(ShellConnect, SerialPortWithoutPermissionIsNamed)
{
    CKordexSim& sim = StartSim();
    const std::string strPty = sim.StartPty();
    ASSERT_FALSE(strPty.empty());
    CSerialPort::SetPortSource({false, {strPty}});
    // The tests run with rights that are never refused: the refusal comes through the seam.
    const auto fnSaved = CFormLink::s_fnSerialAccess;
    CFormLink::s_fnSerialAccess = [](const std::string&) { return EACCES; };
    CMainForm& form = StartApp();
    for (const QString& strChoice : {QStringLiteral("SERIAL"), QString::fromStdString(strPty)})
    {
        CMsgBox::ClearShown();
        ConnectTyped(strChoice);
        EXPECT_FALSE(form.Link().HasLink());
        ASSERT_EQ(CMsgBox::Shown().size(), 1);
        const QString strBody = CMsgBox::Shown().front().strBody;
        EXPECT_TRUE(strBody.contains(QString::fromStdString(strPty))) << strBody.toStdString();
        EXPECT_TRUE(strBody.contains(QLatin1String("usermod -aG"))) << strBody.toStdString();
    }
    CFormLink::s_fnSerialAccess = fnSaved;
}

TEST_F(ShellConnect, UnknownAddressIsNotFound)
{
    // A port nobody serves: a simulator that has gone leaves its number free.
    int nPort = 0;
    {
        CKordexSim sim;
        nPort = sim.StartUdp("127.0.0.1", 0);
        sim.Stop();
    }
    CMainForm& form = StartApp();
    CStatusLog log(form);
    ConnectTyped(QStringLiteral("127.0.0.1:%1").arg(nPort));
    EXPECT_EQ(form.StatusText(), LangText::Text("IDS_MSG_TCPSEARCH"));
    EXPECT_FALSE(form.Controllers()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form.StatusText() == LangText::Text("IDS_MSG_TCPNOTFOUND"); }, 4000));
    EXPECT_EQ(form.StatusTimer().interval(), 2000);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(form.Controllers()->isEnabled());
    EXPECT_FALSE(form.Tabs()->isEnabled());
}

TEST_F(ShellConnect, TextsThatOpenNothing)
{
    CMainForm& form = StartApp();
    // COM numbers outside 1..255 are no port; addresses without a host or with a port out of
    // range open nothing (and ask no name server).
    for (const char* pszText : {"COM300", "COM0", ":7000", "127.0.0.1:70000"})
    {
        ConnectTyped(QString::fromLatin1(pszText));
        EXPECT_FALSE(form.Link().HasLink()) << pszText;
        EXPECT_TRUE(form.Controllers()->isEnabled()) << pszText;
        EXPECT_TRUE(form.StatusText().isEmpty()) << pszText;
    }
}

TEST_F(ShellConnect, FactoryResetAsksReadsAgainAndRefreshes)
{
    CKordexSim& sim = StartSim();
    // MODE #5 as a user left it: USB 1, audio 2, AUX on (the factory value is 0x01).
    sim.WriteRegisters(0x000C, {0x19});
    CMainForm& form = StartApp();
    ConnectTyped(Address(sim));
    ASSERT_TRUE(WaitReady());
    const auto Radio = [&](int nId) { return Form().findChild<QRadioButton*>(QString::number(nId)); };
    // Mode #5's audio radios are 3069..3071 (value 0..2), its USB radios 3103..3105.
    ASSERT_NE(Radio(3071), nullptr);
    EXPECT_TRUE(Radio(3071)->isChecked());

    // "No" leaves the controller alone.
    sim.ClearLog();
    CMsgBox::SetNextAnswer(QMessageBox::No);
    Click(CMainForm::IDC_FACTORYRESET);
    ASSERT_EQ(CMsgBox::Shown().size(), 1);
    EXPECT_EQ(CMsgBox::Shown().front().strKey, QStringLiteral("IDS_MSG_FACTORYRESET_ASK"));
    EXPECT_EQ(CMsgBox::Shown().front().eIcon, QMessageBox::Question);
    EXPECT_FALSE(form.IsRereading());
    EXPECT_TRUE(form.Tabs()->isEnabled());

    // "Yes": reset, then the pages are locked until the whole record is read again.
    CMsgBox::ClearShown();
    CMsgBox::SetNextAnswer(QMessageBox::Yes);
    Click(CMainForm::IDC_FACTORYRESET);
    EXPECT_TRUE(form.IsRereading());
    EXPECT_FALSE(form.Tabs()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return CMsgBox::Shown().size() == 2; }, 10000));
    EXPECT_EQ(CMsgBox::Shown().back().strKey, QStringLiteral("IDS_MSG_FACTORYRESET_DONE"));
    EXPECT_TRUE(SawFrame(sim, {0xFA, 0x13, 0x40, 0x03}));
    const auto vCommands = sim.ReceivedCommands();
    EXPECT_EQ(std::count(vCommands.begin(), vCommands.end(), 0x0A), g_nReadAllEntries);
    EXPECT_TRUE(form.Tabs()->isEnabled());
    EXPECT_EQ(form.LinkState(), CMainForm::ELinkState::Ready);
    EXPECT_TRUE(Radio(3069)->isChecked());
    EXPECT_TRUE(Radio(3104)->isChecked());

    // A later click writes its field onto the reset byte, not the old bits.
    QTest::mouseClick(Radio(3105), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.ReadRegisters(0x000C, 1)[0] == 0x02; }, 3000))
        << int(sim.ReadRegisters(0x000C, 1)[0]);
}

TEST_F(ShellConnect, FactoryDataMessage)
{
    CKordexSim& sim = StartSim();
    StartApp();
    ConnectTyped(Address(sim));
    ASSERT_TRUE(WaitReady());

    // Saving the user's factory data answers with the flag 0x10.
    Func().SystemCommand(KSYS_USERFACTORY_SAVE);
    ASSERT_TRUE(QTest::qWaitFor([] { return !CMsgBox::Shown().isEmpty(); }, 2000));
    EXPECT_EQ(CMsgBox::Shown().front().strKey, QStringLiteral("IDS_MSG_FACTORYDATA_SUCCESS"));
}

TEST_F(ShellConnect, SerialSearchOverATerminal)
{
    CKordexSim& sim = StartSim();
    const std::string strPty = sim.StartPty();
    ASSERT_FALSE(strPty.empty());
    CSerialPort::SetPortSource({false, {strPty}});
    CMainForm& form = StartApp();
    const QString strPath = QString::fromStdString(strPty);
    ASSERT_GE(form.Controllers()->findText(strPath), 1);
    CStatusLog log(form);

    // The automatic search finds it among the ports.
    form.Controllers()->setCurrentIndex(0);
    Click(CMainForm::IDC_CONNECT);
    EXPECT_EQ(form.StatusText(), LangText::Text("IDS_MSG_SEARCH"));
    ASSERT_TRUE(WaitReady(10000));
    EXPECT_TRUE(log.Saw(LangText::Text("IDS_MSG_CONNECT")));
    EXPECT_TRUE(form.Link().IsSerialAttached());

    // The port goes away under a ready link: closed as lost.
    sim.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Func().IsReady(); }, 5000));
    EXPECT_TRUE(log.Saw(LangText::Text("IDS_MSG_DISCONNECT")));
    ASSERT_TRUE(WaitIdle());
}

TEST_F(ShellConnect, PortsComingWhileOnTheNetworkOnlyRefreshTheList)
{
    CKordexSim& sim = StartSim();
    CKordexSim& other = StartSim();
    CMainForm& form = StartApp();
    ConnectTyped(Address(sim));
    ASSERT_TRUE(WaitReady());

    const std::string strPty = other.StartPty();
    ASSERT_FALSE(strPty.empty());
    CSerialPort::SetPortSource({false, {strPty}});
    m_pApp->Frame()->CheckSerialPorts();
    EXPECT_GE(form.Controllers()->findText(QString::fromStdString(strPty)), 1);
    // The ready network entry stays chosen and the link stays up.
    EXPECT_EQ(form.Controllers()->currentText(), Address(sim));
    EXPECT_TRUE(Func().IsReady());
}

TEST_F(ShellConnect, ClockTicksOnceASecond)
{
    CKordexSim& sim = StartSim();
    CMainForm& form = StartApp();
    ConnectTyped(Address(sim));
    ASSERT_TRUE(WaitReady());
    // The clock answer of the read-all starts the one-second tick.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.ClockTimer().isActive(); }, 2000));
    EXPECT_EQ(form.ClockTimer().interval(), 1000);
    form.ClockTimer().stop();

    stKORDEXCLOCK clock;
    clock.nYear = 2024;
    clock.nMonth = 12;
    clock.nDay = 31;
    clock.nDayOfWeek = 2;
    clock.nHour = 23;
    clock.nMinute = 59;
    clock.nSecond = 59;
    Func().StoreClock(clock);
    form.OnClockTick();
    const stKORDEXCLOCK next = Func().GetClock();
    EXPECT_EQ(next.nYear, 2025);
    EXPECT_EQ(next.nMonth, 1);
    EXPECT_EQ(next.nDay, 1);
    EXPECT_EQ(next.nDayOfWeek, 3); // a Wednesday
    EXPECT_EQ(next.nHour, 0);
    EXPECT_EQ(next.nMinute, 0);
    EXPECT_EQ(next.nSecond, 0);

    // A date that is no calendar date: the PC's time goes to the controller.
    clock.nMonth = 2;
    clock.nDay = 30;
    Func().StoreClock(clock);
    sim.ClearLog();
    form.OnClockTick();
    EXPECT_TRUE(sim.WaitForCommand(0x4D, 1, std::chrono::seconds(2)));

    // No valid clock: the tick stops.
    Func().StoreClock(stKORDEXCLOCK{});
    form.ClockTimer().start(1000);
    form.OnClockTick();
    EXPECT_FALSE(form.ClockTimer().isActive());
}

TEST_F(ShellConnect, VanishedPortClosesAReadySerialLink)
{
    CKordexSim& sim = StartSim();
    const std::string strPty = sim.StartPty();
    ASSERT_FALSE(strPty.empty());
    CSerialPort::SetPortSource({false, {strPty}});
    CMainForm& form = StartApp();
    ConnectTyped(QString::fromStdString(strPty));
    ASSERT_TRUE(WaitReady(10000));

    // The port watch no longer lists it (the adapter was pulled): the list is refilled and the
    // ready link closed, as the connect button closes it.
    CSerialPort::SetPortSource({false, {}});
    m_pApp->Frame()->CheckSerialPorts();
    EXPECT_EQ(form.Controllers()->findText(QString::fromStdString(strPty)), -1);
    EXPECT_FALSE(Func().IsReady());
    EXPECT_EQ(form.StatusText(), LangText::Text("IDS_MSG_DISCONNECT"));
    ASSERT_TRUE(WaitIdle());
}
