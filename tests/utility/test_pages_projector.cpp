#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "protocol/CommandText.h"
#include "protocol/IrCodeFile.h"
#include "protocol/ProjectorSlots.h"
#include "test_pages_support.h"
#include "utility/controls/MsgBox.h"
#include "utility/controls/NumSpinCtrl.h"
#include "utility/pages/PortReplyBox.h"
#include "utility/pages/projector/SubPROJIR.h"
#include "utility/pages/projector/SubPROJSerial.h"
#include "utility/pages/projector/TabPagePROJ.h"

namespace
{
using Frames = std::vector<std::vector<uint8_t>>;

std::vector<uint8_t> Frame(uint8_t byCommand, std::vector<uint8_t> vPayload)
{
    return KordexFrame::Build(byCommand, vPayload);
}

// The page of projector N, made the way the fixture makes pages.
template <int N> class CProjPage : public CTabPagePROJ
{
public:
    explicit CProjPage(CKordexFunc* pFunc) : CTabPagePROJ(pFunc, N) {}
};

template <int N> class CProjTest : public CPageTest<CProjPage<N>>
{
protected:
    using CPageTest<CProjPage<N>>::m_link;
    using CPageTest<CProjPage<N>>::m_pPage;
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("ORVENT_DATA_DIR", m_dir.path().toUtf8());
        CPageTest<CProjPage<N>>::SetUp();
    }
    uint16_t Header() const { return ProjectorSlots::HeaderAddress(N); }
    void SetSlot(int nSlot, std::vector<uint8_t> vBytes, uint8_t byRepeat = 0)
    {
        const uint16_t wSlot = ProjectorSlots::SlotAddress(N, nSlot);
        m_link.Reg(wSlot + 1) = byRepeat;
        m_link.Reg(wSlot + 2) = uint8_t(vBytes.size());
        for (size_t i = 0; i < vBytes.size(); ++i)
            m_link.Reg(uint32_t(wSlot + 3 + i)) = vBytes[i];
    }
    std::vector<uint8_t> SlotImage(int nSlot)
    {
        std::vector<uint8_t> v;
        for (int i = 0; i < 64; ++i)
            v.push_back(m_link.Reg(uint32_t(ProjectorSlots::SlotAddress(N, nSlot) + i)));
        return v;
    }
    // The messages of these cases are read in English.
    static void English()
    {
        LangText::SetLanguageFile(
            QString::fromUtf8(KORDEX_SOURCE_DIR "/language/utility/English.ini"));
    }
    CSubPROJSerial& Serial() { return *m_pPage->SerialEditor(); }
    QLineEdit* Box(int nSlot) { return Serial().SlotEdit(nSlot); }
    void TypeInto(int nSlot, const QString& strText)
    {
        Box(nSlot)->setText(strText);
        emit Box(nSlot)->editingFinished();
    }
    QTemporaryDir m_dir;
};
using CProj1Test = CProjTest<0>;
using CProj2Test = CProjTest<1>;
} // namespace

// The type decides the editor: serial with the stored display mode, or infrared; projector #2
// builds no infrared editor and keeps its serial editor, disabled while the port is unused.
TEST_F(CProj1Test, TypeShowsItsEditor)
{
    SetSlot(0, {0x50, 0x4F, 0x4E});
    m_link.Reg(0x716) = 0x82;
    Show();
    EXPECT_TRUE(Serial().isVisibleTo(m_pPage.get()));
    EXPECT_FALSE(m_pPage->IrEditor()->isVisibleTo(m_pPage.get()));
    EXPECT_TRUE(Get<QCheckBox>(8002)->isChecked());
    EXPECT_EQ(Box(0)->text(), "P O N");

    // Choosing IR writes the port bits only and switches the editor.
    ChooseCode(2706, 0);
    EXPECT_EQ(this->AnswerReads(), Reads{0x716});
    EXPECT_EQ(TakeSent(), (Frames{WriteFrame(0x716, {0x80})}));
    EXPECT_FALSE(Serial().isVisibleTo(m_pPage.get()));
    EXPECT_TRUE(m_pPage->IrEditor()->isVisibleTo(m_pPage.get()));
    // Controls the controller does not store stay disabled.
    EXPECT_FALSE(Get<QWidget>(9005)->isEnabled());
    EXPECT_TRUE(Get<QWidget>(9018)->isEnabled());
}

