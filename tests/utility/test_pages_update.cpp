// The update and maintenance page against a recording link: packages, the upload's exchange and
// its mends, the model line, the factory-data lamp and buttons, the serial port rows.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "protocol/firmware/FwPackage.h"
#include "tests/support/TestZip.h"
#include "tests/utility/test_pages_support.h"
#include "utility/base/ConfigReread.h"
#include "utility/controls/MsgBox.h"
#include "utility/controls/ProgTextCtrl.h"
#include "utility/controls/StateLamp.h"
#include "utility/pages/maintenance/TabPageUPDATE.h"

namespace
{
// The identity texts sit at odd addresses in the packed record: stored by a byte copy.
void PutText(void* pText, const char* pszText)
{
    const std::string_view str(pszText);
    SetIdentText(pText, std::u16string(str.begin(), str.end()));
}

void SetIdentity(stKORDEXIDENT& ident, const char* pszModel, std::array<uint8_t, 4> abyFw)
{
    PutText(&ident.szDeviceName, "KORDEX");
    PutText(&ident.stHdmiInfo.szModelName, pszModel);
    std::memcpy(ident.byFwVersion, abyFw.data(), 4);
    const uint8_t abyExtra[4] = {1, 0, 3, 0};
    std::memcpy(ident.byIdentExtra, abyExtra, 4);
}

// A recording link whose frames may come from the upload's worker: locked, and waitable.
class CLockedLink : public CRecordingLink
{
public:
    int TxD(int nMsg, int nLength, const uint8_t* pFrame, uint32_t dwTimeoutMs) override
    {
        std::lock_guard<std::mutex> lock(m_mtxSent);
        CRecordingLink::TxD(nMsg, nLength, pFrame, dwTimeoutMs);
        m_cv.notify_all();
        return 1;
    }
    // Waits until nCount frames were sent (a guard against a hang, never a timing).
    std::vector<std::vector<uint8_t>> Take(size_t nCount)
    {
        std::unique_lock<std::mutex> lock(m_mtxSent);
        m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_vSent.size() >= nCount; });
        std::vector<std::vector<uint8_t>> v;
        for (const stSENT& sent : m_vSent)
            v.push_back(sent.vFrame);
        m_vSent.clear();
        return v;
    }

private:
    std::mutex m_mtxSent;
    std::condition_variable m_cv;
};

// A firmware block frame: offset and data.
struct stBLOCK
{
    uint32_t dwOffset = 0;
    std::vector<uint8_t> vData;
};
bool ParseBlock(const std::vector<uint8_t>& vFrame, stBLOCK& block)
{
    if (vFrame.size() < 11 || vFrame[2] != 0x0E)
        return false;
    block.dwOffset = uint32_t(vFrame[3]) | uint32_t(vFrame[4]) << 8 | uint32_t(vFrame[5]) << 16 |
                     uint32_t(vFrame[6]) << 24;
    const size_t nLength = size_t(vFrame[7]) | size_t(vFrame[8]) << 8;
    if (vFrame.size() != 11 + nLength)
        return false;
    block.vData.assign(vFrame.begin() + 9, vFrame.begin() + 9 + long(nLength));
    return true;
}

QStringList ShownKeys()
{
    QStringList lst;
    for (const CMsgBox::stSHOWN& shown : CMsgBox::Shown())
        lst << shown.strKey;
    return lst;
}

class UpdatePage : public CPageTest<CTabPageUPDATE>
{
protected:
    void SetUp() override
    {
        CPageTest<CTabPageUPDATE>::SetUp();
        LangText::SetLanguageFile(
            QString::fromUtf8(KORDEX_SOURCE_DIR "/language/utility/English.ini"));
        ASSERT_TRUE(m_tmp.isValid());
        CMsgBox::SetNonInteractive(true);
        CMsgBox::ClearShown();
        for (CRecordingLink* pLink : {static_cast<CRecordingLink*>(&m_link),
                                      static_cast<CRecordingLink*>(&m_locked)})
        {
            pLink->SetReady(true);
            SetIdentity(pLink->Info().stIdent, "TQ.220", {2, 5, 11, 0});
            pLink->Reg(0x0000) = 0x13;
        }
        m_pPage->SetFolders(m_tmp.filePath("data"), m_tmp.filePath("program"));
        Show();
    }
    void TearDown() override
    {
        m_pPage.reset();
        CMsgBox::SetNonInteractive(false);
        CMsgBox::ClearShown();
        LangText::SetLanguageFile({});
        CPageTest<CTabPageUPDATE>::TearDown();
    }

