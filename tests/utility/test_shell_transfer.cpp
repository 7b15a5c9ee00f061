// Export and import of the whole configuration through the main form's buttons, the scripted
// export in-process and as the program, languages and their keys, and the agent hand-over.

#include <algorithm>
#include <cstring>
#include <atomic>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "common/AdapterList.h"
#include "common/IniFile.h"
#include "common/InstanceName.h"
#include "protocol/ConfigFile.h"
#include "protocol/ProjectorSlots.h"
#include "protocol/catalog/FieldCatalog.h"
#include "tests/support/SilentPort.h"
#include "tests/utility/test_shell_support.h"
#include "utility/pages/TabPage.h"
#include "utility/shell/ConfigTransfer.h"
#include "utility/shell/LumorAgent.h"
#include "utility/shell/ScriptExport.h"

namespace
{
// Register bytes the export carries (the 17 blocks), from the simulator.
std::vector<uint8_t> ExportedBytes(const CKordexSim& sim, bool bNetwork)
{
    // The blocks are joined in the order ImportWrites lists them, so two results can be compared
    // byte for byte. Both sides must be read with the same bNetwork; otherwise the lists may
    // differ and the vectors no longer line up.
    std::vector<uint8_t> vBytes;
    for (const ConfigFile::stCONFIGWRITE& write : ConfigFile::ImportWrites(bNetwork))
    {
        const auto vPart = sim.ReadRegisters(write.wAddress, write.wCount);
        vBytes.insert(vBytes.end(), vPart.begin(), vPart.end());
    }
    return vBytes;
}

// Finds a write (command 0x0B) whose block begins exactly at wAddress. The address lies low byte
// first in frame bytes 3 and 4, so 0x0020 is looked for as 0x20, 0x00. A write that starts earlier
// and merely covers the address is not found, so callers must pass the start of a block.
bool SawWriteAt(const CKordexSim& sim, uint16_t wAddress)
{
    for (const stSIMFRAME& frame : sim.ReceivedFrames())
        if (frame.Command() == 0x0B && frame.vFrame.size() > 5 &&
            frame.vFrame[3] == (wAddress & 0xFF) && frame.vFrame[4] == (wAddress >> 8))
            return true;
    return false;
}
} // namespace

// Steps shared by the export and import tests. Connect and Disconnect press the same button, which
// acts by the form's present state, so the two must alternate: moving from one simulator to
// another needs a Disconnect in between.
class ShellTransfer : public CShellTest
{
protected:
    // Connects the form to a simulator by typed address and waits until ready.
    void Connect(CKordexSim& sim)
    {
        // An ASSERT that fails in a void helper leaves the helper but not the test that called it;
        // the failure is recorded and the test's next lines still run.
        ConnectTyped(Address(sim));
        ASSERT_TRUE(WaitReady());
    }
    void Disconnect()
    {
        // While a link is up, the connect button ends it. WaitIdle then waits until the form has
        // no link, so that the next Connect starts from rest.
        Click(CMainForm::IDC_CONNECT);
        ASSERT_TRUE(WaitIdle());
    }
    // Exports through the confirming reads and waits for the result (1 = written).
    int ExportNow(const QString& strFile, QString* pReason = nullptr)
    {
        // -1 stands for "no result yet" and lies outside the results of the export, 0 (refused)
        // and 1 (written). The wait below ends on the first value that is not negative.
        int nResult = -1;
        QString strReason;
        // The transfer object is a temporary and gone at the end of this statement, while the
        // result may come later, out of the event loop that qWaitFor runs.
        CConfigTransfer(Form()).StartExport(strFile, [&](int n, const QString& str)
                                            {
                                                nResult = n;
                                                strReason = str;
                                            });
        // A result of -1 (nothing came in time) fails the caller's check.
        (void)QTest::qWaitFor([&] { return nResult >= 0; }, 20000);
        // The reason is handed over for a failure as well, which is how a caller learns which
        // block could not be confirmed. After a timeout it is still empty.
        if (pReason != nullptr)
            *pReason = strReason;
        return nResult;
    }
    // Waits for the import's closing "apply" command (sent by a timer of the form).
    static bool WaitApply(const CKordexSim& sim)
    {
        // Command 0x40 alone does not mark the apply: polls use it too, with 0x00 in byte 3, where
        // the apply has 0x01. The log is searched from its start, so a test must call ClearLog
        // before the import, or an apply from earlier would end the wait at once.
        return QTest::qWaitFor(
            [&sim]
            {
                // The log is copied once per pass, so begin and end belong to the same sequence
                // even if further frames arrive during the search.
                const auto vLog = sim.ReceivedFrames();
                return std::any_of(vLog.begin(), vLog.end(),
                                   [](const stSIMFRAME& f) {
                                       return f.Command() == 0x40 && f.vFrame.size() > 3 &&
                                              f.vFrame[3] == 0x01;
                                   });
            },
            10000);
    }
};

