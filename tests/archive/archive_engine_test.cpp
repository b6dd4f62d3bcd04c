// What every engine's archive does the same way: what it stores, how it lists
// and filters, what it refuses, and its queue. Each test runs on an SQLite file
// and on a database of the test run's PostgreSQL server; other programs are
// played by sqlite3 and psql.

#include "archive_fixture.h"
#include "archive_store/archive_queue.h"
#include "archive_store/archive_schema.h"
#include "archive_store/station_identity.h"
#include "each_engine.h"
#include "files/file_name_bytes.h"
#include "pg_test_server.h"
#include "record_builder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>

namespace {

using namespace zepa;
using namespace zepa::test;
using zepa::test::RecordBuilder;

class ArchiveOnEachEngine : public OnEachEngine {
protected:
    // The version alone, where each engine keeps it.
    bool setSchemaVersion(int version) const
    {
        return sql(GetParam() == Engine::Sqlite
                       ? QStringLiteral("PRAGMA user_version = %1").arg(version)
                       : QStringLiteral("UPDATE archive_version SET version = %1").arg(version))
            .empty();
    }

    // Plays a newer program that moved the schema on to `version`, adding a
    // column and a table, and wrote the oldest program version that can use it.
    bool playNewerProgram(int version, int oldestProgram) const
    {
        return setSchemaVersion(version)
               && sql(QStringLiteral("ALTER TABLE uploads ADD COLUMN shift TEXT;"
                                     " CREATE TABLE lot_notes (lot TEXT NOT NULL, note TEXT NOT NULL);"
                                     " UPDATE archive_compatibility SET oldest_program_version = %1")
                          .arg(oldestProgram))
                      .empty();
    }

    // The version and the oldest program version that can use it, as kept.
    std::string schemaMarks() const
    {
        return sql(GetParam() == Engine::Sqlite ? QStringLiteral("PRAGMA user_version")
                                                : QStringLiteral("SELECT version FROM archive_version"))
               + "/" + sql(QStringLiteral("SELECT oldest_program_version FROM archive_compatibility"));
    }

    // An archive as a program of `version` made it, with that version's own
    // statements (a step is never changed once released), and no uploads yet.
    bool makeOlderArchive(int version) const
    {
        const ArchiveEngine engine = GetParam() == Engine::Sqlite ? ArchiveEngine::Sqlite : ArchiveEngine::Postgres;
        QStringList statements;
        for (int step = 0; step < version; ++step)
            for (const QString& statement : archiveMigrations()[std::size_t(step)].statements)
                statements << archiveStatementFor(engine, statement);
        if (GetParam() == Engine::Sqlite)
            statements << QStringLiteral("PRAGMA application_id = %1").arg(kArchiveApplicationId)
                       << QStringLiteral("PRAGMA user_version = %1").arg(version);
        else
            statements << QStringLiteral("CREATE TABLE archive_version (version INTEGER NOT NULL)")
                       << QStringLiteral("INSERT INTO archive_version (version) VALUES (%1)").arg(version);
        if (version >= 3)
            statements << QStringLiteral("INSERT INTO archive_compatibility (oldest_program_version) VALUES (%1)")
                              .arg(archiveOldestProgramVersion(version));
        return sql(statements.join(QStringLiteral("; "))).empty();
    }

    QString blob(const QByteArray& bytes) const
    {
        return GetParam() == Engine::Sqlite ? QStringLiteral("X'%1'").arg(QString::fromLatin1(bytes.toHex()))
                                            : QStringLiteral("'\\x%1'::bytea").arg(QString::fromLatin1(bytes.toHex()));
    }

    // Stores `set` in lot `lot` as a program before version 4 did (and one of
    // version 3 still does): the reference by its name alone.
    bool storeAsOlderProgram(const std::string& lot, const std::string& reference, const ResultSet& set) const
    {
        const auto quoted = [](const std::string& text) {
            return QLatin1Char('\'') + QString::fromStdString(text).replace(QLatin1Char('\''), QStringLiteral("''"))
                   + QLatin1Char('\'');
        };
        const Sha256Digest hash = contentHashOf(set);
        QStringList statements;
        statements << QStringLiteral(
                          "INSERT INTO uploads (lot, operator, station, source, taken_at, program_version,"
                          " reference, test_count, pass_count, fail_count, empty_count, error_count,"
                          " content_sha256) VALUES (%1, 'olga', 'bench-1', '/dev/ttyUSB0', 1797239382,"
                          " '2.0', %2, %3, 0, 0, 0, 0, %4)")
                          .arg(quoted(lot), quoted(reference))
                          .arg(set.count)
                          .arg(blob(QByteArray(reinterpret_cast<const char*>(hash.data()), qsizetype(hash.size()))));
        for (int slot = 1; slot <= set.count; ++slot) {
            const ResultRecord& record = set.records[std::size_t(slot - 1)];
            statements << QStringLiteral(
                              "INSERT INTO tests (upload_id, slot, record, pin_count)"
                              " VALUES ((SELECT max(id) FROM uploads), %1, %2, %3)")
                              .arg(slot)
                              .arg(blob(QByteArray(reinterpret_cast<const char*>(&record), sizeof record)))
                              .arg(record.pinCount);
        }
        return sql(statements.join(QStringLiteral("; "))).empty();
    }

