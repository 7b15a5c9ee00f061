// Texts that fit: every label, choice and list row of the start-up page and the connection bar
// is at least as tall as its font's line, in both languages, with the frame at its start size.
// With KORDEX_SCREENSHOT_DIR set the frame is also saved as a picture per language and tab, for
// a look under a real display (xvfb-run).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "common/AdapterList.h"
#include "protocol/ProjectorSlots.h"
#include "tests/utility/test_shell_support.h"
#include "tools/kordex-sim/KordexSim.h"
#include "utility/base/RefusedText.h"
#include "utility/controls/CaptureImage.h"
#include "utility/pages/projector/SubPROJIR.h"
#include "utility/pages/TabPage.h"
#include "utility/shell/ConfigTransfer.h"

namespace
{
// Widgets of w showing a text, whose height is below the font's line.
QStringList ClippedTexts(QWidget* pRoot)
{
    QStringList vClipped;
    const auto vWidgets = pRoot->findChildren<QWidget*>();
    for (QWidget* pWidget : vWidgets)
    {
        if (!pWidget->isVisibleTo(pRoot))
            continue;
        QString strText;
        if (auto* pLabel = qobject_cast<QLabel*>(pWidget))
            strText = pLabel->text();
        else if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
            strText = pButton->text();
        else if (auto* pList = qobject_cast<QComboBox*>(pWidget))
            strText = pList->currentText();
        if (strText.trimmed().isEmpty())
            continue;
        const QFontMetrics fm(pWidget->font());
        if (pWidget->height() < fm.height() || pWidget->width() < fm.horizontalAdvance(QLatin1Char('M')))
            vClipped << QStringLiteral("%1 \"%2\" %3x%4 < line %5")
                            .arg(pWidget->objectName(), strText.left(30))
                            .arg(pWidget->width())
                            .arg(pWidget->height())
                            .arg(fm.height());
    }
    return vClipped;
}
} // namespace

class ShellLayout : public CShellTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(ShellLayout, TextsAreAtLeastOneLineHigh)
{
    CMainForm& form = StartApp();
    const int nLanguage = form.Languages()->findText(QLatin1String(GetParam()));
    ASSERT_GE(nLanguage, 0);
    form.Languages()->setCurrentIndex(nLanguage);
    CMainFrm* pFrame = m_pApp->Frame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pFrame));

    const QString strShots = qEnvironmentVariable("KORDEX_SCREENSHOT_DIR");
    for (int nTab = 0; nTab < CMainForm::TAB_COUNT; ++nTab)
    {
        form.Tabs()->setCurrentIndex(nTab);
        QApplication::processEvents();
        // The start-up page and the connection bar are where cut letters were seen; every
        // page is checked.
        const QStringList vClipped = ClippedTexts(form.Tabs()->currentWidget());
        EXPECT_TRUE(vClipped.isEmpty()) << GetParam() << " tab " << nTab << ": "
                                        << vClipped.join(QLatin1String("; ")).toStdString();
        if (!strShots.isEmpty())
        {
            QDir().mkpath(strShots);
            pFrame->grab().save(QStringLiteral("%1/%2-tab%3.png")
                                    .arg(strShots, QLatin1String(GetParam()))
                                    .arg(nTab, 2, 10, QLatin1Char('0')));
        }
    }
    for (int nId : {CMainForm::IDC_STATUS, CMainForm::IDC_LINKSTATE, CMainForm::IDC_CONTROLLERS,
                    CMainForm::IDC_CONNECT, CMainForm::IDC_EXPORT, CMainForm::IDC_VERSION})
    {
        QWidget* pWidget = Control<QWidget>(nId);
        ASSERT_NE(pWidget, nullptr) << nId;
        EXPECT_GE(pWidget->height(), QFontMetrics(pWidget->font()).height()) << nId;
    }
    // A list row is as tall as its text.
    QComboBox* pList = form.Controllers();
    EXPECT_GE(pList->view()->sizeHintForRow(0), QFontMetrics(pList->font()).height());
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ShellLayout, ::testing::Values("English", "Korean"));

// The frame starts at the form's size, which stays its least; a larger frame gives its room to
// the tab bar and the pages (all tabs in view without the scroll arrows).
class ShellResize : public CShellTest
{
};

TEST_F(ShellResize, LargerFrameGrowsTheTabsAndPages)
{
    CMainForm& form = StartApp();
    CMainFrm* pFrame = m_pApp->Frame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pFrame));
    const QSize sizeStart = pFrame->size();
    EXPECT_EQ(pFrame->minimumSize(), sizeStart);
    const int nTabsWidth = form.Tabs()->width();
    const int nPageHeight = form.Tabs()->currentWidget()->height();

    // Wide enough for all thirteen titles, the numbered protocol tabs included.
    pFrame->resize(sizeStart + QSize(600, 200));
    QApplication::processEvents();
    EXPECT_GE(form.Tabs()->width(), nTabsWidth + 550);
    EXPECT_GE(form.Tabs()->currentWidget()->height(), nPageHeight + 150);
    QTabBar* pBar = form.Tabs()->tabBar();
    for (int i = 0; i < pBar->count(); ++i)
    {
        if (pBar->isTabVisible(i))
        {
            EXPECT_LE(pBar->tabRect(i).right(), pBar->width()) << "tab " << i;
        }
    }

    pFrame->resize(200, 200);
    QApplication::processEvents();
    EXPECT_GE(pFrame->width(), sizeStart.width());
    EXPECT_GE(pFrame->height(), sizeStart.height());
}

