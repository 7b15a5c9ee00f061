/*
 * Replaces the accessibility interface of drop-down lists so that a list's label and its current
 * entry are reported separately. Install() registers Factory(), which builds a CAccessibleCombo
 * for a QComboBox and returns null for other objects. The interface keeps no state of its own:
 * name, value, state, children and actions are read from the widget at each query.
 */
#include "utility/base/AccessibleCombo.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace
{
class CAccessibleCombo : public QAccessibleWidget
{
public:
    explicit CAccessibleCombo(QComboBox* pCombo) : QAccessibleWidget(pCombo, QAccessible::ComboBox)
    {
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

    QStringList actionNames() const override
    {
        return {showMenuAction(), pressAction()};
    }
    QString localizedActionDescription(const QString& strAction) const override
    {
        if (strAction == showMenuAction() || strAction == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return QString();
    }
    void doAction(const QString& strAction) override
    {
        // Both actions toggle: either one closes a popup that is already open.
        if (strAction != showMenuAction() && strAction != pressAction())
            return;
        if (Combo()->view()->isVisible())
            Combo()->hidePopup();
        else
            Combo()->showPopup();
    }

private:
    QString CurrentText() const
    {
        return Combo()->lineEdit() != nullptr ? Combo()->lineEdit()->text() : Combo()->currentText();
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