    // All that tells whether the archive changed.
    std::string snapshot() const
    {
        if (GetParam() == Engine::Sqlite)
            return QCryptographicHash::hash(fileBytes(location), QCryptographicHash::Sha256).toHex().toStdString();
        return sql(
            QStringLiteral("SELECT (SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables"
                           " WHERE schemaname = 'public'), (SELECT string_agg(version::text, ',')"
                           " FROM archive_version), (SELECT count(*) FROM uploads)"));
    }
};

TEST_P(ArchiveOnEachEngine, StoresAnUploadWithItsTestsAndReadsItBack)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    const ResultSet set = variantSet(12, 1);
    UploadIdentity identity = identityFor("WO-4711");
    identity.reference = *ArchivedReference::ofTest(set.records[0], "test 001");
    const UploadContent content = contentOf(set, wiringReferenceOf(identity.reference));
    const StoreOutcome stored = archive->store(identity, content);
    ASSERT_FALSE(stored.error) << archiveErrorText(stored.error, location).toStdString();
    EXPECT_FALSE(stored.alreadyArchived);

    const ArchiveAnswer<ArchivedUpload> back = archive->upload(stored.id);
    ASSERT_FALSE(back.error);
    EXPECT_EQ(contentHashOf(back.value.set), contentHashOf(set));
    const UploadSummary& summary = back.value.summary;
    EXPECT_EQ(summary.lot, QStringLiteral("WO-4711"));
    EXPECT_EQ(summary.operatorName, QStringLiteral("olga"));
    EXPECT_EQ(summary.station, QStringLiteral("bench-1"));
    EXPECT_EQ(summary.source, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(summary.reference, identity.reference);
    EXPECT_EQ(summary.takenAt, 1797239382);
    EXPECT_EQ(summary.tests, 12);
    EXPECT_EQ(summary.counts.pass, content.counts.pass);
    EXPECT_EQ(summary.counts.fail, content.counts.fail);
    EXPECT_GT(summary.counts.fail, 0);

    // Verdicts and finding kinds are rows that can be counted.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM tests WHERE verdict = 'FAIL'")),
              std::to_string(content.counts.fail));
    EXPECT_NE(sql(QStringLiteral("SELECT sum(count) FROM test_findings")), "");
    EXPECT_EQ(sql(QStringLiteral("SELECT length(record) FROM tests GROUP BY length(record)")), "249");
}

// A lot's tests come back as store() took them (record, verdict, each kind of
// finding once with its count) with their upload, for the time asked for.
TEST_P(ArchiveOnEachEngine, TestsComeBackAsStoredForTheTimeAskedFor)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    RecordBuilder openAndShorts = RecordBuilder().pins(8);
    for (int pin = 1; pin <= 8; ++pin)
        if (pin != 5)
            openAndShorts.link(pin, pin);
    ResultSet set = variantSet(4, 1);
    set.records[1] = openAndShorts.link(1, 2).link(3, 4).sealed();
    set.records[2].pinCount = kDamagedPinCount;
    const UploadContent content = contentOf(set, WiringReference::straight());
    ASSERT_EQ(content.tests[1].findings, (std::vector<FindingCount>{{"not-connected", 1}, {"short", 2}}));
    ASSERT_FALSE(archive->store(identityFor("WO-1", 1000), contentOf(variantSet(3, 2), std::nullopt)).error);
    const StoreOutcome stored = archive->store(identityFor("WO-1", 2000), content);
    ASSERT_FALSE(stored.error) << archiveErrorText(stored.error, location).toStdString();
    ASSERT_FALSE(archive->store(identityFor("WO-1", 3000), contentOf(variantSet(3, 3), std::nullopt)).error);

    const TestSelection window{.lot = "WO-1", .since = 2000, .before = 3000};
    const ArchiveAnswer<std::vector<StoredTest>> tests = archive->tests(window);
    ASSERT_FALSE(tests.error) << archiveErrorText(tests.error, location).toStdString();
    ASSERT_EQ(tests.value.size(), content.tests.size());
    for (std::size_t i = 0; i < content.tests.size(); ++i) {
        SCOPED_TRACE(i);
        const StoredTest& test = tests.value[i];
        EXPECT_EQ(static_cast<const ArchivedTest&>(test), content.tests[i]);
        EXPECT_EQ(test.uploadId, stored.id);
        EXPECT_EQ(test.upload, identityFor("WO-1", 2000));
        EXPECT_EQ(test.serial, "");
    }
}

TEST_P(ArchiveOnEachEngine, TheSameSetInTheSameLotIsStoredOnceAndInAnotherLotAgain)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    const UploadContent content = contentOf(variantSet(5, 1), std::nullopt);
    const StoreOutcome first = archive->store(identityFor("A"), content);
    const StoreOutcome again = archive->store(identityFor("A", 1797239999), content);
    const StoreOutcome otherLot = archive->store(identityFor("B"), content);
    ASSERT_FALSE(first.error || again.error || otherLot.error);
    EXPECT_TRUE(again.alreadyArchived);
    EXPECT_EQ(again.id, first.id);
    EXPECT_FALSE(otherLot.alreadyArchived);
    EXPECT_NE(otherLot.id, first.id);
    EXPECT_EQ(archive->uploadCount({}).value, 2);
}

