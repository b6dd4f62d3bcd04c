// The result file: what is written, and which files Open accepts.

#include "files/result_file.h"

#include "record_builder.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zepa {
namespace {

using test::RecordBuilder;

// Puts the low byte first whatever the machine's own byte order: 24901 is 0x6145 and becomes 45 61
// 00 00.
std::string le32(std::uint32_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(char(std::uint8_t(value >> shift)));
    return bytes;
}

// A record whose every byte says which slot and offset it came from.
ResultRecord patterned(int seed)
{
    RecordBuilder builder = RecordBuilder().pins(1 + seed % 40);
    // Starts at 1 so that the first byte keeps the pin count, which stays between 1 and 40. The
    // rest wraps at 256: seed 2 gives 2 * 7 + 1 = 15 at offset 1.
    for (int offset = 1; offset < 249; ++offset)
        builder.byte(offset, std::uint8_t(seed * 7 + offset));
    return builder;
}

// The set that stood in the window before an Open: every slot patterned.
ResultSet previousSet()
{
    ResultSet set{};
    set.count = 3;
    // Seeds from 200 up keep these records apart from the files' records, whose seeds are the slot
    // numbers. In the same slot, each byte from offset 1 on differs by 200 * 7 = 1400, which is
    // 120 modulo 256, so a single overwritten byte shows.
    for (int slot = 0; slot < kRecordSlots; ++slot)
        set.records[slot] = patterned(200 + slot);
    return set;
}

// Fills every slot whatever the count, so a writer that stored too many records would produce
// extra, visible bytes.
ResultSet setWithRecords(int count)
{
    ResultSet set{};
    set.count = std::uint8_t(count);
    for (int slot = 0; slot < kRecordSlots; ++slot)
        set.records[slot] = patterned(slot);
    return set;
}

// Compares the slots beyond the count too, which a check by count and rows would miss.
bool sameBytes(const ResultSet& a, const ResultSet& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

ReadOutcome parse(const std::string& bytes, ResultSet& set)
{
    return parseResultFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), set);
}

// magic, length, count byte and `records` records of the pattern.
std::string fileBytes(std::uint32_t length, std::uint8_t count, int records, const char* magic = "QuorinZEPA-k")
{
    // Length, count and number of records are set independently, so a test can make them
    // contradict each other. Exactly 12 characters are read from `magic`, so it must not be
    // shorter.
    std::string bytes = std::string(magic, 12) + le32(length) + char(count);
    for (int slot = 0; slot < records; ++slot) {
        const ResultRecord record = patterned(slot);
        bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return bytes;
}

TEST(WriteResultFile, EmptySetIs17Bytes)
{
    // The slots all hold data here; only the count of 0 keeps them out of the file.
    ResultSet set = setWithRecords(0);
    EXPECT_EQ(writeResultFile(set), std::string("QuorinZEPA-k\x01\x00\x00\x00\x00", 17));
}

TEST(WriteResultFile, HundredRecordsHaveLength24901)
{
    const std::string bytes = writeResultFile(setWithRecords(100));
    // The body is the count byte and 100 records of 249 bytes, 24901 in all, and the 16 bytes
    // before it are the magic and the length.
    ASSERT_EQ(bytes.size(), 16u + 24901u);
    EXPECT_EQ(bytes.substr(12, 4), std::string("\x45\x61\x00\x00", 4));
}

TEST(WriteResultFile, WorkedExampleMatchesTheReferenceFile)
{
    // Slot 0 stays zeroed and is stored as an empty record, so the file has two records although
    // only one was tested with pins.
    ResultSet set{};
    set.count = 2;
    set.records[1] = RecordBuilder().pins(8).straight().groundsJoined().sealed();
    set.records[2] = RecordBuilder().pins(3).straight();   // beyond the count: not stored
    EXPECT_EQ(writeResultFile(set), test::testData("worked_example.tsi"));
}

// Writes a set and parses it over a set with other contents, once for each count given below.
class RoundTrip : public testing::TestWithParam<int> {};

TEST_P(RoundTrip, GivesTheCountAndRecordsBackAndKeepsLaterSlots)
{
    const int count = GetParam();
    const ResultSet saved = setWithRecords(count);
    ResultSet opened = previousSet();

    ASSERT_EQ(parse(writeResultFile(saved), opened), ReadOutcome::Opened);

    EXPECT_EQ(opened.count, count);
    EXPECT_EQ(0, std::memcmp(opened.records, saved.records, kRecordSize * std::size_t(count)));
    const ResultSet before = previousSet();
    // Slots from the count on must still hold the earlier pattern: Open does not clear what the
    // file does not cover. For count 0 that means all of them.
    for (int slot = count; slot < kRecordSlots; ++slot)
        EXPECT_EQ(0, std::memcmp(&opened.records[slot], &before.records[slot], kRecordSize)) << slot;
}

// The two ends of the allowed range, and the smallest set with a record.
INSTANTIATE_TEST_SUITE_P(Counts, RoundTrip, testing::Values(0, 1, 100));

struct MalformedCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const MalformedCase& c, std::ostream* out)
{
    *out << c.name;
}

class Malformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, IsAFormatErrorAndChangesNothing)
{
    // The set starts out patterned, so a parser that copied some bytes before finding the error
    // would be caught by the comparison below.
    ResultSet set = previousSet();
    EXPECT_EQ(parse(GetParam().bytes, set), ReadOutcome::FormatError);
    EXPECT_TRUE(sameBytes(set, previousSet()));
}

// Several cases miss by a single step. Length24902 is one above the longest body, although the
// file really has that many bytes. BodyEndsInsideTheLastRecord has 514 bytes where 515 are needed.
// LengthShorterThanTheCountsRecords contains both records, but a length of 250 covers the count
// byte and just one, while a count of 2 needs 1 + 2 * 249 = 499.
INSTANTIATE_TEST_SUITE_P(
    Files, Malformed,
    testing::Values(MalformedCase{"NoBytes", ""}, MalformedCase{"ShortMagic", "QuorinZEPA-"},
                    MalformedCase{"OtherMagic", fileBytes(250, 1, 1, "QuorinZEPA-x")},
                    MalformedCase{"MagicInOtherCase", fileBytes(250, 1, 1, "QUORINZEPA-K")},
                    MalformedCase{"MagicOnly", "QuorinZEPA-k"},
                    MalformedCase{"HeaderOf15Bytes", std::string("QuorinZEPA-k\x01\x00\x00", 15)},
                    MalformedCase{"Length24902", fileBytes(24902, 100, 100) + std::string(1, '\0')},
                    MalformedCase{"LengthAllOnes", fileBytes(0xFFFFFFFF, 1, 1)},
                    MalformedCase{"Count101", fileBytes(24901, 101, 100)},
                    MalformedCase{"Count255", fileBytes(24901, 255, 100)},
                    // A length of 0 reads no body at all: nothing of the file would be shown.
                    MalformedCase{"Length0", fileBytes(0, 2, 2)},
                    MalformedCase{"HeaderOnlyLength1", fileBytes(1, 0, 0).substr(0, 16)},
                    MalformedCase{"BodyEndsInsideTheLastRecord", fileBytes(499, 2, 2).substr(0, 16 + 1 + 249 + 248)},
                    MalformedCase{"BodyEndsBeforeTheRecords", fileBytes(24901, 100, 0)},
                    MalformedCase{"LengthShorterThanTheCountsRecords", fileBytes(250, 2, 2)}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(ParseResultFile, BytesAfterTheBodyAreIgnored)
{
    ResultSet set = previousSet();
    // A length of 250 is the count byte and one record, so the second and third records in the
    // file lie outside the body and slot 1 keeps its old bytes.
    ASSERT_EQ(parse(fileBytes(250, 1, 3), set), ReadOutcome::Opened);
    EXPECT_EQ(set.count, 1);
    const ResultRecord first = patterned(0);
    EXPECT_EQ(0, std::memcmp(&set.records[0], &first, kRecordSize));
    const ResultSet before = previousSet();
    EXPECT_EQ(0, std::memcmp(&set.records[1], &before.records[1], kRecordSize));
}

TEST(ParseResultFile, ALongerBodyFillsSlotsBeyondTheCountAsFarAsTheFileGoes)
{
    // Count 1, length 24901, but the file ends 100 bytes into slot 2.
    const std::string bytes = fileBytes(24901, 1, 3).substr(0, 16 + 1 + 249 * 2 + 100);
    ResultSet set = previousSet();
    ASSERT_EQ(parse(bytes, set), ReadOutcome::Opened);

    EXPECT_EQ(set.count, 1);
    // The length, not the count, decides how far records are copied, so slot 1 is replaced
    // although the count is 1.
    const ResultRecord second = patterned(1);
    EXPECT_EQ(0, std::memcmp(&set.records[1], &second, kRecordSize));
    const ResultRecord third = patterned(2);
    const ResultRecord before = previousSet().records[2];
    // Slot 2 ends up mixed: its first 100 bytes come from the file and the other 249 - 100 = 149
    // are still the old ones.
    EXPECT_EQ(0, std::memcmp(&set.records[2], &third, 100));
    EXPECT_EQ(0, std::memcmp(bytesOf(set.records[2]).data() + 100, bytesOf(before).data() + 100, 149));
}

// checksums.tsi holds five records with checksums summed on paper (listed in
// tests/results/result_record_test.cpp): good ones, one whose checksum is wrong,
// an empty one with a stray checksum and one already marked 255. A file is no
// place for the checksum rule: every record reads back as stored, and writes out so.
TEST(ParseResultFile, RecordsAreTakenAsStoredWhateverTheirChecksum)
{
    const std::string file = test::testData("checksums.tsi");
    ResultSet opened = previousSet();
    ASSERT_EQ(parse(file, opened), ReadOutcome::Opened);

    EXPECT_EQ(opened.count, 5);
    const std::uint8_t pinCounts[] = {3, 40, 2, 0, 255};
    const std::uint8_t checksums[] = {0x0C, 0xFE, 0x03, 0x55, 0x01};
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(opened.records[slot].pinCount, pinCounts[slot]) << "slot " << slot;
        EXPECT_EQ(opened.records[slot].checksum, checksums[slot]) << "slot " << slot;
    }
    EXPECT_EQ(opened.records[0].spare, 0x5A);
    // Writing the set back gives the same file, so neither parsing nor writing corrects a checksum
    // or marks a record as damaged.
    EXPECT_EQ(writeResultFile(opened), file);
}

TEST(ReadResultFile, MissingFileOrFolderIsOpenFailed)
{
    test::TempFolder folder;
    ResultSet set = previousSet();
    EXPECT_EQ(readResultFile(folder / "missing.tsi", set), ReadOutcome::OpenFailed);
    // A folder is tried separately because on POSIX systems it can be opened for reading and fails
    // only at the first read. That must count as a failed open, not as a format error.
    EXPECT_EQ(readResultFile(folder.path(), set), ReadOutcome::OpenFailed);
    EXPECT_TRUE(sameBytes(set, previousSet()));
}

// The name must reach the system as characters: read through a code page
// (Windows' ANSI one), "Ω" is lost and the file cannot be found.
TEST(ReadResultFile, OpensAFileWithANonAsciiName)
{
    test::TempFolder folder;
    const std::filesystem::path name(u8"Kabel-ü-Ω.tsi");
    const ResultSet saved = setWithRecords(100);
    test::writeBytes(folder / name, writeResultFile(saved));
    // Looks at the name the system actually stored. If writing and reading garbled it in the same
    // way, opening the file alone would not reveal that.
    const std::filesystem::directory_entry written = *std::filesystem::directory_iterator(folder.path());
    EXPECT_TRUE(written.path().filename() == name);

    ResultSet opened{};
    ASSERT_EQ(readResultFile(folder / name, opened), ReadOutcome::Opened);
    EXPECT_TRUE(sameBytes(opened, saved));
}

TEST(ReadResultFile, ReadsTheWholeFileAndIgnoresWhatFollowsTheLongestBody)
{
    test::TempFolder folder;
    const ResultSet saved = setWithRecords(100);
    // The longest valid file has 24917 bytes; 5000 more after it must neither cause an error nor
    // reach the set.
    test::writeBytes(folder / "full.tsi", writeResultFile(saved) + std::string(5000, '\x7F'));
    ResultSet opened{};
    ASSERT_EQ(readResultFile(folder / "full.tsi", opened), ReadOutcome::Opened);
    EXPECT_TRUE(sameBytes(opened, saved));

    // The file opens but ends before the length field, so it is a format error and not a failed
    // open.
    test::writeBytes(folder / "bad.tsi", "QuorinZEPA-k");
    EXPECT_EQ(readResultFile(folder / "bad.tsi", opened), ReadOutcome::FormatError);
}

}   // namespace
}   // namespace zepa
