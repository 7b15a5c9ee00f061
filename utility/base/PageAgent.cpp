/*
 * Keeps one process-wide handler and a count of queued requests; each request posts a lambda that
 * lowers the count before it calls the handler, so a handler no longer finds its own request among
 * the pending ones.
 */
#include "utility/base/PageAgent.h"

#include <QMetaObject>
#include <QObject>

namespace PageAgent
{
namespace
{
Handler& TheHandler()
{
    static Handler s_fnHandler;
    return s_fnHandler;
}
int g_nPending = 0;
} // namespace

void SetHandler(Handler fnHandler)
{
    TheHandler() = std::move(fnHandler);
}

void Request(QObject* pContext, int nOffTime)
{
    ++g_nPending;
    const bool bQueued = QMetaObject::invokeMethod(
        pContext,
        [nOffTime]
        {
            --g_nPending;
            if (TheHandler())
                TheHandler()(nOffTime);
        },
        Qt::QueuedConnection);
    if (!bQueued)
        --g_nPending;
}

int Pending()
{
    return g_nPending;
}
} // namespace PageAgent
