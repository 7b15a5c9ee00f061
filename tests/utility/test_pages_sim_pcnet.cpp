// The network, PC power and touch LCD pages in the running utility against the stand-in
// controller on loopback: a refused address reaches nothing, a typed number is never lost, and
// the agent is started only on the PC the controller wakes. What the controller holds is read
// from the simulator's registers after every action.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "common/AdapterList.h"
#include "common/IniFile.h"
#include "tests/utility/test_shell_support.h"
#include "utility/base/LangText.h"
#include "utility/base/RefusedText.h"
#include "utility/pages/TabPage.h"

namespace
{
// This PC's adapters: one, not the one the controller wakes.
stADAPTER TechnicianAdapter()
{
    stADAPTER st;
    st.strName = st.strDescription = "eth0";
    st.nAddressLength = 6;
    const uint8_t aby[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    std::copy(aby, aby + 6, st.abyAddress);
    return st;
}

class PcNetOnSim : public CShellTest
{
protected:
    void SetUp() override
    {
        CShellTest::SetUp();
        AdapterList::SetSource([] { return std::vector<stADAPTER>{TechnicianAdapter()}; });
        CKordexSim& sim = StartSim();
        // DHCP on; wake-on-LAN on with a classroom PC's adapter; the managers off.
        ASSERT_TRUE(sim.WriteRegisters(0x0020, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x01}));
        ASSERT_TRUE(sim.WriteRegisters(0x0052, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
        ASSERT_TRUE(sim.WriteRegisters(0x005A, {25, 0x02}));
        // A stand-in agent program that says when it was started.
        m_strMarker = m_tmp.filePath(QStringLiteral("agent-started"));
        ASSERT_TRUE(QDir().mkpath(m_strProgram));
        QFile script(m_strProgram + QStringLiteral("/lumor"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(m_strMarker).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        StartAppOn(sim);
        ASSERT_TRUE(WaitReady(10000));
        Form().Languages()->setCurrentIndex(
            Form().Languages()->findText(QStringLiteral("English")));
        Sim().ClearLog();
    }
    void TearDown() override
    {
        CShellTest::TearDown();
        AdapterList::SetSource({});
    }

    CTabPage* PageOf(int nDialogId)
    {
        for (int nTab = 0; nTab < CMainForm::TAB_COUNT; ++nTab)
            if (CTabPage* pPage = Form().Page(nTab); pPage->DialogId() == nDialogId)
            {
                Form().Tabs()->setCurrentIndex(nTab);
                return pPage;
            }
        return nullptr;
    }
    template <typename T> T* Get(CTabPage* pPage, int nId)
    {
        return pPage->findChild<T*>(QString::number(nId));
    }
    void Press(CTabPage* pPage, int nId)
    {
        auto* pButton = Get<QAbstractButton>(pPage, nId);
        ASSERT_NE(pButton, nullptr) << nId;
        pButton->click();
    }
    void Type(CTabPage* pPage, int nId, const char* pszText)
    {
        auto* pEdit = Get<QLineEdit>(pPage, nId);
        ASSERT_NE(pEdit, nullptr) << nId;
        pEdit->setFocus();
        pEdit->selectAll();
        QTest::keyClick(pEdit, Qt::Key_Delete);
        QTest::keyClicks(pEdit, QString::fromLatin1(pszText));
    }
    bool WaitRegisters(uint32_t dwAddress, const std::vector<uint8_t>& vExpected)
    {
        return QTest::qWaitFor(
            [&] { return Sim().ReadRegisters(dwAddress, vExpected.size()) == vExpected; }, 3000);
    }
    // The register writes the controller received since the log was cleared: their addresses.
    std::vector<uint32_t> WrittenAddresses() const
    {
        std::vector<uint32_t> v;
        for (const stSIMFRAME& frame : Sim().ReceivedFrames())
            if (!frame.bAgent && frame.Command() == 0x0B && frame.vFrame.size() > 6)
                v.push_back(uint32_t(frame.vFrame[3] | frame.vFrame[4] << 8));
        return v;
    }
    QString Ini(const char* pszKey) const
    {
        return QString::fromStdString(Ini::GetString(
            (m_strData + QStringLiteral("/LUMOR.ini")).toStdString(), "DEFAULT", pszKey));
    }

    QString m_strMarker;
};

// A refused box on the network page reaches nothing: the controller's registers stay, nothing
// is written until a correct Apply (which the controller then receives alone), LUMOR.ini stays
// as it was, and the status line names the box and says why.
TEST_F(PcNetOnSim, ARefusedAddressReachesNothing)
{
    CTabPage* pPage = PageOf(2900);
    ASSERT_NE(pPage, nullptr);
    const struct
    {
        const char* pszName;
        int nChoice; // clicked first (0: none)
        int nBox;
        const char* pszText;
        int nApply;
        uint32_t dwBlock;
        size_t nBlock;
    } aCases[] = {
        {"fixed address, from DHCP", 2915, 2919, "10.0.0", 2931, 0x0020, 29},
        {"fixed address, empty", 2915, 2919, "", 2931, 0x0020, 29},
        {"preferred DNS", 2915, 2928, "8.8", 2931, 0x0020, 29},
        {"a byte of the hardware address cleared", 0, 2910, "", 2931, 0x0020, 29},
        {"web monitoring server", 2935, 2941, "10.0.0", 2947, 0x0243, 161},
        {"TCP monitoring server", 2951, 2957, "10.0.0.256", 2962, 0x0202, 65},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        pPage->Refresh();
        const std::vector<uint8_t> vBefore = Sim().ReadRegisters(c.dwBlock, c.nBlock);
        Sim().ClearLog();
        if (c.nChoice != 0)
            Press(pPage, c.nChoice);
        Type(pPage, c.nBox, c.pszText);
        Press(pPage, c.nApply);
        auto* pBox = Get<QLineEdit>(pPage, c.nBox);
        EXPECT_TRUE(RefusedText::IsMarked(pBox));
        EXPECT_TRUE(Form().StatusText().contains(pBox->toolTip()))
            << Form().StatusText().toStdString();
        EXPECT_TRUE(Form().StatusText().startsWith(pBox->accessibleName()))
            << "the status line names the box";
        // Another section's Apply behind it: the controller receives that write alone.
        Press(pPage, 2962 == c.nApply ? 2947 : 2962);
        ASSERT_TRUE(Sim().WaitForCommand(0x0B, 1, std::chrono::milliseconds(3000)));
        EXPECT_EQ(WrittenAddresses(), std::vector<uint32_t>{2962 == c.nApply ? 0x0243u : 0x0202u});
        EXPECT_EQ(Sim().ReadRegisters(c.dwBlock, c.nBlock), vBefore);
        EXPECT_FALSE(QFileInfo::exists(m_strData + QStringLiteral("/LUMOR.ini")));
    }
}

// A new hardware address on the network page is the controller's, so LUMOR.ini follows; but
// this PC is not the one the controller wakes: no agent is started, and the status line says
// why.
TEST_F(PcNetOnSim, ANewHardwareAddressWritesTheSettingsButStartsNoAgentHere)
{
    CTabPage* pPage = PageOf(2900);
    ASSERT_NE(pPage, nullptr);
    Type(pPage, 2910, "5a");
    Press(pPage, 2931);
    ASSERT_TRUE(WaitRegisters(0x0020, {0x00, 0x11, 0x22, 0x33, 0x44, 0x5A}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Ini("SYS_HAID") == "00:11:22:33:44:5A"; }, 3000));
    EXPECT_EQ(Ini("WOL_HAID"), QStringLiteral("00:1A:2B:3C:4D:5E"));
    EXPECT_EQ(Form().StatusText(),
              LangText::Format("IDS_LUMOR_OTHERPC", QStringLiteral("00:1A:2B:3C:4D:5E")));
    EXPECT_FALSE(QFileInfo::exists(m_strMarker));
}

// A number typed into a box and never left: taken after the pause (the edit timer, fired
// through its seam), or by closing the window (Alt+F4) before the pause ends. The off wait
// reaches LUMOR.ini as well.
TEST_F(PcNetOnSim, ATypedNumberReachesTheController)
{
    CTabPage* pPc = PageOf(3300);
    ASSERT_NE(pPc, nullptr);
    Press(pPc, 3377); // this computer is set up for wake-on-LAN over the network
    Sim().ClearLog();
    Type(pPc, 3390, "40");
    ASSERT_TRUE(pPc->IsEditTimerActive(3390));
    ASSERT_TRUE(pPc->FireEditTimer(3390));
    EXPECT_TRUE(WaitRegisters(0x005A, {40}));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Ini("OFF_TIME") == "40"; }, 3000));

    CTabPage* pLcd = PageOf(3500);
    ASSERT_NE(pLcd, nullptr);
    Type(pLcd, 3533, "15");
    Type(pPc = PageOf(3300), 3390, "12");
    m_pApp->Frame()->close();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Sim().ReadRegisters(0x0069, 2), (std::vector<uint8_t>{15, 0}));
    EXPECT_EQ(Sim().ReadRegisters(0x005A, 1), (std::vector<uint8_t>{12}));
    EXPECT_EQ(Ini("OFF_TIME"), QStringLiteral("12"));
    EXPECT_FALSE(QFileInfo::exists(m_strMarker));
}
} // namespace