TEST_F(ShellTransfer, ExportThenImportIntoASecondController)
{
    CKordexSim& source = StartSim();
    CKordexSim& target = StartSim();
    // Settings that differ from a new unit in every kind of block.
    source.WriteRegisters(0x0001, {0x0B});
    source.WriteRegisters(0x0020, {0x02, 0x11, 0x22, 0x33, 0x44, 0x55});
    source.WriteRegisters(0x0104, {0x21, 0x42});
    source.WriteRegisters(0x0402, {0x03});
    source.WriteRegisters(0x1F80, {0xDE, 0xAD, 0xBE, 0xEF});
    source.WriteRegisters(0x37FF, {0x5A});
    ASSERT_NE(ExportedBytes(source, true), ExportedBytes(target, true));

    CMainForm& form = StartApp();
    Connect(source);
    form.Tabs()->setCurrentIndex(2);
    const QString strFile = m_tmp.filePath(QStringLiteral("room 101"));
    CMsgBox::SetNextFileName(strFile);
    CMsgBox::ClearShown();
    Click(CMainForm::IDC_EXPORT);
    // The dialog proposed the data folder's export folder (made for it) and a name of the
    // controller and the day.
    const QString strFolder = m_strData + QStringLiteral("/export");
    EXPECT_TRUE(QFileInfo(strFolder).isDir());
    QString strName;
    {
        auto lock = Func().LockInfo();
        strName = QString::fromStdString(ConfigFile::DeviceNameUtf8(*Func().GetIdentity()));
    }
    EXPECT_EQ(CMsgBox::LastProposedName(),
              strFolder + QLatin1Char('/') +
                  CConfigTransfer::DefaultFileName(strName, QDate::currentDate(),
                                                   QStringLiteral("env")));
    // The default extension is the caption of the filter key.
    const QString strWritten = strFile + QStringLiteral(".env");
    // The file follows the confirming reads; done is said once the file and all 17 pictures
    // are there, naming the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !CMsgBox::Shown().isEmpty(); }, 20000));
    ASSERT_TRUE(QFileInfo::exists(strWritten));
    for (int n = 1; n <= CConfigTransfer::s_nPictures; ++n)
        EXPECT_TRUE(QFileInfo::exists(CConfigTransfer::PictureName(strWritten, n))) << n;
    ASSERT_EQ(CMsgBox::Shown().size(), 1);
    EXPECT_EQ(CMsgBox::Shown().front().strKey, QStringLiteral("IDS_MSG_EXPORT_DONE"));
    EXPECT_TRUE(CMsgBox::Shown().front().strBody.contains(strWritten));
    for (int n = 1; n <= CConfigTransfer::s_nPictures; ++n)
    {
        const QImage image(CConfigTransfer::PictureName(strWritten, n));
        EXPECT_FALSE(image.isNull()) << n;
        EXPECT_EQ(image.size(), form.size()) << n;
    }
    EXPECT_FALSE(QFileInfo::exists(CConfigTransfer::PictureName(strWritten, 18)));
    EXPECT_EQ(form.Tabs()->currentIndex(), 2);
    Disconnect();

    Connect(target);
    target.ClearLog();
    CMsgBox::ClearShown();
    CMsgBox::SetNextFileName(strWritten);
    CMsgBox::SetNextAnswer(QMessageBox::Yes);
    Click(CMainForm::IDC_IMPORT);
    // The pages are locked from the import on until the record is read back.
    EXPECT_TRUE(form.IsRereading());
    EXPECT_FALSE(form.Tabs()->isEnabled());
    ASSERT_TRUE(WaitApply(target));
    ASSERT_TRUE(QTest::qWaitFor([] { return CMsgBox::Shown().size() == 2; }, 10000));
    EXPECT_EQ(CMsgBox::Shown().front().strKey, QStringLiteral("IDC_MSG_ENVFILE_ETH"));
    EXPECT_EQ(CMsgBox::Shown().back().strKey, QStringLiteral("IDS_MSG_IMPORT_DONE"));
    EXPECT_EQ(ExportedBytes(target, true), ExportedBytes(source, true));
    // The pages show what the controller now holds: 0x0001 = 0x0B is beep on, start preset
    // #1 at power-on, front lamp off a minute after system off.
    EXPECT_TRUE(form.Tabs()->isEnabled());
    // The read-back's progress does not stay on the status line.
    EXPECT_FALSE(form.StatusText().contains(QLatin1Char('%'))) << form.StatusText().toStdString();
    for (int nId : {3033, 3013, 3023})
        EXPECT_TRUE(Form().findChild<QAbstractButton*>(QString::number(nId))->isChecked()) << nId;
}

// The utility's import writes only the blocks that differ from what the controller holds, as
// kordexctl's does, and a file equal to the controller writes nothing and applies nothing.
TEST_F(ShellTransfer, ImportWritesOnlyWhatDiffers)
{
    // One simulator is both the source of the file and its destination. The first import therefore
    // finds no difference, and the second finds exactly the one made in between.
    CKordexSim& sim = StartSim();
    CMainForm& form = StartApp();
    Connect(sim);
    const QString strFile = m_tmp.filePath(QStringLiteral("same.env"));
    ASSERT_EQ(ExportNow(strFile), 1);
    // Collects the start addresses of the blocks written since the last ClearLog. Bytes 3 and 4
    // hold the address low byte first: 0x00 and 0x04 give 0x00 | 0x04 << 8 = 0x0400. As a set, it
    // counts a block once even if its frame was sent again.
    auto writes = [&sim]
    {
        std::set<int> setAddresses;
        for (const stSIMFRAME& frame : sim.ReceivedFrames())
            if (frame.Command() == 0x0B && frame.vFrame.size() > 5)
                setAddresses.insert(frame.vFrame[3] | frame.vFrame[4] << 8);
        return setAddresses;
    };
    // Runs one import to its end. The log is cleared first, so writes() speaks of this import
    // alone, and No keeps the network block out. The network question is recorded too, so waiting
    // for just any message could end too early; the wait looks for a last key beginning with
    // IDS_MSG_IMPORT. It then waits until the pages are unlocked, because the record is read back
    // before the next import may start.
    auto importAndWait = [&]
    {
        sim.ClearLog();
        CMsgBox::ClearShown();
        CMsgBox::SetNextFileName(strFile);
        CMsgBox::SetNextAnswer(QMessageBox::No);
        Click(CMainForm::IDC_IMPORT);
        return QTest::qWaitFor([] { return !CMsgBox::Shown().isEmpty() &&
                                           CMsgBox::Shown().back().strKey.startsWith(QLatin1String("IDS_MSG_IMPORT")); },
                               20000) &&
               QTest::qWaitFor([&form] { return form.Tabs()->isEnabled(); }, 10000);
    };

    ASSERT_TRUE(importAndWait());
    EXPECT_EQ(CMsgBox::Shown().back().strKey, QStringLiteral("IDS_MSG_IMPORT_DONE"));
    EXPECT_TRUE(writes().empty());

    // One setting changed behind the utility's back: its block alone goes out again.
    const std::vector<uint8_t> vExported = sim.ReadRegisters(0x0402, 1);
    // Flipping the lowest bit gives a different value whatever the register held; a fixed value
    // might happen to be equal. The change is made inside the simulator, so the utility gets no
    // word of it, and an import comparing with the record read at connection would miss it.
    sim.WriteRegisters(0x0402, {uint8_t(vExported[0] ^ 0x01)});
    ASSERT_TRUE(importAndWait());
    EXPECT_EQ(CMsgBox::Shown().back().strKey, QStringLiteral("IDS_MSG_IMPORT_DONE"));
    // The changed register is 0x0402, but the write is seen at 0x0400: what differs is sent as the
    // whole block that holds it, addressed by its start.
    EXPECT_EQ(writes(), std::set<int>{0x0400});
    EXPECT_EQ(sim.ReadRegisters(0x0402, 1), vExported);
}

