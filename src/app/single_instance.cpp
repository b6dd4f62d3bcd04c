#include "app/single_instance.h"

#include "app/hand_over.h"
#include "files/file_name_bytes.h"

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
#include "app/private_folder.h"

#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
// The user's own temporary folder (the runtime location there is the home
// folder); file names ignore case, so zepa.exe and Zepa.exe are one program.
constexpr bool kNamesIgnoreCase = true;
QString instanceFolder()
{
    return QDir::tempPath();
}
QString userTag()
{
    return {};
}
QString folderProblem(const QString&)
{
    return {};
}
#else
// The user's private runtime folder, else a folder of the user's own made in
// the shared temporary folder (never the shared folder itself, where anyone
// can plant a lock and a socket under the names we would use).
constexpr bool kNamesIgnoreCase = false;
QString userTag()
{
    return QString::number(::getuid());
}
QString instanceFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir(QDir::tempPath()).filePath(QStringLiteral("zepa-") + userTag()) : folder;
}
// Empty when `folder` is the user's own (made so when missing), else why not.
QString folderProblem(const QString& folder)
{
    const std::string path = QFile::encodeName(folder).toStdString();
    return QString::fromStdString(zepa::privateFolderProblem(zepa::ensurePrivateFolder(path), path));
}
#endif

QString instancePath(const QString& folder, const QString& name, const char* suffix)
{
    return QDir(folder).filePath(instanceFileName(name, userTag(), kNamesIgnoreCase, suffix));
}

// Whether the far end of a connection runs as this user: the client of the
// running instance's server, or the server a later start reached. The socket
// is made for this user alone in a private folder, so this guards against a
// folder that is not as private as it should be.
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

}   // namespace

QString instanceFileName(const QString& name, const QString& user, bool namesIgnoreCase, const char* suffix)
{
    const QString base = namesIgnoreCase ? name.toCaseFolded() : name;
    const QString tagged = user.isEmpty() ? base : base + QLatin1Char('-') + user;
    return tagged + QLatin1Char('.') + QLatin1String(suffix);
}

SingleInstance::SingleInstance(const QString& name, QObject* parent, std::chrono::milliseconds silentRequestWait)
    : QObject(parent), folder_(instanceFolder()), silentRequestWait_(silentRequestWait),
      serverPath_(instancePath(folder_, name, "socket")), lock_(instancePath(folder_, name, "lock"))
{
    // A lock left behind by a crashed instance is taken over: its process is gone.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::claim()
{
    // Another user's lock and socket are never trusted: run alone, unreachable.
    unguardedReason_ = folderProblem(folder_);
    if (!unguardedReason_.isEmpty())
        return true;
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
            QTimer::singleShot(silentRequestWait_, socket, [this, socket] {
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
        emit openRequested(QString::fromStdU16String(zepa::fileNameFromBytes(request.path)));
        emit comeForwardRequested();
        break;
    case zepa::HandOverRequest::Kind::Forward:
        emit comeForwardRequested();
        break;
    case zepa::HandOverRequest::Kind::UsePort:
        emit portRequested(QString::fromStdU16String(zepa::fileNameFromBytes(request.device)));
        break;
    case zepa::HandOverRequest::Kind::Invalid:
        break;
    }
}

namespace {

// The bytes of a name as the file system has them (see file_name_bytes.h).
std::string nameBytes(const QString& name)
{
#ifdef Q_OS_WIN
    return name.toStdString();
#else
    return zepa::fileNameToBytes(name.toStdU16String()).value_or(std::string());
#endif
}

}   // namespace

HandOverOutcome SingleInstance::askRunningInstanceForward(int timeoutMs, const QString& filePath, const QString& port)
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
    if (!port.isEmpty()) {
        const HandOverOutcome outcome = sendRequest(zepa::portHandOverLine(nameBytes(port)), deadline);
        if (outcome != HandOverOutcome::Taken)
            return outcome;
    }
    return sendRequest(zepa::handOverLine(nameBytes(filePath)), deadline);
}

HandOverOutcome SingleInstance::sendRequest(const std::string& line, const QDeadlineTimer& deadline)
{
    QLocalSocket socket;
    // The running instance may be between taking the lock and listening.
    for (;;) {
        socket.connectToServer(serverPath_);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return HandOverOutcome::NoAnswer;
        QThread::msleep(50);
    }
    // A file's path and a port are for this user's own window only.
    if (!fromThisUser(socket)) {
        socket.abort();
        return HandOverOutcome::NotThisUsers;
    }
    if (socket.state() == QLocalSocket::ConnectedState) {
        socket.write(line.data(), qint64(line.size()));
        socket.waitForBytesWritten(int(deadline.remainingTime()));
    }
    const bool hungUp =
        socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(int(deadline.remainingTime()));
    return hungUp ? HandOverOutcome::Taken : HandOverOutcome::NoAnswer;
}
