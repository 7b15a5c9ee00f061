#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "protocol/CommandText.h"
#include "protocol/ProjectorSlots.h"
#include "test_pages_support.h"
#include "utility/controls/MsgBox.h"
#include "utility/controls/NumSpinCtrl.h"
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
    m_link.Reg(0x796) = 5; // no entry stands for it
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
    EXPECT_EQ(TakeSent(), (Frames{WriteFrame(0x71A, {1}), WriteFrame(0x71A, {2}),
                                  WriteFrame(0x71A, {3})}));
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
    ProjectorSlots::WriteFile(strPath.toStdString(), "9600,8", {}); // short serial info, empty slots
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
    Click(9019);
    ir.PickFunction(2);
    Click(9017);
    EXPECT_EQ(TakeSent(), (Frames{Frame(0x60, {1, 0x54}), Frame(0x60, {2, 0x54}),
                                  Frame(0x55, {1, 0xA2})}));
    Click(9002);
    const Frames vAll = TakeSent();
    ASSERT_EQ(vAll.size(), 8u);
    for (int f = 1; f <= 8; ++f)
        EXPECT_EQ(vAll[size_t(f - 1)], Frame(0x60, {2, uint8_t(f << 4 | 0x0F)}));
    m_pPage->OnIrLearnAnswer(0x03);
    EXPECT_EQ(Get<QLabel>(9020)->text(), LangText::Text("IDS_PIR_LEARN_FAILED"));
}