// The import's read-back is confirmed like an export: a read answer whose top bit flipped on
// the way (the frame checksum lets it pass) is read again instead of being reported, and the
// pages show what the controller holds. Only what two reads agree on counts as a difference.
TEST_F(ShellTransfer, ImportReadBackIsConfirmed)
{
    CKordexSim& sim = StartSim();
    sim.WriteRegisters(0x0001, {0x0B});
    CMainForm& form = StartApp();
    Connect(sim);
    const QString strFile = m_tmp.filePath(QStringLiteral("flip.env"));
    ASSERT_EQ(ExportNow(strFile), 1);
    const struct
    {
        const char* pszWhat;
        bool bEveryReadBack; // else only the first answer of the read-back
        const char* pszMessage;
    } aCases[] = {
        {"one damaged answer", false, "IDS_MSG_IMPORT_DONE"},
        {"the same damage in every answer", true, "IDS_MSG_IMPORT_DIFFERS"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Changed behind the utility's back: the start-up block is written again.
        sim.WriteRegisters(0x0001, {0x01});
        // Answers to reads of 0x0000: the first is the read before the writes, the rest the
        // read-back; register 0x0001 is the answer's second data byte.
        std::atomic<int> nSeen{0};
        sim.SetTamper(
            [&](std::vector<uint8_t>& v)
            {
                if (v.size() <= 12 || v[2] != 0x8A || v[3] != 0x00 || v[4] != 0x00 || v[5] != 0x00 ||
                    v[6] != 0x00)
                    return;
                const int n = nSeen++;
                if (n == 1 || (n > 1 && c.bEveryReadBack))
                    v[10] ^= 0x80;
            });
        CMsgBox::ClearShown();
        CMsgBox::SetNextFileName(strFile);
        CMsgBox::SetNextAnswer(QMessageBox::No);
        Click(CMainForm::IDC_IMPORT);
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return !CMsgBox::Shown().isEmpty() &&
                        CMsgBox::Shown().back().strKey.startsWith(QLatin1String("IDS_MSG_IMPORT")); },
            20000));
        sim.SetTamper(nullptr);
        EXPECT_EQ(CMsgBox::Shown().back().strKey, QLatin1String(c.pszMessage));
        EXPECT_EQ(nSeen, 3) << "the damaged block was read again";
        EXPECT_EQ(sim.ReadRegisters(0x0001, 1), std::vector<uint8_t>{0x0B});
        EXPECT_TRUE(form.Tabs()->isEnabled());
        uint8_t byShown = 0;
        {
            auto lock = Func().LockInfo();
            byShown = *RegisterPtr(Func().GetConfig(), 0x0001);
        }
        if (!c.bEveryReadBack)
        {
            // 0x0B: beep on, start preset #1 at power-on, front lamp off a minute after
            // system off.
            EXPECT_EQ(byShown, 0x0B);
            for (int nId : {3033, 3013, 3023})
                EXPECT_TRUE(form.findChild<QAbstractButton*>(QString::number(nId))->isChecked())
                    << nId;
            continue;
        }
        // Two reads agreed on the damaged byte: that is what the controller says it holds.
        EXPECT_EQ(byShown, 0x8B);
        EXPECT_TRUE(CMsgBox::Shown().back().strBody.contains(
            QLatin1String(": written 0B, controller holds 8B")))
            << CMsgBox::Shown().back().strBody.toStdString();
    }
}

// While an import holds the pages, a read-again asked for elsewhere (a page after factory data)
// is not taken as done by the import's own reads: the whole record is read once the pages are
// released.
TEST_F(ShellTransfer, ReadAgainAskedDuringAHoldFollowsIt)
{
    CKordexSim& sim = StartSim();
    CMainForm& form = StartApp();
    Connect(sim);
    ASSERT_TRUE(form.HoldPages());
    EXPECT_TRUE(form.IsRereading());
    EXPECT_FALSE(form.Tabs()->isEnabled());
    EXPECT_FALSE(form.HoldPages());
    int nDone = -1;
    ASSERT_TRUE(form.RereadConfiguration([&nDone](bool bOk) { nDone = bOk ? 1 : 0; }));
    sim.ClearLog();
    QCoreApplication::processEvents();
    EXPECT_EQ(nDone, -1);
    EXPECT_FALSE(form.Tabs()->isEnabled());
    form.ReleasePages();
    ASSERT_TRUE(QTest::qWaitFor([&nDone] { return nDone >= 0; }, 10000));
    EXPECT_EQ(nDone, 1);
    const auto vCommands = sim.ReceivedCommands();
    EXPECT_EQ(std::count(vCommands.begin(), vCommands.end(), 0x0A), g_nReadAllEntries);
    EXPECT_TRUE(form.Tabs()->isEnabled());
    EXPECT_FALSE(form.IsRereading());
}

