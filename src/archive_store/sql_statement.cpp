#include "archive_store/sql_statement.h"

bool runStatement(QSqlQuery& query, const QString& statement, const QVariantList& values, const SqlErrorReader& errorOf,
                  ArchiveError& error)
{
    // A statement without values runs as it is: a server prepares no BEGIN or COMMIT.
    if (values.isEmpty()) {
        if (!query.exec(statement)) {
            error = errorOf(query.lastError());
            return false;
        }
        return true;
    }
    if (!query.prepare(statement)) {
        error = errorOf(query.lastError());
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        error = errorOf(query.lastError());
        return false;
    }
    return true;
}
