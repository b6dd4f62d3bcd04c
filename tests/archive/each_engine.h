#pragma once
// Tests that run once on an SQLite file and once on a database of the test
// run's PostgreSQL server: the archive's location for each, and another
// program's answer to a statement on it (sqlite3 or psql).

#include "archive_fixture.h"
#include "pg_test_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace zepa::test {

enum class Engine { Sqlite, Postgres };

class OnEachEngine : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Sqlite) {
            location = dir.filePath(QStringLiteral("archive.sqlite"));
            return;
        }
        if (!PgTestServer::instance())
            GTEST_SKIP() << "no PostgreSQL test server: run through ctest, whose fixture starts one";
        database = PgTestServer::instance()->createDatabase();
        location = PgTestServer::instance()->uri(database);
    }

    // Another program's answer to `statement` on the archive.
    std::string sql(const QString& statement) const
    {
        return GetParam() == Engine::Sqlite ? sqlite3(location, statement)
                                            : PgTestServer::instance()->psql(database, statement);
    }

    QTemporaryDir dir;
    QString database;   // PostgreSQL: the test's own database
    QString location;   // as --archive or ZEPA_ARCHIVE names it
};

// "Sqlite" or "Postgres", for INSTANTIATE_TEST_SUITE_P.
inline std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

}   // namespace zepa::test
