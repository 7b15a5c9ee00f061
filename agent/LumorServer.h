#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The agent's local socket "LUMOR" in the user's runtime folder: a running agent listens on
// it, so a second copy that can connect ends at once, and the utility sends "RELOAD\n" through
// it to make the agent read its settings again.
class CLumorServer : public QObject
{
    Q_OBJECT

public:
    // The socket at sPath; the user's agent socket when none is given.
    explicit CLumorServer(const QString& sPath = QString(), QObject* pParent = nullptr);
    ~CLumorServer() override;

    // True when another agent answers on the name.
    static bool IsRunning(const QString& sName, int nTimeoutMs = 500);
    // Takes the name (clearing a stale socket left by an agent that died); false when another
    // agent holds it or the socket cannot be made.
    bool Listen();
    QString Name() const { return m_sName; }

signals:
    // One "RELOAD" request; the handler answers through Reply().
    void reloadRequested(QLocalSocket* pClient);

public:
    // Tells the requester the outcome ("1" settings valid, "0" the agent ends) and closes.
    static void Reply(QLocalSocket* pClient, int nResult);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* pClient);

    QString m_sName;
    QLocalServer* m_pServer = nullptr;
};
