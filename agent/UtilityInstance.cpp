#include "agent/UtilityInstance.h"

#include <QLocalSocket>

#include "common/InstanceName.h"

bool UtilityInstance::AskToShow(const QString& sTitle, int nTimeoutMs)
{
    const std::string sPath = InstanceSocketPath(sTitle.toStdString());
    if (sPath.empty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(sPath));
    if (!socket.waitForConnected(nTimeoutMs))
        return false;
    socket.write(g_pszInstanceShow);
    if (!socket.waitForBytesWritten(nTimeoutMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(nTimeoutMs))
            return false;
    return socket.readLine() == g_pszInstanceShown;
}
