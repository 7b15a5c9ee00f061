/*
 * Makes Qt report a stacked widget directly under a tab widget as a pane, and answers null for
 * everything else so that other factories are asked.
 */
#include "utility/base/AccessiblePages.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStackedWidget>
#include <QTabWidget>

namespace
{
QAccessibleInterface* Factory(const QString& strClass, QObject* pObject)
{
    Q_UNUSED(strClass);
    auto* pStack = qobject_cast<QStackedWidget*>(pObject);
    if (pStack == nullptr || qobject_cast<QTabWidget*>(pStack->parent()) == nullptr)
        return nullptr;
    return new QAccessibleWidget(pStack, QAccessible::Pane);
}
} // namespace

namespace AccessiblePages
{
void Install()
{
    // Removing it first leaves one registration after repeated calls.
    QAccessible::removeFactory(&Factory);
    QAccessible::installFactory(&Factory);
}
} // namespace AccessiblePages