// Serials go in for single tests, come back with a lot's tests and one
// upload's, and tell in which lots a serial was used; a slot the upload does not
// hold changes nothing.
TEST_P(ArchiveOnEachEngine, SerialsGoInAndComeBackWithTheirTests)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    const StoreOutcome a =
        archive->store(identityFor("WO-1"), contentOf(variantSet(3, 1), WiringReference::straight()));
    const StoreOutcome b = archive->store(identityFor("WO-2", 1797239400), contentOf(variantSet(2, 2), std::nullopt));
    ASSERT_FALSE(a.error || b.error);
    ASSERT_FALSE(archive->setSerials(a.id, {{1, QStringLiteral("SN-1")}, {3, QStringLiteral("SN 'x\"")}}));
    ASSERT_FALSE(archive->setSerials(b.id, {{2, QStringLiteral("SN-1")}}));
    EXPECT_EQ(archive->setSerials(a.id, {{2, QStringLiteral("SN-2")}, {4, QStringLiteral("SN-4")}}).failure,
              ArchiveFailure::NotFound);

    TestSelection lot;
    lot.lot = "WO-1";
    const ArchiveAnswer<std::vector<StoredTest>> tests = archive->tests(lot);
    ASSERT_FALSE(tests.error) << archiveErrorText(tests.error, location).toStdString();
    ASSERT_EQ(tests.value.size(), 3u);
    EXPECT_EQ(tests.value[0].serial, "SN-1");
    EXPECT_EQ(tests.value[1].serial, "");
    EXPECT_EQ(tests.value[2].serial, "SN 'x\"");
    TestSelection upload;
    upload.uploadId = b.id;
    EXPECT_EQ(archive->tests(upload).value.size(), 2u);

    const ArchiveAnswer<std::vector<SerialUse>> use = archive->serialUse(QStringLiteral("SN-1"));
    ASSERT_FALSE(use.error);
    ASSERT_EQ(use.value.size(), 2u);
    EXPECT_EQ(use.value[0].lot, QStringLiteral("WO-1"));
    EXPECT_EQ(use.value[1].lot, QStringLiteral("WO-2"));
    ASSERT_FALSE(archive->setSerials(a.id, {{1, QString()}}));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM tests WHERE serial IS NULL")), "3");

    // A lot's tests of one serial are told together whatever their verdicts; a
    // test archived without a reference has none, and judges no cable.
    ASSERT_FALSE(archive->setSerials(a.id, {{1, QStringLiteral("SN-1")}, {2, QStringLiteral("SN-1")}}));
    const ArchiveAnswer<std::vector<SerialUse>> judged = archive->serialUse(QStringLiteral("SN-1"));
    ASSERT_FALSE(judged.error);
    ASSERT_EQ(judged.value.size(), 2u);
    EXPECT_EQ(judged.value[0].lot, QStringLiteral("WO-1"));
    EXPECT_EQ(judged.value[0].tests, 2);   // a PASS and a FAIL
    EXPECT_EQ(judged.value[0].judgingTests, 2);
    EXPECT_EQ(judged.value[1].tests, 1);
    EXPECT_EQ(judged.value[1].judgingTests, 0);
}

// A serials write that fails at its third test keeps none of the first two,
// and leaves nothing open: the next write carries none of them along.
TEST_P(ArchiveOnEachEngine, ASerialsWriteThatFailsHalfWayKeepsNoneOfIt)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    const StoreOutcome upload = archive->store(identityFor("WO-1"), contentOf(variantSet(4, 1), std::nullopt));
    ASSERT_FALSE(upload.error);
    const bool sqlite = GetParam() == Engine::Sqlite;
    ASSERT_EQ(sql(sqlite ? QStringLiteral("CREATE TRIGGER planted BEFORE UPDATE ON tests WHEN NEW.slot = 3"
                                          " BEGIN SELECT RAISE(ABORT, 'planted failure'); END")
                         : QStringLiteral("CREATE FUNCTION planted() RETURNS trigger LANGUAGE plpgsql AS"
                                          " $$BEGIN RAISE EXCEPTION 'planted failure'; END$$;"
                                          " CREATE TRIGGER planted BEFORE UPDATE ON tests FOR EACH ROW"
                                          " WHEN (NEW.slot = 3) EXECUTE FUNCTION planted()")),
              "");
    const ArchiveError failed = archive->setSerials(upload.id, {{1, QStringLiteral("SN-1")},
                                                                {2, QStringLiteral("SN-2")},
                                                                {3, QStringLiteral("SN-3")},
                                                                {4, QStringLiteral("SN-4")}});
    EXPECT_TRUE(failed);
    EXPECT_NE(failed.detail.indexOf(QStringLiteral("planted failure")), -1) << failed.detail.toStdString();
    const QString serials = QStringLiteral("SELECT slot || ':' || serial FROM tests WHERE serial IS NOT NULL");
    EXPECT_EQ(sql(serials), "");
    ASSERT_EQ(sql(sqlite ? QStringLiteral("DROP TRIGGER planted") : QStringLiteral("DROP TRIGGER planted ON tests")),
              "");
    ASSERT_FALSE(archive->setSerials(upload.id, {{4, QStringLiteral("SN-4")}}));
    EXPECT_EQ(sql(serials), "4:SN-4");
}

