#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace {

// The user's private runtime folder; the user id in the names keeps users
// apart even where only the shared temporary folder is left.
QString instancePath(const QString& name, const char* suffix)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("%1-%2.%3").arg(name).arg(::getuid()).arg(QLatin1String(suffix)));
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), serverPath_(instancePath(name, "socket")), lock_(instancePath(name, "lock"))
{
    // A lock left behind by a crashed instance is taken over: its process is gone.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::claim()
{
    if (!lock_.tryLock(0) && lock_.error() == QLockFile::LockFailedError)
        return false;
    // Any other failure to lock (no folder, no permission) lets this process run
    // unguarded rather than not at all.
    answerLaterStarts();
    return true;
}

void SingleInstance::answerLaterStarts()
{
    QLocalServer::removeServer(serverPath_);   // a socket left behind by a crash
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            emit comeForwardRequested();
            // Closing the connection tells the caller it is done.
            socket->disconnectFromServer();
            socket->deleteLater();
        }
    });
    // Without the server later starts cannot reach us; we still run.
    server_.listen(serverPath_);
}

bool SingleInstance::askRunningInstanceForward(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The running instance may be between taking the lock and listening.
    for (;;) {
        socket.connectToServer(serverPath_);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return socket.state() == QLocalSocket::UnconnectedState
        || socket.waitForDisconnected(int(deadline.remainingTime()));
}
