/*
 * Speaks a text by giving it as accessible name to a one-pixel child widget of the speaker's
 * window and reporting that widget as just shown. Say makes the widget at a window's first notice
 * and reuses it afterwards, finding it again by object name through NoticeOf. Factory gives it the
 * notification role, so it is installed before the first such widget exists.
 */
#include "utility/base/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace
{
constexpr const char* s_pszNotice = "kordexNotice";

// Takes no room, no focus and no mouse: only assistive tools meet it.
class CNotice : public QWidget
{
public:
    explicit CNotice(QWidget* pWindow) : QWidget(pWindow)
    {
        // Set before show(), because Factory and NoticeOf recognise the widget by this name.
        setObjectName(QString::fromLatin1(s_pszNotice));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 1, 1);
        show();
    }
};

class CAccessibleNotice : public QAccessibleWidget
{
public:
    explicit CAccessibleNotice(QWidget* pNotice)
        : QAccessibleWidget(pNotice, QAccessible::Notification)
    {
    }
};

QAccessibleInterface* Factory(const QString& strClass, QObject* pObject)
{
    Q_UNUSED(strClass);
    // CNotice has no Q_OBJECT, so it takes dynamic_cast to tell it from another widget with that
    // name.
    if (pObject->isWidgetType() && pObject->objectName() == QLatin1String(s_pszNotice) &&
        dynamic_cast<CNotice*>(pObject) != nullptr)
        return new CAccessibleNotice(static_cast<QWidget*>(pObject));
    return nullptr;
}
} // namespace

namespace Announcer
{
QWidget* NoticeOf(const QWidget* pWindow)
{
    return pWindow != nullptr ? pWindow->findChild<CNotice*>(QString::fromLatin1(s_pszNotice),
                                                             Qt::FindDirectChildrenOnly)
                              : nullptr;
}

void Say(QWidget* pFrom, const QString& strText)
{
    if (pFrom == nullptr || strText.isEmpty())
        return;
    QWidget* pWindow = pFrom->window();
    QWidget* pNotice = NoticeOf(pWindow);
    if (pNotice == nullptr)
    {
        static const bool s_bInstalled = []
        {
            QAccessible::installFactory(&Factory);
            return true;
        }();
        Q_UNUSED(s_bInstalled);
        pNotice = new CNotice(pWindow);
    }
    // Set before the event, so that a tool reacting to it reads the new text, and also while no
    // tool is active.
    pNotice->setAccessibleName(strText);
    if (!QAccessible::isActive())
        return;
    // A notice appears: a screen reader speaks it at once (another notice interrupts it).
    QAccessibleEvent event(pNotice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}
} // namespace Announcer