    // A package holding one image entry (or the given entries) in the temporary folder.
    QString Package(const std::vector<stZIPENTRY>& vEntries, const char* pszFile = "fw.zip")
    {
        const QString strPath = m_tmp.filePath(QString::fromLatin1(pszFile));
        EXPECT_TRUE(WriteTestZip(strPath.toStdString(), vEntries));
        return strPath;
    }
    QString ImagePackage(size_t nBytes, const char* pszVersion = "2.5.12.0")
    {
        return Package({{std::string("ORVENT.KORDEX_v") + pszVersion + ".bin",
                         PatternBytes(nBytes, 7), true}});
    }
    void Browse(const QString& strPath)
    {
        CMsgBox::SetNextFileName(strPath);
        Click(10009);
    }
    // The upload on the waitable link: package chosen, upgrade clicked, first block taken.
    stBLOCK StartUpload(size_t nBytes)
    {
        m_func.AttachNetwork(&m_locked);
        Show();
        Browse(ImagePackage(nBytes));
        Click(10010);
        const auto v = m_locked.Take(1);
        stBLOCK block;
        EXPECT_EQ(v.size(), 1u);
        EXPECT_TRUE(!v.empty() && ParseBlock(v[0], block));
        return block;
    }
    // Answers the block with the next offset wanted; returns the frames this sent at once.
    std::vector<std::vector<uint8_t>> Answer(uint32_t dwNext)
    {
        m_pPage->OnFirmwareAck(dwNext);
        return m_locked.Take(0);
    }
    CProgTextCtrl* Progress() { return Get<CProgTextCtrl>(10012); }

    QTemporaryDir m_tmp;
    CLockedLink m_locked;
};

// --- packages ---

TEST_F(UpdatePage, VersionNoticeFollowsTheDataResetVersion)
{
    struct stCASE
    {
        std::array<uint8_t, 4> abyRunning;
        const char* pszImage;
        bool bNotice;
    };
    const stCASE aCases[] = {
        {{2, 3, 1, 0}, "2.2.9.9", true},  {{2, 3, 1, 0}, "2.4.0.0", false},
        {{2, 2, 0, 0}, "2.3.0.1", true},  {{2, 2, 0, 0}, "2.3.0.0", false},
        {{2, 3, 0, 1}, "2.3.0.0", true},  {{2, 3, 0, 1}, "2.3.0.1", false},
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszImage);
        SetIdentity(m_link.Info().stIdent, "TQ.220", c.abyRunning);
        CMsgBox::ClearShown();
        Browse(ImagePackage(600, c.pszImage));
        EXPECT_EQ(ShownKeys().contains(QStringLiteral("IDS_MSG_UPDATE_DATARESET")), c.bNotice);
        EXPECT_FALSE(ShownKeys().contains(QStringLiteral("IDS_FWMSG_FILE_ERROR")));
        // The notice only informs: the upload stays possible.
        EXPECT_TRUE(Get<QWidget>(10010)->isEnabled());
    }
}

TEST_F(UpdatePage, BadPackagesGiveTheFileErrorAndLeaveUpgradeDisabled)
{
    QFile notZip(m_tmp.filePath("text.zip"));
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("this is no archive");
    notZip.close();
    struct stCASE
    {
        const char* pszName;
        QString strPath;
    };
    const stCASE aCases[] = {
        {"not a ZIP", notZip.fileName()},
        {"no image tag", Package({{"firmware_v2.5.0.0.bin", PatternBytes(300, 1)}}, "tag.zip")},
        {"empty image", Package({{"ORVENT.KORDEX_v2.5.0.0.bin", {}}}, "empty.zip")},
        {"no entry", Package({}, "none.zip")},
        {"hostile name", Package({{"ORVENT.KORDEX_v2.5.0.0.bin", PatternBytes(300, 1)},
                                  {"bad:name", PatternBytes(10, 2)}},
                                 "hostile.zip")},
        {"missing file", m_tmp.filePath("gone.zip")},
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // A good package first: the bad one must take its place, not sit beside it.
        Browse(ImagePackage(1000));
        ASSERT_TRUE(Get<QWidget>(10010)->isEnabled());
        CMsgBox::ClearShown();
        Browse(c.strPath);
        ASSERT_EQ(CMsgBox::Shown().size(), 1);
        EXPECT_EQ(CMsgBox::Shown()[0].strKey, QStringLiteral("IDS_FWMSG_FILE_ERROR"));
        EXPECT_EQ(CMsgBox::Shown()[0].eIcon, QMessageBox::Critical);
        EXPECT_FALSE(Get<QWidget>(10010)->isEnabled());
        EXPECT_TRUE(Get<QLineEdit>(10008)->text().isEmpty());
        EXPECT_TRUE(m_pPage->PackagePath().isEmpty());
    }
    // Nothing of the packages is left in the data folder's image place.
    EXPECT_FALSE(QFile::exists(m_tmp.filePath("data/ORVENT.KORDEX_v2.5.0.0.bin")));
}

