// The external protocol pages against a recording link: the 128 bytes a row stores, triggers
// written alone, the test button, the reference file.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "protocol/CommandText.h"
#include "protocol/ExtProtocol.h"
#include "tests/utility/test_pages_support.h"
#include "utility/base/LangText.h"
#include "utility/base/RefusedText.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/projector/TabPagePROTOCOL.h"

namespace
{
constexpr int PortId(int r)
{
    return 5212 + 10 * r;
}
constexpr int TriggerId(int r)
{
    return 5213 + 10 * r;
}
constexpr int DataId(int r)
{
    return 5214 + 10 * r;
}
constexpr int BaudId(int r)
{
    return 5215 + 10 * r;
}
constexpr int TestId(int r)
{
    return 5219 + 10 * r;
}

using Bytes = std::vector<uint8_t>;

// A row image: head bytes, data, 0xFF behind.
Bytes Image(uint8_t byPort, uint8_t byBaud, uint8_t byFormat, const Bytes& vData)
{
    Bytes v(ExtProtocol::s_nRowBytes, 0xFF);
    v[0] = byPort;
    v[1] = byBaud;
    v[2] = byFormat;
    v[3] = static_cast<uint8_t>(vData.size());
    std::copy(vData.begin(), vData.end(), v.begin() + 4);
    return v;
}

template <int t_nInstance> class ProtocolPageTest : public CPageTest<CTabPagePROTOCOL>
{
protected:
    std::unique_ptr<CTabPagePROTOCOL> MakePage(CKordexFunc* pFunc) override
    {
        return std::make_unique<CTabPagePROTOCOL>(pFunc, t_nInstance);
    }
    void SetUp() override
    {
        CPageTest::SetUp();
        // Every row as a unit leaves them before anyone set them.
        for (int n = 0; n < ExtProtocol::s_nRows; ++n)
        {
            SetRow(n, Bytes(ExtProtocol::s_nRowBytes, 0xFF));
            m_link.Reg(0x0300 + uint32_t(n)) = 0;
        }
    }
    void SetRow(int n, const Bytes& vRow)
    {
        for (size_t i = 0; i < vRow.size(); ++i)
            m_link.Reg(0x1000 + 128 * uint32_t(n) + uint32_t(i)) = vRow[i];
    }
    Bytes RecordRow(int n)
    {
        Bytes v;
        for (uint32_t i = 0; i < ExtProtocol::s_nRowBytes; ++i)
            v.push_back(m_link.Reg(0x1000 + 128 * uint32_t(n) + i));
        return v;
    }
    // Types a data text and leaves the box.
    void TypeData(int r, const std::string& strText)
    {
        auto* pEdit = Get<QLineEdit>(DataId(r));
        ASSERT_NE(pEdit, nullptr);
        pEdit->setText(QString::fromStdString(strText));
        emit pEdit->editingFinished();
    }
    QString Shown(int nId) { return Get<QComboBox>(nId)->currentText(); }
};
using ProtocolPage = ProtocolPageTest<0>;
using ProtocolPage2 = ProtocolPageTest<1>;

std::string Tokens(size_t nCount)
{
    std::string str;
    for (size_t i = 0; i < nCount; ++i)
        str += (i ? " " : "") + CommandText::FormatByte(uint8_t(0x10 + i), false);
    return str;
}
} // namespace

TEST_F(ProtocolPage, StoresTheRowWithItsChecksum)
{
    Show();
    TypeData(0, "FA 13 55 01 81 CS FB");
    const Bytes vRow = Image(0xFF, 0xFF, 0x00, {0xFA, 0x13, 0x55, 0x01, 0x81, 0x6A, 0xFB});
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{WriteFrame(0x1000, vRow)});
    EXPECT_EQ(RecordRow(0), vRow);
    // Leaving the box again without a change writes nothing.
    TypeData(0, "FA 13 55 01 81 CS FB");
    EXPECT_TRUE(TakeSent().empty());
    Show();
    EXPECT_EQ(Get<QLineEdit>(DataId(0))->text(), "FA 13 55 01 81 6A FB");
}

