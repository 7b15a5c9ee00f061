#include "utility/shell/InstanceServer.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "common/InstanceName.h"

CInstanceServer::CInstanceServer(const QString& strTitle, QObject* pParent)
    : QObject(pParent),
      m_strName(QString::fromStdString(InstanceSocketPath(strTitle.toStdString())))
{
}

CInstanceServer::~CInstanceServer() = default;

bool CInstanceServer::AskToShow(const QString& strTitle, int nTimeoutMs)
{
    const std::string sPath = InstanceSocketPath(strTitle.toStdString());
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

bool CInstanceServer::Listen()
{
    if (m_pServer != nullptr)
        return true;
    if (m_strName.isEmpty())
        return false;
    auto* pServer = new QLocalServer(this);
    // Only this user may ask.
    pServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!pServer->listen(m_strName))
    {
        // A socket file left behind answers nobody: it is removed and taken over; one that
        // answers belongs to a running utility.
        QLocalSocket probe;
        probe.connectToServer(m_strName);
        if (probe.waitForConnected(500) || !QLocalServer::removeServer(m_strName) ||
            !pServer->listen(m_strName))
        {
            delete pServer;
            return false;
        }
    }
    m_pServer = pServer;
    connect(m_pServer, &QLocalServer::newConnection, this, &CInstanceServer::OnNewConnection);
    return true;
}

void CInstanceServer::OnNewConnection()
{
    while (QLocalSocket* pClient = m_pServer->nextPendingConnection())
    {
        connect(pClient, &QLocalSocket::disconnected, pClient, &QObject::deleteLater);
        connect(pClient, &QLocalSocket::readyRead, this,
                [this, pClient]
                {
                    if (!pClient->canReadLine())
                    {
                        // Nothing but the one short request is expected.
                        if (pClient->bytesAvailable() > 64)
                            pClient->abort();
                        return;
                    }
                    if (pClient->readLine(64) != g_pszInstanceShow)
                    {
                        pClient->abort();
                        return;
                    }
                    emit showRequested();
                    pClient->write(g_pszInstanceShown);
                    pClient->flush();
                    pClient->disconnectFromServer();
                });
    }
}
