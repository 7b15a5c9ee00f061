/*
 * Collects requests from pages and runs them later through the one handler. Request stores an
 * entry and posts a RunPending call to the context's thread; entries whose context has been
 * destroyed by then are skipped.
 */
#include "utility/base/PageAgent.h"

#include <vector>

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace PageAgent
{
namespace
{
Handler& TheHandler()
{
    static Handler s_fnHandler;
    return s_fnHandler;
}
struct stREQUEST
{
    QPointer<QObject> pContext;
    int nOffTime;
};
std::vector<stREQUEST>& Queue()
{
    static std::vector<stREQUEST> s_vQueue;
    return s_vQueue;
}
} // namespace

void SetHandler(Handler fnHandler)
{
    TheHandler() = std::move(fnHandler);
}

void Request(QObject* pContext, int nOffTime)
{
    if (pContext == nullptr)
        return;
    Queue().push_back({pContext, nOffTime});
    // Whatever runs the queue first runs every request in it; a later call finds it empty.
    QMetaObject::invokeMethod(
        pContext, [] { RunPending(); }, Qt::QueuedConnection);
}

void RunPending()
{
    std::vector<stREQUEST> vDue;
    // Swapped out first, so a request made while the handler runs goes into the emptied queue
    // instead of changing the vector being walked.
    vDue.swap(Queue());
    for (const stREQUEST& request : vDue)
        if (request.pContext != nullptr && TheHandler())
            TheHandler()(request.nOffTime);
}

int Pending()
{
    return int(Queue().size());
}
} // namespace PageAgent
