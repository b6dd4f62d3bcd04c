// The archive's rules without Qt: the content hash, verdicts and finding kinds,
// the queue's entries, where the archive lives, and what the commands accept.

#include "archive/archive_arguments.h"
#include "archive/archive_location.h"
#include "archive/archive_queue_entry.h"
#include "archive/archive_upload.h"
#include "archive/archived_reference.h"
#include "archive/sha256.h"
#include "record_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

using namespace zepa;
using zepa::test::RecordBuilder;

std::string hashOf(const std::string& text)
{
    return hexText(sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
}

TEST(Sha256, MatchesThePublishedVectorsAcrossBlockBoundaries)
{
    EXPECT_EQ(hashOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hashOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first padding block.
    EXPECT_EQ(hashOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hashOf(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

ResultSet setOf(std::initializer_list<ResultRecord> records)
{
    ResultSet set{};
    for (const ResultRecord& record : records)
        set.records[set.count++] = record;
    return set;
}

TEST(ContentHash, CoversTheCountAndTheRecordsInUseOnly)
{
    ResultSet set = setOf({RecordBuilder().pins(8).straight().build()});
    const Sha256Digest before = contentHashOf(set);
    set.records[5].pinCount = 7;   // a slot beyond the count
    EXPECT_EQ(contentHashOf(set), before);
    set.records[0].spare = 1;
    EXPECT_NE(contentHashOf(set), before);
    set.records[0].spare = 0;
    set.count = 2;
    EXPECT_NE(contentHashOf(set), before);
}

TEST(UploadContent, VerdictsAgainstAReferenceAndWithoutOne)
{
    ResultRecord damaged = RecordBuilder().pins(8).straight().build();
    damaged.pinCount = kDamagedPinCount;
    const ResultSet set = setOf({RecordBuilder().pins(8).straight().build(), ResultRecord{},
                                 RecordBuilder().pins(8).straight().link(3, 4).build(), damaged});

    const UploadContent checked = contentOf(set, WiringReference::straight());
    ASSERT_EQ(checked.tests.size(), 4u);
    EXPECT_EQ(checked.tests[0].verdict, TestVerdict::Pass);
    EXPECT_EQ(checked.tests[1].verdict, TestVerdict::Empty);
    EXPECT_EQ(checked.tests[2].verdict, TestVerdict::Fail);
    EXPECT_EQ(checked.tests[2].findings, (std::vector<FindingCount>{{"short", 1}}));
    EXPECT_EQ(checked.tests[3].verdict, TestVerdict::Error);
    EXPECT_EQ(checked.tests[2].slot, 3);
    EXPECT_EQ(checked.tests[2].pinCount, 8);
    EXPECT_EQ(0, std::memcmp(checked.tests[2].record.data(), &set.records[2], kRecordSize));
    EXPECT_EQ(checked.counts.pass + checked.counts.fail + checked.counts.empty + checked.counts.error, 4);

    const UploadContent unchecked = contentOf(set, std::nullopt);
    EXPECT_EQ(unchecked.tests[0].verdict, TestVerdict::None);
    EXPECT_EQ(unchecked.tests[2].verdict, TestVerdict::None);
    EXPECT_TRUE(unchecked.tests[2].findings.empty());
    EXPECT_EQ(unchecked.counts.empty, 1);
    EXPECT_EQ(unchecked.counts.error, 1);
    EXPECT_EQ(unchecked.counts.pass + unchecked.counts.fail, 0);
    EXPECT_EQ(unchecked.contentHash, checked.contentHash);
}

// A failed test keeps each kind of finding once, with how many there were:
// the form the archive stores, reads back and the lot report counts.
TEST(UploadContent, AFailedTestKeepsEachKindOfFindingOnceWithItsCount)
{
    RecordBuilder builder = RecordBuilder().pins(8);
    for (int pin = 1; pin <= 8; ++pin)
        if (pin != 5)
            builder.link(pin, pin);
    const ResultSet set = setOf({builder.link(1, 2).link(3, 4).build()});
    const UploadContent content = contentOf(set, WiringReference::straight());
    ASSERT_EQ(content.tests.size(), 1u);
    EXPECT_EQ(content.tests[0].verdict, TestVerdict::Fail);
    EXPECT_EQ(content.tests[0].findings, (std::vector<FindingCount>{{"not-connected", 1}, {"short", 2}}));
}

TEST(UploadContent, TheStoredTestsMakeTheSetAgain)
{
    const ResultSet set =
        setOf({RecordBuilder().pins(4).straight().build(), RecordBuilder().pins(9).straight().build()});
    const ResultSet again = resultSetOf(contentOf(set, std::nullopt).tests);
    EXPECT_EQ(contentHashOf(again), contentHashOf(set));
}

QueuedUpload sampleUpload()
{
    QueuedUpload upload;
    upload.archive = "/data/a r\nchive.sqlite";
    upload.identity = {std::string("WO-\0\n4711", 9),
                       "o'brien",
                       "bench 3",
                       "/dev/ttyUSB0",
                       1797239382,
                       "2.0",
                       *ArchivedReference::ofTest(RecordBuilder().pins(8).straight().build(), "test 001")};
    upload.set = setOf({RecordBuilder().pins(8).straight().build(), ResultRecord{}});
    return upload;
}

TEST(QueueEntry, ComesBackAsItWentInWhateverBytesItsTextsHold)
{
    const QueuedUpload upload = sampleUpload();
    const std::optional<QueuedUpload> back = decodeQueuedUpload(encodeQueuedUpload(upload));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->archive, upload.archive);
    EXPECT_EQ(back->identity.lot, upload.identity.lot);
    EXPECT_EQ(back->identity.operatorName, upload.identity.operatorName);
    EXPECT_EQ(back->identity.station, upload.identity.station);
    EXPECT_EQ(back->identity.source, upload.identity.source);
    EXPECT_EQ(back->identity.takenAt, upload.identity.takenAt);
    EXPECT_EQ(back->identity.programVersion, upload.identity.programVersion);
    EXPECT_EQ(back->identity.reference.name, "test 001");
    EXPECT_EQ(back->identity.reference.kind, ArchivedReference::Kind::Test);
    EXPECT_EQ(0, std::memcmp(&back->identity.reference.record, &upload.identity.reference.record, kRecordSize));
    EXPECT_EQ(contentHashOf(back->set), contentHashOf(upload.set));
}

TEST(QueueEntry, AnEntryCutShortOrAlteredIsNoEntry)
{
    const std::string bytes = encodeQueuedUpload(sampleUpload());
    for (std::size_t size = 0; size < bytes.size(); size += 7)
        EXPECT_FALSE(decodeQueuedUpload(bytes.substr(0, size))) << size;
    EXPECT_FALSE(decodeQueuedUpload(bytes + "x"));
    std::string longer = bytes;
    longer.replace(longer.find("lot 9"), 5, "lot 8");
    EXPECT_FALSE(decodeQueuedUpload(longer));
}

TEST(QueueEntry, NamesSortOldestFirstAndTellLotsApart)
{
    QueuedUpload early = sampleUpload();
    QueuedUpload late = early;
    late.identity.takenAt += 1;
    EXPECT_LT(queueEntryName(early), queueEntryName(late));
    QueuedUpload otherLot = early;
    otherLot.identity.lot = "WO-4712";
    EXPECT_NE(queueEntryName(early), queueEntryName(otherLot));
    EXPECT_EQ(queueEntryName(early), queueEntryName(sampleUpload()));
}

// Every kind of reference comes back from the queue as it went in.
TEST(QueueEntry, EachKindOfReferenceComesBackWithItsRecordAndName)
{
    const ResultRecord good = RecordBuilder().pins(8).straight().build();
    const ArchivedReference references[] = {
        {},
        ArchivedReference::straight(),
        ArchivedReference::straightWithGround(),
        *ArchivedReference::ofTest(good, "test 003 of the earlier results"),
        *ArchivedReference::ofTest(good, "other.tsi:3"),
        ArchivedReference::nameOnly("other.tsi:3"),
    };
    for (const ArchivedReference& reference : references) {
        SCOPED_TRACE(std::string(referenceKindWord(reference.kind)) + " " + reference.name);
        QueuedUpload upload = sampleUpload();
        upload.identity.reference = reference;
        const std::optional<QueuedUpload> back = decodeQueuedUpload(encodeQueuedUpload(upload));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->identity.reference, reference);
    }
}

// Names kept without their reference (older archives, older programs), in the
// command line's words as typed and in the window's: each reads as the window
// names it, and a test of the same upload waits for that upload's record.
TEST(ReferenceName, OlderCommandLineNamesReadAsTheWindowsTitles)
{
    using Kind = ArchivedReference::Kind;
    const struct {
        const char* stored;
        const char* name;
        Kind kind;
        int uploadTest;
    } cases[] = {
        {"straight", "straight-through", Kind::Straight, 0},
        {"straight-gd", "straight-through with ground", Kind::StraightWithGround, 0},
        {"straight-through", "straight-through", Kind::Straight, 0},
        {"straight-through with ground", "straight-through with ground", Kind::StraightWithGround, 0},
        {"5", "test 005", Kind::NameOnly, 5},
        {"005", "test 005", Kind::NameOnly, 5},
        {"0005", "test 005", Kind::NameOnly, 5},   // as the command line reads N
        {"test 012", "test 012", Kind::NameOnly, 12},
        {"test 100", "test 100", Kind::NameOnly, 100},
        {"test 001 of the earlier results", "test 001 of the earlier results", Kind::NameOnly, 0},
        {"test 12", "test 12", Kind::NameOnly, 0},
        {"0", "0", Kind::NameOnly, 0},
        {"101", "101", Kind::NameOnly, 0},
        {"lot.tsi:3", "lot.tsi:3", Kind::NameOnly, 0},
        {"Straight", "Straight", Kind::NameOnly, 0},
        {"", "", Kind::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const StoredReferenceName read = readReferenceName(c.stored);
        EXPECT_EQ(read.reference.name, c.name);
        EXPECT_EQ(read.reference.kind, c.kind);
        EXPECT_EQ(read.uploadTest, c.uploadTest);
    }
}

TEST(ReferenceName, ATestOfTheSameUploadIsCompletedByItsRecordWhenTested)
{
    const ResultRecord good = RecordBuilder().pins(8).straight().build();
    const ResultRecord other = RecordBuilder().pins(8).straight().link(3, 4).build();
    const ResultSet upload = setOf({other, good, ResultRecord{}});
    const ArchivedReference second = readReferenceName("2").completedWith(upload);
    EXPECT_EQ(second, *ArchivedReference::ofTest(good, "test 002"));
    // An empty test, or one the upload does not hold, names nothing to check against.
    EXPECT_EQ(readReferenceName("test 003").completedWith(upload), ArchivedReference::nameOnly("test 003"));
    EXPECT_EQ(readReferenceName("test 004").completedWith(upload), ArchivedReference::nameOnly("test 004"));
    EXPECT_EQ(readReferenceName("straight").completedWith(upload), ArchivedReference::straight());
    EXPECT_FALSE(wiringReferenceOf(ArchivedReference::nameOnly("test 003")));
}

// Which stored names the lot report can check against again, for an upload
// holding one tested cable.
TEST(ReferenceName, StoredNamesThatCanBeCheckedAgain)
{
    const ResultSet upload = setOf({RecordBuilder().pins(8).straight().build()});
    const struct {
        const char* name;
        bool found;
    } cases[] = {{"straight", true},
                 {"straight-through", true},
                 {"straight-gd", true},
                 {"straight-through with ground", true},
                 {"1", true},
                 {"test 001", true},
                 {"test 002", false},
                 {"2", false},
                 {"test 001 of the earlier results", false},
                 {"lot.tsi:1", false},
                 {"", false},
                 {"1000", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wiringReferenceOf(readReferenceName(c.name).completedWith(upload)).has_value(), c.found);
    }
}

// An opened upload brings the window's choice only where the window would
// name it so on those very results.
TEST(ReferenceName, TheWindowsChoiceOnTheResultsItWasArchivedWith)
{
    const ResultRecord good = RecordBuilder().pins(8).straight().build();
    const ResultRecord other = RecordBuilder().pins(8).straight().link(3, 4).build();
    const ResultSet set = setOf({other, good});
    EXPECT_EQ(referenceChoiceOf(ArchivedReference::straight(), set), ReferenceChoice::straight());
    EXPECT_EQ(referenceChoiceOf(ArchivedReference::straightWithGround(), set), ReferenceChoice::straightWithGround());
    EXPECT_EQ(referenceChoiceOf(*ArchivedReference::ofTest(good, "test 002"), set), ReferenceChoice::ofTest(2, good));
    EXPECT_FALSE(referenceChoiceOf(*ArchivedReference::ofTest(good, "test 002 of the earlier results"), set));
    EXPECT_FALSE(referenceChoiceOf(*ArchivedReference::ofTest(good, "test 001"), set));   // another record there
    EXPECT_FALSE(referenceChoiceOf(*ArchivedReference::ofTest(good, "lot.tsi:2"), set));
    EXPECT_FALSE(referenceChoiceOf({}, set));
}

// The digests an archive already holds as content keys, and the queue's file
// names made of them: the same bytes must give them for ever, whichever
// library computes SHA-256.
TEST(ContentHash, StaysTheKeyStoredArchivesAndQueuesHold)
{
    const QueuedUpload upload = sampleUpload();
    EXPECT_EQ(hexText(contentHashOf(upload.set)), "0a34e387d207287cd9d874134dd7dc12c11afac1bbe1089d7fb0d7c39fb14e51");
    EXPECT_EQ(queueEntryName(upload), "001797239382-5e10d5a3a523b78064978c53.upload");
    EXPECT_EQ(queuedSerialName({"postgresql:///zepa?host=/tmp", 4711, 100, "SN-7"}, 1797239382000),
              "001797239382000-9f1682b94b02c483.serial");
}

TEST(QueuedSerial, ComesBackAsItWentInAndAnEntryCutShortIsNone)
{
    const QueuedSerial serial{"postgresql:///zepa?host=/tmp", 4711, 100, std::string("SN\n7\0x", 6)};
    const std::string bytes = encodeQueuedSerial(serial);
    const std::optional<QueuedSerial> back = decodeQueuedSerial(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->archive, serial.archive);
    EXPECT_EQ(back->uploadId, 4711);
    EXPECT_EQ(back->slot, 100);
    EXPECT_EQ(back->serial, serial.serial);
    // Taking a serial away is an entry too.
    EXPECT_EQ(decodeQueuedSerial(encodeQueuedSerial({"a", 1, 1, ""}))->serial, "");
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(decodeQueuedSerial(bytes.substr(0, size))) << size;
    EXPECT_FALSE(decodeQueuedSerial(bytes + "x"));
    // An upload's entry is not a serial's, nor the other way round.
    EXPECT_FALSE(decodeQueuedSerial(encodeQueuedUpload(sampleUpload())));
    EXPECT_FALSE(decodeQueuedUpload(bytes));
    std::string notANumber = encodeQueuedSerial({"a", 1, 1, "S"});
    notANumber.replace(notANumber.find("upload 1\n1"), 10, "upload 1\nx");
    EXPECT_FALSE(decodeQueuedSerial(notANumber));
}

TEST(QueuedSerial, NamesSortInTheOrderTheyWereGiven)
{
    const QueuedSerial first{"a", 1, 1, "SN-2"};
    const QueuedSerial second{"a", 1, 1, "SN-1"};
    EXPECT_LT(queuedSerialName(first, 1797239382000), queuedSerialName(second, 1797239382001));
    EXPECT_LT(queuedSerialName(second, 999), queuedSerialName(first, 1000));
    EXPECT_NE(queuedSerialName(first, 5), queuedSerialName(second, 5));
    EXPECT_EQ(queuedSerialName(first, 5).substr(queuedSerialName(first, 5).size() - 7), ".serial");
}

struct LocationCase {
    const char* name;
    std::optional<std::string> option, setting, variable, dataHome, home;
    std::string location;
    bool isDefault;
};

TEST(ArchiveLocation, OptionThenVariableThenSettingThenDataFolder)
{
    const std::nullopt_t none = std::nullopt;
    const LocationCase cases[] = {
        {"option", "/x/a.sqlite", "/s/c.sqlite", "/y/b.sqlite", "/d", "/h", "/x/a.sqlite", false},
        {"variable", none, "/s/c.sqlite", "/y/b.sqlite", "/d", "/h", "/y/b.sqlite", false},
        {"empty variable", none, none, "", "/d", "/h", "/d/zepak/archive.sqlite", true},
        {"setting", none, "service=qa", none, "/d", "/h", "service=qa", false},
        {"setting past an empty variable", none, "/s/c.sqlite", "", "/d", "/h", "/s/c.sqlite", false},
        {"empty setting", none, "", none, "/d", "/h", "/d/zepak/archive.sqlite", true},
        // `--archive ""`: the archive that needs no setting.
        {"empty option", "", "/s/c.sqlite", none, "/d", "/h", "/d/zepak/archive.sqlite", true},
        {"empty option, variable", "", "/s/c.sqlite", "/y/b.sqlite", "/d", "/h", "/y/b.sqlite", false},
        {"data home", none, none, none, "/d", "/h", "/d/zepak/archive.sqlite", true},
        {"relative data home is ignored", none, none, none, "rel", "/h", "/h/.local/share/zepak/archive.sqlite", true},
        {"home", none, none, none, none, "/h", "/h/.local/share/zepak/archive.sqlite", true},
        {"nothing", none, none, none, none, none, "", true},
        // No home folder at all: "" + "/.local" would be the root's.
        {"empty home", none, none, none, none, "", "", true},
        {"relative home", none, none, none, none, "olga", "", true},
        {"empty data home and home", none, none, none, "", "", "", true},
        {"relative home, data home", none, none, none, "/d", "olga", "/d/zepak/archive.sqlite", true},
    };
    for (const LocationCase& c : cases) {
        const ArchiveLocationChoice chosen =
            chooseArchiveLocation(c.option, c.setting, {c.variable, c.dataHome, c.home});
        EXPECT_EQ(chosen.location, c.location) << c.name;
        EXPECT_EQ(chosen.isDefault, c.isDefault) << c.name;
    }
    EXPECT_EQ(queueFolder({std::nullopt, "/d", "/h"}), "/d/zepak/archive-queue");
    EXPECT_EQ(queueFolder({std::nullopt, std::nullopt, ""}), "");
}

TEST(ArchiveLocation, ServerConnectionsAreToldFromFiles)
{
    const std::pair<const char*, bool> cases[] = {
        {"postgresql:///zepa?host=/run/postgresql&port=5433", true},
        {"postgres://qa@db.example/zepa", true},
        {"service=zepa", true},
        {"host=db dbname = 'qa archive'", true},
        {"  service =zepa", true},
        {"/home/olga/archive.sqlite", false},
        {"archive.sqlite", false},
        {"POSTGRESQL://qa@db/zepa", true},
        {" \tPostgres://db", true},
        // libpq refuses keywords in upper case; they are still no file's name.
        {"Service=x", true},
        {"Host=db port=5432 dbname=zepa", true},
        {"v2 = x", true},
        {"./service=x", false},
        {"./Host=db", false},
        {"archive v=2.sqlite", false},
        {"2x=1", false},
        {"=x", false},
        {"postgresql:", false},
        {"postgresql:/db", false},
        {"", false},
    };
    for (const auto& [location, server] : cases)
        EXPECT_EQ(isServerConnection(location), server) << location;
}

TEST(SharedArchiveOptions, TakenFromAnywhereAmongTheArguments)
{
    std::vector<std::string> args{"list", "--lot", "L", "--archive", "/a.sqlite", "--failed"};
    SharedArchiveOptions options = takeSharedArchiveOptions(args, false);
    EXPECT_TRUE(options.ok);
    EXPECT_EQ(options.archive, "/a.sqlite");
    EXPECT_EQ(args, (std::vector<std::string>{"list", "--lot", "L", "--failed"}));

    args = {"--no-archive", "out", "--port", "p"};
    options = takeSharedArchiveOptions(args, true);
    EXPECT_TRUE(options.ok && options.noArchive);
    EXPECT_EQ(args, (std::vector<std::string>{"out", "--port", "p"}));

    for (std::vector<std::string> wrong :
         {std::vector<std::string>{"x", "--archive"}, std::vector<std::string>{"--archive", "a", "--archive", "b"},
          std::vector<std::string>{"--no-archive", "--no-archive"}})
        EXPECT_FALSE(takeSharedArchiveOptions(wrong, true).ok);
    args = {"--no-archive"};
    EXPECT_TRUE(takeSharedArchiveOptions(args, false).ok);
    EXPECT_EQ(args, std::vector<std::string>{"--no-archive"});   // left for the command to refuse
}

TEST(ArchiveDate, DatesAndTimesOfTheDay)
{
    const std::optional<ArchiveDate> day = parseArchiveDate("2024-02-29");
    ASSERT_TRUE(day);
    EXPECT_TRUE(day->dateOnly);
    EXPECT_EQ(day->year * 10000 + day->month * 100 + day->day, 20240229);
    const std::optional<ArchiveDate> time = parseArchiveDate("2026-12-14T08:30:15");
    ASSERT_TRUE(time);
    EXPECT_FALSE(time->dateOnly);
    EXPECT_EQ(time->hour * 10000 + time->minute * 100 + time->second, 83015);
    EXPECT_TRUE(parseArchiveDate("2026-12-14 08:30"));
    const std::optional<ArchiveDate> compact = parseArchiveDate("20240229");
    ASSERT_TRUE(compact);
    EXPECT_TRUE(compact->dateOnly);
    EXPECT_EQ(compact->year * 10000 + compact->month * 100 + compact->day, 20240229);
    for (const char* wrong : {"", "2023-02-29", "2026-13-01", "2026-1-01", "2026-12-14T24:00", "2026-12-14T08",
                              "2026-12-14T08:30:1", "2026-12-14x", "yesterday", "+026-12-14", "20230229", "20261301",
                              "19691231", "2026121", "2026-1218", "+0261218"})
        EXPECT_FALSE(parseArchiveDate(wrong)) << wrong;
}

TEST(Names, ControlCharactersAreRefusedAndTabFieldsEscaped)
{
    EXPECT_FALSE(nameProblem("lot", "WO-4711 \"x\" 'y'; DROP TABLE uploads; -- ü"));
    EXPECT_FALSE(nameProblem("lot", std::string(10000, 'L')));
    for (const std::string wrong :
         {std::string("a\nb"), std::string("a\tb"), std::string("a\0b", 3), std::string("a\x7f")})
        EXPECT_NE(nameProblem("lot", wrong).value_or(""), "") << wrong;
    EXPECT_EQ(tabFieldText("a\tb\nc\\d\re"), "a\\tb\\nc\\\\d\\re");
}

// Bytes of another encoding are refused, never stored as something else: two
// Latin-1 names must not become one.
TEST(Names, TextThatIsNotUtf8IsRefused)
{
    for (const char* good : {"Los \xC3\xBC \xCE\xA9", "K-\xF0\x9F\x94\x8C", "\xEF\xBF\xBD"})
        EXPECT_FALSE(nameProblem("serial", good)) << good;
    for (const char* wrong : {"K-\xC4"
                              "1",
                              "K-\xD6"
                              "1",
                              "LOT\xFF", "LOT\xFE", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"})
        EXPECT_EQ(nameProblem("serial", wrong), "The serial name is not valid UTF-8 text; give it in UTF-8.") << wrong;
    EXPECT_EQ(nameProblem("lot", "a\tb\xFF"),
              "The lot name holds a control character (a line break, a tab or the like); type it on one line.");
}

// What `--time` may give the archive: a moment every list and report can show
// as a date of the years 1970 to 9999 (local time, as --since and --until).
// The test runs in UTC (on Windows in the system's zone: the boundaries are
// then looked at a day away from them).
TEST(ArchiveTime, OnlyTheYears1970To9999)
{
    EXPECT_TRUE(isArchiveTime(86400));
    EXPECT_TRUE(isArchiveTime(1797239382));
    EXPECT_TRUE(isArchiveTime(253402300800 - 86400));   // 9999-12-31T00:00:00 UTC
    for (const std::int64_t wrong :
         {std::int64_t(-86400), std::int64_t(253402300800 + 86400),
          std::int64_t(-62167219200),   // 0000-01-01, which lists showed as "0-12-31"
          std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()})
        EXPECT_FALSE(isArchiveTime(wrong)) << wrong;
#ifndef _WIN32
    EXPECT_TRUE(isArchiveTime(0));
    EXPECT_FALSE(isArchiveTime(-1));
    EXPECT_TRUE(isArchiveTime(253402300799));   // 9999-12-31T23:59:59
    EXPECT_FALSE(isArchiveTime(253402300800));
#endif
}

}   // namespace