// What a list change stores for a row as it stood.
TEST_F(ProtocolPage, ListChangesStoreTheWholeRow)
{
    struct stCASE
    {
        const char* pszName;
        Bytes vStored;
        int nList; // column id of row 4 (r = 3)
        int nCode;
        Bytes vExpected;
    };
    const stCASE aCases[] = {
        {"never set: a baud rate alone stores 8 data bits, 1 stop bit, no parity",
         Image(0xFF, 0xFF, 0x1F, {}), BaudId(3), 4, Image(0xFF, 4, 0x00, {})},
        {"half set: a port on a row with bytes and no serial settings",
         Image(0xFF, 0xFF, 0x1F, {0x0D}), PortId(3), 3, Image(3, 0xFF, 0x00, {0x0D})},
        {"parity EVEN keeps data and stop bits", Image(1, 11, 0x01 | 2 << 1, {0x41}), 5218 + 30, 2,
         Image(1, 11, 0x01 | 2 << 1 | 2 << 3, {0x41})},
        {"an unknown port code is kept", Image(0x05, 4, 0x00, {}), BaudId(3), 5,
         Image(0x05, 5, 0x00, {})},
    };
    for (const stCASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        SetRow(3, c.vStored);
        Show();
        ChooseCode(c.nList, c.nCode);
        EXPECT_EQ(TakeSent(), std::vector<Bytes>{WriteFrame(0x1000 + 3 * 128, c.vExpected)});
        EXPECT_EQ(RecordRow(3), c.vExpected);
    }
}

// A row never set shows no port and no serial settings, and says they were never set, whatever
// the bytes of an erased row hold; a port or trigger code the lists do not know shows no choice
// and survives a store.
TEST_F(ProtocolPage, UnsetAndUnknownCodesShowNoChoice)
{
    SetRow(1, Image(0x07, 0x20, 0x1F, {}));
    SetRow(2, Image(0xFF, 0xFF, 0x00, {}));
    m_link.Reg(0x0301) = 45;
    m_link.Reg(0x0302) = 8;
    Show();
    // (The port and baud lists say "not set" in the language's words; the others a dash.)
    for (int r : {1, 2})
    {
        for (int nId : {PortId(r), BaudId(r), 5216 + 10 * r, 5217 + 10 * r, 5218 + 10 * r})
            EXPECT_EQ(Get<QComboBox>(nId)->currentIndex(), -1) << nId;
        for (int nId : {5216 + 10 * r, 5217 + 10 * r, 5218 + 10 * r})
            EXPECT_EQ(Get<QComboBox>(nId)->placeholderText(), QStringLiteral("\u2013")) << nId;
    }
    EXPECT_EQ(Get<QComboBox>(TriggerId(1))->currentIndex(), -1);
    EXPECT_EQ(Get<QComboBox>(TriggerId(2))->currentData().toInt(), 8) << "PC ON";

    // A load after a row was set and then cleared shows no choice, not the last one.
    SetRow(0, Image(3, 4, 0, {}));
    Show();
    EXPECT_EQ(Shown(PortId(0)), "RS232");
    SetRow(0, Image(0xFF, 0xFF, 0, {}));
    Show();
    EXPECT_EQ(Get<QComboBox>(PortId(0))->currentIndex(), -1);
    EXPECT_EQ(Get<QComboBox>(BaudId(0))->currentIndex(), -1);

    ChooseCode(BaudId(1), 4);
    EXPECT_EQ(RecordRow(1)[0], 0x07);
    EXPECT_EQ(m_link.Reg(0x0301), 45) << "the trigger is not written with the row";
}

TEST_F(ProtocolPage, TriggerIsWrittenAlone)
{
    Show();
    ChooseCode(TriggerId(0), 8); // PC ON
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{WriteFrame(0x0300, {8})});
    ChooseCode(TriggerId(15), 59); // RTC8 RUN on row 16
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{WriteFrame(0x030F, {59})});
    EXPECT_EQ(Get<QComboBox>(TriggerId(0))->count(), 48);
}

