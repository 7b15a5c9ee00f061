#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// The utility's own local socket, named after its window title: a second start asks the
// running utility to show its window and ends, and the agent's "Open" finds the utility through
// it even where no window manager lists the windows.
class CInstanceServer : public QObject
{
    Q_OBJECT

public:
    explicit CInstanceServer(const QString& strTitle, QObject* pParent = nullptr);
    ~CInstanceServer() override;

    // Takes the name (a stale socket of a utility that died is cleared); false when another
    // utility answers on it or the socket cannot be made.
    bool Listen();
    QString Name() const { return m_strName; }

signals:
    // A client asked for the window; it is told so once the handlers ran.
    void showRequested();

private:
    void OnNewConnection();

    QString m_strName;
    QLocalServer* m_pServer = nullptr;
};
