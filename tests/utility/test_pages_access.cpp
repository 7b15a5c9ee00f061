// Every page and sub-view by keyboard alone and through the accessibility interfaces, in both
// shipped languages: every usable control is named, Tab visits every control once in a ring and
// enters a radio group on its checked radio; names follow the language.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include "protocol/catalog/FieldCatalog.h"
#include "tests/utility/test_pages_support.h"
#include "utility/base/AccessKit.h"
#include "utility/pages/audio/TabPageSOUND.h"
#include "utility/pages/lcd/TabPageTOUCHLCD.h"
#include "utility/pages/maintenance/TabPageUPDATE.h"
#include "utility/pages/projector/TabPagePROJ.h"
#include "utility/pages/projector/TabPagePROTOCOL.h"
#include "utility/pages/projector/TabPageSIC.h"
#include "utility/pages/system/TabPageDEF.h"
#include "utility/pages/system/TabPageHDMI.h"
#include "utility/pages/system/TabPageMOTOR.h"
#include "utility/pages/system/TabPageNETWORK.h"
#include "utility/pages/system/TabPageSTARTUP.h"

namespace
{
const char* const s_apszLanguages[] = {"Korean", "English"};

QString LanguageFile(const char* pszName)
{
    return QString::fromUtf8(KORDEX_SOURCE_DIR "/language/utility/") + QString::fromUtf8(pszName) +
           QStringLiteral(".ini");
}

bool IsPartOfAnother(const QWidget* pWidget, const QWidget* pRoot)
{
    for (const QWidget* p = pWidget->parentWidget(); p != nullptr && p != pRoot;
         p = p->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(p) != nullptr ||
            qobject_cast<const QComboBox*>(p) != nullptr ||
            qobject_cast<const QAbstractItemView*>(p) != nullptr ||
            qobject_cast<const QTextEdit*>(p) != nullptr ||
            qobject_cast<const QPlainTextEdit*>(p) != nullptr ||
            qobject_cast<const QTabBar*>(p) != nullptr)
            return true;
    return false;
}

// What the user can reach now: focusable, shown, enabled, and not a piece of another control.
std::vector<QWidget*> Reachable(QWidget* pRoot)
{
    std::vector<QWidget*> vWidgets;
    for (QWidget* pWidget : pRoot->findChildren<QWidget*>())
        if (pWidget->focusPolicy() != Qt::NoFocus && pWidget->isVisibleTo(pRoot) &&
            pWidget->isEnabled() && !pWidget->isWindow() &&
            qobject_cast<QScrollBar*>(pWidget) == nullptr && !IsPartOfAnother(pWidget, pRoot))
            vWidgets.push_back(pWidget);
    return vWidgets;
}

// The exclusive group a radio belongs to (its button group or, without one, its parent).
const QObject* RadioGroup(const QWidget* pWidget)
{
    const auto* pRadio = qobject_cast<const QRadioButton*>(pWidget);
    if (pRadio == nullptr)
        return nullptr;
    if (pRadio->group() != nullptr)
        return pRadio->group()->exclusive() ? pRadio->group() : nullptr;
    return pRadio->autoExclusive() ? pRadio->parentWidget() : nullptr;
}

QString Describe(const QWidget* pWidget)
{
    return QStringLiteral("%1 #%2").arg(QString::fromUtf8(pWidget->metaObject()->className()),
                                        pWidget->objectName());
}

QString AccessibleText(QWidget* pWidget, QAccessible::Text eText)
{
    QAccessibleInterface* pFace = QAccessible::queryAccessibleInterface(pWidget);
    return pFace != nullptr ? pFace->text(eText) : QString();
}

// Every control is named, no two of one kind alike (the lists under one heading, the bytes of
// one address, two sections' Apply buttons), and what an assistive tool is told is the name
// given (a list's current entry is no name).
void ExpectNamed(QWidget* pRoot)
{
    std::map<std::pair<QString, int>, QWidget*> mapNamed;
    for (QWidget* pWidget : Reachable(pRoot))
    {
        const QString strTold = AccessibleText(pWidget, QAccessible::Name);
        EXPECT_FALSE(strTold.trimmed().isEmpty()) << Describe(pWidget).toStdString();
        QAccessibleInterface* pFace = QAccessible::queryAccessibleInterface(pWidget);
        const int nRole = pFace != nullptr ? int(pFace->role()) : -1;
        const auto [it, bNew] = mapNamed.emplace(std::pair{strTold, nRole}, pWidget);
        EXPECT_TRUE(bNew) << Describe(pWidget).toStdString() << " and "
                          << Describe(it->second).toStdString() << " are both \""
                          << strTold.toStdString() << "\"";
        if (!pWidget->accessibleName().isEmpty())
        {
            EXPECT_EQ(strTold, pWidget->accessibleName()) << Describe(pWidget).toStdString();
        }
        if (qobject_cast<QComboBox*>(pWidget) != nullptr)
        {
            EXPECT_FALSE(pWidget->accessibleName().isEmpty()) << Describe(pWidget).toStdString();
        }
    }
}

// Presses Tab (or Shift+Tab) from the first reachable control round the ring: every control
// once, one radio of each exclusive group (the checked one when it can take focus), and back.
void ExpectTabRing(QWidget* pRoot, bool bForward)
{
    const std::vector<QWidget*> vReachable = Reachable(pRoot);
    ASSERT_FALSE(vReachable.empty());
    const std::set<QWidget*> setReachable(vReachable.begin(), vReachable.end());
    auto owner = [&setReachable](QWidget* pFocus)
    {
        while (pFocus != nullptr && setReachable.count(pFocus) == 0)
            pFocus = pFocus->parentWidget();
        return pFocus;
    };
    QApplication::setActiveWindow(pRoot);
    QWidget* pStart = nullptr;
    for (QWidget* pWidget : vReachable)
        if (RadioGroup(pWidget) == nullptr && (pWidget->focusPolicy() & Qt::TabFocus))
        {
            pStart = pWidget;
            break;
        }
    ASSERT_NE(pStart, nullptr);
    pStart->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(owner(QApplication::focusWidget()), pStart);

    std::vector<QWidget*> vVisited{pStart};
    bool bBack = false;
    for (size_t i = 0; i < 2 * vReachable.size() + 4 && !bBack; ++i)
    {
        QTest::keyClick(QApplication::focusWidget(), bForward ? Qt::Key_Tab : Qt::Key_Backtab,
                        bForward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget* pNow = owner(QApplication::focusWidget());
        ASSERT_NE(pNow, nullptr) << "focus left the page after "
                                 << Describe(vVisited.back()).toStdString();
        bBack = pNow == pStart;
        if (!bBack)
            vVisited.push_back(pNow);
    }
    EXPECT_TRUE(bBack) << "Tab never came back to " << Describe(pStart).toStdString();

    std::map<QWidget*, int> mapCount;
    std::map<const QObject*, std::vector<QWidget*>> mapGroupVisits;
    for (QWidget* pWidget : vVisited)
    {
        ++mapCount[pWidget];
        if (const QObject* pGroup = RadioGroup(pWidget))
            mapGroupVisits[pGroup].push_back(pWidget);
    }
    for (QWidget* pWidget : vReachable)
    {
        const QObject* pGroup = RadioGroup(pWidget);
        if (pGroup == nullptr)
        {
            EXPECT_EQ(mapCount[pWidget], 1) << Describe(pWidget).toStdString();
            continue;
        }
        const std::vector<QWidget*>& vVisits = mapGroupVisits[pGroup];
        EXPECT_EQ(vVisits.size(), 1u) << "group of " << Describe(pWidget).toStdString();
        // The checked radio is where the group is entered.
        if (static_cast<QRadioButton*>(pWidget)->isChecked() && !vVisits.empty())
        {
            EXPECT_EQ(vVisits.front(), pWidget) << Describe(pWidget).toStdString();
        }
    }
}

// A page's views: the states that show its sub-dialogs.
template <class TPage> struct stVIEWS
{
    static std::vector<std::function<void(TPage&, CRecordingLink&)>> All()
    {
        return {[](TPage&, CRecordingLink&) {}};
    }
};
template <> struct stVIEWS<CTabPageSOUND>
{
    static std::vector<std::function<void(CTabPageSOUND&, CRecordingLink&)>> All()
    {
        auto channel = [](int nChannel, uint8_t bySoundOption)
        {
            return [nChannel, bySoundOption](CTabPageSOUND& page, CRecordingLink& link)
            {
                link.Reg(0x0004) = bySoundOption;
                page.Refresh();
                page.SelectChannel(nChannel);
            };
        };
        // A mode, MIC #1 with the graphic and with the parametric equaliser, the main output.
        return {channel(0, 0x00), channel(5, 0x00), channel(5, 0x02), channel(7, 0x00)};
    }
};
template <> struct stVIEWS<CTabPagePROJ>
{
    static std::vector<std::function<void(CTabPagePROJ&, CRecordingLink&)>> All()
    {
        auto port = [](int32_t nPort)
        {
            return [nPort](CTabPagePROJ& page, CRecordingLink& link)
            {
                CKordexFunc* pFunc = page.Func();
                (void)link;
                pFunc->StoreField(*FieldCatalog::Find("projector1.port"), nPort);
                page.Refresh();
            };
        };
        return {port(2), port(0)}; // the serial and the infrared editor
    }
};

template <class TPage> class AccessPage : public CPageTest<TPage>
{
protected:
    // Every register holds 1, so most radio groups have their second radio checked.
    void SetUp() override
    {
        CPageTest<TPage>::SetUp();
        std::memset(&this->m_link.Info().stConfig, 1, sizeof this->m_link.Info().stConfig);
    }
    std::unique_ptr<TPage> MakePage(CKordexFunc* pFunc) override
    {
        if constexpr (std::is_constructible_v<TPage, CKordexFunc*, int>)
            return std::make_unique<TPage>(pFunc, 0);
        else
            return CPageTest<TPage>::MakePage(pFunc);
    }
};

using Pages = ::testing::Types<CTabPageSTARTUP, CTabPageHDMI, CTabPageDEF, CTabPageTOUCHLCD,
                               CTabPageNETWORK, CTabPageMOTOR, CTabPagePROJ, CTabPageSOUND,
                               CTabPagePROTOCOL, CTabPageUPDATE, CTabPageSIC>;
TYPED_TEST_SUITE(AccessPage, Pages);

TYPED_TEST(AccessPage, EveryControlNamedAndOneTabRingInBothLanguages)
{
    for (const char* pszLanguage : s_apszLanguages)
    {
        SCOPED_TRACE(pszLanguage);
        LangText::SetLanguageFile(LanguageFile(pszLanguage));
        this->m_pPage->ApplyTexts();
        this->Show();
        int nView = 0;
        for (const auto& fnView : stVIEWS<TypeParam>::All())
        {
            SCOPED_TRACE(nView++);
            fnView(*this->m_pPage, this->m_link);
            ExpectNamed(this->m_pPage.get());
            ExpectTabRing(this->m_pPage.get(), true);
            ExpectTabRing(this->m_pPage.get(), false);
        }
    }
    LangText::SetLanguageFile({});
}

// The start-up page in detail: names come from the label beside a control and follow the
// language; numbers describe their range and unit; a group is entered on its checked radio
// wherever the check moved.
class AccessStartup : public AccessPage<CTabPageSTARTUP>
{
};

TEST_F(AccessStartup, NamesFollowTheLabelsAndTheLanguage)
{
    for (const char* pszLanguage : s_apszLanguages)
    {
        SCOPED_TRACE(pszLanguage);
        LangText::SetLanguageFile(LanguageFile(pszLanguage));
        m_pPage->ApplyTexts();
        Show();
        const QString strOnDelay = AccessKit::CleanLabel(Get<QLabel>(3116)->text());
        const QString strSeconds = AccessKit::CleanLabel(Get<QLabel>(3119)->text());
        EXPECT_EQ(AccessibleText(Get(3118), QAccessible::Name), strOnDelay);
        EXPECT_EQ(AccessibleText(Get(3118), QAccessible::Description),
                  QStringLiteral("0 – 7 ") + strSeconds);
        // The amplifier delay has its label on the line above.
        EXPECT_EQ(AccessibleText(Get(3134), QAccessible::Name),
                  AccessKit::CleanLabel(Get<QLabel>(3132)->text()));
        // A short radio text goes with its row's label; the section describes its first group
        // (every radio of it), and the groups after it do not say it again.
        const QString strRadio = AccessibleText(Get(3054), QAccessible::Name);
        EXPECT_TRUE(strRadio.startsWith(AccessKit::CleanLabel(Get<QLabel>(3052)->text())))
            << strRadio.toStdString();
        EXPECT_TRUE(strRadio.endsWith(AccessKit::CleanLabel(Get<QAbstractButton>(3054)->text())));
        for (int nRadio : {3053, 3054, 3055})
            EXPECT_EQ(AccessibleText(Get(nRadio), QAccessible::Description),
                      AccessKit::CleanLabel(Get<QLabel>(3051)->text()))
                << nRadio;
        for (int nRadio : {3057, 3062, 3100})
            EXPECT_EQ(AccessibleText(Get(nRadio), QAccessible::Description), QString()) << nRadio;
        EXPECT_EQ(Get<QLabel>(3116)->buddy(), Get<QSpinBox>(3118));
    }
    LangText::SetLanguageFile({});
}

// Numbers side by side with one range each tell it, the second as well: a shared description
// is otherwise told with the first control only, and the second would be described by its
// tooltip instead.
class AccessHdmi : public AccessPage<CTabPageHDMI>
{
};

TEST_F(AccessHdmi, NumbersOfOneRangeEachTellIt)
{
    for (const char* pszLanguage : s_apszLanguages)
    {
        SCOPED_TRACE(pszLanguage);
        LangText::SetLanguageFile(LanguageFile(pszLanguage));
        m_pPage->ApplyTexts();
        Show();
        for (int nSpin : {3808, 3810}) // PIP X and Y
            EXPECT_TRUE(AccessibleText(Get(nSpin), QAccessible::Description)
                            .startsWith(QStringLiteral("0 – 100")))
                << nSpin;
    }
    LangText::SetLanguageFile({});
}

// A check under others is described by its section, not by the unit that ends the row above
// it ("min" after the screen saver's delay) or a label of that row ("Password").
class AccessTouchLcd : public AccessPage<CTabPageTOUCHLCD>
{
};

TEST_F(AccessTouchLcd, ChecksAreDescribedByTheirSection)
{
    for (const char* pszLanguage : s_apszLanguages)
    {
        SCOPED_TRACE(pszLanguage);
        LangText::SetLanguageFile(LanguageFile(pszLanguage));
        m_pPage->ApplyTexts();
        Show();
        const QString strMinutes = AccessKit::CleanLabel(Get<QLabel>(3535)->text());
        const QString strPassword = AccessKit::CleanLabel(Get<QLabel>(3522)->text());
        for (int nCheck : {3532, 3537, 3555}) // saver, its password, the logo clock
        {
            const QString strSection =
                Get(nCheck)->property(AccessKit::s_pszSection).toString();
            EXPECT_FALSE(strSection.isEmpty()) << nCheck;
            EXPECT_NE(strSection, strMinutes) << nCheck;
            EXPECT_NE(strSection, strPassword) << nCheck;
            const QString strDescription = AccessibleText(Get(nCheck), QAccessible::Description);
            EXPECT_NE(strDescription, strMinutes) << nCheck;
            EXPECT_NE(strDescription, strPassword) << nCheck;
        }
    }
    LangText::SetLanguageFile({});
}

// A row of two numbers ("[0] s later, [20] s lowering"): the second is told by the text after
// it, not by the first one's unit; a recommendation above the rows names nothing.
class AccessMotor : public AccessPage<CTabPageMOTOR>
{
};

TEST_F(AccessMotor, SecondNumberOfARowIsToldByItsOwnText)
{
    for (const char* pszLanguage : s_apszLanguages)
    {
        SCOPED_TRACE(pszLanguage);
        LangText::SetLanguageFile(LanguageFile(pszLanguage));
        m_pPage->ApplyTexts();
        Show();
        const QString strNote = AccessKit::CleanLabel(Get<QLabel>(2823)->text());
        for (int nCheck : {2831, 2841, 2851, 2861})
        {
            const QString strDelay = AccessibleText(Get(nCheck + 4), QAccessible::Name);
            const QString strTime = AccessibleText(Get(nCheck + 7), QAccessible::Name);
            const QString strUnit = AccessKit::CleanLabel(Get<QLabel>(nCheck + 5)->text());
            const QString strOwn = AccessKit::CleanLabel(Get<QLabel>(nCheck + 8)->text());
            EXPECT_NE(strDelay, strTime) << nCheck;
            EXPECT_TRUE(strTime.endsWith(strOwn)) << strTime.toStdString();
            EXPECT_FALSE(strTime.startsWith(strUnit)) << strTime.toStdString();
            for (const QString& strName : {strDelay, strTime})
                EXPECT_FALSE(strName.contains(strNote)) << strName.toStdString();
        }
    }
    LangText::SetLanguageFile({});
}

// A button whose text is one letter for a sign (the "X" that clears the reply box) is told
// with its row.
class AccessProjector : public AccessPage<CTabPagePROJ>
{
};

TEST_F(AccessProjector, ALetterForASignGoesWithItsRow)
{
    for (const char* pszLanguage : s_apszLanguages)
    {
        SCOPED_TRACE(pszLanguage);
        LangText::SetLanguageFile(LanguageFile(pszLanguage));
        m_pPage->ApplyTexts();
        Show();
        auto* pClear = m_pPage->findChild<QAbstractButton*>(QStringLiteral("8067"));
        auto* pReply = m_pPage->findChild<QLabel*>(QStringLiteral("8065"));
        ASSERT_NE(pClear, nullptr);
        ASSERT_NE(pReply, nullptr);
        EXPECT_EQ(AccessibleText(pClear, QAccessible::Name),
                  AccessKit::CleanLabel(pReply->text()) + QStringLiteral(": X"));
    }
    LangText::SetLanguageFile({});
}

TEST_F(AccessStartup, TabEntersAGroupOnItsCheckedRadio)
{
    Show();
    QApplication::setActiveWindow(m_pPage.get());
    // Power-on: the record's 1 checks the second radio; the user then checks the third.
    for (int nChecked : {3013, 3014})
    {
        SCOPED_TRACE(nChecked);
        Click(nChecked);
        // Round the whole ring from the last front-lamp radio back into the power-on group.
        Get(3022 + (Get<QAbstractButton>(3023)->isChecked() ? 1 : 0))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), Get(nChecked));
        // Tab leaves the group at once, for the front lamp.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(QApplication::focusWidget() == Get(3022) ||
                    QApplication::focusWidget() == Get(3023));
    }
    // Arrow keys move inside the group (and choose, as a click does).
    Get(3014)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Get(3014), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), Get(3013));
    EXPECT_TRUE(Get<QAbstractButton>(3013)->isChecked());
}
} // namespace