TEST_P(ArchiveOnEachEngine, ListsNewestFirstThroughEveryFilter)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    ResultSet failing = variantSet(3, 9);
    failing.records[1].pinCount = kDamagedPinCount;
    struct Row {
        const char* lot;
        const char* who;
        const char* where;
        std::int64_t time;
        ResultSet set;
    };
    const Row rows[] = {{"A", "olga", "bench-1", 1000, variantSet(3, 1)},
                        {"B", "piet", "bench-2", 2000, variantSet(3, 2)},
                        {"A", "piet", "bench-1", 3000, failing},
                        {"AB", "olga", "bench-2", 4000, variantSet(3, 3)}};
    for (const Row& row : rows) {
        UploadIdentity identity = identityFor(row.lot, row.time);
        identity.operatorName = row.who;
        identity.station = row.where;
        ASSERT_FALSE(archive->store(identity, contentOf(row.set, std::nullopt)).error);
    }
    const auto times = [&](const UploadFilter& filter) {
        std::vector<std::int64_t> result;
        for (const UploadSummary& upload : archive->uploads(filter, 0, 100).value)
            result.push_back(upload.takenAt);
        return result;
    };
    using Times = std::vector<std::int64_t>;
    EXPECT_EQ(times({}), (Times{4000, 3000, 2000, 1000}));
    EXPECT_EQ(times({.lot = QStringLiteral("A")}), (Times{3000, 1000}));   // the whole name, not a prefix
    // A part of the name, case as stored, with % and _ taken as themselves.
    EXPECT_EQ(times({.lotContaining = QStringLiteral("A")}), (Times{4000, 3000, 1000}));
    EXPECT_EQ(times({.lotContaining = QStringLiteral("B")}), (Times{4000, 2000}));
    for (const char* none : {"b", "%", "_", "A%"})
        EXPECT_EQ(times({.lotContaining = QString::fromLatin1(none)}), Times{}) << none;
    EXPECT_EQ(archive->uploadCount({.lotContaining = QStringLiteral("B")}).value, 2);
    EXPECT_EQ(times({.operatorName = QStringLiteral("piet")}), (Times{3000, 2000}));
    EXPECT_EQ(times({.station = QStringLiteral("bench-2")}), (Times{4000, 2000}));
    EXPECT_EQ(times({.operatorName = QStringLiteral("olga"), .station = QStringLiteral("bench-1")}), (Times{1000}));
    EXPECT_EQ(times({.since = 2000, .before = 4000}), (Times{3000, 2000}));
    EXPECT_EQ(times({.failedOnly = true}), (Times{3000}));
    EXPECT_EQ(times({.lot = QStringLiteral("A'; DROP TABLE uploads; --")}), Times{});
    EXPECT_EQ(archive->uploads({}, 1, 2).value.size(), 2u);
    EXPECT_EQ(archive->uploads({}, 1, 2).value.front().takenAt, 3000);
    EXPECT_EQ(archive->uploadCount({.lot = QStringLiteral("A")}).value, 2);
}

TEST_P(ArchiveOnEachEngine, HostileNamesAreStoredAsGivenAndChangeNoQuery)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    const std::string names[] = {
        "WO'4711\"; DROP TABLE uploads; --",
        std::string(10000, 'x') + "\xC3\xBC",
    };
    int variant = 0;
    for (const std::string& name : names) {
        UploadIdentity identity = identityFor(name);
        identity.operatorName = name;
        identity.station = name;
        const StoreOutcome stored = archive->store(identity, contentOf(variantSet(2, ++variant), std::nullopt));
        ASSERT_FALSE(stored.error) << archiveErrorText(stored.error, location).toStdString();
        const ArchiveAnswer<ArchivedUpload> back = archive->upload(stored.id);
        EXPECT_EQ(back.value.summary.lot.toStdString(), name);
        EXPECT_EQ(back.value.summary.operatorName.toStdString(), name);
        EXPECT_EQ(back.value.summary.station.toStdString(), name);
        EXPECT_EQ(archive->uploadCount({.lot = QString::fromStdString(name)}).value, 1);
    }
    EXPECT_EQ(archive->uploadCount({}).value, 2);
}

// The store's own rule, whoever calls it (a window, a script, a queued upload
// of an older program): a control character or bytes that are not UTF-8 in a
// name are refused with the reason, and nothing is stored in their place.
TEST_P(ArchiveOnEachEngine, NamesWithControlCharactersOrNotUtf8AreRefusedUnstored)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } names[] = {
        {"a tab", "WO\t4711", "control character"},
        {"a line break", "WO\n4711", "control character"},
        {"NUL",
         std::string("WO\0"
                     "4711",
                     7),
         "control character"},
        {"DEL",
         "WO\x7F"
         "4711",
         "control character"},
        {"Latin-1", "WO-\xFC", "not valid UTF-8"},
        {"a byte that begins nothing", "LOT\xFF", "not valid UTF-8"},
        {"cut short", "WO-\xC3", "not valid UTF-8"},
        {"an encoded surrogate", "WO-\xED\xA0\x80", "not valid UTF-8"},
    };
    int variant = 0;
    for (const auto& n : names) {
        for (const auto& [field, member] :
             {std::pair("lot", &UploadIdentity::lot), std::pair("operator", &UploadIdentity::operatorName),
              std::pair("station", &UploadIdentity::station)}) {
            SCOPED_TRACE(std::string(n.name) + " in the " + field);
            UploadIdentity identity = identityFor("WO-1");
            identity.*member = n.text;
            const StoreOutcome stored = archive->store(identity, contentOf(variantSet(2, ++variant), std::nullopt));
            EXPECT_EQ(stored.error.failure, ArchiveFailure::RefusedName);
            const std::string text = archiveErrorText(stored.error, location).toStdString();
            EXPECT_NE(text.find(std::string("The ") + field + " name"), std::string::npos) << text;
            EXPECT_NE(text.find(n.why), std::string::npos) << text;
            // The lot form says the same, of the same name as the window holds it.
            StationIdentity form{QStringLiteral("WO-1"), QStringLiteral("olga"), QStringLiteral("bench-1"), true, {}};
            const QString held = QString::fromStdU16String(fileNameFromBytes(n.text));
            (field == std::string("lot")        ? form.lot
             : field == std::string("operator") ? form.operatorName
                                                : form.station) = held;
            EXPECT_EQ(stationIdentityProblem(form).value_or(QString()).toStdString(), text);
            // A caller that skips the form's check hands the store the name as the
            // window holds it: the store still refuses it, with the same words.
            identity.*member = archiveNameBytes(held);
            const StoreOutcome unchecked = archive->store(identity, contentOf(variantSet(2, ++variant), std::nullopt));
            EXPECT_EQ(unchecked.error.failure, ArchiveFailure::RefusedName);
            EXPECT_EQ(archiveErrorText(unchecked.error, location).toStdString(), text);
        }
    }
    EXPECT_EQ(archive->uploadCount({}).value, 0);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM uploads")), "0");

    const StoreOutcome upload = archive->store(identityFor("WO-1"), contentOf(variantSet(3, 1), std::nullopt));
    ASSERT_FALSE(upload.error);
    ASSERT_FALSE(archive->setSerials(upload.id, {{1, QStringLiteral("SN-1")}}));
    // Bytes of a serials file that are not UTF-8 reach the store as unpaired surrogates.
    for (const QString& serial : {QStringLiteral("SN\t2"), QStringLiteral("SN\n2"),
                                  QStringView(u"K-\xDCC4"
                                              u"1")
                                      .toString()}) {
        SCOPED_TRACE(serial.toStdString());
        const ArchiveError error = archive->setSerials(upload.id, {{2, QStringLiteral("SN-2")}, {3, serial}});
        EXPECT_EQ(error.failure, ArchiveFailure::RefusedName);
        EXPECT_NE(archiveErrorText(error, location).indexOf(QStringLiteral("The serial name")), -1);
    }
    // All or nothing: the good serial of a refused list is not stored either.
    EXPECT_EQ(sql(QStringLiteral("SELECT slot || ':' || serial FROM tests WHERE serial IS NOT NULL")), "1:SN-1");
}

