// The update page in the running utility against the stand-in controller on loopback: the
// upload arrives byte for byte, survives the controller's repeat and odd requests, reports the
// controller's failures; the factory-data lamp follows the controller's status report.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "link/SerialPort.h"
#include "protocol/KordexFunc.h"
#include "tests/support/TestZip.h"
#include "tests/utility/test_pages_support.h"
#include "tests/utility/test_shell_support.h"
#include "tools/kordex-sim/KordexSim.h"
#include "utility/controls/MsgBox.h"
#include "utility/controls/StateLamp.h"
#include "utility/pages/maintenance/TabPageUPDATE.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainForm.h"
#include "utility/shell/MainFrm.h"

namespace
{
// Drives the firmware update page of the running utility against a simulated controller. SetUp
// connects and opens the page. Each test then sets the simulator's faults if it needs them,
// presses the page's buttons and polls until a message key is recorded or a control changes state.
// The results are checked on both sides, in the page's widgets and in what the simulator holds.
// Faults must be set before the upload starts, and the recorded messages pile up until they are
// cleared.
class UpdatePageOnSim : public CShellTest
{
protected:
    void SetUp() override
    {
        CShellTest::SetUp();
        StartAppOn(StartSim());
        ASSERT_TRUE(QTest::qWaitFor(
            [this]
            {
                return Func().IsReady() && Page()->IsLoaded() &&
                       Get<QWidget>(10009)->isEnabled();
            },
            10000));
        Form().Tabs()->setCurrentIndex(CMainForm::TAB_UPDATE);
        // Cleared last, so the log starts without the traffic of the connection.
        Sim().ClearLog();
    }
    CTabPageUPDATE* Page()
    {
        return qobject_cast<CTabPageUPDATE*>(Form().Page(CMainForm::TAB_UPDATE));
    }
    // Controls are named by their decimal id, so 10009 is looked up as "10009"; a missing id or a
    // wrong type gives null.
    template <typename T> T* Get(int nId) { return Page()->findChild<T*>(QString::number(nId)); }
    // A failed ASSERT leaves only this helper, and the calling test runs on. The enabled check
    // matters because Qt ignores click() on a disabled button, which would otherwise show up only
    // as a later timeout.
    void Click(int nId)
    {
        auto* pButton = Get<QAbstractButton>(nId);
        ASSERT_NE(pButton, nullptr);
        ASSERT_TRUE(pButton->isEnabled()) << nId;
        pButton->click();
    }
    // The file name is queued before 10009 is clicked, since that click asks for it. Nothing is
    // awaited between the two clicks, so the first must have enabled 10010 by the time it returns.
    void Upload(const std::vector<uint8_t>& vImage)
    {
        const std::string strPath = m_tmp.filePath("fw.zip").toStdString();
        ASSERT_TRUE(WriteTestZip(strPath, {{"ORVENT.KORDEX_v2.5.12.0.bin", vImage, true}}));
        CMsgBox::SetNextFileName(QString::fromStdString(strPath));
        Click(10009);
        Click(10010);
    }
    // Looks through everything recorded since the last clear, not just the newest message.
    bool Shown(const char* pszKey)
    {
        for (const CMsgBox::stSHOWN& shown : CMsgBox::Shown())
            if (shown.strKey == QLatin1String(pszKey))
                return true;
        return false;
    }
    // Qt events are processed during the wait, so the upload can go on. A key that is already
    // recorded ends the wait at once.
    bool WaitShown(const char* pszKey)
    {
        return QTest::qWaitFor([&] { return Shown(pszKey); }, 20000);
    }

};

TEST_F(UpdatePageOnSim, ImageArrivesByteForByteDespiteTheControllersFaults)
{
    struct stCASE
    {
        const char* pszName;
        stSIMFWFAULTS stFaults;
        size_t nBytes;
    };
    stSIMFWFAULTS stRepeat;
    stRepeat.nRepeatAt = 256;
    // Five is the most these tests expect an upload to survive; the next test shows six ending it.
    stRepeat.nRepeat = 5;
    stSIMFWFAULTS stBackward;
    stBackward.nOddAt = 512;
    // At 512 the simulator asks for 256 again, an offset it has already passed.
    stBackward.dwOddOffset = 256;
    stSIMFWFAULTS stUnaligned;
    stUnaligned.nOddAt = 256;
    // 300 is 256 + 44, so the request falls on no multiple of 256.
    stUnaligned.dwOddOffset = 300;
    const stCASE aCases[] = {
        {"plain, 1000 bytes", {}, 1000},
        {"five repeats of one block", stRepeat, 1000},
        {"a backward request", stBackward, 1000},
        {"an unaligned request", stUnaligned, 1000},
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        if (!Func().IsReady())
        {
            // The last upload closed the link: connect again.
            ASSERT_TRUE(QTest::qWaitFor([this] { return !Form().Link().IsClosing(); }, 10000));
            // The same button connects and disconnects, so it is pressed only once the old link
            // has finished closing.
            Form().OnConnectButton();
            ASSERT_TRUE(QTest::qWaitFor(
                [this] { return Func().IsReady() && Get<QWidget>(10009)->isEnabled(); },
                10000));
            Form().Tabs()->setCurrentIndex(CMainForm::TAB_UPDATE);
        }
        Sim().SetFirmwareFaults(c.stFaults);
        // Without this, the completed message of the previous case would satisfy the wait below at
        // once.
        CMsgBox::ClearShown();
        // The plain and faulty cases send the same 1000 bytes, so equal contents alone could be
        // left over from an earlier case; the count going up by one proves a new arrival.
        const int nImages = Sim().FirmwareImages();
        const std::vector<uint8_t> vImage = PatternBytes(c.nBytes, 11);
        Upload(vImage);
        ASSERT_TRUE(WaitShown("IDS_FWMSG_UPLOAD_COMPLETED"));
        EXPECT_EQ(Sim().FirmwareImages(), nImages + 1);
        EXPECT_EQ(Sim().FirmwareImage(), vImage);
        EXPECT_FALSE(Shown("IDS_FWMSG_UPLOAD_FAILED"));
        // The controller restarts with the new firmware: the link is closed.
        EXPECT_FALSE(Func().IsReady());
    }
}

TEST_F(UpdatePageOnSim, SixRepeatsEndTheUploadWithAMessage)
{
    stSIMFWFAULTS st;
    st.nRepeatAt = 256;
    st.nRepeat = 6;
    Sim().SetFirmwareFaults(st);
    Upload(PatternBytes(1000, 3));
    ASSERT_TRUE(WaitShown("IDS_FWMSG_UPLOAD_STOPPED"));
    EXPECT_EQ(Sim().FirmwareImages(), 0);
    EXPECT_FALSE(Page()->IsUploading());
    EXPECT_TRUE(Get<QWidget>(10010)->isEnabled());
    EXPECT_TRUE(Func().IsReady());
    // The controller takes it the next time.
    Sim().SetFirmwareFaults({});
    // Only the upload button is pressed: the page still holds the file chosen before the stop.
    Click(10010);
    ASSERT_TRUE(WaitShown("IDS_FWMSG_UPLOAD_COMPLETED"));
    EXPECT_EQ(Sim().FirmwareImage(), PatternBytes(1000, 3));
}

TEST_F(UpdatePageOnSim, FailedFinishIsReportedAndTheLinkStays)
{
    stSIMFWFAULTS st;
    st.byFinishStatus = 1;
    Sim().SetFirmwareFaults(st);
    Upload(PatternBytes(700, 5));
    ASSERT_TRUE(WaitShown("IDS_FWMSG_UPLOAD_FAILED"));
    // Checked after the failure message has come, when the outcome is settled.
    EXPECT_FALSE(Shown("IDS_FWMSG_UPLOAD_COMPLETED"));
    EXPECT_TRUE(Func().IsReady());
    EXPECT_TRUE(Get<QWidget>(10010)->isEnabled());
}

TEST_F(UpdatePageOnSim, LampFollowsTheStatusReportAfterFactoryData)
{
    auto* pLamp = Get<CStateLamp>(22710);
    ASSERT_NE(pLamp, nullptr);
    EXPECT_FALSE(pLamp->IsOn());
    Click(10016);
    // The lamp is polled because it follows the controller's report, not the click itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pLamp->IsOn(); }, 5000));
    EXPECT_TRUE(Sim().HasUserFactoryData());
    EXPECT_TRUE(Get<QWidget>(10017)->isEnabled());
    EXPECT_TRUE(Shown("IDS_MSG_FACTORYDATA_SUCCESS"));
    Click(10017);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pLamp->IsOn(); }, 5000));
    // 10018 is usable only while user factory data exists, so it goes off together with the lamp.
    EXPECT_FALSE(Get<QWidget>(10018)->isEnabled());
}

