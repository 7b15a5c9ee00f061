// The page kit's binder on a small page of its own: lists keyed by value code, Apply groups,
// extra bytes and spans, typed spins, texts in bytes, rows that rebind, rules, real spins.
#include <algorithm>
#include <memory>
#include <regex>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "protocol/KordexFunc.h"
#include "tests/utility/test_pages_support.h"
#include "utility/base/LangText.h"
#include "utility/controls/IpAddressEdit.h"
#include "utility/controls/NumSpinCtrl.h"
#include "utility/pages/TabPage.h"

namespace
{
constexpr int s_nApply = 50;
const stTEXTITEM s_aTexts[] = {
    {10, "IDC_COMBO_HDMI_EDID"},
    {11, "IDC_COMBO_HDMI_EDID"},
    {12, "IDC_COMBO_HDMI_EDID"},
};

class CTestPage : public CTabPage
{
public:
    explicit CTestPage(CKordexFunc* pFunc) : CTabPage(pFunc, 9000, "IDD_TEST")
    {
        SetTextTable(s_aTexts);
    }
    void Initialise() override
    {
        auto* pLayout = new QVBoxLayout(this);
        // Three EDID lists written together by one Apply; one list written at once.
        for (int i = 0; i < 3; ++i)
            pLayout->addWidget(AddList(List(10 + i, FieldName("hdmi.input%d.edid", i + 1)).Group(s_nApply)));
        pLayout->addWidget(AddApplyButton(s_nApply));
        pLayout->addWidget(AddList(List(13, "hdmi.mode{row}.out1.source")));
        // The PIP size goes out with its prefix set to C0 C0 C0 and the PIP fields beside it,
        // six bytes in all.
        pLayout->addWidget(AddSpin(Spin(20, 21, "hdmi.pip.size")
                                       .Extra({{"hdmi.pip.prefix", 0xC0}})
                                       .Span("hdmi.pip")
                                       .Timer()));
        pLayout->addWidget(AddSpin(Spin(22, 23, "motor1.up.time").Typed()));
        pLayout->addWidget(AddEdit(Text(30, "hdmi.pip.prefix"))); // three bytes as text
        pLayout->addWidget(AddEdit(Text(31, "webman.index").KeepNul())); // 32 bytes, NUL ended
        pLayout->addWidget(AddCheck(Check(40, "motor1.down.projector1")));
        pLayout->addWidget(AddLabel(41));
        AddRules(m_aRules);
        // An address the controller chooses while its check box is checked; Apply 60.
        pLayout->addWidget(AddCheck(Check(42, "network.dhcp").Group(60)));
        pLayout->addWidget(AddEdit(Ip(43, "network.ip").Group(60).InUseWhen(42, [](const CKordexFunc&) {
            return std::optional<std::vector<uint8_t>>({10, 0, 0, 77});
        })));
        pLayout->addWidget(AddApplyButton(60));
        // A password of four digits stored by Apply 61, and the same field shown only.
        pLayout->addWidget(AddEdit(Digits(32, "lcd.password").Group(61)));
        pLayout->addWidget(AddEdit(Digits(33, "lcd.password").Never()));
        pLayout->addWidget(AddApplyButton(61));
    }
    using CBoundWidget::Add;
    void OnControl(int nId, EControlEvent eEvent) override { m_vEvents.emplace_back(nId, eEvent); }

    stRULE m_aRules[1] = {EnableWhenChecked(40, {41})};
    std::vector<std::pair<int, EControlEvent>> m_vEvents;
};

class PageKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        LangText::SetLanguageFile({});
        m_link.SetReady(true);
        m_func.AttachNetwork(&m_link);
        m_pPage = std::make_unique<CTestPage>(&m_func);
        m_pPage->Initialise();
        m_pPage->show();
    }
    template <typename T> T* Get(int nId) { return m_pPage->findChild<T*>(QString::number(nId)); }
    void Choose(int nId, int nIndex)
    {
        auto* pList = Get<QComboBox>(nId);
        pList->setCurrentIndex(nIndex);
        emit pList->activated(nIndex);
    }

    CKordexFunc m_func;
    CRecordingLink m_link;
    std::unique_ptr<CTestPage> m_pPage; // made once the application exists
};

