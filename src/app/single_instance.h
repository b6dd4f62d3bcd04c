#pragma once
// One running instance per user and name: a lock file marks the running
// instance for its whole life, and a local server lets a later start ask it to
// come forward, or to open a result file and come forward, and to upload from
// the device it names (hand_over.h).

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <string>

// The file name of the lock or the server (`suffix` "lock", "socket") of the
// program called `name`: folded to one case where file names ignore case, and
// tagged with `user` where the folder may be shared (empty: the user's own folder).
QString instanceFileName(const QString& name, const QString& user, bool namesIgnoreCase, const char* suffix);

// How a later start's requests to the running instance ended.
enum class HandOverOutcome {
    Taken,          // the running instance took every request
    NoAnswer,       // nothing took them in time
    NotThisUsers,   // the socket's server runs as another user: nothing was sent
};

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `name` tells instances apart; the lock and the server live in a folder
    // of the user's own (the runtime folder, else one made in the temporary
    // folder), so each user has their own. A later start that says nothing is
    // a request to come forward once `silentRequestWait` has passed.
    explicit SingleInstance(const QString& name, QObject* parent = nullptr,
                            std::chrono::milliseconds silentRequestWait = std::chrono::seconds(1));

    // True when this process is the running instance from now on (it then
    // listens for later starts). False when another process holds the name.
    // Where the folder is not the user's own, nothing is claimed or listened
    // for: true, with the reason in unguardedReason().
    bool claim();
    const QString& unguardedReason() const { return unguardedReason_; }

    // Asks the running instance to upload from `port` (empty: leaves its port
    // as it is), to open `filePath` (an absolute path; empty: none) and to come
    // forward, and waits until it has taken each request, at most `timeoutMs`
    // in all. Nothing is sent to a server that runs as another user.
    HandOverOutcome askRunningInstanceForward(int timeoutMs, const QString& filePath = {}, const QString& port = {});

    // Where the server listens (for messages).
    const QString& serverPath() const { return serverPath_; }

signals:
    void comeForwardRequested();
    void openRequested(const QString& filePath);   // always followed by comeForwardRequested
    void portRequested(const QString& device);

private:
    void answerLaterStarts();
    void readRequest(QLocalSocket& socket);
    // One request line on a connection of its own; true once the running instance has taken it.
    HandOverOutcome sendRequest(const std::string& line, const QDeadlineTimer& deadline);

    QString folder_;
    QString unguardedReason_;
    std::chrono::milliseconds silentRequestWait_;
    QString serverPath_;
    QLockFile lock_;
    QLocalServer server_;
};
