/*
 * Ties a transaction to an object's lifetime through open_, which is set when the begin statement
 * succeeds and cleared only by a successful COMMIT, so the destructor rolls back whatever is still
 * open.
 */
#include "archive_store/write_transaction.h"

#include <QSqlQuery>

WriteTransaction::WriteTransaction(const QSqlDatabase& db, const QString& begin, SqlErrorReader errorOf)
    : db_(db), errorOf_(std::move(errorOf))
{
    QSqlQuery query(db_);
    // The parameter errorOf has been moved from; only the member is usable here.
    open_ = runStatement(query, begin, {}, errorOf_, beginError_);
}

WriteTransaction::~WriteTransaction()
{
    // A connection that broke has no transaction left: the server ended it.
    if (!open_ || !db_.isOpen())
        return;
    QSqlQuery query(db_);
    query.exec(QStringLiteral("ROLLBACK"));
}

bool WriteTransaction::commit(ArchiveError& error)
{
    if (!open_) {
        error = beginError_;
        return false;
    }
    QSqlQuery query(db_);
    if (!runStatement(query, QStringLiteral("COMMIT"), {}, errorOf_, error))
        return false;
    open_ = false;
    return true;
}