TEST_F(PageKit, ListsShowTheirCodeAndAnUnknownCodeShowsNothing)
{
    struct stCASE
    {
        uint8_t byStored;
        int nIndex;
    };
    for (const stCASE& c : {stCASE{1, 0}, stCASE{6, 5}, stCASE{0, -1}, stCASE{0xFF, -1}})
    {
        m_link.Reg(0x0400) = c.byStored;
        m_pPage->Refresh();
        EXPECT_EQ(Get<QComboBox>(10)->currentIndex(), c.nIndex) << int(c.byStored);
    }
    EXPECT_TRUE(m_link.m_vSent.empty()) << "a refresh writes nothing";
}

// Nothing goes out before Apply; Apply sends the group's run of registers once, and a list the
// page could not show keeps its byte.
TEST_F(PageKit, ApplyWritesTheGroupOnceAndKeepsUnknownCodes)
{
    m_link.Reg(0x0400) = 1;
    m_link.Reg(0x0401) = 0x77; // no entry
    m_link.Reg(0x0402) = 3;
    m_pPage->Refresh();
    Choose(10, 3);
    EXPECT_TRUE(m_link.m_vSent.empty());
    QTest::mouseClick(Get<QPushButton>(s_nApply), Qt::LeftButton);
    ASSERT_EQ(m_link.m_vSent.size(), 1u);
    EXPECT_EQ(m_link.m_vSent[0].vFrame, WriteFrame(0x0400, {4, 0x77, 3}));
}

TEST_F(PageKit, RowsRebindWithoutKeepingTheRecord)
{
    m_link.Reg(0x040D) = 2;      // MODE #1 output 1
    m_link.Reg(0x040D + 5) = 15; // MODE #2 output 1
    m_pPage->Refresh();
    EXPECT_EQ(Get<QComboBox>(13)->currentData().toInt(), 2);
    m_pPage->Binder().SetRow(2);
    m_pPage->Refresh();
    EXPECT_EQ(Get<QComboBox>(13)->currentData().toInt(), 15);
    Choose(13, 4);
    ASSERT_EQ(m_link.m_vSent.size(), 1u);
    EXPECT_EQ(m_link.m_vSent[0].vFrame, WriteFrame(0x040D + 5, {5}));

    // Another link with another record: the page reads it at once.
    CRecordingLink other;
    other.SetReady(true);
    other.Reg(0x040D + 5) = 3;
    m_func.AttachNetwork(&other);
    m_pPage->Refresh();
    EXPECT_EQ(Get<QComboBox>(13)->currentData().toInt(), 3);
    m_func.AttachNetwork(&m_link);

    // Back on the first row: its field again, not the one the binding saw last.
    m_pPage->Binder().SetRow(1);
    m_pPage->Refresh();
    EXPECT_EQ(Get<QComboBox>(13)->currentData().toInt(), 2);
}

TEST_F(PageKit, ExtraBytesAndSpanGoOutWithTheValueAfterTheTimer)
{
    m_link.Reg(0x0461) = 40;
    m_link.Reg(0x0462) = 60;
    m_pPage->Refresh();
    Get<QSpinBox>(21)->stepUp();
    EXPECT_TRUE(m_link.m_vSent.empty());
    ASSERT_TRUE(m_pPage->IsEditTimerActive(20));
    EXPECT_TRUE(m_pPage->FireEditTimer(20));
    ASSERT_EQ(m_link.m_vSent.size(), 1u);
    EXPECT_EQ(m_link.m_vSent[0].vFrame, WriteFrame(0x045D, {0xC0, 0xC0, 0xC0, 1, 40, 60}));
    EXPECT_EQ(m_link.m_vSent[0].dwTimeoutMs, 300u);

    // Back at the record's value: the timer finds nothing to write.
    m_link.m_vSent.clear();
    Get<QSpinBox>(21)->stepUp();
    Get<QSpinBox>(21)->stepDown();
    EXPECT_TRUE(m_pPage->FireEditTimer(20));
    EXPECT_TRUE(m_link.m_vSent.empty());
}

