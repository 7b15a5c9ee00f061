#pragma once

#include <functional>

class QObject;

// The pages' way to the hand-over of the wake-on-LAN settings to the LUMOR agent (settings
// file, reload or start), which the frame owns. A page asks for it; the hand-over runs once the
// current event has been handled, so it never runs while a page fills its controls (the
// hand-over may show a message box, whose event loop would otherwise re-enter the fill).
namespace PageAgent
{
// nOffTime: the off countdown for "OFF_TIME", or -1 to leave it as it is. Returns 1 when an
// agent was reached or started.
using Handler = std::function<int(int nOffTime)>;

// Set by the frame; an empty handler makes requests do nothing.
void SetHandler(Handler fnHandler);
// Queues the hand-over on pContext's thread; dropped when pContext is gone by then.
void Request(QObject* pContext, int nOffTime);
// Runs the requests queued so far now, in order (the form before it closes a link, so that a
// value written last still reaches the agent's settings).
void RunPending();
// Requests queued and not yet run.
int Pending();
} // namespace PageAgent