TEST_F(UpdatePageOnSim, ShipmentStateIsAskedAndTheConfigurationReadAgain)
{
    // A setting the shipment state takes back, and user factory data so the button is enabled.
    ASSERT_TRUE(Sim().WriteRegisters(0x0070, {0x0B}));
    Click(10016);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Get<QWidget>(10018)->isEnabled(); }, 5000));
    Form().OnConnectButton(); // reconnect so the page's record holds 0x0B
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Form().Link().IsClosing(); }, 10000));
    Form().OnConnectButton();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return Func().IsReady() && Get<QWidget>(10018)->isEnabled(); }, 10000));
    // Proves the page really starts from 0x0B; otherwise the final wait could pass on a value that
    // never changed.
    ASSERT_EQ(Get<QComboBox>(2522)->currentData().toInt(), 0x0B);

    // Queued before the click, which asks for confirmation.
    CMsgBox::SetNextAnswer(QMessageBox::Yes);
    Click(10018);
    const int nFactoryBaud = CKordexSim::FactoryRegisters()[0x0070];
    // If the factory value were 0x0B too, the wait below would prove nothing.
    ASSERT_NE(nFactoryBaud, 0x0B);
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            return Func().IsReady() &&
                   Get<QComboBox>(2522)->currentData().toInt() == nFactoryBaud;
        },
        10000));
    // The shipment state drops the user factory data as well as the changed setting.
    EXPECT_FALSE(Sim().HasUserFactoryData());
}
} // namespace