TEST_F(CProj2Test, UnusedPortDisablesTheEditorAndUnknownTypeShowsNoSelection)
{
    EXPECT_EQ(m_pPage->IrEditor(), nullptr);
    m_link.Reg(0x796) = 7;
    Show();
    EXPECT_FALSE(Get<QWidget>(8012)->isEnabled());
    EXPECT_FALSE(Get<QWidget>(8073)->isEnabled());
    m_link.Reg(0x796) = 5;    // no entry stands for it
    m_link.Reg(0x794) = 0x3F; // baud index out of the table
    Show();
    EXPECT_EQ(Get<QComboBox>(2706)->currentIndex(), -1);
    EXPECT_EQ(Get<QComboBox>(8073)->currentIndex(), -1);
    EXPECT_TRUE(Get<QWidget>(8012)->isEnabled());
    Click(8015); // a test click writes its slot, not the unknown values back
    const Frames vSent = TakeSent();
    ASSERT_EQ(vSent.size(), 2u);
    EXPECT_EQ(vSent[1], Frame(0x55, {2, 0x81}));
    EXPECT_EQ(m_link.Reg(0x794), 0x3F);
}

// Names are UTF-8 cut on a character boundary; an unchanged name writes nothing.
TEST_F(CProj1Test, NameWritesOnlyWhenChanged)
{
    Show();
    auto* pName = Get<QLineEdit>(2704);
    pName->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRS"));
    emit pName->textEdited(pName->text());
    EXPECT_TRUE(m_pPage->FireEditTimer(2704));
    std::vector<uint8_t> vName(20, 0);
    std::string strName = "ABCDEFGHIJKLMNOPQRS";
    std::copy(strName.begin(), strName.end(), vName.begin());
    EXPECT_EQ(TakeSent(), (Frames{WriteFrame(0x700, vName)}));

    emit pName->textEdited(pName->text());
    m_pPage->FireEditTimer(2704);
    EXPECT_TRUE(TakeSent().empty());

    pName->setText(QString::fromUtf8("프로젝터프로젝터")); // 24 bytes of UTF-8
    emit pName->textEdited(pName->text());
    m_pPage->FireEditTimer(2704);
    ASSERT_EQ(TakeSent().size(), 1u);
    EXPECT_EQ(m_link.Reg(0x700 + 18), 0) << "cut after six whole characters";
    EXPECT_EQ(m_link.Reg(0x700 + 17), 0x9C); // last byte of the sixth character
}

// A box that does not read is marked and writes nothing; a box that reads writes its slot once.
TEST_F(CProj1Test, SlotBoxesAreRefusedOrWrittenOnce)
{
    m_link.Reg(0x716) = 2;
    SetSlot(0, {0x01}, 0x10);
    Show();
    for (const char* pszText : {"41 ZZ", "1G", "-1", "105"})
    {
        TypeInto(0, QString::fromLatin1(pszText));
        EXPECT_TRUE(Box(0)->property("refused").toBool()) << pszText;
        EXPECT_TRUE(TakeSent().empty()) << pszText;
    }
    QString strLong;
    for (int i = 0; i < 62; ++i)
        strLong += QStringLiteral("AA ");
    TypeInto(0, strLong);
    EXPECT_TRUE(TakeSent().empty()) << "the 62nd piece";

    TypeInto(0, QStringLiteral("A SP cr"));
    EXPECT_FALSE(Box(0)->property("refused").toBool());
    std::vector<uint8_t> vImage(64, 0);
    vImage[1] = 0x10;
    vImage[2] = 3;
    vImage[3] = 0x41;
    vImage[4] = 0x20;
    vImage[5] = 0x0D;
    EXPECT_EQ(TakeSent(), (Frames{WriteFrame(0x3000, vImage)}));
    TypeInto(0, QStringLiteral("41 20 0D"));
    EXPECT_TRUE(TakeSent().empty()) << "same bytes";

    // The interval alone writes the whole slot; a test click writes it again, then tests.
    ChooseIndex(8014, 1);
    vImage[1] = 0x11;
    EXPECT_EQ(TakeSent(), (Frames{WriteFrame(0x3000, vImage)}));
    Click(8015);
    EXPECT_EQ(TakeSent(), (Frames{WriteFrame(0x3000, vImage), Frame(0x55, {1, 0x81})}));

    // Character display writes one byte and shows the same bytes the other way.
    Click(8002);
    EXPECT_EQ(this->AnswerReads(), Reads{0x716});
    EXPECT_EQ(TakeSent(), (Frames{WriteFrame(0x716, {0x82})}));
    EXPECT_EQ(Box(0)->text(), "A SP 0D");
}

