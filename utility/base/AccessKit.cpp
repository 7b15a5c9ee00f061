#include "utility/base/AccessKit.h"

#include <algorithm>
#include <climits>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include "utility/base/AccessibleCombo.h"
#include "utility/base/AccessiblePages.h"
#include "utility/base/LangText.h"

namespace
{
// The kit marks what it set, so that a name given by a widget's owner is never replaced.
constexpr const char* s_pszKitName = "kordexAccessName";
constexpr const char* s_pszKitDescription = "kordexAccessDescription";
constexpr const char* s_pszStops = "kordexRadioStops";
constexpr const char* s_pszColumnKey = "kordexAccessColumnKey";

// The dialog whose own pass names a widget: the nearest marked ancestor below the root.
const QWidget* ScopeOf(const QWidget* pWidget, const QWidget* pRoot)
{
    for (const QWidget* p = pWidget->parentWidget(); p != nullptr && p != pRoot;
         p = p->parentWidget())
        if (p->property(AccessKit::s_pszScope).toBool())
            return p;
    return pRoot;
}

// Widgets that share one visual row: a horizontal box, a grid row, a form row.
struct stROWKEY
{
    const QObject* pLayout = nullptr;
    int nRow = -1;
    int nColumn = -1; // in a grid: the cell's column (not part of the row)
    int nColumns = 1; // in a grid: the columns the cell spans
    bool operator==(const stROWKEY& other) const
    {
        return pLayout == other.pLayout && nRow == other.nRow;
    }
};

struct stWALK
{
    QWidget* pRoot = nullptr;
    std::vector<QWidget*> vOrder;
    QHash<const QWidget*, stROWKEY> mapRows;
    // The layout that places each widget (none for one placed by position).
    QHash<const QWidget*, const QLayout*> mapLayoutOf;
    QSet<const QWidget*> setSeen;
};

void Walk(stWALK& walk, QWidget* pWidget, const stROWKEY& row);

bool IsHorizontal(const QBoxLayout* pBox)
{
    return pBox->direction() == QBoxLayout::LeftToRight ||
           pBox->direction() == QBoxLayout::RightToLeft;
}

void WalkItem(stWALK& walk, QLayoutItem* pItem, const stROWKEY& row, const QLayout* pIn);

void WalkLayout(stWALK& walk, QLayout* pLayout, const stROWKEY& inherited)
{
    struct stCELL
    {
        int nRow;
        int nColumn;
        QLayoutItem* pItem;
        int nColumns = 1;
    };
    std::vector<stCELL> vCells;
    if (auto* pGrid = qobject_cast<QGridLayout*>(pLayout))
    {
        for (int i = 0; i < pGrid->count(); ++i)
        {
            int nRow = 0, nColumn = 0, nRows = 0, nColumns = 0;
            pGrid->getItemPosition(i, &nRow, &nColumn, &nRows, &nColumns);
            // A cell spanning rows beside others (a picture beside a column of controls) is
            // read after the last row it spans.
            vCells.push_back(
                {nRow + std::max(nRows, 1) - 1, nColumn, pGrid->itemAt(i), std::max(nColumns, 1)});
        }
    }
    else if (auto* pForm = qobject_cast<QFormLayout*>(pLayout))
    {
        for (int i = 0; i < pForm->count(); ++i)
        {
            int nRow = 0;
            QFormLayout::ItemRole eRole = QFormLayout::LabelRole;
            pForm->getItemPosition(i, &nRow, &eRole);
            vCells.push_back({nRow, int(eRole), pForm->itemAt(i)});
        }
    }
    else
    {
        const auto* pBox = qobject_cast<QBoxLayout*>(pLayout);
        const bool bRow = pBox != nullptr && IsHorizontal(pBox);
        for (int i = 0; i < pLayout->count(); ++i)
            vCells.push_back({bRow ? 0 : i, bRow ? i : 0, pLayout->itemAt(i)});
        if (pBox != nullptr && (pBox->direction() == QBoxLayout::RightToLeft ||
                                pBox->direction() == QBoxLayout::BottomToTop))
            std::reverse(vCells.begin(), vCells.end());
        if (bRow)
        {
            // A row inside a grid cell or another row belongs to that row.
            const stROWKEY key = inherited.pLayout != nullptr ? inherited : stROWKEY{pLayout, 0};
            for (const stCELL& cell : vCells)
                WalkItem(walk, cell.pItem, key, pLayout);
            return;
        }
    }
    std::stable_sort(vCells.begin(), vCells.end(),
                     [](const stCELL& a, const stCELL& b)
                     { return a.nRow != b.nRow ? a.nRow < b.nRow : a.nColumn < b.nColumn; });
    const bool bGrid = qobject_cast<QGridLayout*>(pLayout) != nullptr;
    for (const stCELL& cell : vCells)
        WalkItem(walk, cell.pItem,
                 stROWKEY{pLayout, cell.nRow, bGrid ? cell.nColumn : -1, cell.nColumns}, pLayout);
}

void WalkItem(stWALK& walk, QLayoutItem* pItem, const stROWKEY& row, const QLayout* pIn)
{
    if (pItem == nullptr)
        return;
    if (QWidget* pWidget = pItem->widget())
    {
        if (!walk.mapLayoutOf.contains(pWidget))
            walk.mapLayoutOf.insert(pWidget, pIn);
        Walk(walk, pWidget, row);
    }
    else if (QLayout* pInner = pItem->layout())
        WalkLayout(walk, pInner, row);
}

void Walk(stWALK& walk, QWidget* pWidget, const stROWKEY& row)
{
    if (pWidget == nullptr || walk.setSeen.contains(pWidget))
        return;
    walk.setSeen.insert(pWidget);
    const bool bRoot = pWidget == walk.pRoot;
    if (!bRoot)
    {
        if (pWidget->isWindow())
            return;
        walk.mapRows.insert(pWidget, row);
        if (AccessKit::IsControl(pWidget) || qobject_cast<QLabel*>(pWidget) != nullptr)
        {
            walk.vOrder.push_back(pWidget);
            // A checkable group box is a control and a container.
            if (qobject_cast<QGroupBox*>(pWidget) == nullptr)
                return;
        }
    }
    if (auto* pTabs = qobject_cast<QTabWidget*>(pWidget))
    {
        Walk(walk, pTabs->tabBar(), row);
        for (int i = 0; i < pTabs->count(); ++i)
            Walk(walk, pTabs->widget(i), {});
        return;
    }
    if (auto* pStack = qobject_cast<QStackedWidget*>(pWidget))
    {
        for (int i = 0; i < pStack->count(); ++i)
            Walk(walk, pStack->widget(i), {});
        return;
    }
    if (auto* pScroll = qobject_cast<QScrollArea*>(pWidget))
    {
        Walk(walk, pScroll->widget(), {});
        return;
    }
    QList<QWidget*> lstChildren = pWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (lstChildren.isEmpty() && pWidget->layout() == nullptr)
    {
        // A widget drawn in code (a lamp, a bar): named like a control, never a Tab stop.
        if (!bRoot)
            walk.vOrder.push_back(pWidget);
        return;
    }
    if (QLayout* pLayout = pWidget->layout())
        WalkLayout(walk, pLayout, {});
    // What no layout places goes by its place, top to bottom, left to right.
    std::stable_sort(lstChildren.begin(), lstChildren.end(),
                     [](const QWidget* a, const QWidget* b)
                     {
                         const QPoint ptA = a->geometry().topLeft();
                         const QPoint ptB = b->geometry().topLeft();
                         return ptA.y() != ptB.y() ? ptA.y() < ptB.y() : ptA.x() < ptB.x();
                     });
    for (QWidget* pChild : lstChildren)
        Walk(walk, pChild, stROWKEY{pWidget, pChild->geometry().y()});
}

stWALK WalkFrom(QWidget* pRoot)
{
    stWALK walk;
    walk.pRoot = pRoot;
    Walk(walk, pRoot, {});
    return walk;
}

// Whether a label before a control heads it: the label's layout, or a layout above it in the
// same widget, holds the control too (in a row, grid or box inside it), and the label is not
// down inside another column of a row (the slider labels beside a sound channel's options name
// nothing in them). A label inside a box of its own heads nothing outside that box. A label
// placed by position heads what its widget holds.
bool Heads(const stWALK& walk, const QWidget* pLabel, const QWidget* pControl)
{
    const QLayout* pLabelIn = walk.mapLayoutOf.value(pLabel);
    if (pLabelIn == nullptr)
        return pLabel->parentWidget() != nullptr && pLabel->parentWidget()->isAncestorOf(pControl);
    // The layouts that hold the control, inner to outer, across the boxes that hold them.
    QSet<const QLayout*> setHolding;
    for (const QObject* p = walk.mapLayoutOf.value(pControl); p != nullptr;)
    {
        if (const auto* pLayout = qobject_cast<const QLayout*>(p))
        {
            setHolding.insert(pLayout);
            p = pLayout->parent();
        }
        else if (p->isWidgetType() && p != walk.pRoot)
            p = walk.mapLayoutOf.value(static_cast<const QWidget*>(p));
        else
            p = nullptr;
    }
    bool bNested = false;
    for (const QLayout* p = pLabelIn; p != nullptr; p = qobject_cast<const QLayout*>(p->parent()))
    {
        if (setHolding.contains(p))
        {
            const auto* pBox = qobject_cast<const QBoxLayout*>(p);
            return !(bNested && pBox != nullptr && IsHorizontal(pBox));
        }
        bNested = true;
    }
    return false;
}

QString LabelText(const QWidget* pWidget)
{
    const auto* pLabel = qobject_cast<const QLabel*>(pWidget);
    if (pLabel == nullptr)
        return {};
    QString strText = pLabel->text();
    if (pLabel->textFormat() == Qt::RichText ||
        (pLabel->textFormat() == Qt::AutoText && Qt::mightBeRichText(strText)))
    {
        // Compiled once: names are worked out for every control of every page.
        static const QRegularExpression s_reTag(QStringLiteral("<[^>]*>"));
        strText.remove(s_reTag);
    }
    strText = AccessKit::CleanLabel(strText);
    return !strText.isEmpty() ? strText : AccessKit::CleanLabel(pLabel->accessibleName());
}

bool IsChoice(const QWidget* pWidget)
{
    return qobject_cast<const QRadioButton*>(pWidget) != nullptr ||
           qobject_cast<const QCheckBox*>(pWidget) != nullptr;
}

// The group box a control sits in, below the root.
const QGroupBox* GroupOf(const QWidget* pWidget, const QWidget* pRoot)
{
    for (const QWidget* p = pWidget->parentWidget(); p != nullptr && p != pRoot;
         p = p->parentWidget())
        if (const auto* pGroup = qobject_cast<const QGroupBox*>(p))
            return pGroup;
    return nullptr;
}

QString RangeText(const QWidget* pWidget)
{
    if (const auto* pSpin = qobject_cast<const QSpinBox*>(pWidget))
        return QStringLiteral("%1 – %2").arg(pSpin->minimum()).arg(pSpin->maximum());
    if (const auto* pSlider = qobject_cast<const QAbstractSlider*>(pWidget))
        return QStringLiteral("%1 – %2").arg(pSlider->minimum()).arg(pSlider->maximum());
    // A real-valued spin gives its limits as properties.
    const QVariant varMin = pWidget->property("minimum");
    const QVariant varMax = pWidget->property("maximum");
    if (varMin.isValid() && varMax.isValid())
        return QStringLiteral("%1 – %2").arg(varMin.toDouble()).arg(varMax.toDouble());
    return {};
}

// The exclusive group a radio belongs to (its button group, or its parent for radios without
// one); none for other controls.
const QObject* ExclusiveGroupOf(const QWidget* pWidget)
{
    const auto* pRadio = qobject_cast<const QRadioButton*>(pWidget);
    if (pRadio == nullptr)
        return nullptr;
    if (const QButtonGroup* pGroup = pRadio->group())
        return pGroup->exclusive() ? pGroup : nullptr;
    return pRadio->autoExclusive() ? pRadio->parentWidget() : nullptr;
}

QString JoinParts(const QStringList& lstParts)
{
    QStringList lstKept;
    for (const QString& strPart : lstParts)
        if (!strPart.isEmpty() && !lstKept.contains(strPart))
            lstKept << strPart;
    return lstKept.join(QStringLiteral(": "));
}

// Controls of one kind that would share a name (lists under one heading, the parts of one
// address, the Apply buttons of two sections) are told apart: each group of them takes the first
// of their distinguishing texts in which they differ. A slider and the number beside it may
// share a name: their kinds tell them apart.
template <class TNAMED> void TellApart(std::vector<TNAMED>& vNamed)
{
    // A text may split a group into smaller groups that still share a name: another round.
    for (bool bChanged = true; bChanged;)
    {
        bChanged = false;
        QHash<QString, std::vector<TNAMED*>> mapShared;
        for (TNAMED& named : vNamed)
        {
            const QAccessibleInterface* pFace =
                QAccessible::queryAccessibleInterface(named.pWidget);
            const int nRole = pFace != nullptr ? int(pFace->role()) : -1;
            mapShared[named.strName + QChar(0) + QString::number(nRole)].push_back(&named);
        }
        for (const std::vector<TNAMED*>& vSame : std::as_const(mapShared))
        {
            if (vSame.size() < 2)
                continue;
            // The texts used leave the lists, so every round moves on and the rounds end.
            qsizetype nApart = 0;
            for (const TNAMED* pNamed : vSame)
                nApart = std::max(nApart, pNamed->lstApart.size());
            for (qsizetype k = 0; k < nApart; ++k)
            {
                auto textAt = [k](const TNAMED* pNamed)
                { return k < pNamed->lstApart.size() ? pNamed->lstApart[k] : QString(); };
                QSet<QString> setTexts;
                for (const TNAMED* pNamed : vSame)
                    setTexts.insert(textAt(pNamed));
                if (setTexts.size() < 2)
                    continue;
                for (TNAMED* pNamed : vSame)
                {
                    pNamed->strName = JoinParts({pNamed->strName, textAt(pNamed)});
                    pNamed->lstApart = pNamed->lstApart.mid(k + 1);
                }
                bChanged = true;
                break;
            }
        }
    }
}

void SetKitText(QWidget* pWidget, const char* pszMark, const QString& strText, bool bName)
{
    const QString strNow = bName ? pWidget->accessibleName() : pWidget->accessibleDescription();
    // Set by the widget's owner: kept.
    if (!strNow.isEmpty() && strNow != pWidget->property(pszMark).toString())
        return;
    pWidget->setProperty(pszMark, strText);
    if (strNow == strText)
        return;
    if (bName)
        pWidget->setAccessibleName(strText);
    else
        pWidget->setAccessibleDescription(strText);
}

// --- radio groups as one Tab stop ---

// Keeps the Tab stop of one exclusive group on its checked radio (the first usable one while
// none is checked) as checks and enabled states change.
class CRadioStops : public QObject
{
public:
    CRadioStops(QObject* pOwner, QList<QAbstractButton*> lstButtons)
        : QObject(pOwner), m_lstButtons(lstButtons.begin(), lstButtons.end())
    {
        for (QAbstractButton* pButton : lstButtons)
        {
            pButton->installEventFilter(this);
            connect(pButton, &QAbstractButton::toggled, this, &CRadioStops::Fix);
        }
        Fix();
    }

