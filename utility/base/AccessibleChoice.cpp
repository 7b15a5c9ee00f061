/*
 * Has marked buttons reported to assistive tools as radio buttons. Mark() sets a property on the
 * button, and Factory() answers only for buttons that carry it, so others fall through to Qt's own
 * interfaces. The interface keeps no state and reads the button at each call.
 */
#include "utility/base/AccessibleChoice.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>

namespace
{
constexpr const char* s_pszMark = "kordexChoiceOfOne";

class CAccessibleChoice : public QAccessibleWidget
{
public:
    explicit CAccessibleChoice(QAbstractButton* pButton)
        : QAccessibleWidget(pButton, QAccessible::RadioButton)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Button()->isChecked();
        return state;
    }
    QString text(QAccessible::Text eText) const override
    {
        if (eText != QAccessible::Name)
            return QAccessibleWidget::text(eText);
        const QString strName = Button()->accessibleName();
        if (!strName.isEmpty())
            return strName;
        // The text without its access key's mark ("&&" is an ampersand).
        QStringList vPieces = Button()->text().split(QLatin1String("&&"));
        // "R&&D &Mix" splits into "R" and "D &Mix", loses the single mark, and joins as "R&D Mix".
        for (QString& strPiece : vPieces)
            strPiece.remove(QLatin1Char('&'));
        return vPieces.join(QLatin1Char('&'));
    }
    // The widget's own actions (taking the focus) and a press that chooses.
    QStringList actionNames() const override
    {
        return QStringList{QAccessibleActionInterface::pressAction()} +
               QAccessibleWidget::actionNames();
    }
    void doAction(const QString& strAction) override
    {
        // A press on a disabled button does nothing; click() emits the same signals as a mouse
        // click.
        if (strAction != QAccessibleActionInterface::pressAction())
            QAccessibleWidget::doAction(strAction);
        else if (Button()->isEnabled())
            Button()->click();
    }

private:
    // The cast holds because Factory() has already checked the type.
    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* Factory(const QString& strClass, QObject* pObject)
{
    Q_UNUSED(strClass);
    auto* pButton = qobject_cast<QAbstractButton*>(pObject);
    if (pButton == nullptr || !pButton->property(s_pszMark).toBool())
        return nullptr;
    return new CAccessibleChoice(pButton);
}
} // namespace

namespace AccessibleChoice
{
void Install()
{
    // Removing first moves the factory to the end of Qt's list, which is asked from the end, and
    // keeps it from being listed twice.
    QAccessible::removeFactory(&Factory);
    QAccessible::installFactory(&Factory);
}

void Mark(QAbstractButton* pButton)
{
    Install();
    // Must precede the query below, which may itself create the interface through Factory().
    pButton->setProperty(s_pszMark, true);
    // An interface is made once per object; one made before the mark was Qt's own button's.
    if (QAccessibleInterface* pFace = QAccessible::queryAccessibleInterface(pButton);
        pFace != nullptr && dynamic_cast<CAccessibleChoice*>(pFace) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(pFace));
}
} // namespace AccessibleChoice