// Typed numbers: clamped when the edit is left, saturating rather than wrapping; a stored
// value past the range shows clamped and is not written back by the refresh.
TEST_F(PageKit, TypedSpinsClampAndSaturate)
{
    m_link.Reg(0x0042) = 250;
    m_pPage->Refresh();
    EXPECT_EQ(Get<QSpinBox>(23)->value(), 240);
    EXPECT_TRUE(m_link.m_vSent.empty());

    struct stCASE
    {
        const char* pszTyped;
        int nShown;
    };
    for (const stCASE& c : {stCASE{"17", 17}, stCASE{"300", 240}, stCASE{"9999999999999999", 240},
                            stCASE{"-5", 0}})
    {
        QLineEdit* pEdit = Get<QLineEdit>(22);
        pEdit->selectAll();
        QTest::keyClicks(pEdit, c.pszTyped);
        QTest::keyClick(pEdit, Qt::Key_Return);
        EXPECT_EQ(Get<QSpinBox>(23)->value(), c.nShown) << c.pszTyped;
        EXPECT_EQ(m_link.Reg(0x0042), c.nShown) << c.pszTyped;
    }
}

TEST_F(PageKit, TextsAreBytesAndUnchangedTextWritesNothing)
{
    m_link.Reg(0x045D) = 'a';
    m_pPage->Refresh();
    QLineEdit* pEdit = Get<QLineEdit>(30);
    EXPECT_EQ(pEdit->text(), "a");
    QTest::keyClicks(pEdit, "x");
    QTest::keyClick(pEdit, Qt::Key_Backspace);
    EXPECT_TRUE(m_pPage->FireEditTimer(30));
    EXPECT_TRUE(m_link.m_vSent.empty()) << "the same text again";

    pEdit->setText(QString::fromUtf8("\xED\x95\x9C" "b")); // 4 bytes into 3
    emit pEdit->textEdited(pEdit->text());
    EXPECT_TRUE(m_pPage->FireEditTimer(30));
    ASSERT_EQ(m_link.m_vSent.size(), 1u);
    EXPECT_EQ(m_link.m_vSent[0].vFrame, WriteFrame(0x045D, {0xED, 0x95, 0x9C}))
        << "cut on the character boundary";
}

// A text that keeps its closing NUL: the edit refuses a character that would run past the
// field's bytes less one, counted in UTF-8, and the write ends in NUL.
TEST_F(PageKit, TextsKeepingTheirNulRefuseWhatRunsPastTheField)
{
    m_pPage->Refresh();
    QLineEdit* pEdit = Get<QLineEdit>(31);
    struct stCASE
    {
        const char* pszChar; // typed 40 times
        int nKept;
    };
    for (const stCASE& c : {stCASE{"x", 31}, stCASE{"\xED\x95\x9C", 10}})
    {
        pEdit->clear();
        for (int i = 0; i < 40; ++i)
            QTest::sendKeyEvent(QTest::Click, pEdit, Qt::Key_unknown, QString::fromUtf8(c.pszChar),
                                Qt::NoModifier);
        EXPECT_EQ(pEdit->text(), QString::fromUtf8(c.pszChar).repeated(c.nKept)) << c.pszChar;
    }
    EXPECT_TRUE(m_pPage->FireEditTimer(31));
    std::vector<uint8_t> vBytes(32, 0);
    for (size_t i = 0; i < 30; i += 3)
        std::copy_n("\xED\x95\x9C", 3, vBytes.begin() + long(i));
    ASSERT_EQ(m_link.m_vSent.size(), 1u);
    EXPECT_EQ(m_link.m_vSent[0].vFrame, WriteFrame(0x02C4, vBytes));
}

