#pragma once

#include <QString>

// Finds a top-level window of another program by its exact title and brings it to the front.
namespace WindowFinder
{
// True when a window with the title exists (and was asked to come to the front). Works on an
// X11 desktop through the window manager's client list; elsewhere no window is found.
bool Activate(const QString& sTitle);
} // namespace WindowFinder