// Checks two helpers of the transfer without an application or a simulator, on records filled by
// hand.
TEST(ShellTransferUnits, DifferingRegistersAndDefaultName)
{
    // Both records start as zeros, so they differ in just the registers set below.
    stKORDEXCONFIG file{};
    stKORDEXCONFIG have{};
    *RegisterPtr(&have, 0x0001) = 0x19;
    *RegisterPtr(&file, 0x0001) = 0x01;
    *RegisterPtr(&have, 0x0020) = 0x02; // the network block counts only when it was written
    // 32 registers, 0x1000 to 0x101F, which makes more differences than the list may show.
    for (uint32_t a = 0x1000; a < 0x1020; ++a)
        *RegisterPtr(&have, a) = 0xFF;
    int nCount = 0;
    const QStringList vDiffs = CConfigTransfer::DifferingRegisters(file, have, false, &nCount);
    // One difference at 0x0001 and 32 from 0x1000 on make 33; the one at 0x0020 is left out
    // because the network flag is false. With the flag set below the count is 34. nCount is the
    // full number, while the returned list stops at s_nListedDiffs entries.
    EXPECT_EQ(nCount, 33);
    ASSERT_EQ(vDiffs.size(), CConfigTransfer::s_nListedDiffs);
    // Each register is named by the fields it holds, as kordexctl's import report does.
    EXPECT_TRUE(vDiffs.front().startsWith(QLatin1String("0x0001 startup."))) << vDiffs.front().toStdString();
    // The order of the arguments matters: the first record is what was written (01), the second is
    // what the controller holds (19).
    EXPECT_TRUE(vDiffs.front().endsWith(QLatin1String(": written 01, controller holds 19")));
    CConfigTransfer::DifferingRegisters(file, have, true, &nCount);
    EXPECT_EQ(nCount, 34);
    CConfigTransfer::DifferingRegisters(file, file, true, &nCount);
    EXPECT_EQ(nCount, 0);

    // A month and a day of one digit show that the date is padded with zeros: 7 March becomes
    // 2025-03-07. In the names below, a slash and a colon each turn into an underscore, an empty
    // name falls back to KORDEX, and a name of dots alone gets KORDEX in front, so that the file
    // name does not begin with a dot.
    const QDate date(2025, 3, 7);
    const struct
    {
        const char* pszName;
        const char* pszFile;
    } aCases[] = {
        {"KORDEX-2000", "KORDEX-2000 2025-03-07.env"},
        {"Hall/101:A", "Hall_101_A 2025-03-07.env"},
        {"", "KORDEX 2025-03-07.env"},
        {"..", "KORDEX.. 2025-03-07.env"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(CConfigTransfer::DefaultFileName(QString::fromUtf8(c.pszName), date,
                                                   QStringLiteral("env")),
                  QString::fromUtf8(c.pszFile))
            << c.pszName;
}

// The source differs from the target in one place inside the network block and one outside it.
// With the question answered No, the first must stay away from the target and the second must
// arrive.
TEST_F(ShellTransfer, NetworkBlockOnlyWithConsent)
{
    CKordexSim& source = StartSim();
    CKordexSim& target = StartSim();
    // 0x0026 to 0x0029 lie inside the 29 registers from 0x0020 to 0x003C that are compared below.
    source.WriteRegisters(0x0026, {10, 1, 2, 3});
    source.WriteRegisters(0x0003, {0x04});
    CMainForm& form = StartApp();
    (void)form;
    Connect(source);
    const QString strFile = m_tmp.filePath(QStringLiteral("net.env"));
    ASSERT_EQ(ExportNow(strFile), 1);
    Disconnect();

    Connect(target);
    // The target's own network settings, read before the import as the reference for "unchanged".
    const auto vNetwork = target.ReadRegisters(0x0020, 29);
    target.ClearLog();
    CMsgBox::SetNextFileName(strFile);
    CMsgBox::SetNextAnswer(QMessageBox::No);
    Click(CMainForm::IDC_IMPORT);
    // The apply command closes the import. Only after it has been seen does the missing write at
    // 0x0020 mean that the block was left out and not just late.
    ASSERT_TRUE(WaitApply(target));
    EXPECT_FALSE(SawWriteAt(target, 0x0020));
    EXPECT_EQ(target.ReadRegisters(0x0020, 29), vNetwork);
    // The question whose Yes can cut the link has No as its default button.
    const auto lstShown = CMsgBox::Shown();
    const auto itAsked = std::find_if(lstShown.begin(), lstShown.end(), [](const CMsgBox::stSHOWN& shown)
                                      { return shown.strKey == QLatin1String("IDC_MSG_ENVFILE_ETH"); });
    // Ends the test here if the question was never asked, because the next line dereferences the
    // iterator.
    ASSERT_NE(itAsked, lstShown.end());
    EXPECT_EQ(itAsked->eDefault, QMessageBox::No);
    // The counterpart to the checks above: the setting outside the network block did arrive, so
    // the import ran and left out just that block.
    EXPECT_EQ(target.ReadRegisters(0x0003, 1), std::vector<uint8_t>{0x04});
}

// On projector #1 controlled by infrared, the page's file buttons carry the learned codes from
// one controller to another: the codes land in the other controller's registers, and nothing
// else of its configuration is touched (no whole-configuration import).
TEST_F(ShellTransfer, InfraredProjectorFileCarriesItsCodesOnly)
{
    CKordexSim& source = StartSim();
    CKordexSim& target = StartSim();
    source.WriteRegisters(0x0003, {0x04});
    const std::vector<uint8_t> vTargetMode = target.ReadRegisters(0x0003, 1);
    std::vector<uint8_t> vCode(128, 0x5C);
    vCode[0] = 0x49;
    ASSERT_TRUE(source.WriteRegisters(ProjectorSlots::IrCodeAddress(3, 2), vCode));
    CMainForm& form = StartApp();
    const QString strFile = m_tmp.filePath(QStringLiteral("model-x ir.ini"));
    const stFIELD& port = *FieldCatalog::Find("projector1.port");
    auto press = [&](int nId)
    {
        auto* pButton =
            form.Page(CMainForm::TAB_PROJ1)->findChild<QPushButton*>(QString::number(nId));
        ASSERT_NE(pButton, nullptr);
        ASSERT_TRUE(pButton->isEnabled());
        QTest::mouseClick(pButton, Qt::LeftButton);
    };
    for (CKordexSim* pSim : {&source, &target})
    {
        Connect(*pSim);
        ASSERT_EQ(Func().WriteField(port, 0), 1); // infrared
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (pSim->ReadRegisters(port.wAddress, 1)[0] & 0x07) == 0; }, 5000));
        form.Tabs()->setCurrentIndex(CMainForm::TAB_PROJ1);
        form.Page(CMainForm::TAB_PROJ1)->Refresh();
        pSim->ClearLog();
        CMsgBox::SetNextFileName(strFile);
        press(pSim == &source ? 2708 : 2707);
        if (pSim == &source)
        {
            ASSERT_TRUE(QFileInfo::exists(strFile));
            Disconnect();
        }
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return target.ReadRegisters(ProjectorSlots::IrCodeAddress(3, 2), 128) == vCode; },
        5000));
    EXPECT_TRUE(CMsgBox::Shown().isEmpty());
    // Eight writes of a function's codes each, and nothing else: no import, no "apply".
    ASSERT_TRUE(target.WaitForCommand(0x0B, 8, std::chrono::milliseconds(5000)));
    std::vector<uint32_t> vWrites;
    for (const stSIMFRAME& frame : target.ReceivedFrames())
    {
        EXPECT_NE(frame.Command(), 0x40) << "no apply after the codes";
        if (frame.Command() == 0x0B)
            vWrites.push_back(uint32_t(frame.vFrame[3] | frame.vFrame[4] << 8));
    }
    std::vector<uint32_t> vExpected;
    for (int f = 1; f <= 8; ++f)
        vExpected.push_back(ProjectorSlots::IrCodeAddress(f, 0));
    EXPECT_EQ(vWrites, vExpected);
    EXPECT_EQ(target.ReadRegisters(0x0003, 1), vTargetMode);
    auto* pList = form.Page(CMainForm::TAB_PROJ1)->findChild<QTreeWidget*>(QStringLiteral("9003"));
    ASSERT_NE(pList, nullptr);
    EXPECT_FALSE(pList->topLevelItem(2)->text(4).isEmpty()) << "IR 3 of picture cut is held";
}

TEST_F(ShellTransfer, RefusedFilesWriteNothing)
{
    stSIMOPTIONS options;
    options.stIdent.strName = "OTHER-UNIT";
    CKordexSim& other = StartSim(options);
    CKordexSim& sim = StartSim();
    StartApp();
    Connect(other);
    const QString strOther = m_tmp.filePath(QStringLiteral("other.env"));
    ASSERT_EQ(ExportNow(strOther), 1);
    Disconnect();

    const QString strEmpty = m_tmp.filePath(QStringLiteral("empty.env"));
    QFile(strEmpty).open(QIODevice::WriteOnly);
    Connect(sim);
    // This controller's own file with CR-only line ends: not one line is a record.
    const QString strOwn = m_tmp.filePath(QStringLiteral("own.env"));
    const QString strCrOnly = m_tmp.filePath(QStringLiteral("cr-only.env"));
    ASSERT_EQ(ExportNow(strOwn), 1);
    {
        QFile own(strOwn);
        ASSERT_TRUE(own.open(QIODevice::ReadOnly));
        QFile cr(strCrOnly);
        ASSERT_TRUE(cr.open(QIODevice::WriteOnly));
        cr.write(own.readAll().replace('\n', QByteArray()));
    }
    // Bytes of no file the utility writes: said to be no configuration file at all, not one
    // of another controller.
    const QString strRandom = m_tmp.filePath(QStringLiteral("random.env"));
    {
        QFile random(strRandom);
        ASSERT_TRUE(random.open(QIODevice::WriteOnly));
        QByteArray byNoise;
        for (int i = 0; i < 4096; ++i)
            byNoise += char((i * 7919 + 13) % 251);
        random.write(byNoise);
    }
    const struct
    {
        QString strFile;
        const char* pszMessage;
    } aCases[] = {
        {strOther, "IDC_MSG_ENVFILE_ERROR"},
        {strEmpty, "IDS_MSG_ENVFILE_UNREADABLE"},
        {m_tmp.filePath(QStringLiteral("missing.env")), "IDS_MSG_ENVFILE_UNREADABLE"},
        {m_tmp.filePath(QStringLiteral(".")), "IDS_MSG_ENVFILE_UNREADABLE"},
        {strCrOnly, "IDS_MSG_ENVFILE_NORECORD"},
        {strRandom, "IDS_MSG_ENVFILE_NOTCONFIG"},
    };
    sim.ClearLog();
    CMsgBox::ClearShown();
    for (const auto& c : aCases)
    {
        CMsgBox::SetNextFileName(c.strFile);
        Click(CMainForm::IDC_IMPORT);
    }
    // A failed import schedules nothing: no read-again, which would carry the apply command.
    EXPECT_FALSE(Form().IsRereading());
    // Frames leave in order: once a status request sent now has arrived, whatever was queued
    // before it has arrived too.
    ASSERT_EQ(Func().RequestStatus(), 1);
    ASSERT_TRUE(sim.WaitForCommand(0x42, 1, std::chrono::seconds(5)));
    ASSERT_EQ(CMsgBox::Shown().size(), std::size(aCases));
    for (size_t i = 0; i < std::size(aCases); ++i)
    {
        EXPECT_EQ(CMsgBox::Shown()[i].strKey, QLatin1String(aCases[i].pszMessage)) << i;
        EXPECT_EQ(CMsgBox::Shown()[i].eIcon, QMessageBox::Critical) << i;
    }
    // Neither writes nor the apply command; keep-alive polls may pass.
    const auto vFrames = sim.ReceivedFrames();
    EXPECT_TRUE(std::none_of(vFrames.begin(), vFrames.end(),
                             [](const stSIMFRAME& f) {
                                 return f.Command() == 0x0B ||
                                        (f.Command() == 0x40 && f.vFrame[3] != 0x00);
                             }));
    // Cancelled dialogs do nothing either.
    CMsgBox::ClearShown();
    Click(CMainForm::IDC_IMPORT);
    Click(CMainForm::IDC_EXPORT);
    EXPECT_TRUE(CMsgBox::Shown().isEmpty());
}

