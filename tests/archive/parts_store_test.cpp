// Parts in the archive, on an SQLite file and on a database of the test run's
// PostgreSQL server: added as drafts, listed and read back as given, approved
// once; every refusal changes nothing, and of two stations adding or approving
// the same revision at once one wins and the other is told. Other programs are
// played by sqlite3 and psql.

#include "archive/part_wiring.h"
#include "archive_fixture.h"
#include "archive_store/archive_schema.h"
#include "each_engine.h"
#include "pg_test_server.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using namespace zepa;
using namespace zepa::test;

// Adds to the engine fixture a way to see the whole parts table as text, so that a test can show a
// refusal left it untouched by comparing the text before and after.
class PartsOnEachEngine : public OnEachEngine {
protected:
    // Every stored column of every part, as another program reads them.
    std::string table() const
    {
        // NULL is turned into a visible mark, '-' or -1, so that it differs from empty text. The
        // fixed order makes two readings comparable.
        return sql(
            QStringLiteral("SELECT number, revision, description, coalesce(customer, '-'), pin_count, links,"
                           " state, coalesce(approved_by, '-'), coalesce(approved_at, -1), created_at"
                           " FROM parts ORDER BY number, revision"));
    }

    std::string errorText(const ArchiveError& error) const { return archiveErrorText(error, location).toStdString(); }
};

// A part that passes every check, for tests to alter in one respect. The creation time is fixed so
// that the expected table can be written out, and the links are one for each pin plus the joined
// grounds, five for 4 pins.
Part draft(const std::string& number, const std::string& revision, int pins = 4)
{
    Part part;
    part.key = {number, revision};
    part.description = "Harness X1-X2";
    part.customer = "Acme";
    part.pinCount = pins;
    part.links = straightWiring(pins, true).links;
    part.createdAt = 1797239382;
    return part;
}

TEST_P(PartsOnEachEngine, APartIsAddedAsADraftReadBackAndApprovedOnce)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    Part given = draft("W-1234", "A");
    // What the caller says of its state is not taken: a new revision is a draft.
    given.state = PartState::Approved;
    // None of these may survive: the part must read back as a draft with no approver, and the
    // table must hold NULL for both approval columns.
    given.approvedBy = "mallory";
    given.approvedAt = 1;
    // An ArchiveError counts as true when something failed, so ASSERT_FALSE here means the part
    // was added.
    ASSERT_FALSE(archive->addPart(given));
    Part second = draft("W-1234", "B", 6);
    // The two empty texts are stored differently: the customer becomes NULL, shown as '-' in the
    // table below, while the description stays an empty text.
    second.customer.clear();
    second.description.clear();
    ASSERT_FALSE(archive->addPart(second));

    ArchiveAnswer<Part> read = archive->part({"W-1234", "A"});
    ASSERT_FALSE(read.error) << errorText(read.error);
    EXPECT_EQ(read.value.state, PartState::Draft);
    EXPECT_EQ(read.value.approvedBy, "");
    EXPECT_EQ(read.value.description, "Harness X1-X2");
    EXPECT_EQ(read.value.customer, "Acme");
    EXPECT_EQ(read.value.wiring().links, given.links);
    EXPECT_EQ(read.value.pinCount, 4);
    EXPECT_EQ(read.value.createdAt, 1797239382);
    EXPECT_EQ(table(),
              "W-1234|A|Harness X1-X2|Acme|4|A01-B01 A02-B02 A03-B03 A04-B04 AGD-BGD|draft|-|-1|1797239382\n"
              "W-1234|B||-|6|A01-B01 A02-B02 A03-B03 A04-B04 A05-B05 A06-B06 AGD-BGD|draft|-|-1|1797239382");

    ASSERT_FALSE(archive->approvePart({"W-1234", "A"}, "olga", 1797240000));
    read = archive->part({"W-1234", "A"});
    EXPECT_EQ(read.value.state, PartState::Approved);
    EXPECT_EQ(read.value.approvedBy, "olga");
    EXPECT_EQ(read.value.approvedAt, 1797240000);

    const ArchiveAnswer<std::vector<Part>> all = archive->parts(std::nullopt);
    ASSERT_FALSE(all.error);
    ASSERT_EQ(all.value.size(), 2u);
    EXPECT_EQ(all.value[0].key, (PartKey{"W-1234", "A"}));
    EXPECT_EQ(all.value[1].key, (PartKey{"W-1234", "B"}));
    // The filter takes the whole number, not a beginning of it: W-12 finds nothing although W-1234
    // starts that way.
    EXPECT_EQ(archive->parts(std::string("W-1234")).value.size(), 2u);
    EXPECT_EQ(archive->parts(std::string("W-12")).value.size(), 0u);
}

