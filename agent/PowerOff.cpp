/*
 * Builds the two interchangeable power-off actions: Logind makes a blocking D-Bus call to the
 * login manager, DryRun writes a line to a file. Nothing happens until the returned function is
 * called, and it can be called again after a refusal.
 */
#include "agent/PowerOff.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QFile>

#include "common/DebugTrace.h"

namespace PowerOff
{
namespace
{
// logind answers at once; a bus that does not answer must not hold the countdown window.
constexpr int s_nCallTimeoutMs = 2000;
} // namespace

Action Logind()
{
    return []
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
        {
            DebugTrace(true, "PowerOff: no system bus\n");
            return 0;
        }
        QDBusMessage msg = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
        msg << false; // not interactive
        // Blocks the calling thread until the reply or the timeout; a timeout also comes back as
        // an error message and so counts as refused.
        const QDBusMessage reply = bus.call(msg, QDBus::Block, s_nCallTimeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage)
        {
            DebugTrace(true, "PowerOff: %s\n", qPrintable(reply.errorMessage()));
            return 0;
        }
        return 1;
    };
}

Action DryRun(const QString& sFile)
{
    // The file name is captured by value, since the action outlives this call.
    return [sFile]
    {
        QFile file(sFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return 0;
        const QByteArray line =
            QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + " PowerOff\n";
        // A partly written line counts as refused.
        return file.write(line) == line.size() ? 1 : 0;
    };
}
} // namespace PowerOff
