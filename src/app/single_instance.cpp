#include "app/single_instance.h"

#include "app/hand_over.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_WIN
#include "app/windows_foreground.h"
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// A later start of an older kind says nothing and waits for us to hang up.
constexpr int kSilentRequestMs = 1000;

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

// Whether the far end of a connection runs as this user. The socket is made
// for this user alone (and lives in a private folder), so this only guards
// against a folder that is not as private as it should be.
bool fromThisUser(const QLocalSocket& socket)
{
#ifdef Q_OS_LINUX
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::getuid();
#else
    Q_UNUSED(socket);
    return true;   // a pipe or socket the system keeps to this user
#endif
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
            if (!fromThisUser(*socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(*socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Silence: a later start that only asks us to come forward. Half a
            // line in that time is no request at all.
            QTimer::singleShot(kSilentRequestMs, socket, [this, socket] {
                if (socket->state() != QLocalSocket::ConnectedState)
                    return;   // answered already
                if (socket->bytesAvailable() == 0)
                    emit comeForwardRequested();
                socket->disconnectFromServer();
            });
            readRequest(*socket);   // it may have spoken already
        }
    });
    // Without the server later starts cannot reach us; we still run.
    server_.listen(serverPath_);
}

void SingleInstance::readRequest(QLocalSocket& socket)
{
    if (socket.state() != QLocalSocket::ConnectedState)
        return;
    if (!socket.canReadLine()) {
        // Nothing but a bounded line is ever taken in.
        if (socket.bytesAvailable() >= qint64(zepa::kMaxHandOverLine))
            socket.abort();
        return;
    }
    const QByteArray line = socket.readLine(qint64(zepa::kMaxHandOverLine) + 1);
    const zepa::HandOverRequest request = zepa::parseHandOverLine(std::string_view(line.constData(), line.size()));
    // Closing the connection tells the caller it is done; the timer goes with the socket.
    socket.disconnectFromServer();
    switch (request.kind) {
    case zepa::HandOverRequest::Kind::Open:
        emit openRequested(QFile::decodeName(QByteArray::fromStdString(request.path)));
        emit comeForwardRequested();
        break;
    case zepa::HandOverRequest::Kind::Forward:
        emit comeForwardRequested();
        break;
    case zepa::HandOverRequest::Kind::UsePort:
        emit portRequested(QFile::decodeName(QByteArray::fromStdString(request.device)));
        break;
    case zepa::HandOverRequest::Kind::Invalid:
        break;
    }
}

bool SingleInstance::askRunningInstanceForward(int timeoutMs, const QString& filePath, const QString& port)
{
    const QDeadlineTimer deadline(timeoutMs);
#ifdef Q_OS_WIN
    // This start is the program the user works with: only it may hand the
    // foreground to the running instance, whose process holds the lock.
    qint64 runningProcess = 0;
    if (lock_.getLockInfo(&runningProcess, nullptr, nullptr))
        zepa::allowForegroundTo(DWORD(runningProcess));
#endif
    // The port first: the instance has taken it before it comes forward.
    if (!port.isEmpty() && !sendRequest(zepa::portHandOverLine(QFile::encodeName(port).toStdString()), deadline))
        return false;
    return sendRequest(zepa::handOverLine(QFile::encodeName(filePath).toStdString()), deadline);
}

bool SingleInstance::sendRequest(const std::string& line, const QDeadlineTimer& deadline)
{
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
    if (socket.state() == QLocalSocket::ConnectedState) {
        socket.write(line.data(), qint64(line.size()));
        socket.waitForBytesWritten(int(deadline.remainingTime()));
    }
    return socket.state() == QLocalSocket::UnconnectedState
        || socket.waitForDisconnected(int(deadline.remainingTime()));
}
