// What the page base gives every page beyond the start-up page's kinds of control: lists bound
// to a field with "|"-separated texts, real-valued spins on the edit timer, and fields that
// cannot be written.
#include <memory>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "protocol/KordexFunc.h"
#include "tests/utility/test_pages_support.h"
#include "utility/controls/NumSpinCtrl.h"
#include "utility/pages/TabPage.h"
#include "utility/base/LangText.h"

namespace
{
const stTEXTITEM s_aTexts[] = {
    {10, "IDC_TEST_LIST", "끄기|켜기|자동"},
};
constexpr stREGFIELD s_fldList{0x0004, 1, 2, 3};
// The last register of block 0x0000 (18 bytes): a word there would run into the gap.
constexpr stREGFIELD s_fldPastBlock{0x0011, 2, 0, 8};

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
        pLayout->addWidget(AddList({10, s_fldList}));
        m_pSpin = AddNumSpin(20, 21);
        m_pSpin->SetPrecision(1);
        m_pSpin->SetTrimZeros(false);
        m_pSpin->SetRangeAndStep(0.5, 2.0, 0.1);
        pLayout->addWidget(m_pSpin);
    }
    void OnControl(int nId, EControlEvent eEvent) override { m_vEvents.emplace_back(nId, eEvent); }
    using CTabPage::UpdateField;

    CNumSpinCtrl* m_pSpin = nullptr;
    std::vector<std::pair<int, EControlEvent>> m_vEvents;
};

class PageBase : public ::testing::Test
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
    QComboBox* List() { return m_pPage->findChild<QComboBox*>("10"); }

    CKordexFunc m_func;
    CRecordingLink m_link;
    std::unique_ptr<CTestPage> m_pPage; // made once the application exists
};

TEST_F(PageBase, ListFollowsItsFieldAndWritesTheUsersChoice)
{
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->count(), 3);
    EXPECT_EQ(List()->itemText(1), QString::fromUtf8("켜기"));

    struct stCASE
    {
        uint8_t byRegister;
        int nIndex;
    };
    for (const stCASE& c : {stCASE{0x08, 2}, stCASE{0xE3, 0}, stCASE{0x1C, -1}})
    {
        m_link.Reg(0x0004) = c.byRegister;
        m_pPage->Refresh();
        EXPECT_EQ(List()->currentIndex(), c.nIndex) << int(c.byRegister);
    }
    EXPECT_TRUE(m_link.m_vSent.empty());

    m_link.Reg(0x0004) = 0xE3;
    m_pPage->Refresh();
    QTest::keyClick(List(), Qt::Key_Down);
    ASSERT_EQ(m_link.m_vSent.size(), 1u);
    EXPECT_EQ(m_link.m_vSent[0].vFrame, WriteFrame(0x0004, {0xE7}));
    ASSERT_FALSE(m_pPage->m_vEvents.empty());
    EXPECT_EQ(m_pPage->m_vEvents.back(), std::make_pair(10, EControlEvent::Changed));
}

TEST_F(PageBase, ListEntriesTakeTheKeysPiecesInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("L.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[STRING]\nIDC_TEST_LIST=Off|On\n");
    file.close();
    LangText::SetLanguageFile(dir.filePath("L.ini"));
    m_pPage->ApplyTexts();
    EXPECT_EQ(List()->itemText(0), "Off");
    EXPECT_EQ(List()->itemText(1), "On");
    EXPECT_EQ(List()->itemText(2), QString::fromUtf8("자동"))
        << "entries without a piece keep their text";
    LangText::SetLanguageFile({});
}

TEST_F(PageBase, RealSpinRestartsItsEditTimer)
{
    m_pPage->Refresh();
    m_pPage->m_pSpin->SetValue(1.0);
    EXPECT_EQ(m_pPage->m_pSpin->Edit()->text(), "1.0");
    EXPECT_EQ(m_pPage->findChild<QLineEdit*>("20"), m_pPage->m_pSpin->Edit());
    ASSERT_TRUE(m_pPage->IsEditTimerActive(20));
    m_pPage->m_vEvents.clear();
    EXPECT_TRUE(m_pPage->FireEditTimer(20));
    ASSERT_EQ(m_pPage->m_vEvents.size(), 1u);
    EXPECT_EQ(m_pPage->m_vEvents[0], std::make_pair(20, EControlEvent::TimerDue));
}

TEST_F(PageBase, FieldsTheRecordCannotHoldAreNotWritten)
{
    EXPECT_EQ(m_pPage->UpdateField(s_fldPastBlock, 1), 0);
    EXPECT_EQ(m_pPage->UpdateField({0x0015, 1, 0, 8}, 1), 0) << "a gap between blocks";
    EXPECT_TRUE(m_link.m_vSent.empty());
    // Without a link nothing is written either.
    m_func.AttachNetwork(nullptr);
    EXPECT_EQ(m_pPage->UpdateField(s_fldList, 1), 0);
    EXPECT_TRUE(m_link.m_vSent.empty());
}
} // namespace