// A password of digits: the edit takes digits only, no more than the field's four bytes, and
// shows the stored characters; what it holds goes out as character codes, unused bytes 0. Text
// that reached the edit around its check stores nothing: the record keeps its password.
TEST_F(PageKit, DigitPasswordsRefuseOtherTextAndKeepTheStoredOne)
{
    for (uint8_t i = 0; i < 4; ++i)
        m_link.Reg(0x61 + i) = uint8_t('5' + i);
    m_pPage->Refresh();
    QLineEdit* pEdit = Get<QLineEdit>(32);
    EXPECT_EQ(Get<QLineEdit>(33)->text(), "5678");
    struct stCASE
    {
        const char* pszTyped;
        const char* pszKept;
        std::vector<uint8_t> vWritten;
    };
    const stCASE aCases[] = {
        {"12", "12", {'1', '2', 0, 0}},
        {"", "", {0, 0, 0, 0}},
        {"1a2 3-", "123", {'1', '2', '3', 0}},
        {"123456", "1234", {'1', '2', '3', '4'}},
        {"\xED\x95\x9C" "\xD9\xA3" "9", "9", {'9', 0, 0, 0}}, // Hangul, an Arabic-Indic three
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszTyped);
        pEdit->clear();
        for (QChar ch : QString::fromUtf8(c.pszTyped))
            QTest::sendKeyEvent(QTest::Click, pEdit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        EXPECT_EQ(pEdit->text(), QString::fromLatin1(c.pszKept));
        m_link.m_vSent.clear();
        QTest::mouseClick(Get<QPushButton>(61), Qt::LeftButton);
        ASSERT_EQ(m_link.m_vSent.size(), 1u);
        EXPECT_EQ(m_link.m_vSent[0].vFrame, WriteFrame(0x61, c.vWritten));
    }
    for (const char* pszForced : {"12x", "\xD9\xA3"}) // a letter; an Arabic-Indic three
    {
        SCOPED_TRACE(pszForced);
        pEdit->setText(QString::fromUtf8(pszForced));
        m_link.m_vSent.clear();
        QTest::mouseClick(Get<QPushButton>(61), Qt::LeftButton);
        ASSERT_EQ(m_link.m_vSent.size(), 1u);
        EXPECT_EQ(m_link.m_vSent[0].vFrame, WriteFrame(0x61, {'9', 0, 0, 0}));
    }
}

TEST_F(PageKit, RulesFollowTheControls)
{
    m_link.Reg(0x0040) = 0x01;
    m_pPage->Refresh();
    EXPECT_TRUE(Get<QWidget>(41)->isEnabled());
    Get<QCheckBox>(40)->click();
    EXPECT_FALSE(Get<QWidget>(41)->isEnabled());
    EXPECT_EQ(m_link.Reg(0x0040), 0x00);
    ASSERT_FALSE(m_pPage->m_vEvents.empty());
    EXPECT_EQ(m_pPage->m_vEvents.back(), std::make_pair(40, EControlEvent::Clicked));
}

TEST_F(PageKit, WithoutControllerNothingIsWrittenAndControlsClear)
{
    m_link.Reg(0x0400) = 2;
    m_pPage->Refresh();
    m_link.SetReady(false);
    m_pPage->Refresh();
    EXPECT_EQ(Get<QComboBox>(10)->currentIndex(), -1);
    Choose(13, 1);
    QTest::mouseClick(Get<QPushButton>(s_nApply), Qt::LeftButton);
    EXPECT_TRUE(m_link.m_vSent.empty());
}

// The stored address shows and stores; while the controller chooses it, the address it uses
// shows read only and an Apply leaves the stored one alone. 0.0.0.0 is an empty edit.
TEST_F(PageKit, AddressesShowWhatTheControllerUsesWhileAutomatic)
{
    const std::vector<uint8_t> vStored{192, 168, 0, 50};
    for (uint32_t i = 0; i < 4; ++i)
        m_link.Reg(0x0027 + i) = vStored[i];
    m_pPage->Refresh();
    auto* pAddress = Get<CIpAddressEdit>(43);
    ASSERT_NE(pAddress, nullptr);
    auto stored = [&] { return std::vector<uint8_t>(&m_link.Reg(0x0027), &m_link.Reg(0x0027) + 4); };
    EXPECT_EQ(pAddress->text(), QStringLiteral("192.168.0.50"));
    EXPECT_FALSE(pAddress->isReadOnly());

    Get<QCheckBox>(42)->click();
    EXPECT_EQ(pAddress->text(), QStringLiteral("10.0.0.77"));
    EXPECT_TRUE(pAddress->isReadOnly());
    QTest::mouseClick(Get<QPushButton>(60), Qt::LeftButton);
    EXPECT_EQ(stored(), vStored);
    EXPECT_EQ(m_link.Reg(0x0026) & 1, 1);

    Get<QCheckBox>(42)->click();
    EXPECT_EQ(pAddress->text(), QStringLiteral("192.168.0.50"));
    struct stCASE
    {
        const char* pszTyped;
        std::vector<uint8_t> vStored;
    };
    for (const stCASE& c : {stCASE{"10.1.2.3", {10, 1, 2, 3}}, stCASE{"10.1.2", {10, 1, 2, 3}},
                            stCASE{"", {0, 0, 0, 0}}})
    {
        pAddress->setText(QString::fromLatin1(c.pszTyped));
        QTest::mouseClick(Get<QPushButton>(60), Qt::LeftButton);
        EXPECT_EQ(stored(), c.vStored) << c.pszTyped;
    }
    m_pPage->Refresh();
    EXPECT_EQ(pAddress->text(), QString());
}