// A page picture that cannot be written turns done into a warning naming it.
TEST_F(ShellTransfer, ExportWithAMissingPictureSaysSo)
{
    CKordexSim& sim = StartSim();
    StartApp();
    Connect(sim);
    const QString strFile = m_tmp.filePath(QStringLiteral("pictures.env"));
    // A folder where picture 5 belongs: the picture cannot be written.
    ASSERT_TRUE(QDir().mkpath(CConfigTransfer::PictureName(strFile, 5)));
    CMsgBox::SetNextFileName(strFile);
    CMsgBox::ClearShown();
    Click(CMainForm::IDC_EXPORT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !CMsgBox::Shown().isEmpty(); }, 20000));
    // The configuration file is written all the same: a missing picture leads to a warning and
    // does not undo the export.
    EXPECT_TRUE(QFileInfo::exists(strFile));
    EXPECT_EQ(CMsgBox::Shown().front().strKey, QStringLiteral("IDS_MSG_EXPORT_PICTURES_MISSING"));
    // The colon before and the full stop after the number mean that 5 is the only picture named; a
    // longer list such as "5, 6." would not match.
    EXPECT_TRUE(CMsgBox::Shown().front().strBody.contains(QStringLiteral(": 5.")))
        << CMsgBox::Shown().front().strBody.toStdString();
    EXPECT_EQ(CMsgBox::Shown().front().eIcon, QMessageBox::Warning);
}

// The export writes only what a second read confirmed: a flipped top bit in a read answer
// passes the frame checksum, but never reaches the file.
TEST_F(ShellTransfer, ExportIsConfirmedByASecondRead)
{
    CKordexSim& sim = StartSim();
    sim.WriteRegisters(0x1F80, {0xDE, 0xAD, 0xBE, 0xEF});
    StartApp();
    Connect(sim);
    // With one wrong answer, later reads agree with each other and the export succeeds. With every
    // answer wrong in a different byte, no two successive reads agree and the export must give up.
    const struct
    {
        const char* pszWhat;
        bool bEveryAnswer;
    } aCases[] = {{"one answer flipped", false}, {"every answer flipped elsewhere", true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::atomic<int> nSeen{0};
        sim.SetTamper(
            [&](std::vector<uint8_t>& v)
            {
                // Picks the answers to reads of the block at 0x1F00: 0x8A is the answer's command,
                // and the address follows low byte first. Other frames pass unchanged.
                const bool bRead1F00 = v.size() > 12 && v[2] == 0x8A && v[3] == 0x00 && v[4] == 0x1F;
                if (!bRead1F00)
                    return;
                // Numbers the answers from 0. In the first case only answer 0 is changed. In the
                // second, the changed byte moves on with each answer: 9 for n = 0, 10 for n = 1,
                // up to 16 for n = 7, then 9 again, so neighbouring answers always differ.
                const int n = nSeen++;
                if (n == 0 || c.bEveryAnswer)
                    v[9 + static_cast<size_t>(n) % 8] ^= 0x80;
            });
        const QString strFile = m_tmp.filePath(QStringLiteral("confirmed.env"));
        // Both cases use the same name. The file of the first must go, or the check that a failed
        // export leaves no file would find the old one.
        QFile::remove(strFile);
        QString strReason;
        const int nResult = ExportNow(strFile, &strReason);
        // The hook refers to nSeen, which ends with this pass of the loop, so it has to be taken
        // off before then.
        sim.SetTamper(nullptr);
        if (c.bEveryAnswer)
        {
            EXPECT_EQ(nResult, 0);
            EXPECT_TRUE(strReason.contains(QLatin1String("0x1F00"))) << strReason.toStdString();
            EXPECT_FALSE(QFileInfo::exists(strFile));
            continue;
        }
        ASSERT_EQ(nResult, 1) << strReason.toStdString();
        // The simulator's own dump of its registers is the reference. Comparing whole files shows
        // that the flipped bit got in nowhere and that both writers use the same format.
        const QString strDump = m_tmp.filePath(QStringLiteral("dump.env"));
        ASSERT_EQ(sim.DumpState(strDump.toStdString()), 1);
        QFile written(strFile), dump(strDump);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly) && dump.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), dump.readAll());
    }
}

TEST_F(ShellTransfer, ScriptedExport)
{
    CKordexSim& sim = StartSim();
    const QString strFile = m_tmp.filePath(QStringLiteral("fleet/room.env"));
    ASSERT_TRUE(QDir().mkpath(m_tmp.filePath(QStringLiteral("fleet"))));
    CMainForm& form = StartApp({"/ip=" + Address(sim).toStdString()});
    CScriptExport job(form, Address(sim), strFile);
    job.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return job.Result() >= 0; }, 10000));
    EXPECT_EQ(job.Result(), 0) << job.Reason().toStdString();
    EXPECT_TRUE(QFileInfo::exists(strFile));
    EXPECT_TRUE(QFileInfo::exists(CConfigTransfer::PictureName(strFile, 17)));
    EXPECT_FALSE(form.Link().HasLink());
}