// A page's note (why a text was refused) reaches the form's status line from any depth; the
// empty tip of a pointer leaving a widget clears nothing.
class ShellNotes : public CShellTest
{
};

TEST_F(ShellNotes, PageNotesReachTheStatusLine)
{
    CMainForm& form = StartApp();
    QWidget* pDeep = form.Page(CMainForm::TAB_PROJ1)->findChild<QLineEdit*>();
    ASSERT_NE(pDeep, nullptr);
    RefusedText::Say(pDeep, QStringLiteral("why it was refused"));
    EXPECT_EQ(form.StatusText(), QStringLiteral("why it was refused"));
    QStatusTipEvent empty{QString()};
    QCoreApplication::sendEvent(pDeep, &empty);
    EXPECT_EQ(form.StatusText(), QStringLiteral("why it was refused"));
}

// A technician's tour against the simulator, in pictures per language: every tab connected, a
// larger window, and the states the editors have of their own (a refused command box, a reply
// wait, a learning wait and its end, a refused protocol row), the indicator after a language
// switch. Each picture is taken the moment its tab or state is chosen, as the export takes its
// pictures, and must hold its page. The pictures stay in KORDEX_SCREENSHOT_DIR when it is set,
// for a look by a person.
class ShellTour : public CShellTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(ShellTour, PicturesOfEveryPage)
{
    QString strShots = qEnvironmentVariable("KORDEX_SCREENSHOT_DIR");
    if (strShots.isEmpty())
        strShots = m_tmp.filePath(QStringLiteral("tour"));
    QDir().mkpath(strShots);
    const QString strLanguage = QLatin1String(GetParam());
    CKordexSim& sim = StartSim();
    sim.WriteRegisters(0x716, {0x00}); // projector #1 by infrared
    sim.WriteRegisters(0x796, {0x03}); // projector #2 on RS-232
    stDEVIRLEARN stSilent;
    stSilent.nMode = DEVIR_SILENT;
    sim.SetIrLearn(stSilent);
    // Codes the controller holds: power on on IR 1 and IR 2, input 3 on IR 4.
    const std::vector<uint8_t> vCode(128, 0x49);
    for (const auto& [nFunction, nOutput] : {std::pair{1, 0}, {1, 1}, {7, 3}})
        sim.WriteRegisters(ProjectorSlots::IrCodeAddress(nFunction, nOutput), vCode);
    CMainForm& form = StartApp();
    CMainFrm* pFrame = m_pApp->Frame();
    const QString strOther =
        strLanguage == QLatin1String("English") ? QStringLiteral("Korean") : QStringLiteral("English");
    // Connected in the other language, then switched: the indicator must follow.
    form.Languages()->setCurrentIndex(form.Languages()->findText(strOther));
    ConnectTyped(Address(sim));
    ASSERT_TRUE(WaitReady(10000));
    form.Languages()->setCurrentIndex(form.Languages()->findText(strLanguage));
    auto shot = [&](const QString& strName)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QImage image = pFrame->grab().toImage();
        image.save(QStringLiteral("%1/%2-%3.png").arg(strShots, strLanguage, strName));
        const QWidget* pPage = form.Tabs()->currentWidget();
        EXPECT_GE(CCaptureImage::InkShare(image, QRect(pPage->mapTo(pFrame, QPoint()), pPage->size())),
                  CConfigTransfer::s_dPageInk)
            << strName.toStdString() << " shows an empty page";
        QApplication::processEvents();
    };
    for (int nTab = 0; nTab < CMainForm::TAB_COUNT; ++nTab)
    {
        form.Tabs()->setCurrentIndex(nTab);
        shot(QStringLiteral("tab%1").arg(nTab, 2, 10, QLatin1Char('0')));
    }
    CTabPage* pSound = form.Page(CMainForm::TAB_SOUND);
    form.Tabs()->setCurrentIndex(CMainForm::TAB_SOUND);
    for (int nView = 0; nView < pSound->PictureViews(); ++nView)
    {
        pSound->SelectPictureView(nView);
        shot(QStringLiteral("sound-view%1").arg(nView));
    }
    // The parametric equaliser of the last view's channel, with its level labels.
    pSound->SelectPictureView(pSound->PictureViews() - 1);
    for (QRadioButton* pRadio : pSound->findChildren<QRadioButton*>())
        if (pRadio->isVisible() && pRadio->text() == QLatin1String("P.EQ"))
            pRadio->click();
    shot(QStringLiteral("sound-peq"));
    pSound->SelectPictureView(-1);

    // Projector #2: a refused command box, then a test waiting for the reply.
    form.Tabs()->setCurrentIndex(CMainForm::TAB_PROJ2);
    QWidget* pProj2 = form.Tabs()->currentWidget();
    auto* pBox = pProj2->findChild<QLineEdit*>(QStringLiteral("8017"));
    ASSERT_NE(pBox, nullptr);
    pBox->setText(QStringLiteral("01 QQ 02"));
    emit pBox->editingFinished();
    shot(QStringLiteral("proj2-refused"));
    pBox->setText(QStringLiteral("01 02"));
    emit pBox->editingFinished();
    pProj2->findChild<QPushButton*>(QStringLiteral("8053"))->click();
    shot(QStringLiteral("proj2-reply-wait"));

    // Projector #1 by infrared: the codes held, Learn without an output, learning waits for
    // the remote, then its time runs out.
    form.Tabs()->setCurrentIndex(CMainForm::TAB_PROJ1);
    auto* pIr = form.Tabs()->currentWidget()->findChild<CSubPROJIR*>();
    ASSERT_NE(pIr, nullptr);
    pIr->PickFunction(2);
    pIr->findChild<QPushButton*>(QStringLiteral("9018"))->click();
    shot(QStringLiteral("proj1-codes-pick-output"));
    pIr->PickFunction(0);
    pIr->findChild<QRadioButton*>(QStringLiteral("9013"))->setChecked(true);
    pIr->findChild<QPushButton*>(QStringLiteral("9018"))->click();
    shot(QStringLiteral("proj1-learning"));
    pIr->FireLearnTimeout();
    shot(QStringLiteral("proj1-learn-timeout"));
    EXPECT_TRUE(Func().IsReady());

    // External protocol: a text longer than a row holds.
    form.Tabs()->setCurrentIndex(9);
    auto* pRow = form.Tabs()->currentWidget()->findChild<QLineEdit*>(QStringLiteral("5214"));
    ASSERT_NE(pRow, nullptr);
    pRow->setText(QString(QStringLiteral("AA ")).repeated(125).trimmed());
    emit pRow->editingFinished();
    shot(QStringLiteral("protocol-refused"));

    // PC power: this PC's adapters (the down one not offered), one chosen by the keyboard.
    std::vector<stADAPTER> vAdapters(3);
    const char* apszNames[] = {"enp3s0", "ifb0", "wlp2s0"};
    for (size_t i = 0; i < vAdapters.size(); ++i)
    {
        vAdapters[i].strName = vAdapters[i].strDescription = apszNames[i];
        vAdapters[i].nAddressLength = 6;
        const uint8_t aby[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, uint8_t(0x5E + i)};
        std::copy(aby, aby + 6, vAdapters[i].abyAddress);
        vAdapters[i].strIpAddress = i == 1 ? "" : "192.168.0." + std::to_string(20 + i);
    }
    vAdapters[1].bDown = true;
    AdapterList::SetSource([vAdapters] { return vAdapters; });
    for (int nTab = 0; nTab < CMainForm::TAB_COUNT; ++nTab)
        if (CTabPage* pPage = form.Page(nTab); pPage->DialogId() == 3300)
        {
            form.Tabs()->setCurrentIndex(nTab);
            pPage->findChild<QAbstractButton*>(QStringLiteral("3377"))->click();
            auto* pList = pPage->findChild<QAbstractItemView*>(QStringLiteral("3395"));
            ASSERT_NE(pList, nullptr);
            pList->setFocus();
            QTest::keyClick(pList, Qt::Key_Down);
            QTest::keyClick(pList, Qt::Key_Space);
            shot(QStringLiteral("pc-adapters"));
        }
    AdapterList::SetSource({});

    // Network: a half-typed fixed address refused at Apply.
    form.Tabs()->setCurrentIndex(CMainForm::TAB_NETWORK);
    QWidget* pNetwork = form.Tabs()->currentWidget();
    pNetwork->findChild<QRadioButton*>(QStringLiteral("2915"))->click();
    auto* pIp = pNetwork->findChild<QLineEdit*>(QStringLiteral("2919"));
    ASSERT_NE(pIp, nullptr);
    pIp->setText(QStringLiteral("10.0.0"));
    pNetwork->findChild<QPushButton*>(QStringLiteral("2931"))->click();
    shot(QStringLiteral("network-refused"));
    pNetwork->findChild<QPushButton*>(QStringLiteral("2932"))->click();

    // A larger window: the tab bar and the pages take the room.
    pFrame->resize(pFrame->size() + QSize(420, 160));
    for (int nTab : {0, int(CMainForm::TAB_PROJ2), int(CMainForm::TAB_SIC)})
    {
        form.Tabs()->setCurrentIndex(nTab);
        shot(QStringLiteral("large-tab%1").arg(nTab, 2, 10, QLatin1Char('0')));
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ShellTour, ::testing::Values("English", "Korean"));