TEST_P(PartsOnEachEngine, EveryRefusalSaysWhyAndChangesNothing)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    // One approved part and one draft are set up, so that refusals are tried against both states
    // before the table is compared with this reading.
    ASSERT_FALSE(archive->addPart(draft("W-1", "A")));
    ASSERT_FALSE(archive->approvePart({"W-1", "A"}, "olga", 1797240000));
    ASSERT_FALSE(archive->addPart(draft("W-2", "A")));
    const std::string before = table();

    // The same revision again, also with other links: an added revision is never changed.
    Part changed = draft("W-1", "A", 2);
    ArchiveError error = archive->addPart(changed);
    EXPECT_EQ(error.failure, ArchiveFailure::PartExists);
    EXPECT_NE(errorText(error).find("Part W-1@A is in the archive"), std::string::npos) << errorText(error);
    EXPECT_EQ(archive->addPart(draft("W-2", "A")).failure, ArchiveFailure::PartExists);

    // The second approver and time must not replace the first; the comparison at the end would
    // show it.
    error = archive->approvePart({"W-1", "A"}, "piet", 1797250000);
    EXPECT_EQ(error.failure, ArchiveFailure::PartApproved);
    EXPECT_NE(errorText(error).find("approved already"), std::string::npos);
    error = archive->approvePart({"W-1", "Z"}, "piet", 1797250000);
    EXPECT_EQ(error.failure, ArchiveFailure::PartNotFound);
    EXPECT_NE(errorText(error).find("There is no part W-1@Z"), std::string::npos);
    EXPECT_EQ(archive->part({"W-9", "A"}).error.failure, ArchiveFailure::PartNotFound);
    // W-2@A is still a draft and could be approved, so only the approver's name, with a line break
    // or empty, can be the reason for these refusals.
    EXPECT_EQ(archive->approvePart({"W-2", "A"}, "piet\nx", 1).failure, ArchiveFailure::RefusedPart);
    EXPECT_EQ(archive->approvePart({"W-2", "A"}, "", 1).failure, ArchiveFailure::RefusedPart);

    struct Case {
        const char* name;
        Part part;
    };
    // Each part below breaks a rule of its own while the rest of the draft stays as it was, and
    // each must be refused as RefusedPart with a detail.
    Part blank = draft("W 3", "A");
    Part quoted = draft("W-3", "A\"");
    Part notUtf8 = draft(
        "K\xe4"
        "bel",
        "A");
    Part noPins = draft("W-3", "A");
    noPins.pinCount = 0;
    Part tooMany = draft("W-3", "A");
    tooMany.pinCount = 41;
    Part beyond = draft("W-3", "A", 2);
    // Two pins give A01-B01, A02-B02 and AGD-BGD. Inserting at index 2 puts A03-B03 ahead of the
    // ground link, so the list stays in order and only the pin range is wrong.
    beyond.links.insert(beyond.links.begin() + 2, WiringLink{3, 3});
    Part twice = draft("W-3", "A");
    // The copy goes to the front, next to the link it repeats, so the list is refused for the
    // repetition and not for its order.
    twice.links.insert(twice.links.begin(), WiringLink{1, 1});
    Part none = draft("W-3", "A");
    none.links.clear();
    Part description = draft("W-3", "A");
    description.description = "two\nlines";
    const Case cases[] = {{"blank", blank},      {"quote", quoted},    {"not UTF-8", notUtf8},
                          {"no pins", noPins},   {"41 pins", tooMany}, {"link beyond the pins", beyond},
                          {"link twice", twice}, {"no links", none},   {"description of two lines", description}};
    for (const Case& c : cases) {
        error = archive->addPart(c.part);
        EXPECT_EQ(error.failure, ArchiveFailure::RefusedPart) << c.name;
        EXPECT_FALSE(error.detail.isEmpty()) << c.name;
    }
    EXPECT_EQ(table(), before);
}

// The number has underscores and no quotes because blanks and quotes are refused there; the
// description and the approver may hold both, so they carry the quotes.
TEST_P(PartsOnEachEngine, HostileTextIsStoredAsGivenAndChangesNoStatement)
{
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    // The revision is a backslash, a percent sign and an underscore after the A, characters that a
    // pattern match would treat specially. Asking for revision A at the end must therefore find
    // nothing.
    Part part = draft("W-1);DROP_TABLE_parts;--", "A\\%_");
    part.description = "it's \"quoted\"; DELETE FROM parts; --";
    part.customer = "Ünïcødé 株式会社";
    ASSERT_FALSE(archive->addPart(part));
    ASSERT_FALSE(archive->approvePart(part.key, "o'brien", 1797240000));
    const ArchiveAnswer<Part> read = archive->part(part.key);
    ASSERT_FALSE(read.error) << errorText(read.error);
    EXPECT_EQ(read.value.description, part.description);
    EXPECT_EQ(read.value.customer, part.customer);
    EXPECT_EQ(read.value.approvedBy, "o'brien");
    EXPECT_EQ(archive->part({"W-1);DROP_TABLE_parts;--", "A"}).error.failure, ArchiveFailure::PartNotFound);
}