TEST_F(ShellTransfer, ScriptedExportFailures)
{
    const int nFreePort = TestPorts::SilentUdpPort();
    stSIMOPTIONS old;
    old.stIdent.abyFwVersion = {1, 9, 0, 0};
    CKordexSim& sim = StartSim(old);
    const struct
    {
        QString strAddress;
        const char* pszReason;
    } aCases[] = {
        {QStringLiteral("127.0.0.1:%1").arg(nFreePort), "controller not found"},
        {Address(sim), "firmware below 2.0"},
        {QStringLiteral(":%1").arg(nFreePort), "cannot open a link"},
    };
    for (const auto& c : aCases)
    {
        CMainForm& form = StartApp({"/ip=" + c.strAddress.toStdString()});
        CScriptExport job(form, c.strAddress, m_tmp.filePath(QStringLiteral("x.env")));
        job.Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return job.Result() >= 0; }, 10000)) << c.pszReason;
        EXPECT_EQ(job.Result(), 1);
        EXPECT_TRUE(job.Reason().contains(QLatin1String(c.pszReason)))
            << job.Reason().toStdString();
        m_pApp.reset();
    }
    EXPECT_FALSE(QFileInfo::exists(m_tmp.filePath(QStringLiteral("x.env"))));
}

// The command lines every program answers by itself, without a display and before it opens
// a window: help and version on standard output with 0, a bad command line on standard error
// with 2. QT_QPA_PLATFORM is unset too, so that a program that made its application object
// first would abort instead.
TEST(ProgramSwitches, AnsweredWithoutADisplay)
{
    const QString strBuild = qEnvironmentVariable("KORDEX_TEST_BINARY_DIR");
    const char* const pszKordex = "utility/kordex";
    const char* const pszLumor = "agent/lumor";
    const struct
    {
        const char* pszProgram;
        QStringList vArgs;
        int nExit;
        const char* pszOut; // a piece of standard output (exit 0) or standard error (exit 2)
    } aCases[] = {
        {pszKordex, {"--help"}, 0, "--open FILE"},
        {pszKordex, {"/help"}, 0, "--open FILE"},
        {pszKordex, {"/?"}, 0, "/traffic, --traffic"},
        {pszKordex, {"--version"}, 0, "kordex 2."},
        {pszKordex, {"/version"}, 0, "kordex 2."},
        {pszKordex, {"/ip=10.0.0.5", "--help"}, 0, "Exit status"},
        {pszKordex, {"--bogus"}, 2, "kordex: unknown option --bogus (see kordex --help)"},
        {pszKordex, {"/debugx"}, 2, "unknown option /debugx"},
        {pszKordex, {"room.env"}, 2, "unknown option room.env"},
        {pszKordex, {"-style", "fusion", "--bogus"}, 2, "unknown option --bogus"},
        {pszKordex, {"/ip=10.0.0"}, 2, "/ip=: the address 10.0.0 is incomplete"},
        {pszKordex, {"--ip=127.0.0.1:0"}, 2, "port 0 in 127.0.0.1:0"},
        {pszKordex, {"/ip=10.0.0.999"}, 2, "not four decimal parts"},
        {pszKordex, {"--open"}, 2, "--open needs a file"},
        {pszKordex, {"/export=x.env"}, 2, "takes /ip=HOST[:PORT] /export=FILE"},
        {pszLumor, {"--help"}, 0, "--dry-run-poweroff"},
        {pszLumor, {"/help"}, 0, "--dry-run-poweroff"},
        {pszLumor, {"--version"}, 0, "lumor 2."},
        {pszLumor, {"/version"}, 0, "lumor 2."},
        {pszLumor, {"--bogus"}, 2, "lumor: unknown option --bogus (see lumor --help)"},
        {pszLumor, {"/debug", "extra"}, 2, "unknown option extra"},
        {pszLumor, {"--target=10.0.0:1"}, 2, "invalid --target"},
        {"tools/kordexctl/kordexctl", {"--help"}, 0, "fleet"},
        {"tools/kordexctl/kordexctl", {"--version"}, 0, "kordexctl 2."},
        {"tools/kordexctl/kordexctl", {"--host", "10.0.0", "info"}, 2, "is incomplete"},
        {"tools/kordex-sim/kordex-sim", {"--help"}, 0, "help | quit"},
        {"tools/kordex-sim/kordex-sim", {"--version"}, 0, "kordex-sim 2."},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* pszName : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(pszName));
    // Should a case start the program after all, nothing of it lands outside the test.
    QTemporaryDir tmp;
    env.insert(QStringLiteral("ORVENT_DATA_DIR"), tmp.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.path());
    env.insert(QStringLiteral("LUMOR_AUTOSTART_DIR"), tmp.filePath(QStringLiteral("autostart")));
    env.insert(QStringLiteral("LUMOR_TARGET"), QStringLiteral("127.0.0.1:9"));
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pszProgram) + " " + c.vArgs.join(u' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(strBuild + u'/' + QString::fromLatin1(c.pszProgram), c.vArgs);
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        const QString strOut = QString::fromUtf8(process.readAllStandardOutput());
        const QString strErr = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), c.nExit) << strErr.toStdString();
        const QString& strWhere = c.nExit == 0 ? strOut : strErr;
        EXPECT_TRUE(strWhere.contains(QLatin1String(c.pszOut))) << strWhere.toStdString();
    }
}

TEST_F(ShellTransfer, ScriptedExportProgram)
{
    const QString strProgram =
        qEnvironmentVariable("KORDEX_TEST_BINARY_DIR") + QStringLiteral("/utility/kordex");
    ASSERT_TRUE(QFileInfo(strProgram).isExecutable()) << strProgram.toStdString();
    CKordexSim& sim = StartSim();
    const int nFreePort = TestPorts::SilentUdpPort();
    const QString strFile = m_tmp.filePath(QStringLiteral("cli.env"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVENT_DATA_DIR"), m_strData);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString strIp = QStringLiteral("/ip=") + Address(sim);
    const QString strExport = QStringLiteral("/export=") + strFile;
    const QByteArray byTrace = "CKordexSock::TxD";
    const struct
    {
        QStringList vArgs;
        int nExit;
        QByteArray byStdErr; // expected in standard error
        bool bTrace;         // the frames were traced
    } aCases[] = {
        {{strIp, strExport}, 0, "", false},
        {{strIp, strExport, QStringLiteral("/DEBUG")}, 0, byTrace, true},
        {{strIp, strExport, QStringLiteral("/debugx")}, 2, "unknown option /debugx", false},
        {{QStringLiteral("/ip=127.0.0.1:%1").arg(nFreePort), strExport},
         1,
         "controller not found",
         false},
        {{strExport}, 2, "takes /ip=HOST[:PORT] /export=FILE", false},
    };
    for (const auto& c : aCases)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(strProgram, c.vArgs);
        ASSERT_TRUE(process.waitForFinished(20000));
        const QString strCase = c.vArgs.join(' ');
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.nExit) << strCase.toStdString();
        const QByteArray byStdErr = process.readAllStandardError();
        EXPECT_TRUE(byStdErr.contains(c.byStdErr)) << strCase.toStdString();
        EXPECT_EQ(byStdErr.contains(byTrace), c.bTrace) << strCase.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(strFile));
    EXPECT_TRUE(QFileInfo::exists(CConfigTransfer::PictureName(strFile, 1)));
}