// Each kind makes its own control.
TEST_F(PageKit, EveryKindMakesItsControl)
{
    struct stCASE
    {
        stBIND bind;
        const char* pszClass;
    };
    const stCASE aCases[] = {
        {Radio(90, "motor1.up.time", 1), "QRadioButton"},
        {Check(91, "motor1.up.time"), "QCheckBox"},
        {List(92, "hdmi.input1.edid"), "CListBox"},
        {Spin(93, 94, "motor1.up.time"), "QSpinBox"},
        {Spin(95, 96, "motor1.up.time").Typed(), "CIntSpinBox"},
        {RealSpin(97, 98, "motor1.up.time"), "CNumSpinCtrl"},
        {Slider(99, "motor1.up.time"), "QSlider"},
        {Text(100, "webman.index"), "QLineEdit"},
        {Ip(101, "network.ip"), "CIpAddressEdit"},
        {Hex(102, "network.mac.byte1"), "QLineEdit"},
        {TimeOfDay(103, "motor1.up.time", "motor1.down.time"), "QTimeEdit"},
        {Digits(104, "lcd.password"), "QLineEdit"},
        {CmdText(105, "projector1.power_on.data", {}).Span("projector1.power_on"), "QLineEdit"},
    };
    for (const stCASE& c : aCases)
    {
        QWidget* pControl = m_pPage->Add(c.bind);
        ASSERT_NE(pControl, nullptr) << c.pszClass;
        EXPECT_STREQ(pControl->metaObject()->className(), c.pszClass);
    }
}

TEST_F(PageKit, ListEntriesTakeTheKeysPiecesInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("L.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[STRING]\nIDC_COMBO_HDMI_EDID=One|Two\n");
    file.close();
    LangText::SetLanguageFile(dir.filePath("L.ini"));
    m_pPage->ApplyTexts();
    EXPECT_EQ(Get<QComboBox>(10)->itemText(0), "One");
    EXPECT_EQ(Get<QComboBox>(10)->itemText(2), "") << "an entry without a piece is empty";
    EXPECT_EQ(Get<QComboBox>(10)->itemData(1).toInt(), 2) << "codes stay with their entries";
    LangText::SetLanguageFile({});
}

// A list already shown widens to its longest entry when a language brings longer ones, so no
// entry is cut ("사용 안" of "사용 안 함").
TEST_F(PageKit, ListsWidenToTheirEntriesOfTheLanguageShown)
{
    QApplication::processEvents();
    auto* pList = Get<QComboBox>(10);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("L.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[STRING]\nIDC_COMBO_HDMI_EDID=A much longer first entry|\xec\x82\xac\xec\x9a\xa9 "
               "\xec\x95\x88 \xed\x95\xa8\n");
    file.close();
    LangText::SetLanguageFile(dir.filePath("L.ini"));
    m_pPage->ApplyTexts();
    QApplication::processEvents();
    const int nText = pList->fontMetrics().horizontalAdvance(pList->itemText(0));
    EXPECT_GT(pList->sizeHint().width(), nText) << "the list asks for its longest entry";
    LangText::SetLanguageFile({});
}
} // namespace

// The pages, the kit and the shell reach the record only through the catalogue's names and the
// protocol object: no status byte by its index, no pointer into the record, no register
// address written out.
TEST(PageKitSources, NoByteReachedByHand)
{
    const std::regex reForbidden(R"(RegisterPtr|byStatus|byLiveStatus|WriteRange\(\s*0x|Reg\(0x)");
    for (const char* pszFolder : {"/utility/pages", "/utility/base", "/utility/shell"})
    {
        QDirIterator it(QString::fromUtf8(KORDEX_SOURCE_DIR) + QLatin1String(pszFolder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
        {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            int nLine = 0;
            for (const QByteArray& byLine : file.readAll().split('\n'))
            {
                ++nLine;
                const std::string strLine = byLine.toStdString();
                EXPECT_FALSE(std::regex_search(strLine, reForbidden))
                    << file.fileName().toStdString() << ":" << nLine << ": " << strLine;
            }
        }
    }
}