TEST_F(UpdatePage, LoadedPackageShowsItsPathAndBlocks)
{
    const QString strPath = ImagePackage(1000);
    Browse(strPath);
    EXPECT_EQ(Get<QLineEdit>(10008)->text(), strPath);
    EXPECT_EQ(m_pPage->PackagePath(), strPath);
    EXPECT_EQ(m_pPage->Image().Size(), 1000u);
    EXPECT_EQ(m_pPage->Image().Version(), 0x02050C00u);
    EXPECT_EQ(Progress()->Pos(), 0);
    EXPECT_EQ(Progress()->CustomText(), LangText::Text("IDC_PROGRESS_FWPROC1"));
    EXPECT_TRUE(Get<QWidget>(10010)->isEnabled());
    // Without a controller the path and the upgrade go, and come back with it.
    m_link.SetReady(false);
    Show();
    EXPECT_FALSE(Get<QWidget>(10010)->isEnabled());
    EXPECT_TRUE(Get<QLineEdit>(10008)->text().isEmpty());
    m_link.SetReady(true);
    Show();
    EXPECT_TRUE(Get<QWidget>(10010)->isEnabled());
}

// --- the upload ---

TEST_F(UpdatePage, ImageOf1000BytesGoesInFourBlocksThenFinishes)
{
    QSignalSpy spyDone(m_pPage.get(), &CTabPageUPDATE::UploadCompleted);
    const stBLOCK first = StartUpload(1000);
    EXPECT_EQ(first.dwOffset, 0u);
    EXPECT_EQ(first.vData.size(), 256u);
    EXPECT_FALSE(Get<QWidget>(10008)->isEnabled());
    EXPECT_FALSE(Get<QWidget>(10009)->isEnabled());
    EXPECT_FALSE(Get<QWidget>(10010)->isEnabled());
    EXPECT_EQ(Progress()->CustomText(), LangText::Text("IDC_PROGRESS_FWPROC2"));

    std::vector<uint8_t> vReceived = first.vData;
    const uint32_t adwNext[] = {256, 512, 768};
    const size_t anLength[] = {256, 256, 232};
    for (size_t i = 0; i < 3; ++i)
    {
        const auto v = Answer(adwNext[i]);
        stBLOCK block;
        ASSERT_EQ(v.size(), 1u);
        ASSERT_TRUE(ParseBlock(v[0], block));
        EXPECT_EQ(block.dwOffset, adwNext[i]);
        EXPECT_EQ(block.vData.size(), anLength[i]);
        EXPECT_EQ(Progress()->Pos(), int(i + 1));
        vReceived.insert(vReceived.end(), block.vData.begin(), block.vData.end());
    }
    EXPECT_EQ(vReceived, PatternBytes(1000, 7));
    // The controller has it all: the finish command carries the size.
    const auto vFinish = Answer(1000);
    ASSERT_EQ(vFinish.size(), 1u);
    EXPECT_EQ(vFinish[0], KordexFrame::Build(0x0F, {0xE8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(Progress()->Pos(), 4);
    m_pPage->OnFirmwareEnd(0);
    EXPECT_EQ(spyDone.count(), 1);
    EXPECT_EQ(m_pPage->UploadState(), CFwUpload::FWU_DONE);
    // A repeated finish answer afterwards closes nothing and reports nothing.
    CMsgBox::ClearShown();
    m_pPage->OnFirmwareEnd(1);
    m_pPage->OnFirmwareEnd(0);
    EXPECT_EQ(spyDone.count(), 1);
    EXPECT_TRUE(CMsgBox::Shown().isEmpty());
}

TEST_F(UpdatePage, FiveRepeatsThenProgressSixThenTheFailureMessage)
{
    for (int nRepeats : {5, 6})
    {
        SCOPED_TRACE(nRepeats);
        CMsgBox::ClearShown();
        StartUpload(1000);
        for (int i = 0; i < nRepeats; ++i)
        {
            const auto v = Answer(0);
            stBLOCK block;
            // A block asked for again is sent again, until the sixth time.
            if (i < 5)
            {
                ASSERT_EQ(v.size(), 1u) << i;
                ASSERT_TRUE(ParseBlock(v[0], block));
                EXPECT_EQ(block.dwOffset, 0u);
            }
            else
                EXPECT_TRUE(v.empty());
        }
        if (nRepeats == 5)
        {
            const auto v = Answer(256);
            stBLOCK block;
            ASSERT_EQ(v.size(), 1u);
            ASSERT_TRUE(ParseBlock(v[0], block));
            EXPECT_EQ(block.dwOffset, 256u);
            EXPECT_TRUE(m_pPage->IsUploading());
            EXPECT_TRUE(CMsgBox::Shown().isEmpty());
            m_pPage->Upload().Stop();
            Show();
            continue;
        }
        EXPECT_FALSE(m_pPage->IsUploading());
        EXPECT_EQ(ShownKeys(), QStringList{QStringLiteral("IDS_FWMSG_UPLOAD_STOPPED")});
        // Ready to start again with the same package.
        EXPECT_TRUE(Get<QWidget>(10010)->isEnabled());
        EXPECT_EQ(Progress()->Pos(), 0);
        EXPECT_FALSE(m_pPage->PackagePath().isEmpty());
    }
}

// A block answer taken on the link's own thread sends the next block at once, and its progress
// reaches the bar through the page's event loop, never from that thread.
TEST_F(UpdatePage, AnswersTakenOnAnotherThreadShowThroughTheEventLoop)
{
    StartUpload(1000);
    bool bTaken = false;
    std::thread receiver([&] { bTaken = m_pPage->TakeBlockAnswer(256); });
    receiver.join();
    EXPECT_TRUE(bTaken);
    const auto vSent = m_locked.Take(1);
    stBLOCK block;
    ASSERT_EQ(vSent.size(), 1u);
    ASSERT_TRUE(ParseBlock(vSent[0], block));
    EXPECT_EQ(block.dwOffset, 256u);
    EXPECT_EQ(Progress()->Pos(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Progress()->Pos(), 1);
}

TEST_F(UpdatePage, TimeoutsCountAsFailuresOfTheBlock)
{
    StartUpload(1000);
    for (int i = 0; i < 5; ++i)
    {
        m_pPage->OnFirmwareTimeout();
        // The worker sends the block again.
        const auto v = m_locked.Take(1);
        ASSERT_EQ(v.size(), 1u) << i;
    }
    CMsgBox::ClearShown();
    m_pPage->OnFirmwareTimeout();
    EXPECT_EQ(ShownKeys(), QStringList{QStringLiteral("IDS_FWMSG_UPLOAD_STOPPED")});
}

TEST_F(UpdatePage, RefreshAndStatusNoticeMidUploadDoNotResetIt)
{
    StartUpload(1000);
    Answer(256);
    // A tab switch, a read configuration, an unsolicited status report.
    m_locked.Info().stConfig.byLiveStatus[14] = 0x02;
    SetIdentity(m_locked.Info().stIdent, "TQ.220", {2, 5, 12, 0});
    m_pPage->Refresh();
    m_pPage->OnStatusNotice(0x01);
    m_pPage->OnStatusNotice(0x02);
    EXPECT_TRUE(m_pPage->IsUploading());
    EXPECT_EQ(m_pPage->Upload().CurrentOffset(), 256u);
    EXPECT_FALSE(Get<QWidget>(10010)->isEnabled());
    EXPECT_FALSE(Get<QWidget>(10009)->isEnabled());
    EXPECT_EQ(Progress()->Pos(), 1);
    // The model line and the lamp follow the controller meanwhile.
    EXPECT_TRUE(Get<CStateLamp>(22710)->IsOn());
    EXPECT_TRUE(Get<QLabel>(10003)->text().contains(QStringLiteral("12")));
    const auto v = Answer(512);
    stBLOCK block;
    ASSERT_EQ(v.size(), 1u);
    ASSERT_TRUE(ParseBlock(v[0], block));
    EXPECT_EQ(block.dwOffset, 512u);
}

TEST_F(UpdatePage, FinishAnswersCountOnlyWhileFinishing)
{
    QSignalSpy spyDone(m_pPage.get(), &CTabPageUPDATE::UploadCompleted);
    // No upload: nothing happens.
    m_pPage->OnFirmwareEnd(0);
    m_pPage->OnFirmwareEnd(1);
    // During the blocks: nothing either.
    StartUpload(300);
    m_pPage->OnFirmwareEnd(0);
    EXPECT_TRUE(m_pPage->IsUploading());
    EXPECT_EQ(spyDone.count(), 0);
    EXPECT_TRUE(CMsgBox::Shown().isEmpty());
    Answer(256);
    Answer(300);
    // The controller reports a failure: the user is told, the upload can start again.
    m_pPage->OnFirmwareEnd(1);
    EXPECT_EQ(spyDone.count(), 0);
    EXPECT_EQ(ShownKeys(), QStringList{QStringLiteral("IDS_FWMSG_UPLOAD_FAILED")});
    // The message says the controller's status and what to do.
    EXPECT_TRUE(CMsgBox::Shown()[0].strBody.contains(QStringLiteral("status 0x01")))
        << CMsgBox::Shown()[0].strBody.toStdString();
    EXPECT_TRUE(CMsgBox::Shown()[0].strBody.contains(QStringLiteral("[Upgrade] again")));
    EXPECT_TRUE(Get<QWidget>(10010)->isEnabled());
}

// --- model line, lamp, commands ---

TEST_F(UpdatePage, ModelLineByBoard)
{
    EXPECT_EQ(Get<QLabel>(10003)->text(),
              QStringLiteral("KORDEX  [HDMI TQ.220]  V2.5.11.0  (HDMI V1.0.3.0)"));
    EXPECT_FALSE(Get<QWidget>(10015)->isHidden());
    SetIdentity(m_link.Info().stIdent, "OTHER", {2, 4, 0, 1});
    Show();
    EXPECT_EQ(Get<QLabel>(10003)->text(), QStringLiteral("KORDEX  V2.4.0.1"));
    for (int nId : {10013, 10014, 10015, 5615})
        EXPECT_TRUE(Get<QWidget>(nId)->isHidden()) << nId;
    m_link.SetReady(false);
    Show();
    EXPECT_TRUE(Get<QLabel>(10003)->text().isEmpty());
}

TEST_F(UpdatePage, LampAndFactoryButtonsFollowTheStatus)
{
    for (uint8_t byStatus : {0x02, 0x00, 0xFF, 0xFD})
    {
        SCOPED_TRACE(int(byStatus));
        m_link.Info().stConfig.byLiveStatus[14] = byStatus;
        m_pPage->OnStatusNotice(0x01);
        const bool bSaved = (byStatus & 0x02) != 0;
        EXPECT_EQ(Get<CStateLamp>(22710)->IsOn(), bSaved);
        EXPECT_EQ(Get<QWidget>(10017)->isEnabled(), bSaved);
        EXPECT_EQ(Get<QWidget>(10018)->isEnabled(), bSaved);
        EXPECT_TRUE(Get<QWidget>(10016)->isEnabled());
    }
}

TEST_F(UpdatePage, ButtonsSendTheirSystemCommands)
{
    m_link.Info().stConfig.byLiveStatus[14] = 0x02;
    Show();
    int nRereads = 0;
    ConfigReread::SetHandler(
        [&nRereads](ConfigReread::Done)
        {
            ++nRereads;
            return true;
        });
    struct stCASE
    {
        int nId;
        uint8_t byCode;
    };
    for (const stCASE& c : {stCASE{10016, 0x05}, stCASE{10017, 0x04}, stCASE{10015, 0x13}})
    {
        Click(c.nId);
        EXPECT_EQ(TakeSent(), std::vector<std::vector<uint8_t>>{KordexFrame::Build(0x40, {c.byCode})})
            << c.nId;
    }
    EXPECT_EQ(nRereads, 0);
    // The shipment state wipes everything: asked first, and the configuration read again.
    CMsgBox::SetNextAnswer(QMessageBox::No);
    Click(10018);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(nRereads, 0);
    CMsgBox::SetNextAnswer(QMessageBox::Yes);
    Click(10018);
    EXPECT_EQ(TakeSent(), std::vector<std::vector<uint8_t>>{KordexFrame::Build(0x40, {0x02})});
    EXPECT_EQ(nRereads, 1);
    ConfigReread::SetHandler({});
}

// --- serial ports ---

TEST_F(UpdatePage, PortApplyAndRoutingWrites)
{
    struct stCASE
    {
        const char* pszName;
        std::vector<std::pair<uint32_t, uint8_t>> vStored;
        std::vector<std::pair<int, int>> vChoices; // list id, code
        int nClick;
        std::vector<uint8_t> vExpected;
        Reads vReads; // a routing bit shares its byte: read first; an Apply of a row is whole
    };
    const stCASE aCases[] = {
        {"row 1: 9600/8/1/NONE", {{0x70, 0x0B}, {0x71, 0x1F}},
         {{2522, 4}, {2523, 0}, {2524, 0}, {2525, 0}}, 2526, WriteFrame(0x70, {0x04, 0x00}), {}},
        {"row 2 (232): 115200/9/2/EVEN keeps bits 5-7", {{0x76, 0x00}, {0x77, 0xE0}},
         {{2542, 11}, {2543, 1}, {2544, 2}, {2545, 2}}, 2546, WriteFrame(0x76, {0x0B, 0xF5}), {}},
        {"row 1: a baud the lists lack stays", {{0x70, 20}, {0x71, 0x00}}, {{2523, 1}}, 2526,
         WriteFrame(0x70, {20, 0x01}), {}},
        {"row 1: PAD routing sets bit 1", {{0x72, 0x00}}, {}, 2533, WriteFrame(0x72, {0x02}), {0x72}},
        {"row 5 (PROJ): 485 routing at 0x71B", {{0x71B, 0x80}, {0x714, 0x07}}, {}, 2611,
         WriteFrame(0x71B, {0x81}), {0x71B}},
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        for (const auto& [dwAddress, byValue] : c.vStored)
            m_link.Reg(dwAddress) = byValue;
        Show();
        for (const auto& [nId, nCode] : c.vChoices)
            ChooseCode(nId, nCode);
        // The lists wait for the Apply button.
        EXPECT_TRUE(TakeSent().empty());
        Click(c.nClick);
        EXPECT_EQ(AnswerReads(), c.vReads);
        EXPECT_EQ(TakeSent(), std::vector<std::vector<uint8_t>>{c.vExpected});
    }
    EXPECT_EQ(m_link.Reg(0x714), 0x07);
}

TEST_F(UpdatePage, PortRowsFollowTheDeviceCode)
{
    auto shown = [this](int nId) { return !Get<QWidget>(nId)->isHidden(); };
    auto enabled = [this](int nId) { return Get<QWidget>(nId)->isEnabled(); };
    // Row 3 is PAD (port 2): its own box is off; SYSTEM, USB, PROJ rows show their format only.
    EXPECT_FALSE(enabled(2573));
    EXPECT_TRUE(enabled(2572));
    EXPECT_TRUE(enabled(2522));
    for (int nRow = 4; nRow <= 6; ++nRow)
        for (int nId = 1; nId <= 5; ++nId)
            EXPECT_FALSE(enabled(2521 + 20 * (nRow - 1) + nId)) << nRow << " " << nId;
    EXPECT_TRUE(enabled(2591)); // USB row: routing still changes

    // Another device code: shown, but nothing changes.
    m_link.Reg(0x0000) = 0x12;
    Show();
    EXPECT_TRUE(shown(2522));
    Click(2533);
    Click(2526);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(m_link.Reg(0x72), 0x00);

    // Device code 0: the whole section hides, the last box of row 6 included.
    m_link.Reg(0x0000) = 0x00;
    Show();
    std::vector<int> vIds = {2511, 2512};
    for (int nRow = 1; nRow <= 6; ++nRow)
    {
        const int b = 2521 + 20 * (nRow - 1);
        for (int nId : {b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 10, b + 11, b + 12, b + 13, b + 14,
                        b + 15, b + 17})
            vIds.push_back(nId);
    }
    for (int nId : vIds)
        EXPECT_FALSE(shown(nId)) << nId;
    EXPECT_TRUE(shown(10016));
}
} // namespace
