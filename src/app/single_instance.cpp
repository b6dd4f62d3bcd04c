#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_WIN
#include "app/windows_foreground.h"
#else
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
// The user's own temporary folder (the runtime location there is the home
// folder); file names ignore case, so zepa.exe and Zepa.exe are one program.
constexpr bool kNamesIgnoreCase = true;
QString instanceFolder() { return QDir::tempPath(); }
QString userTag() { return {}; }
#else
// The user's private runtime folder; the user id in the names keeps users
// apart even where only the shared temporary folder is left.
constexpr bool kNamesIgnoreCase = false;
QString instanceFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}
QString userTag() { return QString::number(::getuid()); }
#endif

QString instancePath(const QString& name, const char* suffix)
{
    return QDir(instanceFolder()).filePath(instanceFileName(name, userTag(), kNamesIgnoreCase, suffix));
}

}  // namespace

QString instanceFileName(const QString& name, const QString& user, bool namesIgnoreCase, const char* suffix)
{
    const QString base = namesIgnoreCase ? name.toCaseFolded() : name;
    const QString tagged = user.isEmpty() ? base : base + QLatin1Char('-') + user;
    return tagged + QLatin1Char('.') + QLatin1String(suffix);
}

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
#ifdef Q_OS_WIN
    // This start is the program the user works with: only it may hand the
    // foreground to the running instance, whose process holds the lock.
    qint64 runningProcess = 0;
    if (lock_.getLockInfo(&runningProcess, nullptr, nullptr))
        zepa::allowForegroundTo(DWORD(runningProcess));
#endif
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
