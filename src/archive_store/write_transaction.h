#pragma once
// One write into the archive, all of it or nothing. It begins the engine's own
// way (BEGIN IMMEDIATE on SQLite, so that a second writer waits for the lock
// rather than failing half-way; the server's BEGIN), and whatever way the
// writer leaves without committing, the write is rolled back as it goes.

#include "archive_store/results_archive.h"
#include "archive_store/sql_statement.h"

#include <QSqlDatabase>

class WriteTransaction {
public:
    // Begins with `begin`, the engine's statement; beginError() says whether it did.
    WriteTransaction(const QSqlDatabase& db, const QString& begin, SqlErrorReader errorOf);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // Why it did not begin; nothing when it did.
    const ArchiveError& beginError() const { return beginError_; }

    // Makes the writes last; false and `error` set when the engine refuses,
    // and the write is then rolled back as it goes.
    bool commit(ArchiveError& error);

private:
    QSqlDatabase db_;
    SqlErrorReader errorOf_;
    ArchiveError beginError_;
    bool open_ = false;
};