// Stations sharing an archive upgrade one by one: one still on this version
// reads and writes the archive of a newer one that only added to it, and
// leaves its marks as they are.
TEST_P(ArchiveOnEachEngine, ANewerProgramsArchiveThatOnlyGainedTablesAndColumnsIsUsedAsItIs)
{
    {
        auto archive = openForWriting(location);
        ASSERT_TRUE(archive);
        ASSERT_FALSE(archive->store(identityFor("WO-1"), contentOf(variantSet(3, 1), std::nullopt)).error);
    }
    ASSERT_TRUE(playNewerProgram(kArchiveSchemaVersion + 2, kArchiveSchemaVersion));
    const std::string marks = schemaMarks();
    ASSERT_EQ(marks, std::to_string(kArchiveSchemaVersion + 2) + "/" + std::to_string(kArchiveSchemaVersion));

    OpenedArchive writing = openResultsArchive(location, ArchiveAccess::Write);
    ASSERT_TRUE(writing.archive) << archiveErrorText(writing.error, location).toStdString();
    const StoreOutcome stored =
        writing.archive->store(identityFor("WO-2", 1797239400), contentOf(variantSet(4, 2), std::nullopt));
    ASSERT_FALSE(stored.error) << archiveErrorText(stored.error, location).toStdString();
    ASSERT_FALSE(writing.archive->setSerials(stored.id, {{1, QStringLiteral("SN-1")}}));
    writing.archive.reset();

    OpenedArchive reading = openResultsArchive(location, ArchiveAccess::Read);
    ASSERT_TRUE(reading.archive) << archiveErrorText(reading.error, location).toStdString();
    EXPECT_EQ(reading.archive->uploadCount({}).value, 2);
    EXPECT_EQ(reading.archive->upload(stored.id).value.summary.tests, 4);
    EXPECT_EQ(schemaMarks(), marks);
    // The newer program's own column is still there, and empty where this one wrote.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM uploads WHERE shift IS NULL")), "2");
}

