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
                    // A partial line is left in the buffer until more data arrives.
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
                    // The socket closes after pending data is written, so the reply still goes
                    // out.
                    pClient->disconnectFromServer();
                });
    }
}