    void Fix()
    {
        QAbstractButton* pStop = nullptr;
        for (QAbstractButton* pButton : m_lstButtons)
            if (pButton != nullptr && pButton->isChecked() && pButton->isEnabled() &&
                !pButton->isHidden())
                pStop = pButton;
        for (QAbstractButton* pButton : m_lstButtons)
            if (pStop == nullptr && pButton != nullptr && pButton->isEnabled() &&
                !pButton->isHidden())
                pStop = pButton;
        for (QAbstractButton* pButton : m_lstButtons)
            if (pButton != nullptr)
                pButton->setFocusPolicy(pButton == pStop
                                            ? Qt::StrongFocus
                                            : Qt::FocusPolicy(Qt::StrongFocus & ~Qt::TabFocus));
    }

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::EnabledChange || pEvent->type() == QEvent::ShowToParent ||
            pEvent->type() == QEvent::HideToParent)
            Fix();
        return QObject::eventFilter(pObject, pEvent);
    }

private:
    std::vector<QPointer<QAbstractButton>> m_lstButtons;
};

void MakeRadioStops(const std::vector<QWidget*>& vControls)
{
    QSet<QObject*> setDone;
    for (QWidget* pWidget : vControls)
    {
        auto* pRadio = qobject_cast<QRadioButton*>(pWidget);
        if (pRadio == nullptr)
            continue;
        QList<QAbstractButton*> lstButtons;
        QObject* pOwner = nullptr;
        if (QButtonGroup* pGroup = pRadio->group())
        {
            if (!pGroup->exclusive())
                continue;
            pOwner = pGroup;
            lstButtons = pGroup->buttons();
        }
        else if (pRadio->autoExclusive() && pRadio->parentWidget() != nullptr)
        {
            pOwner = pRadio->parentWidget();
            for (QRadioButton* pOther :
                 pOwner->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
                if (pOther->group() == nullptr && pOther->autoExclusive())
                    lstButtons << pOther;
        }
        if (pOwner == nullptr || setDone.contains(pOwner) || pOwner->property(s_pszStops).toBool())
            continue;
        setDone.insert(pOwner);
        pOwner->setProperty(s_pszStops, true);
        new CRadioStops(pOwner, lstButtons);
    }
}
} // namespace

