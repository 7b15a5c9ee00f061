// The infrared editor in the running utility against the stand-in controller on loopback: the
// IR 1 - IR 4 columns follow what the controller holds, learning and clearing included, and a
// button that lacks its function or output says so and sends nothing.
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "protocol/IrCodeFile.h"
#include "protocol/ProjectorSlots.h"
#include "protocol/catalog/FieldCatalog.h"
#include "tests/utility/test_shell_support.h"
#include "utility/base/LangText.h"
#include "utility/pages/projector/SubPROJIR.h"
#include "utility/pages/projector/TabPagePROJ.h"

namespace
{
class InfraredOnSim : public CShellTest
{
protected:
    void SetUp() override
    {
        CShellTest::SetUp();
        CKordexSim& sim = StartSim();
        // Projector #1 by infrared; power off learned on IR 2 already.
        const uint16_t wPort = FieldCatalog::Find("projector1.port")->wAddress;
        const uint8_t byPort = sim.ReadRegisters(wPort, 1)[0];
        ASSERT_TRUE(sim.WriteRegisters(wPort, {uint8_t(byPort & ~7)}));
        std::vector<uint8_t> vCode(IrCodeFile::s_nCodeBytes, 0x33);
        ASSERT_TRUE(sim.WriteRegisters(ProjectorSlots::IrCodeAddress(2, 1), vCode));
        StartAppOn(sim);
        ASSERT_TRUE(WaitReady(10000));
        Form().Languages()->setCurrentIndex(
            Form().Languages()->findText(QStringLiteral("English")));
        Form().Tabs()->setCurrentIndex(CMainForm::TAB_PROJ1);
        ASSERT_TRUE(Editor().isVisibleTo(&Page()));
        Sim().ClearLog();
    }
    CTabPagePROJ& Page() { return *static_cast<CTabPagePROJ*>(Form().Page(CMainForm::TAB_PROJ1)); }
    CSubPROJIR& Editor() { return *Page().IrEditor(); }
    QTreeWidget* List() { return Page().findChild<QTreeWidget*>(QStringLiteral("9003")); }
    bool Held(int nFunction, int nOutput)
    {
        return !List()->topLevelItem(nFunction - 1)->text(2 + nOutput).isEmpty();
    }
    void Press(int nId)
    {
        auto* pButton = Page().findChild<QAbstractButton*>(QString::number(nId));
        ASSERT_NE(pButton, nullptr);
        ASSERT_TRUE(pButton->isEnabled()) << nId;
        QTest::mouseClick(pButton, Qt::LeftButton, {}, QPoint(6, pButton->height() / 2));
    }
    bool ControllerHolds(int nFunction, int nOutput)
    {
        return IrCodeFile::IsHeld(Sim().ReadRegisters(
            ProjectorSlots::IrCodeAddress(nFunction, nOutput), IrCodeFile::s_nCodeBytes));
    }
};

TEST_F(InfraredOnSim, TheColumnsFollowTheCodesTheControllerHolds)
{
    EXPECT_TRUE(Held(2, 1));
    EXPECT_FALSE(Held(5, 2));

    // Input select 1 on IR 3: learned, read back, shown.
    Editor().PickFunction(4);
    Press(9015);
    Press(9018);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Held(5, 2); }, 5000));
    EXPECT_STREQ(Editor().StatusKey(), "IDS_PIR_LEARN_DONE");
    EXPECT_EQ(Page().findChild<QLabel*>(QStringLiteral("9020"))->text(), "The code was learned.");
    EXPECT_TRUE(ControllerHolds(5, 2));

    // Cleared again: the column empties once the controller's answer was read back.
    Press(9019);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ControllerHolds(5, 2); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Held(5, 2); }, 5000));
    EXPECT_TRUE(Held(2, 1));
}

TEST_F(InfraredOnSim, LearnWithoutAFunctionOrAnOutputSaysWhy)
{
    const struct
    {
        int nFunction;
        bool bOutput;
        const char* pszText;
    } aCases[] = {
        {-1, true, "Tick a function in the list first."},
        {3, false, "Choose an output (IR 1 to IR 4) first."},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszText);
        Editor().PickFunction(c.nFunction);
        for (int nId = 9013; nId <= 9016; ++nId)
        {
            auto* pRadio = Page().findChild<QRadioButton*>(QString::number(nId));
            pRadio->setAutoExclusive(false);
            pRadio->setChecked(c.bOutput && nId == 9014);
            pRadio->setAutoExclusive(true);
        }
        Press(9018);
        EXPECT_EQ(Page().findChild<QLabel*>(QStringLiteral("9020"))->text(), c.pszText);
        EXPECT_FALSE(Editor().IsLearning());
    }
    // Nothing reached the controller: a status request behind the clicks arrives alone.
    ASSERT_EQ(Func().RequestStatus(), 1);
    ASSERT_TRUE(Sim().WaitForCommand(0x42, 1, std::chrono::milliseconds(3000)));
    EXPECT_EQ(Sim().ReceivedCommands(), std::vector<uint8_t>{0x42});
}
} // namespace