// The timing spins write one byte per step in the field's scale.
TEST_F(CProj1Test, TimingSpinsWriteEveryStep)
{
    m_link.Reg(0x716) = 2;
    m_link.Reg(0x718) = 12;
    Show();
    auto* pTx = Get<CNumSpinCtrl>(8084);
    ASSERT_NE(pTx, nullptr);
    for (int i = 0; i < 3; ++i)
        pTx->stepBy(1);
    EXPECT_EQ(TakeSent(),
              (Frames{WriteFrame(0x71A, {1}), WriteFrame(0x71A, {2}), WriteFrame(0x71A, {3})}));
    Get<CNumSpinCtrl>(8092)->stepBy(1);
    EXPECT_EQ(TakeSent(), (Frames{WriteFrame(0x718, {13})}));
}

// Every queued reply of the own port is shown in turn; another port's record is left alone.
TEST_F(CProj2Test, RepliesOfABurstAreAllShown)
{
    m_link.Reg(0x796) = 3;
    Show();
    CSafeBuffer& queue = m_func.PortData();
    queue.Clear();
    const uint8_t aby[] = {0x40, 2, 0, 'O', 'N', 0x40, 1, 0, 0x31, 0x40, 0, 0, 0x20, 1, 0, 0x55};
    queue.Append(aby, sizeof aby);
    m_pPage->OnPortData();
    EXPECT_EQ(Get<QLineEdit>(8066)->text(), "4F 4E");
    m_pPage->OnPortData();
    EXPECT_EQ(Get<QLineEdit>(8066)->text(), "31");
    m_pPage->OnPortData();
    EXPECT_EQ(Get<QLineEdit>(8066)->text(), "") << "an empty reply clears the box";
    m_pPage->OnPortData();
    EXPECT_EQ(queue.Size(), 4u) << "projector #1's reply stays for its page";
}

// Export then import gives the same slots; the file holds hex whatever the display; a short
// SERIAL_INFO keeps the record's serial values; the name is the file's base name.
TEST_F(CProj1Test, ProtocolFileRoundTrip)
{
    m_link.Reg(0x716) = 0x82;
    m_link.Reg(0x714) = 4; // 9600
    SetSlot(0, {0x50, 0x57, 0x52, 0x20, 0x4F, 0x4E, 0x0D});
    SetSlot(4, {0x02, 0xFF});
    SetSlot(13, {0x4C});
    Show();
    const QString strPath = m_dir.path() + QStringLiteral("/Model-X.ini");
    CMsgBox::SetNextFileName(strPath);
    Click(2708);
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("SERIAL_INFO=9600,8,1,0")) << text.constData();
    EXPECT_TRUE(text.contains("POWER_ON=50 57 52 20 4F 4E 0D")) << text.constData();
    EXPECT_TRUE(text.contains("INPUT_RGB=02 FF"));
    file.close();
    EXPECT_TRUE(QFile::exists(m_dir.path() + QStringLiteral("/protocol/Sample.ini")));

    const auto vPowerOn = SlotImage(0);
    const auto vInput = SlotImage(4);
    SetSlot(0, {});
    SetSlot(4, {});
    m_link.Reg(0x714) = 6;
    Show();
    ProjectorSlots::WriteFile(strPath.toStdString(), "9600,8",
                              {}); // short serial info, empty slots
    CMsgBox::SetNextFileName(strPath);
    Click(2707);
    EXPECT_EQ(m_link.Reg(0x714), 6) << "a short SERIAL_INFO keeps the record";
    EXPECT_EQ(Get<QLineEdit>(2704)->text(), "Model-X");

    std::array<std::vector<uint8_t>, 16> aBytes;
    aBytes[0] = {0x50, 0x57, 0x52, 0x20, 0x4F, 0x4E, 0x0D};
    aBytes[4] = {0x02, 0xFF};
    ProjectorSlots::WriteFile(strPath.toStdString(), "9600,8,1,0", aBytes);
    TakeSent();
    CMsgBox::SetNextFileName(strPath);
    Click(2707);
    EXPECT_EQ(m_link.Reg(0x714), 4);
    EXPECT_EQ(SlotImage(4), vInput);
    auto vExpected = vPowerOn;
    vExpected[1] = 0x10; // power on is sent twice after an import
    EXPECT_EQ(SlotImage(0), vExpected);
    EXPECT_FALSE(Get<QCheckBox>(8002)->isChecked());
    EXPECT_EQ(TakeSent().size(), 4u + 13u) << "name, port, serial bytes and every slot";
}