// A newer program that changed what is there, or that keeps no mark of which
// programs may still use its schema, shuts this one out and finds it untouched.
TEST_P(ArchiveOnEachEngine, AnArchiveANewerProgramChangedBeyondThisOnesUseIsRefusedUntouched)
{
    struct Case {
        const char* name;
        int version;
        QString statement;   // after the version is set
    };
    const Case cases[] = {
        {"changed meaning", kArchiveSchemaVersion + 1,
         QStringLiteral("UPDATE archive_compatibility SET oldest_program_version = %1").arg(kArchiveSchemaVersion + 1)},
        {"keeps no mark", kArchiveSchemaVersion + 1, QStringLiteral("DROP TABLE archive_compatibility")},
        {"an empty mark", kArchiveSchemaVersion + 3, QStringLiteral("DELETE FROM archive_compatibility")},
        // Only SQLite keeps a text in an integer column.
        {"a mark that is no number", kArchiveSchemaVersion + 1,
         GetParam() == Engine::Sqlite ? QStringLiteral("UPDATE archive_compatibility SET oldest_program_version = '1x'")
                                      : QStringLiteral("DELETE FROM archive_compatibility")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (GetParam() == Engine::Sqlite)
            QFile::remove(location);
        else
            location = PgTestServer::instance()->uri(database = PgTestServer::instance()->createDatabase());
        {
            ASSERT_TRUE(openForWriting(location));
        }
        ASSERT_TRUE(setSchemaVersion(c.version));
        ASSERT_EQ(sql(c.statement), "");
        const std::string before = snapshot();
        for (const ArchiveAccess access : {ArchiveAccess::Write, ArchiveAccess::Read}) {
            const OpenedArchive opened = openResultsArchive(location, access);
            EXPECT_FALSE(opened.archive);
            EXPECT_EQ(opened.error.failure, ArchiveFailure::NewerSchema);
            EXPECT_EQ(archiveErrorText(opened.error, location),
                      QStringLiteral("The archive %1 needs a newer version of this program (archive version %2): a "
                                     "newer version changed it in a way this one cannot use; it was left as it is.")
                          .arg(archiveDisplayName(location))
                          .arg(c.version));
        }
        EXPECT_EQ(snapshot(), before);
    }
}

// An archive of version 2, which keeps only its version, is brought up to
// this one in place: it gains the mark and keeps its uploads.
TEST_P(ArchiveOnEachEngine, AnArchiveOfVersion2GainsTheMarkAndKeepsItsUploads)
{
    ASSERT_TRUE(makeOlderArchive(2));
    ASSERT_TRUE(storeAsOlderProgram("WO-1", "", variantSet(3, 1)));

    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    EXPECT_EQ(schemaMarks(), std::to_string(kArchiveSchemaVersion) + "/"
                                 + std::to_string(archiveOldestProgramVersion(kArchiveSchemaVersion)));
    EXPECT_EQ(archive->uploadCount({}).value, 1);
    EXPECT_FALSE(archive->store(identityFor("WO-2"), contentOf(variantSet(3, 2), std::nullopt)).error);
    archive.reset();
    // Opened again, it is the current version and is left alone.
    const std::string after = snapshot();
    ASSERT_TRUE(openForWriting(location));
    EXPECT_EQ(snapshot(), after);
}

// What each program wrote as an upload's reference before version 4, in the
// window's words and in the command line's as typed: the step to version 4
// turns every name that says which reference into its kind, with the record
// of the upload's own test for a test, and keeps the others as they are.
// Programs of version 3 are still let in.
TEST_P(ArchiveOnEachEngine, TheStepToVersion4KeepsEachReferenceNameAsDataWhereItSaysWhich)
{
    ResultSet withEmptySecond = variantSet(3, 99);
    withEmptySecond.records[1] = ResultRecord{};
    const auto test2 = [](const ResultSet& set, const char* name) {
        return *ArchivedReference::ofTest(set.records[1], name);
    };
    const struct {
        const char* stored;
        ResultSet set;
        std::string columns;   // name, kind and the record's length after the step
        bool recordIsTest2;
    } cases[] = {
        {"", variantSet(3, 1), "|none|", false},
        {"straight", variantSet(3, 2), "straight-through|straight|", false},
        {"straight-through", variantSet(3, 3), "straight-through|straight|", false},
        {"straight-gd", variantSet(3, 4), "straight-through with ground|straight-gd|", false},
        {"straight-through with ground", variantSet(3, 5), "straight-through with ground|straight-gd|", false},
        {"2", variantSet(3, 6), "test 002|test|249", true},
        {"test 002", variantSet(3, 7), "test 002|test|249", true},
        {"test 002", withEmptySecond, "test 002||", false},
        {"test 001 of the earlier results", variantSet(3, 8), "test 001 of the earlier results||", false},
        {"lot.tsi:1", variantSet(3, 9), "lot.tsi:1||", false},
    };
    ASSERT_TRUE(makeOlderArchive(3));
    for (const auto& c : cases)
        ASSERT_TRUE(storeAsOlderProgram("OLD", c.stored, c.set)) << c.stored;

    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    EXPECT_EQ(schemaMarks(), std::to_string(kArchiveSchemaVersion) + "/1");
    std::string expected;
    for (const auto& c : cases)
        expected += (expected.empty() ? "" : "\n") + c.columns;
    EXPECT_EQ(
        sql(QStringLiteral("SELECT reference, reference_kind, length(reference_record) FROM uploads ORDER BY id")),
        expected);
    // Each record is its own upload's test 2.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM uploads u JOIN tests t ON t.upload_id = u.id AND t.slot = 2"
                                 " WHERE t.record = u.reference_record")),
              "2");

    // Read back, the names kept alone still say what they can.
    const std::vector<UploadSummary> uploads = archive->uploads({}, 0, 100).value;
    ASSERT_EQ(uploads.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.stored);
        const UploadSummary& summary = uploads[std::size(cases) - 1 - i];   // newest first
        const ArchivedReference back = archive->upload(summary.id).value.summary.reference;
        if (c.recordIsTest2)
            EXPECT_EQ(back, test2(c.set, "test 002"));
        else
            EXPECT_EQ(back.name, c.columns.substr(0, c.columns.find('|')));
        EXPECT_EQ(back.kind == ArchivedReference::Kind::Test, c.recordIsTest2);
    }
}

// A program of version 3 writes the reference's name alone into an archive of
// version 4; this one reads it as that program meant it, in the list, an upload
// and a lot's tests alike.
TEST_P(ArchiveOnEachEngine, AReferenceNamedAloneByAVersion3ProgramIsReadAsItMeantIt)
{
    ASSERT_TRUE(openForWriting(location));
    const ResultSet set = variantSet(4, 1);
    ASSERT_TRUE(storeAsOlderProgram("V3", "test 002", set));
    ASSERT_TRUE(storeAsOlderProgram("V3", "straight-through with ground", variantSet(4, 2)));
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    const std::vector<UploadSummary> uploads = archive->uploads({}, 0, 10).value;
    ASSERT_EQ(uploads.size(), 2u);
    const std::int64_t first = std::min(uploads[0].id, uploads[1].id);
    const ArchivedReference expected = *ArchivedReference::ofTest(set.records[1], "test 002");
    EXPECT_EQ(archive->upload(first).value.summary.reference, expected);
    TestSelection lot;
    lot.lot = "V3";
    const std::vector<StoredTest> tests = archive->tests(lot).value;
    ASSERT_EQ(tests.size(), 8u);
    for (const StoredTest& test : tests)
        EXPECT_EQ(test.upload.reference, test.uploadId == first ? expected : ArchivedReference::straightWithGround());
    // Nothing was written back: the row stays as that program left it.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM uploads WHERE reference_kind IS NULL")), "2");
}