// Several stations at once, each on its own connection: of those adding the
// same revision one adds it; of those approving it one approves it.
TEST_P(PartsOnEachEngine, OfStationsAddingOrApprovingAtOnceOneWinsAndTheOthersAreTold)
{
    // The archive is created before the stations start, so that they compete only for the part and
    // not for setting up the tables.
    ASSERT_TRUE(openForWriting(location));
    constexpr int kStations = 6;
    // Runs one action on every station at nearly the same moment and returns what each was told,
    // indexed by station.
    const auto race = [&](auto&& act) {
        // Filled with Failed beforehand, so a station that cannot open the archive shows up as
        // neither a winner nor one that was told.
        std::vector<ArchiveFailure> outcomes(kStations, ArchiveFailure::Failed);
        std::vector<std::unique_ptr<QThread>> threads;
        std::atomic<int> ready{0};
        for (int t = 0; t < kStations; ++t) {
            // The station number is captured by value because the loop goes on changing it; the
            // rest is captured by reference, which holds because race waits for all threads before
            // it returns.
            threads.emplace_back(QThread::create([&, t] {
                OpenedArchive opened = openResultsArchive(location, ArchiveAccess::Write);
                // Counted even when opening failed, otherwise the other stations would wait for
                // this one forever. The wait lets nobody act until all six have tried to open.
                ++ready;
                while (ready < kStations)
                    QThread::yieldCurrentThread();
                // Each thread writes only its own element and the vector never grows, so no lock
                // is needed.
                if (opened.archive)
                    outcomes[std::size_t(t)] = act(*opened.archive, t).failure;
            }));
            threads.back()->start();
        }
        for (auto& thread : threads)
            thread->wait();
        return outcomes;
    };
    const auto count = [](const std::vector<ArchiveFailure>& outcomes, ArchiveFailure failure) {
        return std::count(outcomes.begin(), outcomes.end(), failure);
    };

    std::vector<ArchiveFailure> added = race([](ResultsArchive& archive, int t) {
        // Stations ask for 1 to 6 pins; t alone would give the first one 0 pins, which is refused
        // for another reason.
        Part part = draft("W-7", "A", t + 1);   // each station its own links
        return archive.addPart(part);
    });
    // One winner and five told make up all six stations, so no other outcome, such as a failure
    // from a locked database, can go unnoticed.
    EXPECT_EQ(count(added, ArchiveFailure::None), 1);
    EXPECT_EQ(count(added, ArchiveFailure::PartExists), kStations - 1);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM parts")), "1");

    std::vector<ArchiveFailure> approved = race([](ResultsArchive& archive, int t) {
        return archive.approvePart({"W-7", "A"}, "station-" + std::to_string(t), 1797240000 + t);
    });
    EXPECT_EQ(count(approved, ArchiveFailure::None), 1);
    EXPECT_EQ(count(approved, ArchiveFailure::PartApproved), kStations - 1);
    // The winner's index is its station number, so the stored name must match: if the fourth
    // outcome is None, the table must say station-3.
    const int winner = int(std::find(approved.begin(), approved.end(), ArchiveFailure::None) - approved.begin());
    EXPECT_EQ(sql(QStringLiteral("SELECT approved_by FROM parts")), "station-" + std::to_string(winner));
}

// The step that brings parts only adds: an archive of the version before gains
// the table, keeps its uploads, and programs of that version stay let in.
TEST_P(PartsOnEachEngine, AnArchiveOfTheVersionBeforeGainsPartsAndLetsItsProgramsIn)
{
    {
        // The inner block closes this archive before another program changes the tables underneath
        // it.
        auto archive = openForWriting(location);
        ASSERT_TRUE(archive);
        ASSERT_FALSE(archive->store(identityFor("WO-1"), contentOf(variantSet(3, 1), std::nullopt)).error);
    }
    // Back to the version before, as its program left it.
    const QString version = GetParam() == Engine::Sqlite ? QStringLiteral("PRAGMA user_version = 4")
                                                         : QStringLiteral("UPDATE archive_version SET version = 4");
    ASSERT_EQ(sql(QStringLiteral("DROP TABLE parts; ") + version), "");

    // Opening for writing is what carries out the step: the upload must still be counted
    // afterwards, and a part can be added again.
    auto archive = openForWriting(location);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->uploadCount({}).value, 1);
    EXPECT_FALSE(archive->addPart(draft("W-1", "A")));
    const std::string marks = sql(GetParam() == Engine::Sqlite ? QStringLiteral("PRAGMA user_version")
                                                               : QStringLiteral("SELECT version FROM archive_version"))
                              + "/" + sql(QStringLiteral("SELECT oldest_program_version FROM archive_compatibility"));
    // The archive is back at version 5, while the oldest program version let in is still 1.
    EXPECT_EQ(marks, "5/1");
    // Holds the rule for the current schema: a program of version 4 must not be shut out, so a
    // later step that raises this limit fails here.
    EXPECT_LE(archiveOldestProgramVersion(kArchiveSchemaVersion), 4);
}

// Every TEST_P above runs once for each engine, with the engine's name at the end of the test's
// name. Without a PostgreSQL test server the second run is skipped in SetUp.
INSTANTIATE_TEST_SUITE_P(Engines, PartsOnEachEngine, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

}   // namespace
