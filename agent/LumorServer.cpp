#include "agent/LumorServer.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "common/DebugTrace.h"
#include "common/InstanceName.h"

namespace
{
// A request line is short; anything longer is not the utility and is dropped.
constexpr qint64 s_nMaxRequest = 64;
} // namespace

CLumorServer::CLumorServer(const QString& sPath, QObject* pParent)
    : QObject(pParent), m_sName(sPath.isEmpty() ? QString::fromStdString(AgentSocketPath()) : sPath)
{
}

CLumorServer::~CLumorServer() = default;

// Connects as a client would and hangs up without sending anything. The wait blocks the caller for
// up to nTimeoutMs.
bool CLumorServer::IsRunning(const QString& sName, int nTimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(sName);
    const bool bConnected = socket.waitForConnected(nTimeoutMs);
    if (bConnected)
        socket.disconnectFromServer();
    return bConnected;
}

bool CLumorServer::Listen()
{
    if (m_sName.isEmpty())
    {
        DebugTrace(true, "CLumorServer::Listen: the user has no runtime folder\n");
        return false;
    }
    if (IsRunning(m_sName))
        return false;
    m_pServer = new QLocalServer(this);
    // Only this user may reach the agent.
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_pServer->listen(m_sName))
    {
        // Nobody answered, so the socket file is left over from an agent that died.
        QLocalServer::removeServer(m_sName);
        if (!m_pServer->listen(m_sName))
        {
            DebugTrace(true, "CLumorServer::Listen failed: %s\n",
                       qPrintable(m_pServer->errorString()));
            return false;
        }
    }
    connect(m_pServer, &QLocalServer::newConnection, this, &CLumorServer::OnNewConnection);
    return true;
}

void CLumorServer::OnNewConnection()
{
    // One newConnection signal may stand for several waiting clients, so the queue is emptied
    // here.
    while (QLocalSocket* pClient = m_pServer->nextPendingConnection())
    {
        connect(pClient, &QLocalSocket::disconnected, pClient, &QObject::deleteLater);
        connect(pClient, &QLocalSocket::readyRead, this, [this, pClient] { OnReadyRead(pClient); });
        // Bytes that came in before the connect above raise no new readyRead, so they are read
        // now.
        if (pClient->bytesAvailable() > 0)
            OnReadyRead(pClient);
    }
}

void CLumorServer::OnReadyRead(QLocalSocket* pClient)
{
    while (pClient->canReadLine())
    {
        const QByteArray line = pClient->readLine(s_nMaxRequest).trimmed();
        if (line == "RELOAD")
        {
            DebugTrace(true, "CLumorServer: RELOAD\n");
            emit reloadRequested(pClient);
            // The handler may already have answered and closed the socket, so the loop must not go
            // on reading.
            return;
        }
    }
    // What is left has no line end yet: up to 64 bytes may wait for the rest, 65 drop the client.
    if (pClient->bytesAvailable() > s_nMaxRequest)
        pClient->abort();
}

void CLumorServer::Reply(QLocalSocket* pClient, int nResult)
{
    if (pClient == nullptr || pClient->state() != QLocalSocket::ConnectedState)
        return;
    pClient->write(nResult != 0 ? "1\n" : "0\n");
    pClient->flush();
    pClient->disconnectFromServer();
}
