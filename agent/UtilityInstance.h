#pragma once

#include <QString>

// A running configuration program found through its own local socket (named after its window
// title), which works without a window manager's list of windows.
namespace UtilityInstance
{
// Asks the program with this title to show its window; true when it answered.
bool AskToShow(const QString& sTitle, int nTimeoutMs = 1000);
} // namespace UtilityInstance