namespace AccessKit
{
QString CleanLabel(const QString& strText)
{
    QString strClean;
    strClean.reserve(strText.size());
    for (int i = 0; i < strText.size(); ++i)
    {
        // "&&" is a shown ampersand, a single one marks the mnemonic.
        if (strText[i] == u'&')
        {
            if (i + 1 < strText.size() && strText[i + 1] == u'&')
                strClean += u'&', ++i;
            continue;
        }
        strClean += strText[i];
    }
    strClean = strClean.simplified();
    // "(&E)" style mnemonics of languages without the letter leave "()" behind.
    if (strClean.endsWith(u')'))
    {
        static const QRegularExpression s_reEmpty(QStringLiteral("\\s*\\(\\w?\\)$"));
        strClean.remove(s_reEmpty);
    }
    while (strClean.endsWith(u':') || strClean.endsWith(u'：'))
        strClean.chop(1);
    return strClean.trimmed();
}

bool IsControl(const QWidget* pWidget)
{
    if (pWidget == nullptr || qobject_cast<const QLabel*>(pWidget) != nullptr)
        return false;
    if (qobject_cast<const QScrollBar*>(pWidget) != nullptr)
        return false;
    if (const auto* pGroup = qobject_cast<const QGroupBox*>(pWidget))
        return pGroup->isCheckable();
    if (qobject_cast<const QAbstractButton*>(pWidget) != nullptr ||
        qobject_cast<const QAbstractSpinBox*>(pWidget) != nullptr ||
        qobject_cast<const QComboBox*>(pWidget) != nullptr ||
        qobject_cast<const QLineEdit*>(pWidget) != nullptr ||
        qobject_cast<const QAbstractSlider*>(pWidget) != nullptr ||
        qobject_cast<const QAbstractItemView*>(pWidget) != nullptr ||
        qobject_cast<const QTabBar*>(pWidget) != nullptr ||
        qobject_cast<const QTextEdit*>(pWidget) != nullptr ||
        qobject_cast<const QPlainTextEdit*>(pWidget) != nullptr)
        return true;
    // A widget of its own that takes Tab (the equaliser curve) and holds no other control.
    return (pWidget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           pWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
}

std::vector<QWidget*> ReadingOrder(QWidget* pRoot)
{
    return WalkFrom(pRoot).vOrder;
}

std::vector<QWidget*> Controls(QWidget* pRoot)
{
    std::vector<QWidget*> vControls;
    for (QWidget* pWidget : ReadingOrder(pRoot))
        if (IsControl(pWidget))
            vControls.push_back(pWidget);
    return vControls;
}

void NameControls(QWidget* pRoot)
{
    // Lists tell assistive tools the names given here, not only their current entry.
    AccessibleCombo::Install();
    AccessiblePages::Install();
    const stWALK walk = WalkFrom(pRoot);
    // A dialog inside the root (a page, a sub-dialog) names its own controls with its own texts;
    // its labels name nothing outside it.
    std::vector<QWidget*> v;
    for (QWidget* pWidget : walk.vOrder)
        if (ScopeOf(pWidget, pRoot) == pRoot)
            v.push_back(pWidget);
    struct stNAMED
    {
        QWidget* pWidget;
        QString strName;
        QString strDescription;
        QString strSection;
        QLabel* pRowLabel;
        // What tells it apart from a control of the same name, in this order.
        QStringList lstApart;
    };
    std::vector<stNAMED> vNamed;
    // Rows that hold a control: a label on a row without one is a heading.
    QSet<QPair<const QObject*, int>> setControlRows;
    for (QWidget* pWidget : v)
        if (IsControl(pWidget))
        {
            const stROWKEY row = walk.mapRows.value(pWidget);
            setControlRows.insert({row.pLayout, row.nRow});
        }
    // Every label's text and every widget's cell, worked out once: the searches below look at
    // them again for every control.
    std::vector<QString> vLabels(v.size());
    std::vector<stROWKEY> vCells(v.size());
    // A label right after a control in its row that does not end in a colon is that control's
    // unit ("s later,"), not a label of the control after it.
    std::vector<bool> vUnit(v.size(), false);
    for (size_t j = 0; j < v.size(); ++j)
    {
        vCells[j] = walk.mapRows.value(v[j]);
        if (v[j]->property(s_pszNote).toBool())
            continue;
        vLabels[j] = LabelText(v[j]);
        if (const auto* pLabel = qobject_cast<const QLabel*>(v[j]);
            pLabel != nullptr && j > 0 && vCells[j].pLayout != nullptr &&
            vCells[j - 1] == vCells[j] && IsControl(v[j - 1]))
        {
            const QString strRaw = pLabel->text().trimmed();
            vUnit[j] = !strRaw.endsWith(u':') && !strRaw.endsWith(u'\uFF1A');
        }
    }
    for (size_t i = 0; i < v.size(); ++i)
    {
        QWidget* pWidget = v[i];
        if (qobject_cast<QLabel*>(pWidget) != nullptr)
            continue;
        const stROWKEY row = vCells[i];
        const bool bRow = row.pLayout != nullptr;
        // The label beside it (before it in its row), the label after it in its row (a unit),
        // the nearest label before it, and the nearest one outside its row (its section).
        QLabel* pRowLabel = nullptr;
        QString strRowLabel, strAfter, strBefore, strSection, strRowChoice;
        bool bAfterUnit = false; // the label before it in its row is another control's unit
        for (size_t j = i; j-- > 0;)
        {
            const QString& strText = vLabels[j];
            const bool bSameRow = bRow && vCells[j] == row;
            if (bSameRow && vUnit[j] && strRowLabel.isEmpty())
            {
                bAfterUnit = true;
                continue;
            }
            // A number or list after a choice in its row belongs to that choice ("set the volume
            // at start" [40]).
            if (bSameRow && strRowChoice.isEmpty() && strRowLabel.isEmpty() && IsChoice(v[j]))
                strRowChoice = CleanLabel(static_cast<QAbstractButton*>(v[j])->text());
            if (strText.isEmpty() || !Heads(walk, v[j], pWidget))
                continue;
            if (bSameRow && strRowLabel.isEmpty())
                strRowLabel = strText, pRowLabel = qobject_cast<QLabel*>(v[j]);
            if (strBefore.isEmpty())
                strBefore = strText;
            // Labels of other rows of the same grid label those rows, not a section.
            const bool bSameGrid = qobject_cast<const QGridLayout*>(row.pLayout) != nullptr &&
                                   vCells[j].pLayout == row.pLayout;
            // A section heads rows from a row of its own: a label of another row that holds a
            // control (its label, or a unit after it: "min") heads nothing below it.
            if (!bSameRow && !bSameGrid &&
                !setControlRows.contains({vCells[j].pLayout, vCells[j].nRow}))
            {
                strSection = strText;
                break;
            }
        }
        for (size_t j = i + 1; bRow && j < v.size() && vCells[j] == row; ++j)
        {
            if (IsControl(v[j]))
                break;
            if (!(strAfter = vLabels[j]).isEmpty())
                break;
        }
        // In a grid, the label of its column: the nearest one above it, else the one below it
        // (a slider's frequency).
        QString strColumn;
        if (row.nColumn >= 0)
        {
            int nAbove = -1, nBelow = INT_MAX;
            QString strAbove, strBelow;
            for (size_t k = 0; k < v.size(); ++k)
            {
                const stROWKEY& cell = vCells[k];
                // A heading over several columns ("serial settings") heads each of them.
                const bool bOver = cell.pLayout == row.pLayout && cell.nColumn <= row.nColumn &&
                                   row.nColumn < cell.nColumn + cell.nColumns;
                if (!bOver || vLabels[k].isEmpty())
                    continue;
                const QString& strText = vLabels[k];
                if (cell.nRow < row.nRow && cell.nRow > nAbove)
                    nAbove = cell.nRow, strAbove = strText;
                else if (cell.nRow > row.nRow && cell.nRow < nBelow)
                    nBelow = cell.nRow, strBelow = strText;
            }
            strColumn = !strAbove.isEmpty() ? strAbove : strBelow;
        }
        if (const QByteArray byKey = pWidget->property(s_pszColumnKey).toByteArray();
            strColumn.isEmpty() && !byKey.isEmpty())
            strColumn = CleanLabel(LangText::Text(byKey.constData()));
        const QGroupBox* pGroup = GroupOf(pWidget, pRoot);
        const QString strGroup = pGroup != nullptr ? CleanLabel(pGroup->title()) : QString();

        QString strName, strDescription;
        if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
        {
            QString strOwn = CleanLabel(pButton->text());
            if (strOwn.isEmpty())
                strOwn = CleanLabel(pButton->toolTip());
            if (IsChoice(pButton))
            {
                // A choice's own text is often short ("#1", "ON"): its group or row goes first.
                strName = strOwn.isEmpty() ? JoinParts({strGroup, strRowLabel, strBefore})
                                           : JoinParts({strGroup, strRowLabel, strOwn});
                if (strSection != strGroup)
                    strDescription = strSection;
            }
            else if (strOwn.size() > 1 && std::any_of(strOwn.begin(), strOwn.end(),
                                                      [](QChar c) { return c.isLetterOrNumber(); }))
                strName = strOwn;
            else if (strOwn.size() == 1 && strOwn[0].isLetter() && !strRowLabel.isEmpty())
                // A letter for a sign (the "X" that clears the reply box) goes with its row.
                strName = JoinParts({strRowLabel, strOwn});
            else
            {
                // A picture or a sign ("▶") says nothing: the row and the column say what it
                // does, else the group and the label before it.
                strName = JoinParts({strRowLabel, strColumn});
                if (strName.isEmpty())
                    strName = JoinParts({strGroup, strBefore});
                if (strName.isEmpty())
                    strName = strOwn;
            }
        }
        else if (auto* pBox = qobject_cast<QGroupBox*>(pWidget))
            strName = CleanLabel(pBox->title());
        else if (auto* pTabs = qobject_cast<QTabBar*>(pWidget))
        {
            QStringList lstTabs;
            for (int t = 0; t < pTabs->count(); ++t)
                lstTabs << CleanLabel(pTabs->tabText(t));
            strName = !strBefore.isEmpty() ? strBefore : lstTabs.join(QStringLiteral(" / "));
        }
        else
        {
            strName = JoinParts({strRowLabel, strColumn});
            for (const QString& strCandidate :
                 {strRowChoice, strBefore, strGroup, strAfter, CleanLabel(pWidget->toolTip())})
                if (strName.isEmpty())
                    strName = strCandidate;
            // The second number of a row ("[0] s later, [20] s lowering") is told by the text
            // after it, beside the row's own label.
            if (bAfterUnit && !strAfter.isEmpty() && strRowLabel.isEmpty() && strName != strAfter)
                strName = JoinParts({strName, strAfter});
            const QString strRange = RangeText(pWidget);
            if (!strRange.isEmpty())
                strDescription = strAfter.isEmpty() || strAfter == strName
                                     ? strRange
                                     : strRange + u' ' + strAfter;
            else if (strName == strRowLabel && !strSection.isEmpty())
                strDescription = strSection;
        }
        if (strName.isEmpty())
            continue;
        // What may tell it apart from others of its name: its tooltip, its row, its group, the
        // heading above it, then the labels before it, nearest first.
        QString strHeading;
        QStringList lstBefore;
        for (size_t j = i; j-- > 0 && lstBefore.size() < 8;)
        {
            const QString& strText = vLabels[j];
            const stROWKEY& rowOf = vCells[j];
            if (strText.isEmpty() || (bRow && rowOf == row))
                continue;
            if (strHeading.isEmpty() && !setControlRows.contains({rowOf.pLayout, rowOf.nRow}))
                strHeading = strText;
            if (!lstBefore.contains(strText))
                lstBefore << strText;
        }
        const QStringList lstApart =
            QStringList{CleanLabel(pWidget->toolTip()), strRowLabel, strGroup, strHeading} +
            lstBefore;
        vNamed.push_back({pWidget, strName, strDescription, strSection, pRowLabel, lstApart});
    }
    TellApart(vNamed);
    // A description shared by neighbours (the help of a group of lists) is told with the first
    // of them only: a screen reader would say it again at every step through the group.
    // The radios of one exclusive group are one Tab stop: they all keep it. A number keeps its
    // range: it is what the number takes, and without it the tooltip would be told instead.
    QString strPrevious;
    const QObject* pPreviousGroup = nullptr;
    bool bRepeated = false; // the group's first radio repeated its neighbour's description
    for (stNAMED& named : vNamed)
    {
        // Radios of a group that are no Tab stop now may be one when checked.
        const QObject* pGroup = ExclusiveGroupOf(named.pWidget);
        if (named.pWidget->focusPolicy() == Qt::NoFocus && pGroup == nullptr)
            continue;
        if (named.strDescription == named.strName)
            named.strDescription.clear();
        if (!RangeText(named.pWidget).isEmpty())
        {
            strPrevious = named.strDescription;
            pPreviousGroup = nullptr;
            continue;
        }
        const bool bSameStop = pGroup != nullptr && pGroup == pPreviousGroup;
        const QString strOwn = named.strDescription;
        if (!bSameStop)
            bRepeated = !strOwn.isEmpty() && strOwn == strPrevious;
        if (bRepeated && strOwn == strPrevious)
            named.strDescription.clear();
        if (!bSameStop)
            strPrevious = strOwn;
        pPreviousGroup = pGroup;
    }
    for (const stNAMED& named : vNamed)
    {
        QWidget* pWidget = named.pWidget;
        SetKitText(pWidget, s_pszKitName, named.strName, true);
        pWidget->setProperty(s_pszSection, named.strSection);
        if (named.strDescription != named.strName)
            SetKitText(pWidget, s_pszKitDescription, named.strDescription, false);
        // The label beside a control is its label for assistive tools and for its mnemonic.
        QLabel* pRowLabel = named.pRowLabel;
        if (pRowLabel != nullptr && pRowLabel->buddy() == nullptr && !IsChoice(pWidget) &&
            pWidget->focusPolicy() != Qt::NoFocus && qobject_cast<QPushButton*>(pWidget) == nullptr)
            pRowLabel->setBuddy(pWidget);
    }
}

void SetColumnKey(QWidget* pWidget, const char* pszKey)
{
    if (pWidget != nullptr)
        pWidget->setProperty(s_pszColumnKey, QByteArray(pszKey));
}

void OrderControls(QWidget* pRoot)
{
    std::vector<QWidget*> vControls = Controls(pRoot);
    QWidget* pPrevious = nullptr;
    for (QWidget* pWidget : vControls)
    {
        // Lists and tables: Tab leaves them, the arrow keys move inside.
        if (auto* pView = qobject_cast<QAbstractItemView*>(pWidget))
            pView->setTabKeyNavigation(false);
        else if (auto* pText = qobject_cast<QTextEdit*>(pWidget))
            pText->setTabChangesFocus(true);
        else if (auto* pPlain = qobject_cast<QPlainTextEdit*>(pWidget))
            pPlain->setTabChangesFocus(true);
        if (pWidget->focusPolicy() == Qt::NoFocus)
            continue;
        if (pPrevious != nullptr && pPrevious->window() == pWidget->window())
            QWidget::setTabOrder(pPrevious, pWidget);
        pPrevious = pWidget;
    }
    MakeRadioStops(vControls);
}

void Apply(QWidget* pRoot)
{
    NameControls(pRoot);
    OrderControls(pRoot);
}

bool WrapFocus(QWidget* pRoot, bool bNext)
{
    QWidget* pFocus = QApplication::focusWidget();
    if (pFocus == nullptr || !pRoot->isAncestorOf(pFocus))
        return false;
    QWidget* pFirst = nullptr;
    QWidget* pLast = nullptr;
    for (QWidget* pWidget : Controls(pRoot))
    {
        if ((pWidget->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !pWidget->isEnabled() ||
            !pWidget->isVisibleTo(pRoot))
            continue;
        if (pFirst == nullptr)
            pFirst = pWidget;
        pLast = pWidget;
    }
    // The focus may sit in a part of the control (a spin box's edit).
    QWidget* pEnd = bNext ? pLast : pFirst;
    if (pEnd == nullptr ||
        (pFocus != pEnd && !pEnd->isAncestorOf(pFocus) && pEnd->focusProxy() != pFocus))
        return false;
    (bNext ? pFirst : pLast)->setFocus(bNext ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
} // namespace AccessKit