// A kind a newer program keeps, or a test whose record is not there, is read
// by its name alone: the upload stays readable and says what it was.
TEST_P(ArchiveOnEachEngine, AReferenceKindThisProgramDoesNotKnowIsReadByItsName)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    UploadIdentity identity = identityFor("NEW");
    identity.reference = *ArchivedReference::ofTest(variantSet(2, 1).records[0], "test 001");
    const StoreOutcome test = archive->store(identity, contentOf(variantSet(2, 1), std::nullopt));
    identity.reference = ArchivedReference::straight();
    const StoreOutcome crossed = archive->store(identity, contentOf(variantSet(2, 2), std::nullopt));
    ASSERT_FALSE(test.error || crossed.error);
    ASSERT_EQ(sql(QStringLiteral("UPDATE uploads SET reference_record = NULL WHERE id = %1;"
                                 " UPDATE uploads SET reference_kind = 'crossed', reference = 'crossed pairs'"
                                 " WHERE id = %2")
                      .arg(test.id)
                      .arg(crossed.id)),
              "");
    EXPECT_EQ(archive->upload(test.id).value.summary.reference, ArchivedReference::nameOnly("test 001"));
    EXPECT_EQ(archive->upload(crossed.id).value.summary.reference, ArchivedReference::nameOnly("crossed pairs"));
    TestSelection lot;
    lot.lot = "NEW";
    const ArchiveAnswer<std::vector<StoredTest>> tests = archive->tests(lot);
    ASSERT_FALSE(tests.error);
    ASSERT_EQ(tests.value.size(), 4u);
    EXPECT_EQ(tests.value[3].upload.reference, ArchivedReference::nameOnly("crossed pairs"));
}

// Every reference this program archives comes back as it went in: its kind,
// for a test the record itself, wherever that test came from, and its name.
TEST_P(ArchiveOnEachEngine, EachKindOfReferenceIsStoredAndReadBack)
{
    const ResultSet set = variantSet(3, 1);
    const ResultRecord elsewhere = variantSet(5, 77).records[4];
    const struct {
        const char* name;
        ArchivedReference reference;
        const char* kind;
    } cases[] = {
        {"none", {}, "none"},
        {"straight-through", ArchivedReference::straight(), "straight"},
        {"with ground", ArchivedReference::straightWithGround(), "straight-gd"},
        {"a test of the upload", *ArchivedReference::ofTest(set.records[1], "test 002"), "test"},
        {"a test of earlier results", *ArchivedReference::ofTest(elsewhere, "test 005 of the earlier results"), "test"},
        {"a test of another file", *ArchivedReference::ofTest(elsewhere, "/lots/good \xC3\xBC.tsi:5"), "test"},
        {"a name alone", ArchivedReference::nameOnly("test 001 of the earlier results"), ""},
    };
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    int variant = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UploadIdentity identity = identityFor(c.name);
        identity.reference = c.reference;
        ResultSet stored = set;
        stored.records[2].spare = std::uint8_t(++variant);   // each its own content; test 2 as it is
        const StoreOutcome outcome = archive->store(identity, contentOf(stored, wiringReferenceOf(c.reference)));
        ASSERT_FALSE(outcome.error) << archiveErrorText(outcome.error, location).toStdString();
        EXPECT_EQ(archive->upload(outcome.id).value.summary.reference, c.reference);
        EXPECT_EQ(archive->uploads({.lot = QString::fromUtf8(c.name)}, 0, 1).value.at(0).reference, c.reference);
        TestSelection upload;
        upload.uploadId = outcome.id;
        for (const StoredTest& test : archive->tests(upload).value)
            EXPECT_EQ(test.upload.reference, c.reference);
        EXPECT_EQ(sql(QStringLiteral("SELECT reference_kind FROM uploads WHERE id = %1").arg(outcome.id)), c.kind);
    }
}

TEST_P(ArchiveOnEachEngine, TheQueueKeepsWhatCouldNotBeStoredAndIsDrainedOnce)
{
    const QString queue = dir.filePath(QStringLiteral("queue"));
    QueuedUpload upload;
    upload.archive = location.toStdString();
    upload.identity = identityFor("WO-4711");
    upload.identity.reference = ArchivedReference::straight();
    upload.set = variantSet(10, 3);
    QueuedUpload elsewhere = upload;
    elsewhere.archive = "/somewhere/else.sqlite";
    QString error;
    ASSERT_TRUE(enqueueUpload(queue, upload, error)) << error.toStdString();
    ASSERT_TRUE(enqueueUpload(queue, elsewhere, error)) << error.toStdString();
    EXPECT_EQ(queuedUploadsFor(queue, location).size(), 1);

    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    const DrainOutcome drained = drainArchiveQueue(*archive, queue);
    EXPECT_EQ(drained.stored, 1);
    EXPECT_FALSE(drained.error);
    EXPECT_TRUE(queuedUploadsFor(queue, location).isEmpty());
    EXPECT_EQ(QDir(queue).entryList(QDir::Files).size(), 1);   // the other archive's entry stays
    const std::vector<UploadSummary> uploads = archive->uploads({}, 0, 10).value;
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].lot, QStringLiteral("WO-4711"));
    // The reference of the moment gave its verdicts.
    EXPECT_EQ(uploads[0].counts.pass + uploads[0].counts.fail, 10);

    // Queued again (the program died after storing, before removing): still one upload.
    ASSERT_TRUE(enqueueUpload(queue, upload, error));
    EXPECT_EQ(drainArchiveQueue(*archive, queue).stored, 1);
    EXPECT_EQ(archive->uploadCount({}).value, 1);
}

