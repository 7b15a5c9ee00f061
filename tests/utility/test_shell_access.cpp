// The main form by keyboard alone: Tab runs through the connection bar, the tab bar, the shown
// page and then the bottom bar; Ctrl+Tab / Ctrl+Page Down and back move between the pages from
// inside a page; every usable control of the form is named in both languages.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "tests/utility/test_shell_support.h"

namespace
{
// A piece of another control (a spin box's edit, a list's scroll bar, a tab bar's arrows).
bool IsPart(const QWidget* pWidget)
{
    if (qobject_cast<const QScrollBar*>(pWidget) != nullptr)
        return true;
    for (const QWidget* p = pWidget->parentWidget(); p != nullptr; p = p->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(p) != nullptr ||
            qobject_cast<const QComboBox*>(p) != nullptr ||
            qobject_cast<const QAbstractScrollArea*>(p) != nullptr ||
            qobject_cast<const QTabBar*>(p) != nullptr)
            return true;
    return false;
}

class ShellAccess : public CShellTest
{
protected:
    void StartReady()
    {
        CKordexSim& sim = StartSim();
        StartApp();
        ConnectTyped(Address(sim));
        ASSERT_TRUE(WaitReady());
        QApplication::setActiveWindow(Form().window());
    }
    void Press(int nKey, Qt::KeyboardModifiers eModifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(nKey), eModifiers);
    }
    QWidget* Focus() const { return QApplication::focusWidget(); }
};

TEST_F(ShellAccess, PageComesBeforeTheBottomBar)
{
    StartReady();
    QTabWidget* pTabs = Form().Tabs();
    pTabs->tabBar()->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Tab);
    EXPECT_TRUE(pTabs->widget(0)->isAncestorOf(Focus()));
    // Through the page to its end; the bottom bar follows in its order.
    for (int i = 0; i < 500 && pTabs->widget(0)->isAncestorOf(Focus()); ++i)
        Press(Qt::Key_Tab);
    for (int nId : {CMainForm::IDC_LANGUAGE, CMainForm::IDC_EXPORT, CMainForm::IDC_IMPORT,
                    CMainForm::IDC_FACTORYRESET})
    {
        EXPECT_EQ(Focus(), Control<QWidget>(nId)) << nId;
        Press(Qt::Key_Tab);
    }
    // Round to the top of the form: the connection bar (the list is locked while connected),
    // not the tab widget's own frame or the tab bar's arrows; then the tab bar.
    EXPECT_EQ(Focus(), Control<QWidget>(CMainForm::IDC_CONNECT))
        << Focus()->metaObject()->className() << " #" << Focus()->objectName().toStdString();
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focus(), pTabs->tabBar());
    // And back the same way.
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), Control<QWidget>(CMainForm::IDC_CONNECT));
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), Control<QWidget>(CMainForm::IDC_FACTORYRESET));
}

TEST_F(ShellAccess, CtrlTabAndCtrlPageKeysMovePagesFromInsideAPage)
{
    StartReady();
    QTabWidget* pTabs = Form().Tabs();
    ASSERT_EQ(pTabs->currentIndex(), 0);
    // From a number on the start-up page, which takes Page Up/Down for itself otherwise.
    auto* pSpin = pTabs->widget(0)->findChild<QSpinBox*>(QStringLiteral("3134"));
    ASSERT_NE(pSpin, nullptr);
    pSpin->setFocus(Qt::TabFocusReason);
    const int nValue = pSpin->value();
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pTabs->currentIndex(), 1);
    Press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(pTabs->currentIndex(), 2);
    Press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(pTabs->currentIndex(), 1);
    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pTabs->currentIndex(), 0);
    Press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(pTabs->currentIndex(), pTabs->count() - 1); // round the end
    EXPECT_EQ(pSpin->value(), nValue);
    EXPECT_EQ(Focus(), pTabs->tabBar());
}

