#include "utility/base/AccessibleCombo.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>

namespace
{
constexpr const char* s_pszFollowed = "kordexComboFollowed";

// While a list has the focus, its popup's list marks the shown entry as its current and
// selected item, and a key that changes the entry while the popup is closed moves the
// accessibility focus onto that item, so that a screen reader says the new entry (as it does for
// a toolkit's own menus). Lists without the focus are left alone: a page refresh sets hundreds.
void FollowCurrent(QComboBox* pCombo, bool bAnnounce)
{
    if (!pCombo->hasFocus())
        return;
    QAbstractItemView* pView = pCombo->view();
    const QModelIndex index = pCombo->model()->index(pCombo->currentIndex(), pCombo->modelColumn(),
                                                     pCombo->rootModelIndex());
    if (QItemSelectionModel* pSelection = pView->selectionModel())
    {
        if (index.isValid())
            pSelection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        else
            pSelection->clear();
    }
    if (!bAnnounce || !index.isValid() || pView->isVisible())
        return;
    QAccessibleInterface* pList = QAccessible::queryAccessibleInterface(pView);
    QAccessibleTableInterface* pTable = pList != nullptr ? pList->tableInterface() : nullptr;
    if (pTable == nullptr)
        return;
    if (QAccessibleInterface* pItem = pTable->cellAt(index.row(), 0))
    {
        QAccessibleEvent event(pItem, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

// Brings the popup's selection up to date when a list takes the focus.
class CFocusFollower : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::FocusIn)
            FollowCurrent(static_cast<QComboBox*>(pObject), false);
        return false;
    }
};

class CAccessibleCombo : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit CAccessibleCombo(QComboBox* pCombo) : QAccessibleWidget(pCombo, QAccessible::ComboBox)
    {
        if (pCombo->property(s_pszFollowed).toBool())
            return;
        pCombo->setProperty(s_pszFollowed, true);
        QObject::connect(pCombo, &QComboBox::currentIndexChanged, pCombo,
                         [pCombo] { FollowCurrent(pCombo, true); });
        pCombo->installEventFilter(new CFocusFollower(pCombo));
        FollowCurrent(pCombo, false);
    }

    void* interface_cast(QAccessible::InterfaceType eType) override
    {
        if (eType == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(eType);
    }

    // The shown entry as the list's text: what a screen reader reads as a list's value.
    void selection(int, int* pnStart, int* pnEnd) const override { *pnStart = *pnEnd = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int nStart, int nEnd) const override
    {
        const QString strText = CurrentText();
        nStart = std::clamp(nStart, 0, int(strText.size()));
        nEnd = nEnd < 0 ? int(strText.size()) : std::clamp(nEnd, nStart, int(strText.size()));
        return strText.mid(nStart, nEnd - nStart);
    }
    int characterCount() const override { return int(CurrentText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* pnStart, int* pnEnd) const override
    {
        *pnStart = 0;
        *pnEnd = characterCount();
        return {};
    }

    // The cast holds because the constructor takes nothing but a QComboBox.
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text eText) const override
    {
        switch (eText)
        {
        case QAccessible::Name:
            // With the accessible name "Speed" and the entry "9600" selected, Name gives "Speed"
            // and Value "9600"; without an accessible name both give "9600".
            if (!Combo()->accessibleName().isEmpty())
                return Combo()->accessibleName();
            return CurrentText();
        case QAccessible::Value:
            return CurrentText();
        default:
            return QAccessibleWidget::text(eText);
        }
    }

    QAccessible::State state() const override
    {
        // Start from the base state, which carries the general widget flags, and add only what is
        // particular to a list.
        QAccessible::State st = QAccessibleWidget::state();
        st.expandable = true;
        st.expanded = Combo()->view()->isVisible();
        st.collapsed = !st.expanded;
        st.editable = Combo()->isEditable();
        return st;
    }

    // The popup's list first, then the edit of an editable list.
    int childCount() const override { return Combo()->lineEdit() != nullptr ? 2 : 1; }
    // The indexes here must agree with childCount() and indexOfChild(): 0 is the popup's view, 1
    // the edit, which exists only while the list is editable.
    QAccessibleInterface* child(int nIndex) const override
    {
        if (nIndex == 0)
            return QAccessible::queryAccessibleInterface(Combo()->view());
        if (nIndex == 1 && Combo()->lineEdit() != nullptr)
            return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* pChild) const override
    {
        if (pChild == nullptr)
            return -1;
        if (pChild->object() == Combo()->view())
            return 0;
        if (Combo()->lineEdit() != nullptr && pChild->object() == Combo()->lineEdit())
            return 1;
        return -1;
    }

    // Open and close, and the focus (assistive tools give a list the focus through it).
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    QString localizedActionDescription(const QString& strAction) const override
    {
        if (strAction == showMenuAction() || strAction == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return QAccessibleWidget::localizedActionDescription(strAction);
    }
    void doAction(const QString& strAction) override
    {
        if (strAction != showMenuAction() && strAction != pressAction())
        {
            QAccessibleWidget::doAction(strAction);
            return;
        }
        if (Combo()->view()->isVisible())
            Combo()->hidePopup();
        else
            Combo()->showPopup();
    }

private:
    QString CurrentText() const
    {
        return Combo()->lineEdit() != nullptr ? Combo()->lineEdit()->text()
                                              : Combo()->currentText();
    }
};

QAccessibleInterface* Factory(const QString& strClass, QObject* pObject)
{
    Q_UNUSED(strClass);
    // Every class derived from QComboBox (the factory is asked for each class up the chain).
    if (auto* pCombo = qobject_cast<QComboBox*>(pObject);
        pCombo != nullptr && pObject->isWidgetType())
        return new CAccessibleCombo(pCombo);
    return nullptr;
}
} // namespace

namespace AccessibleCombo
{
void Install()
{
    // Qt asks the factory installed last first; the widgets' own is installed with the
    // application object.
    QAccessible::removeFactory(&Factory);
    // Removing the factory first lets a repeated call move it back to the front.
    QAccessible::installFactory(&Factory);
}
} // namespace AccessibleCombo