// ---------------------------------------------------------------- languages

// The file dialogs take their titles from the buttons, without the buttons' access keys, in
// both languages.
TEST_F(ShellTransfer, FileDialogTitlesHaveNoAccessKeys)
{
    CMainForm& form = StartApp();
    Connect(StartSim());
    const struct
    {
        const char* pszLanguage;
        int nButton;
        const char* pszTitle;
    } aCases[] = {
        {"English", CMainForm::IDC_EXPORT, "Export All Settings"},
        {"English", CMainForm::IDC_IMPORT, "Import All Settings"},
        {"Korean", CMainForm::IDC_EXPORT, "전체 설정값 내보내기"},
        {"Korean", CMainForm::IDC_IMPORT, "전체 설정값 가져오기"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pszLanguage) + " " + std::to_string(c.nButton));
        QComboBox* pLanguages = form.Languages();
        pLanguages->setCurrentIndex(pLanguages->findText(QString::fromLatin1(c.pszLanguage)));
        CMsgBox::SetNextFileName({}); // cancelled
        Click(c.nButton);
        EXPECT_EQ(CMsgBox::LastFileDialogTitle(), QString::fromUtf8(c.pszTitle));
        EXPECT_TRUE(Control<QPushButton>(c.nButton)->text().contains(u'&'));
    }
}

TEST_F(ShellTransfer, LanguageSwitchChangesTheTitles)
{
    CMainForm& form = StartApp();
    QComboBox* pLanguages = form.Languages();
    ASSERT_EQ(pLanguages->count(), 2);
    EXPECT_EQ(pLanguages->itemText(0), QStringLiteral("English")); // sorted
    // Korean is the language at first start although English comes first in the sorted list, so
    // the start choice is not simply entry 0.
    EXPECT_EQ(pLanguages->currentText(), QStringLiteral("Korean"));
    EXPECT_EQ(form.Tabs()->tabText(0), QStringLiteral("기본 동작"));

    // Changing the list entry is enough: the captions are new by the next line, without a restart
    // or a trip through the event loop.
    pLanguages->setCurrentIndex(pLanguages->findText(QStringLiteral("English")));
    EXPECT_EQ(form.Tabs()->tabText(0), QStringLiteral("Start-up"));
    // The two external protocol tabs are told apart by the commands they hold.
    EXPECT_EQ(form.Tabs()->tabText(9), QStringLiteral("External Protocol #01-#16"));
    EXPECT_EQ(form.Tabs()->tabText(10), QStringLiteral("External Protocol #17-#32"));
    EXPECT_EQ(Control<QPushButton>(CMainForm::IDC_FACTORYRESET)->text(),
              QStringLiteral("Factory &Reset"));
    EXPECT_EQ(Ini::GetString(m_pApp->SettingsFile().toStdString(), "ORVENT.KORDEX UTILITY",
                             "Language", ""),
              "English");

    // The choice holds at the next start.
    m_pApp.reset();
    // The second start uses the same temporary folders, so it reads the settings file written by
    // the first. The form and list of the first start died with the reset, so from here on only
    // the new form may be used.
    CMainForm& again = StartApp();
    EXPECT_EQ(again.Languages()->currentText(), QStringLiteral("English"));
    EXPECT_EQ(again.Tabs()->tabText(CMainForm::TAB_UPDATE), QStringLiteral("Update and Service"));
}