// Infrared: learn, clear, clear all and test frames; nothing without a function and output.
TEST_F(CProj1Test, InfraredFrames)
{
    m_link.Reg(0x716) = 0;
    Show();
    CSubPROJIR& ir = *m_pPage->IrEditor();
    Click(9018);
    Click(9017);
    EXPECT_TRUE(TakeSent().empty());
    ir.PickFunction(4);
    Get<QRadioButton>(9015)->setChecked(true);
    Click(9018);
    ir.FireLearnTimeout(); // only Cancel works while learning waits
    Click(9019);
    ir.PickFunction(2);
    Click(9017);
    EXPECT_EQ(TakeSent(),
              (Frames{Frame(0x60, {1, 0x54}), Frame(0x60, {2, 0x54}), Frame(0x55, {1, 0xA2})}));
    CMsgBox::SetNextAnswer(QMessageBox::Yes);
    Click(9002);
    const Frames vAll = TakeSent();
    ASSERT_EQ(vAll.size(), 8u);
    for (int f = 1; f <= 8; ++f)
        EXPECT_EQ(vAll[size_t(f - 1)], Frame(0x60, {2, uint8_t(f << 4 | 0x0F)}));
}

// Learning waits for a person: the frame goes out without a reply watch (no retries that could
// end the link), the editor shows the wait and Cancel, and its own time ends only the learning.
// Clear and clear all report clearing, not learning; clear all asks first; the message follows
// the language and ends with the link.
TEST_F(CProj1Test, InfraredLearningWaitsOnItsOwn)
{
    English();
    m_link.Reg(0x716) = 0;
    Show();
    CSubPROJIR& ir = *m_pPage->IrEditor();
    auto status = [&] { return Get<QLabel>(9020)->text(); };
    ir.PickFunction(0);
    Get<QRadioButton>(9013)->setChecked(true);

    Click(9018);
    ASSERT_EQ(m_link.m_vSent.size(), 1u);
    EXPECT_EQ(m_link.m_vSent[0].vFrame, Frame(0x60, {1, 0x11}));
    EXPECT_EQ(m_link.m_vSent[0].dwTimeoutMs, 0u) << "no reply watch, so no retries";
    TakeSent();
    EXPECT_TRUE(ir.IsLearning());
    EXPECT_EQ(status(), LangText::Text("IDS_PIR_LEARN_WAIT"));
    EXPECT_TRUE(Get<QWidget>(9026)->isVisibleTo(&ir));
    EXPECT_FALSE(Get<QWidget>(9018)->isEnabled()) << "only Cancel while waiting";
    EXPECT_FALSE(Get<QWidget>(9017)->isEnabled());
    Show(); // a page refresh during the wait keeps it
    EXPECT_FALSE(Get<QWidget>(9018)->isEnabled());

    EXPECT_TRUE(ir.FireLearnTimeout());
    EXPECT_FALSE(ir.IsLearning());
    EXPECT_EQ(status(), LangText::Text("IDS_PIR_LEARN_TIMEOUT"));
    EXPECT_FALSE(Get<QWidget>(9026)->isVisibleTo(&ir));
    EXPECT_TRUE(Get<QWidget>(9018)->isEnabled());
    EXPECT_TRUE(m_func.IsReady()) << "the link is untouched";
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(ir.FireLearnTimeout());

    // Learned in time; then cancelled.
    Click(9018);
    m_pPage->OnIrLearnAnswer(0x02);
    EXPECT_EQ(status(), LangText::Text("IDS_PIR_LEARN_DONE"));
    Click(9018);
    Click(9026);
    EXPECT_FALSE(ir.IsLearning());
    EXPECT_EQ(status(), LangText::Text("IDS_PIR_LEARN_CANCELLED"));
    Click(9018);
    m_pPage->OnIrLearnAnswer(0x01);
    EXPECT_EQ(status(), LangText::Text("IDS_PIR_LEARN_FAILED"));
    TakeSent();

    // Clearing is reported as clearing.
    Click(9019);
    EXPECT_EQ(TakeSent(), (Frames{Frame(0x60, {2, 0x11})}));
    m_pPage->OnIrLearnAnswer(0x41);
    EXPECT_EQ(status(), LangText::Text("IDS_PIR_CLEAR_DONE"));
    CMsgBox::ClearShown();
    CMsgBox::SetNextAnswer(QMessageBox::No);
    Click(9002);
    ASSERT_EQ(CMsgBox::Shown().size(), 1);
    EXPECT_EQ(CMsgBox::Shown()[0].strKey, "IDS_PIR_CLEARALL_ASK");
    EXPECT_TRUE(TakeSent().empty()) << "No keeps every code";
    CMsgBox::SetNextAnswer(QMessageBox::Yes);
    Click(9002);
    EXPECT_EQ(TakeSent().size(), 8u);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NE(status(), LangText::Text("IDS_PIR_LEARN_DONE"));
        m_pPage->OnIrLearnAnswer(0x41);
    }
    EXPECT_EQ(status(), LangText::Text("IDS_PIR_CLEARALL_DONE"));

    // The message follows a language switch and goes with the link.
    LangText::SetLanguageFile(QString::fromUtf8(KORDEX_SOURCE_DIR "/language/utility/Korean.ini"));
    m_pPage->ApplyTexts();
    EXPECT_EQ(status(), LangText::Text("IDS_PIR_CLEARALL_DONE"));
    m_link.SetReady(false);
    m_pPage->Refresh();
    EXPECT_TRUE(status().isEmpty());
}