// Uploads of one second leave the queue in the order they went in.
TEST_P(ArchiveOnEachEngine, UploadsQueuedInTheSameSecondAreStoredInTheirOrder)
{
    const QString queue = dir.filePath(QStringLiteral("queue"));
    QString error;
    std::string expected;
    for (int i = 0; i < 6; ++i) {
        QueuedUpload upload;
        upload.archive = location.toStdString();
        upload.identity = identityFor("L" + std::to_string(i));
        upload.set = variantSet(3, i);
        ASSERT_TRUE(enqueueUpload(queue, upload, error)) << error.toStdString();
        expected += (i ? "," : "") + upload.identity.lot;
        QThread::msleep(5);
    }
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    EXPECT_EQ(drainArchiveQueue(*archive, queue).stored, 6);
    EXPECT_EQ(sql(GetParam() == Engine::Sqlite
                      ? QStringLiteral("SELECT group_concat(lot) FROM (SELECT lot FROM uploads ORDER BY id)")
                      : QStringLiteral("SELECT string_agg(lot, ',' ORDER BY id) FROM uploads")),
              expected);
}

// The queue drains by the upload's second, not by when each was queued: an
// older upload queued after a newer one goes in first. (Comparing views of file
// names that were already gone once made every second equal, so the queue
// drained in the order it was written.)
TEST_P(ArchiveOnEachEngine, AnOlderUploadQueuedAfterANewerOneIsStoredFirst)
{
    const QString queue = dir.filePath(QStringLiteral("queue"));
    QString error;
    QStringList queued;
    for (const auto& [lot, time] : {std::pair{"NEWER", 1797600000}, std::pair{"OLDER", 1797500000}}) {
        QueuedUpload upload;
        upload.archive = location.toStdString();
        upload.identity = identityFor(lot, time);
        upload.set = variantSet(3, int(queued.size()));
        const std::optional<QString> entry = enqueueUpload(queue, upload, error);
        ASSERT_TRUE(entry) << error.toStdString();
        queued << *entry;
        QThread::msleep(5);
    }
    EXPECT_EQ(queuedUploadsFor(queue, location).join(QLatin1Char('\n')).toStdString(),
              (queued[1] + QLatin1Char('\n') + queued[0]).toStdString());

    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    EXPECT_EQ(drainArchiveQueue(*archive, queue).stored, 2);
    EXPECT_EQ(sql(GetParam() == Engine::Sqlite
                      ? QStringLiteral("SELECT group_concat(lot) FROM (SELECT lot FROM uploads ORDER BY id)")
                      : QStringLiteral("SELECT string_agg(lot, ',' ORDER BY id) FROM uploads")),
              "OLDER,NEWER");
}

// Serials typed while the archive could not take them wait in the order they
// were typed, each archive's apart; what is not a regular file is passed over
// without waiting on it.
TEST(SerialQueue, SerialsWaitInTheOrderTheyWereTypedAndNothingButFilesIsRead)
{
    QTemporaryDir dir;
    const QString queue = dir.filePath(QStringLiteral("queue"));
    const std::string here = "postgresql:///zepa?host=/tmp";
    QString error;
    for (const char* serial : {"SN-3", "SN-1", "", "SN-2"})
        ASSERT_TRUE(enqueueSerial(queue, {here, 7, 1, serial}, error)) << error.toStdString();
    ASSERT_TRUE(enqueueSerial(queue, {"/other.sqlite", 7, 1, "SN-9"}, error));
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(QDir(queue).filePath(QStringLiteral("000000000000001-a.serial"))).constData(), 0600),
        0);
    ASSERT_TRUE(QFile::link(QDir(queue).filePath(QStringLiteral("000000000000001-a.serial")),
                            QDir(queue).filePath(QStringLiteral("000000000000002-b.serial"))));
    std::vector<std::string> serials;
    for (const QueuedSerialEntry& entry : queuedSerialsFor(queue, QString::fromStdString(here))) {
        EXPECT_EQ(entry.serial.uploadId, 7);
        serials.push_back(entry.serial.serial);
    }
    EXPECT_EQ(serials, (std::vector<std::string>{"SN-3", "SN-1", "", "SN-2"}));
    EXPECT_EQ(queuedSerialsFor(queue, QStringLiteral("/other.sqlite")).size(), 1u);
}

// Readers and writers on other threads each open their own connection.
TEST_P(ArchiveOnEachEngine, EachThreadWorksOnItsOwnConnection)
{
    ASSERT_TRUE(openForWriting(location));
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            OpenedArchive opened = openResultsArchive(location, ArchiveAccess::Write);
            if (!opened.archive) {
                ++failures;
                return;
            }
            for (int i = 0; i < 5; ++i)
                if (opened.archive->store(identityFor("T"), contentOf(variantSet(20, t * 10 + i), std::nullopt)).error)
                    ++failures;
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM uploads")), "20");
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveOnEachEngine, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

}   // namespace
