#pragma once

#include <QString>

class QWidget;

// Notices a screen reader speaks unprompted: the link's state ("Ready: network 10.0.4.21",
// "Not connected") and why an entry was refused. A screen reader drops the name changes of plain
// labels, so each notice goes out as a notification object of the window appearing with the
// notice as its name (the route a desktop's notifications take).
namespace Announcer
{
// The notice, from any widget of the window that speaks it; an empty text says nothing.
void Say(QWidget* pFrom, const QString& strText);
// The window's notification object, made at its first notice (none before).
QWidget* NoticeOf(const QWidget* pWindow);
} // namespace Announcer