// A click on the empty space below the last row leaves no function picked: Learn and Test send
// nothing.
TEST_F(CProj1Test, InfraredClickBelowTheRowsPicksNothing)
{
    m_link.Reg(0x716) = 0;
    Show();
    CSubPROJIR& ir = *m_pPage->IrEditor();
    auto* pList = Get<QTreeWidget>(9003);
    ir.resize(900, 600);
    Get<QRadioButton>(9013)->setChecked(true);
    const QRect rcRow = pList->visualItemRect(pList->topLevelItem(2));
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, rcRow.center());
    EXPECT_EQ(ir.Function(), 2);
    const QRect rcLast = pList->visualItemRect(pList->topLevelItem(7));
    const QPoint ptBelow(rcLast.center().x(), rcLast.bottom() + 10);
    ASSERT_LT(ptBelow.y(), pList->viewport()->height()) << "the list has room below its rows";
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, ptBelow);
    EXPECT_EQ(ir.Function(), -1);
    EXPECT_TRUE(pList->selectedItems().isEmpty());
    Click(9018);
    Click(9017);
    EXPECT_TRUE(TakeSent().empty());
}

// A file that is not a protocol file, or whose command text does not read, is refused with a
// message that says why; nothing is written and the boxes keep the stored commands, however
// often it is tried.
TEST_F(CProj1Test, RefusedProtocolFilesChangeNothing)
{
    English();
    m_link.Reg(0x716) = 2;
    m_link.Reg(0x714) = 6;
    SetSlot(0, {0x50, 0x4F, 0x4E});
    Show();
    Get<QLineEdit>(2704)->setText(QStringLiteral("Stored"));
    const struct
    {
        const char* pszName;
        QByteArray content;
        const char* pszKey;       // message key expected
        const char* pszMentioned; // a text the message must hold
    } aCases[] = {
        {"garbage.bin",
         QByteArray("\x7f"
                    "ELF\x02\x01\x00\x00\xff\xfe\x10[x\n\x01\x02",
                    17),
         "IDS_MSG_PROJFILE_NOTPROTOCOL", "garbage.bin"},
        {"other.ini", "[GENERAL]\nPOWER_ON=01 02\n", "IDS_MSG_PROJFILE_NOTPROTOCOL", "other.ini"},
        {"empty.ini", "[PROJECTOR]\nCOLOUR=blue\n", "IDS_MSG_PROJFILE_NOTPROTOCOL", "empty.ini"},
        {"bad.ini", "[PROJECTOR]\nSERIAL_INFO=19200,8,1,0\nPOWER_ON=50 ZZ 4E\n",
         "IDS_MSG_PROJFILE_BADTEXT", "ZZ"},
        {"bad.ini", "[PROJECTOR]\nLAMP_CHECK=01 02 105\n", "IDS_MSG_PROJFILE_BADTEXT",
         "LAMP_CHECK"},
    };
    for (const auto& c : aCases)
    {
        const QString strPath = m_dir.path() + QLatin1Char('/') + QLatin1String(c.pszName);
        QFile file(strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        CMsgBox::ClearShown();
        CMsgBox::SetNextAnswer(QMessageBox::Ok);
        CMsgBox::SetNextFileName(strPath);
        Click(2707);
        EXPECT_TRUE(TakeSent().empty()) << c.pszName;
        const auto vShown = CMsgBox::Shown();
        ASSERT_EQ(vShown.size(), 1) << c.pszName;
        EXPECT_EQ(vShown[0].eIcon, QMessageBox::Warning);
        const QString strTemplate = LangText::Body(c.pszKey);
        EXPECT_TRUE(vShown[0].strBody.startsWith(strTemplate.left(strTemplate.indexOf(u'%'))))
            << vShown[0].strBody.toStdString();
        EXPECT_TRUE(vShown[0].strBody.contains(QLatin1String(c.pszMentioned)))
            << vShown[0].strBody.toStdString();
        EXPECT_EQ(Box(0)->text(), "50 4F 4E") << c.pszName;
        for (int nSlot : {0, 1, 12})
            EXPECT_FALSE(Box(nSlot)->property("refused").toBool()) << c.pszName << nSlot;
        EXPECT_EQ(Get<QLineEdit>(2704)->text(), "Stored") << c.pszName;
        EXPECT_EQ(m_link.Reg(0x714), 6);
        EXPECT_EQ(Get<QComboBox>(8073)->currentIndex(), 6);
    }
}

// A refused box says why at the box and again when its test button is pressed.
TEST_F(CProj1Test, RefusedBoxSaysWhy)
{
    English();
    m_link.Reg(0x716) = 2;
    Show();
    TypeInto(1, QStringLiteral("01 QQ"));
    EXPECT_TRUE(Box(1)->property("refused").toBool());
    EXPECT_TRUE(Box(1)->toolTip().contains(QLatin1String("QQ"))) << Box(1)->toolTip().toStdString();
    Box(1)->setToolTip({});
    Click(8020);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(Box(1)->toolTip().contains(QLatin1String("QQ")));
    TypeInto(1, QStringLiteral("01"));
    EXPECT_FALSE(Box(1)->property("refused").toBool());
    EXPECT_TRUE(Box(1)->toolTip().isEmpty());

    // A box whose tooltip says what it is gets it back once the refusal is cleared.
    m_pPage->ApplyTexts();
    const QString strOwn = LangText::Text("IDS_PRS_LAMPTIME_PATTERN");
    ASSERT_EQ(Box(13)->toolTip(), strOwn);
    TypeInto(13, QStringLiteral("4C QQ"));
    EXPECT_TRUE(Box(13)->toolTip().contains(QLatin1String("QQ")));
    TypeInto(13, QStringLiteral("4C"));
    EXPECT_EQ(Box(13)->toolTip(), strOwn);
}

// A test clears the previous reply; a projector that stays silent is said to have not answered,
// a reply that comes is shown.
TEST_F(CProj2Test, SilentProjectorIsSaidSo)
{
    English();
    m_link.Reg(0x796) = 3;
    Show();
    CSafeBuffer& queue = m_func.PortData();
    queue.Clear();
    const uint8_t abyOn[] = {0x40, 2, 0, 'O', 'N'};
    queue.Append(abyOn, sizeof abyOn);
    m_pPage->OnPortData();
    auto* pReply = Get<QLineEdit>(8066);
    EXPECT_EQ(pReply->text(), "4F 4E");

    Click(8053); // power query
    EXPECT_EQ(TakeSent().back(), Frame(0x55, {2, 0xB1}));
    EXPECT_TRUE(pReply->text().isEmpty()) << "the old reply is gone";
    EXPECT_EQ(pReply->placeholderText(), LangText::Text("IDS_PRS_REPLY_WAIT"));
    EXPECT_TRUE(Serial().ReplyBox()->FireTimeout());
    EXPECT_EQ(pReply->placeholderText(), LangText::Text("IDS_PRS_REPLY_NONE"));
    EXPECT_FALSE(Serial().ReplyBox()->FireTimeout());

    Click(8053);
    queue.Append(abyOn, sizeof abyOn);
    m_pPage->OnPortData();
    EXPECT_EQ(pReply->text(), "4F 4E");
    EXPECT_TRUE(pReply->placeholderText().isEmpty());
    EXPECT_FALSE(Serial().ReplyBox()->FireTimeout()) << "the reply ended the wait";
}

namespace
{
// The code of function 1..8 on output 0..3 in the record: 128 bytes from its first register.
std::vector<uint8_t> IrCode(CRecordingLink& link, int nFunction, int nOutput)
{
    std::vector<uint8_t> v;
    for (uint32_t i = 0; i < IrCodeFile::s_nCodeBytes; ++i)
        v.push_back(link.Reg(ProjectorSlots::IrCodeAddress(nFunction, nOutput) + i));
    return v;
}
void SetIrCode(CRecordingLink& link, int nFunction, int nOutput, uint8_t byFirst, uint8_t byRest)
{
    for (uint32_t i = 0; i < IrCodeFile::s_nCodeBytes; ++i)
        link.Reg(ProjectorSlots::IrCodeAddress(nFunction, nOutput) + i) = i == 0 ? byFirst : byRest;
}
} // namespace

// The IR 1 - IR 4 columns show which codes the controller holds: a code neither cleared (all
// 0) nor never written (all 0xFF). The page's fill after a code was read back shows it.
TEST_F(CProj1Test, InfraredColumnsShowTheCodesHeld)
{
    English();
    m_link.Reg(0x716) = 0;
    for (int f = 1; f <= 8; ++f)
        for (int c = 0; c < 4; ++c)
            SetIrCode(m_link, f, c, 0xFF, 0xFF);
    SetIrCode(m_link, 2, 1, 0x49, 0x33); // power off on IR 2
    SetIrCode(m_link, 5, 3, 0x00, 0x00); // cleared
    SetIrCode(m_link, 8, 0, 0x00, 0x01);
    Show();
    auto* pList = Get<QTreeWidget>(9003);
    auto held = [pList]
    {
        std::vector<std::pair<int, int>> v;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 4; ++c)
                if (!pList->topLevelItem(r)->text(2 + c).isEmpty())
                    v.push_back({r + 1, c});
        return v;
    };
    EXPECT_EQ(held(), (std::vector<std::pair<int, int>>{{2, 1}, {8, 0}}));
    EXPECT_EQ(pList->topLevelItem(1)->data(3, Qt::AccessibleTextRole).toString(), "Learned");
    // A code learned on input 1, IR 3, read back: the form fills the page again.
    SetIrCode(m_link, 5, 2, 0x49, 0x52);
    m_pPage->Refresh();
    EXPECT_EQ(held(), (std::vector<std::pair<int, int>>{{2, 1}, {5, 2}, {8, 0}}));
}

