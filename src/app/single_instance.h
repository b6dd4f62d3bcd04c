#pragma once
// One running instance per user and name: a lock file marks the running
// instance for its whole life, and a local server lets a later start ask it to
// come forward, or to open a result file and come forward (hand_over.h).

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>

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

    // Asks the running instance to open `filePath` (an absolute path; empty:
    // none) and to come forward, and waits until it has taken the request, at
    // most `timeoutMs`. False when none answered.
    bool askRunningInstanceForward(int timeoutMs, const QString& filePath = {});

signals:
    void comeForwardRequested();
    void openRequested(const QString& filePath);   // always followed by comeForwardRequested

private:
    void answerLaterStarts();
    void readRequest(QLocalSocket& socket);

    QString serverPath_;
    QLockFile lock_;
    QLocalServer server_;
};