TEST_F(ShellTransfer, FrameAndFormAtStart)
{
    CMainForm& form = StartApp();
    CMainFrm& frame = *m_pApp->Frame();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("ORVENT.KORDEX UTILITY"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ORVENT+PELL+FORM"));
    // At about the dialog's proportions, which is also its least size; sizeable and
    // maximisable beyond it.
    EXPECT_EQ(frame.size(), frame.minimumSize());
    EXPECT_GT(frame.maximumWidth(), frame.minimumWidth());
    EXPECT_TRUE(frame.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(frame.windowFlags() & Qt::WindowMinimizeButtonHint);
    // Ranges instead of exact sizes: 740 to 900 wide and 700 to 780 high.
    EXPECT_NEAR(form.width(), 820, 80);
    EXPECT_NEAR(form.height(), 740, 40);
    EXPECT_EQ(Control<QLabel>(CMainForm::IDC_VERSION)->text(), QStringLiteral("V2.5.11.00"));
    EXPECT_EQ(form.Tabs()->count(), CMainForm::TAB_COUNT);
    // The entry is there even though the test adds neither a controller list nor a serial port.
    EXPECT_EQ(form.Controllers()->itemText(0), QStringLiteral("SERIAL"));
    EXPECT_TRUE(form.StatusText().isEmpty());
}

TEST_F(ShellTransfer, NoLanguageFilesNoTexts)
{
    // The files are removed before the start, so the utility never gets to see them. Captions then
    // stay empty, while the version number, which does not come from a language file, is still
    // shown.
    QDir(m_strProgram + QStringLiteral("/language")).removeRecursively();
    CMainForm& form = StartApp();
    EXPECT_EQ(form.Languages()->count(), 0);
    for (int nTab = 0; nTab < CMainForm::TAB_COUNT; ++nTab)
        EXPECT_TRUE(form.Tabs()->tabText(nTab).isEmpty()) << nTab;
    EXPECT_EQ(Control<QLabel>(CMainForm::IDC_VERSION)->text(), QStringLiteral("V2.5.11.00"));
}

// Every text key in the utility's code and every key looked up during a session exists in both
// shipped language files.
TEST_F(ShellTransfer, EveryKeyIsInBothLanguageFiles)
{
    CIniFile korean;
    CIniFile english;
    ASSERT_TRUE(korean.Load(KORDEX_SOURCE_DIR "/language/utility/Korean.ini"));
    ASSERT_TRUE(english.Load(KORDEX_SOURCE_DIR "/language/utility/English.ini"));

    // Keys are gathered in two ways: as quoted literals in the sources, and as keys looked up
    // while the utility runs. The second way also catches keys that the code puts together from
    // pieces, which the pattern below cannot see.
    std::set<std::string> setKeys;
    // Matches a whole quoted literal beginning with IDS_, IDC_ or IDD_; group 1 is the key without
    // its quotes.
    const std::regex reKey("\"(ID[SCD]_[A-Z0-9_]+)\"");
    QDirIterator it(QStringLiteral(KORDEX_SOURCE_DIR "/utility"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Kept in a named variable because the regex iterators point into this text for the whole
        // loop.
        const std::string strText = file.readAll().toStdString();
        for (std::sregex_iterator m(strText.begin(), strText.end(), reKey), end; m != end; ++m)
            setKeys.insert((*m)[1]);
    }
    // A key known to be in the code. If the folder were wrong or the pattern matched nothing, the
    // set would be nearly empty and the checks below would pass without having tested much.
    EXPECT_TRUE(setKeys.count("IDS_MSG_TCPNOTFOUND"));

    // A session that touches the shell's messages.
    CKordexSim& sim = StartSim();
    CMainForm& form = StartApp();
    form.Languages()->setCurrentIndex(form.Languages()->findText(QStringLiteral("English")));
    Connect(sim);
    Disconnect();
    // With no agent to be found, this brings up the agent's message, so its key is looked up as
    // well.
    m_pApp->Frame()->AgentRefresh(-1);
    for (const QString& strKey : LangText::LookedUpKeys())
        setKeys.insert(strKey.toStdString());

    // Failures are collected and not fatal, so one run names every missing key in both files.
    for (const std::string& strKey : setKeys)
    {
        EXPECT_TRUE(korean.Has("STRING", strKey)) << "Korean.ini lacks " << strKey;
        EXPECT_TRUE(english.Has("STRING", strKey)) << "English.ini lacks " << strKey;
    }
}

// ---------------------------------------------------------------- agent hand-over

namespace
{
// The adapters of this PC as the utility sees them, for as long as it lives: one up with the
// address given, and a down one when given.
class CWakeAdapters
{
public:
    explicit CWakeAdapters(const std::vector<uint8_t>& vMac,
                           const std::vector<uint8_t>& vDownMac = {})
    {
        stADAPTER up;
        up.strName = up.strDescription = "eth0";
        up.nAddressLength = int(vMac.size());
        std::copy(vMac.begin(), vMac.end(), up.abyAddress);
        std::vector<stADAPTER> vAdapters{up};
        if (!vDownMac.empty())
        {
            stADAPTER down = up;
            down.strName = down.strDescription = "ifb0";
            std::copy(vDownMac.begin(), vDownMac.end(), down.abyAddress);
            down.bDown = true;
            vAdapters.push_back(down);
        }
        AdapterList::SetSource([vAdapters] { return vAdapters; });
    }
    ~CWakeAdapters() { AdapterList::SetSource({}); }
};
} // namespace

TEST_F(ShellTransfer, AgentRefreshReloadsStartsOrComplains)
{
    CKordexSim& sim = StartSim();
    sim.WriteRegisters(0x005B, {0x03}); // wake-on-LAN on
    StartApp();
    Connect(sim);
    CMainFrm& frame = *m_pApp->Frame();
    const std::string strIni = (m_strData + QStringLiteral("/LUMOR.ini")).toStdString();
    // This PC is the one the controller wakes.
    const CWakeAdapters adapters(sim.ReadRegisters(0x0052, 6));

    // No agent running and none to start: the settings are written all the same.
    EXPECT_EQ(frame.AgentRefresh(30), 0);
    ASSERT_EQ(CMsgBox::Shown().size(), 1);
    EXPECT_EQ(CMsgBox::Shown().front().strKey, QStringLiteral("IDS_MSGBOX_LUMOR_NOTFOUND"));
    EXPECT_EQ(Ini::GetString(strIni, "DEFAULT", "OFF_TIME"), "30");
    EXPECT_EQ(Ini::GetString(strIni, "DEFAULT", "RUN_HWND"), "ORVENT.KORDEX UTILITY");
    EXPECT_EQ(Ini::GetString(strIni, "DEFAULT", "RUN_PROG"), m_pApp->ProgramPath().toStdString());
    const auto vMac = sim.ReadRegisters(0x0020, 6);
    EXPECT_EQ(Ini::GetString(strIni, "DEFAULT", "SYS_HAID"),
              LumorAgent::FormatMac(vMac.data()).toStdString());

    // A stand-in agent program in the program folder is started.
    const QString strMarker = m_tmp.filePath(QStringLiteral("agent-started"));
    QFile script(m_strProgram + QStringLiteral("/lumor"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(strMarker).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CMsgBox::ClearShown();
    EXPECT_EQ(frame.AgentRefresh(-1), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(strMarker); }, 5000));
    EXPECT_TRUE(CMsgBox::Shown().isEmpty());
    EXPECT_EQ(Ini::GetString(strIni, "DEFAULT", "OFF_TIME"), "30");

    // A running agent is asked to reload instead; with the program gone, a start would fail
    // and say so.
    QFile::remove(strMarker);
    ASSERT_TRUE(QFile::remove(m_strProgram + QStringLiteral("/lumor")));
    CMsgBox::ClearShown();
    QLocalServer agent;
    ASSERT_TRUE(agent.listen(QString::fromStdString(AgentSocketPath())));
    QByteArray byRequest;
    QObject::connect(&agent, &QLocalServer::newConnection,
                     [&]
                     {
                         QLocalSocket* pClient = agent.nextPendingConnection();
                         QObject::connect(pClient, &QLocalSocket::readyRead,
                                          [&byRequest, pClient]
                                          { byRequest += pClient->readAll(); });
                     });
    EXPECT_EQ(frame.AgentRefresh(-1), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return byRequest == "RELOAD\n"; }, 2000));
    EXPECT_TRUE(CMsgBox::Shown().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(strMarker));
}

// The agent belongs on the classroom PC the controller wakes. On any other PC (a technician's,
// where the adapter is not, or is there but down) the settings are written as always, but no
// agent is started, and the status line says why; a running agent is still asked to reload.
TEST_F(ShellTransfer, AgentIsStartedOnlyWhereTheWakeAdapterIs)
{
    CKordexSim& sim = StartSim();
    sim.WriteRegisters(0x005B, {0x02});
    sim.WriteRegisters(0x0052, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
    StartApp();
    Connect(sim);
    CMainFrm& frame = *m_pApp->Frame();
    const QString strMarker = m_tmp.filePath(QStringLiteral("agent-started"));
    QFile script(m_strProgram + QStringLiteral("/lumor"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(strMarker).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::string strIni = (m_strData + QStringLiteral("/LUMOR.ini")).toStdString();

    const std::vector<uint8_t> vWake = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const std::vector<uint8_t> vOther = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x99};
    const struct
    {
        const char* pszName;
        std::vector<uint8_t> vUp;
        std::vector<uint8_t> vDown;
        bool bStarted;
    } aCases[] = {
        {"another PC", vOther, {}, false},
        {"the adapter is down", vOther, vWake, false},
        {"the classroom PC", vWake, {}, true},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        QFile::remove(strMarker);
        QFile::remove(QString::fromStdString(strIni));
        Form().SetStatus(QString());
        const CWakeAdapters adapters(c.vUp, c.vDown);
        EXPECT_EQ(frame.AgentRefresh(12), c.bStarted ? 1 : 0);
        EXPECT_EQ(Ini::GetString(strIni, "DEFAULT", "WOL_HAID"), "00:1A:2B:3C:4D:5E");
        EXPECT_EQ(Ini::GetString(strIni, "DEFAULT", "OFF_TIME"), "12");
        EXPECT_TRUE(CMsgBox::Shown().isEmpty());
        if (c.bStarted)
        {
            EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(strMarker); }, 5000));
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(strMarker));
        EXPECT_EQ(Form().StatusText(),
                  LangText::Format("IDS_LUMOR_OTHERPC", QStringLiteral("00:1A:2B:3C:4D:5E")));
    }
}