// Learn and clear need a function and an output, test a function: without them nothing is
// sent and the editor says what to pick, in the language shown.
TEST_F(CProj1Test, InfraredButtonsSayWhatIsMissing)
{
    m_link.Reg(0x716) = 0;
    const struct
    {
        int nButton;
        int nFunction;
        int nOutput;
        const char* pszKey;
    } aCases[] = {
        {9018, -1, 2, "IDS_PIR_PICK_FUNCTION"},  {9018, 3, -1, "IDS_PIR_PICK_OUTPUT"},
        {9018, -1, -1, "IDS_PIR_PICK_FUNCTION"}, {9019, 3, -1, "IDS_PIR_PICK_OUTPUT"},
        {9019, -1, 0, "IDS_PIR_PICK_FUNCTION"},  {9017, -1, 1, "IDS_PIR_PICK_FUNCTION"},
    };
    for (const char* pszLanguage : {"English.ini", "Korean.ini"})
    {
        LangText::SetLanguageFile(QString::fromUtf8(KORDEX_SOURCE_DIR "/language/utility/") +
                                  QLatin1String(pszLanguage));
        m_pPage->ApplyTexts();
        for (const auto& c : aCases)
        {
            SCOPED_TRACE(testing::Message() << pszLanguage << " " << c.nButton << " " << c.pszKey);
            Show();
            CSubPROJIR& ir = *m_pPage->IrEditor();
            ir.PickFunction(c.nFunction);
            for (int i = 0; i < 4; ++i)
            {
                // No output checked at all is a state only a fresh editor has.
                auto* pRadio = Get<QRadioButton>(9013 + i);
                pRadio->setAutoExclusive(false);
                pRadio->setChecked(i == c.nOutput);
                pRadio->setAutoExclusive(true);
            }
            Click(c.nButton);
            EXPECT_TRUE(TakeSent().empty());
            EXPECT_STREQ(ir.StatusKey(), c.pszKey);
            EXPECT_FALSE(LangText::Text(c.pszKey).isEmpty());
            EXPECT_EQ(Get<QLabel>(9020)->text(), LangText::Text(c.pszKey));
        }
    }
}