// 124 data bytes are stored and shown back whole; a 125th piece refuses the text: nothing is
// written, the box is marked and the stored bytes stay.
TEST_F(ProtocolPage, HoldsAtMost124Pieces)
{
    Show();
    const std::string str124 = Tokens(124);
    TypeData(2, str124);
    ASSERT_EQ(TakeSent().size(), 1u);
    EXPECT_EQ(RecordRow(2)[3], 124);
    Show();
    EXPECT_EQ(Get<QLineEdit>(DataId(2))->text().toStdString(), str124);

    auto* pEdit = Get<QLineEdit>(DataId(2));
    const QFont fontBefore = pEdit->font();
    TypeData(2, str124 + " CS");
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(RecordRow(2)[3], 124);
    EXPECT_TRUE(RefusedText::IsMarked(pEdit)) << "the box is marked";
    EXPECT_EQ(pEdit->toolTip(), LangText::Format("IDS_CMDTEXT_TOOLONG", 124)) << "and says why";
    // The test button of a refused row sends nothing and says why again.
    Click(TestId(2));
    EXPECT_TRUE(TakeSent().empty());

    // A list change then stores the lists with the bytes the row holds.
    ChooseCode(PortId(2), 6);
    EXPECT_EQ(TakeSent().size(), 1u);
    EXPECT_EQ(RecordRow(2)[0], 6);
    EXPECT_EQ(RecordRow(2)[3], 124);

    // A reload shows the stored text unmarked, in the box's own font.
    Show();
    EXPECT_FALSE(RefusedText::IsMarked(pEdit));
    EXPECT_TRUE(pEdit->toolTip().isEmpty());
    EXPECT_EQ(pEdit->font(), fontBefore);
    EXPECT_EQ(pEdit->palette().color(QPalette::Base),
              pEdit->parentWidget()->palette().color(QPalette::Base))
        << "nothing of the mark is left";
}

// A row never set holds no data (its length byte is 0xFF): a list change while its box is
// refused stores the row with no bytes, not 124 bytes of the fill.
TEST_F(ProtocolPage, ARefusedTextOnARowNeverSetStoresNoBytes)
{
    Show();
    TypeData(5, "41 ZZ");
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(RefusedText::IsMarked(Get<QLineEdit>(DataId(5))));
    ChooseCode(BaudId(5), 4);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{WriteFrame(0x1000 + 5 * 128, Image(0xFF, 4, 0, {}))});
}

TEST_F(ProtocolPage2, TestStoresTheRowThenSendsItsTest)
{
    Show();
    EXPECT_EQ(Get<QLabel>(5211 + 20)->text(), "#19 :");
    Get<QLineEdit>(DataId(2))->setText("01 02 CR");
    Click(TestId(2));
    const Bytes vRow = Image(0xFF, 0xFF, 0x00, {0x01, 0x02, 0x0D});
    EXPECT_EQ(TakeSent(),
              (std::vector<Bytes>{WriteFrame(0x1900, vRow), KordexFrame::Build(0x61, {19})}));
    // An unchanged row is tested without a write.
    Click(TestId(2));
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{KordexFrame::Build(0x61, {19})});
}

TEST_F(ProtocolPage, WithoutAControllerNothingIsSent)
{
    Show();
    m_link.SetReady(false);
    Click(TestId(0));
    TypeData(0, "01");
    ChooseCode(TriggerId(0), 8);
    EXPECT_TRUE(TakeSent().empty());
}

// The reference file goes to the desktop's handler as one path, whatever it holds.
TEST_F(ProtocolPage, ReferenceFileOpensWithTheDesktopHandler)
{
    std::vector<QString> vOpened;
    CTabPagePROTOCOL::SetFileOpener(
        [&vOpened](const QString& strPath)
        {
            vOpened.push_back(strPath);
            return true;
        });
    const QString strPath = QStringLiteral("/tmp/a \"quoted\" name; rm -rf x.txt");
    CMsgBox::SetNextFileName(strPath);
    Click(5370);
    CMsgBox::SetNextFileName({});
    Click(5370); // cancelled
    CTabPagePROTOCOL::SetFileOpener(nullptr);
    EXPECT_EQ(vOpened, std::vector<QString>{strPath});
    EXPECT_TRUE(CMsgBox::LastProposedName().endsWith("/protocol"));
}