TEST_F(ShellAccess, EveryUsableControlOfTheFormIsNamedInBothLanguages)
{
    StartReady();
    QComboBox* pLanguages = Form().Languages();
    for (const char* pszLanguage : {"Korean", "English"})
    {
        SCOPED_TRACE(pszLanguage);
        pLanguages->setCurrentIndex(pLanguages->findText(QString::fromUtf8(pszLanguage)));
        for (int nTab = 0; nTab < Form().Tabs()->count(); ++nTab)
        {
            Form().Tabs()->setCurrentIndex(nTab);
            for (QWidget* pWidget : Form().findChildren<QWidget*>())
            {
                if (pWidget->focusPolicy() == Qt::NoFocus || !pWidget->isVisible() ||
                    !pWidget->isEnabled() || IsPart(pWidget))
                    continue;
                QAccessibleInterface* pFace = QAccessible::queryAccessibleInterface(pWidget);
                ASSERT_NE(pFace, nullptr);
                EXPECT_FALSE(pFace->text(QAccessible::Name).trimmed().isEmpty())
                    << pWidget->metaObject()->className() << " #"
                    << pWidget->objectName().toStdString() << " on tab " << nTab;
                // (A tab bar tells its current tab, as a reader wants it.)
                if (!pWidget->accessibleName().isEmpty() &&
                    qobject_cast<QTabBar*>(pWidget) == nullptr)
                {
                    EXPECT_EQ(pFace->text(QAccessible::Name), pWidget->accessibleName())
                        << pWidget->metaObject()->className() << " #"
                        << pWidget->objectName().toStdString() << " on tab " << nTab;
                }
            }
        }
    }
    // What an assistive tool is told: the list's name, not its current entry.
    QAccessibleInterface* pLanguage =
        QAccessible::queryAccessibleInterface(Control<QWidget>(CMainForm::IDC_LANGUAGE));
    ASSERT_NE(pLanguage, nullptr);
    EXPECT_EQ(pLanguage->text(QAccessible::Name), QStringLiteral("Language"));
    EXPECT_EQ(pLanguage->text(QAccessible::Value), QStringLiteral("English"));
}
} // namespace


// Walks every page by Tab alone from the tab bar, the moment its tab is chosen, until the focus
// comes back to the tab bar, in each language, with the controller connected: every page has
// stops of its own, all of them usable. What an assistive tool is told at every stop (role,
// accessible name, description) goes to LANGUAGE-walk.txt, kept in KORDEX_WALK_DIR when it is set,
// for reading by a person.
class ShellWalk : public ShellAccess, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(ShellWalk, EveryPageByTabAlone)
{
    QString strDir = qEnvironmentVariable("KORDEX_WALK_DIR");
    if (strDir.isEmpty())
        strDir = m_tmp.filePath(QStringLiteral("walk"));
    QDir().mkpath(strDir);
    const QString strLanguage = QLatin1String(GetParam());
    StartReady();
    Form().Languages()->setCurrentIndex(Form().Languages()->findText(strLanguage));
    QFile file(QStringLiteral("%1/%2-walk.txt").arg(strDir, strLanguage));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&file);
    QTabWidget* pTabs = Form().Tabs();
    for (int nTab = 0; nTab < pTabs->count(); ++nTab)
    {
        pTabs->setCurrentIndex(nTab);
        out << "\n== " << pTabs->tabText(nTab).remove(QLatin1Char('&')) << '\n';
        pTabs->tabBar()->setFocus(Qt::TabFocusReason);
        int nStops = 0;
        int nOnPage = 0;
        for (Press(Qt::Key_Tab); Focus() != pTabs->tabBar() && nStops < 200; Press(Qt::Key_Tab))
        {
            ++nStops;
            if (pTabs->widget(nTab)->isAncestorOf(Focus()))
            {
                ++nOnPage;
                EXPECT_TRUE(Focus()->isEnabled())
                    << "page " << nTab << ": " << Focus()->objectName().toStdString();
            }
            QAccessibleInterface* pAccess = QAccessible::queryAccessibleInterface(Focus());
            if (pAccess == nullptr)
            {
                out << "   " << Focus()->metaObject()->className() << " (not accessible)\n";
                continue;
            }
            out << "   " << qAccessibleRoleString(pAccess->role()) << ": "
                << pAccess->text(QAccessible::Name);
            const QString strDescription = pAccess->text(QAccessible::Description);
            if (!strDescription.isEmpty())
                out << "  -- " << strDescription;
            out << '\n';
        }
        out << "   (" << nStops << " stops, "
            << (Focus() == pTabs->tabBar() ? "back at the tab bar" : "NOT back at the tab bar")
            << ")\n";
        EXPECT_EQ(Focus(), pTabs->tabBar()) << "page " << nTab;
        EXPECT_GT(nOnPage, 0) << "page " << nTab << " has no stop of its own";
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ShellWalk, ::testing::Values("English", "Korean"));