// With infrared control the file buttons carry the learned codes of the projector: Export
// writes them, Import takes a file whole (into the record, then one write a function) or
// refuses it with the reason and changes nothing. It never opens a whole configuration.
TEST_F(CProj1Test, InfraredCodesFileIsTakenWholeOrRefused)
{
    English();
    m_link.Reg(0x716) = 0;
    SetIrCode(m_link, 1, 0, 0x49, 0x11);
    SetIrCode(m_link, 4, 3, 0x49, 0x44);
    Show();
    const QString strPath = m_dir.path() + QStringLiteral("/Model-X IR.ini");
    CMsgBox::SetNextFileName(strPath);
    Click(2708);
    ASSERT_TRUE(QFile::exists(strPath));
    EXPECT_TRUE(TakeSent().empty());

    // The record changes behind it; the file brings the exported codes back.
    SetIrCode(m_link, 1, 0, 0, 0);
    SetIrCode(m_link, 6, 2, 0x49, 0x66);
    Show();
    CMsgBox::ClearShown();
    CMsgBox::SetNextFileName(strPath);
    Click(2707);
    EXPECT_TRUE(CMsgBox::Shown().isEmpty());
    std::vector<uint8_t> vExported(128, 0x11);
    vExported[0] = 0x49;
    EXPECT_EQ(IrCode(m_link, 1, 0), vExported);
    EXPECT_EQ(IrCode(m_link, 6, 2), std::vector<uint8_t>(128, 0));
    const Frames vWrites = TakeSent();
    ASSERT_EQ(vWrites.size(), 8u) << "one write a function";
    std::vector<uint8_t> vFunction1;
    for (int c = 0; c < 4; ++c)
    {
        const auto v = IrCode(m_link, 1, c);
        vFunction1.insert(vFunction1.end(), v.begin(), v.end());
    }
    EXPECT_EQ(vWrites[0], WriteFrame(ProjectorSlots::IrCodeAddress(1, 0), vFunction1));
    EXPECT_STREQ(m_pPage->IrEditor()->StatusKey(), "IDS_PIR_FILE_IMPORTED");

    const std::string strGood = [&]
    {
        QFile file(strPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }();
    auto replaced = [&](const std::string& strFrom, const std::string& strTo)
    {
        std::string str = strGood;
        str.replace(str.find(strFrom), strFrom.size(), strTo);
        return str;
    };
    const std::string strPowerOn = "POWER_ON_IR1=49" + std::string(254, '1');
    ASSERT_NE(strGood.find(strPowerOn), std::string::npos) << strGood;
    const struct
    {
        const char* pszName;
        std::string strContent;
        const char* pszKey;
        const char* pszMentioned;
    } aCases[] = {
        {"none.ini", "", "IDS_MSG_PIRFILE_UNREADABLE", "none.ini"},
        {"protocol.ini", "[PROJECTOR]\nPOWER_ON=01 02\n", "IDS_MSG_PIRFILE_NOTIR", "protocol.ini"},
        {"short.ini", replaced(strPowerOn, "POWER_ON_IR1=4911"), "IDS_MSG_PIRFILE_BADCODE",
         "POWER_ON_IR1"},
        {"nothex.ini", replaced(strPowerOn, "POWER_ON_IR1=ZZ" + std::string(254, '1')),
         "IDS_MSG_PIRFILE_BADCODE", "POWER_ON_IR1"},
        {"missing.ini", replaced("INPUT_04_IR4=", "INPUT_04_IRX="), "IDS_MSG_PIRFILE_MISSING",
         "INPUT_04_IR4"},
    };
    SetIrCode(m_link, 1, 0, 0x22, 0x22);
    Show();
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        const QString strFile = m_dir.path() + QLatin1Char('/') + QLatin1String(c.pszName);
        if (!c.strContent.empty())
        {
            QFile file(strFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray::fromStdString(c.strContent));
        }
        CMsgBox::ClearShown();
        CMsgBox::SetNextAnswer(QMessageBox::Ok);
        CMsgBox::SetNextFileName(strFile);
        Click(2707);
        EXPECT_TRUE(TakeSent().empty());
        EXPECT_EQ(IrCode(m_link, 1, 0), std::vector<uint8_t>(128, 0x22));
        const auto vShown = CMsgBox::Shown();
        ASSERT_EQ(vShown.size(), 1);
        const QString strTemplate = LangText::Body(c.pszKey);
        EXPECT_TRUE(vShown[0].strBody.startsWith(strTemplate.left(strTemplate.indexOf(u'%'))))
            << vShown[0].strBody.toStdString();
        EXPECT_TRUE(vShown[0].strBody.contains(QLatin1String(c.pszMentioned)));
    }
}
