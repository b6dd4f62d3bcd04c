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

#include <string>

// The file name of the lock or the server (`suffix` "lock", "socket") of the
// program called `name`: folded to one case where file names ignore case, and
// tagged with `user` where the folder may be shared (empty: the user's own folder).
QString instanceFileName(const QString& name, const QString& user, bool namesIgnoreCase, const char* suffix);

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `name` tells instances apart; the lock and the server live in the user's
    // runtime folder, so each user has their own.
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);

    // True when this process is the running instance from now on (it then
    // listens for later starts). False when another process holds the name.
    bool claim();

    // Asks the running instance to upload from `port` (empty: leaves its port
    // as it is), to open `filePath` (an absolute path; empty: none) and to come
    // forward, and waits until it has taken each request, at most `timeoutMs`
    // in all. False when none answered.
    bool askRunningInstanceForward(int timeoutMs, const QString& filePath = {}, const QString& port = {});

signals:
    void comeForwardRequested();
    void openRequested(const QString& filePath);   // always followed by comeForwardRequested
    void portRequested(const QString& device);

private:
    void answerLaterStarts();
    void readRequest(QLocalSocket& socket);
    // One request line on a connection of its own; true once the running instance has taken it.
    bool sendRequest(const std::string& line, const QDeadlineTimer& deadline);

    QString serverPath_;
    QLockFile lock_;
    QLocalServer server_;
};
