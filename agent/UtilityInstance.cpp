/*
 * Connects to the local socket named after the title, sends the show request and compares one
 * reply line exactly.
 */
#include "agent/UtilityInstance.h"

#include <QLocalSocket>

#include "common/InstanceName.h"

bool UtilityInstance::AskToShow(const QString& sTitle, int nTimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(InstanceSocketName(sTitle.toStdString())));
    if (!socket.waitForConnected(nTimeoutMs))
        return false;
    socket.write(g_pszInstanceShow);
    if (!socket.waitForBytesWritten(nTimeoutMs))
        return false;
    // A reply may arrive in pieces; each wait has the full timeout again.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(nTimeoutMs))
            return false;
    return socket.readLine() == g_pszInstanceShown;
}
