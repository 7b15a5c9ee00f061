#pragma once

#include <functional>

#include <QString>

// Switching the PC off. The agent calls one action per request: 1 = accepted, 0 = refused.
namespace PowerOff
{
using Action = std::function<int()>;

// logind's PowerOff on the system bus, not interactive: the request is refused instead of
// asking for a password when the user may not switch the machine off.
Action Logind();
// Appends one line per request to sFile and reports it accepted; the machine stays on.
Action DryRun(const QString& sFile);
} // namespace PowerOff
