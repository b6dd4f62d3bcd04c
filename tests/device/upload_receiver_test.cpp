// Collecting the tester's reply piece by piece.

#include "device/upload_protocol.h"
#include "device/upload_receiver.h"
#include "emulator/tester_reply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace zepa;
using Status = UploadReceiver::Status;

// Feeds built replies to an UploadReceiver and checks the status, the progress value and the
// stored bytes. A reply is one count byte followed by 249 bytes for each record, with at most 100
// records accepted. begin() must come before feed(), which then answers Progress until the last
// expected byte brings Complete, or Error for a refused count. After either end, as before the
// first begin(), feed() answers Waiting. Each test has a receiver of its own, so no state passes
// between tests.
std::vector<std::uint8_t> replyOf(int records)
{
    return buildReply(generateResultSet(records), {});
}

struct PieceCase {
    const char* name;
    int records;
    std::size_t piece;
    friend void PrintTo(const PieceCase& c, std::ostream* out) { *out << c.name; }
};

class ReceiverPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(ReceiverPieces, CompletesExactlyOnTheLastByte)
{
    const PieceCase& c = GetParam();
    const auto reply = replyOf(c.records);
    ASSERT_EQ(reply.size(), replySize(c.records));
    UploadReceiver receiver;
    receiver.begin();
    int lastProgress = 0;
    // The last piece may be shorter. tenBy1000 cuts 2491 bytes into 1000, 1000 and 491: the first
    // two give 4 and 8 whole records, so values 8 and 16, and the third completes.
    for (std::size_t at = 0; at < reply.size(); at += c.piece) {
        const std::size_t size = std::min(c.piece, reply.size() - at);
        const auto outcome = receiver.feed(std::span(reply).subspan(at, size));
        if (at + size < reply.size()) {
            ASSERT_EQ(outcome.status, Status::Progress) << "at byte " << at + size;
            // Whatever the pieces, the value stays within 0..19 and never falls;
            // ReceiverProgress below has the worked values.
            EXPECT_LE(outcome.value, 19);
            EXPECT_GE(outcome.value, lastProgress);
            lastProgress = outcome.value;
        } else {
            ASSERT_EQ(outcome.status, Status::Complete);
        }
    }
    EXPECT_EQ(receiver.expectedCount(), c.records);
    // The received set has the layout of the reply, count byte first, so one comparison covers it.
    // This holds only for undamaged replies, since completion marks damaged records in place.
    EXPECT_EQ(std::memcmp(&receiver.received(), reply.data(), reply.size()), 0);
    EXPECT_EQ(receiver.feed(reply).status, Status::Waiting) << "bytes after completion are ignored";
}

// The count byte shifts the records against the pieces: with fullByRecord each 249-byte piece ends
// one byte short of a record's end, and byte 24901 arrives alone as the last piece.
INSTANTIATE_TEST_SUITE_P(Replies, ReceiverPieces,
                         ::testing::Values(PieceCase{"oneByteAtATime", 1, 1}, PieceCase{"threeByBytes", 3, 1},
                                           PieceCase{"fullBy7", 100, 7}, PieceCase{"fullByRecord", 100, 249},
                                           PieceCase{"fullByCycle", 100, 384}, PieceCase{"tenBy1000", 10, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ProgressCase {
    const char* name;
    int records;
    std::size_t bytes;   // received so far, the count byte included, in one read
    int value;
};

void PrintTo(const ProgressCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReceiverProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ReceiverProgress, ReportsTwentiethsOfTheWholeRecords)
{
    const ProgressCase& c = GetParam();
    const auto reply = replyOf(c.records);
    UploadReceiver receiver;
    receiver.begin();
    const auto outcome = receiver.feed(std::span(reply).first(c.bytes));
    // Rows must stay below the full reply size. Three records make 748 bytes, so 747 is the
    // largest read that still reports Progress.
    ASSERT_EQ(outcome.status, Status::Progress);
    EXPECT_EQ(outcome.value, c.value);
}

// Worked by hand: whole records r = (bytes - 1) div 249, value = 20 r div count.
INSTANTIATE_TEST_SUITE_P(WorkedValues, ReceiverProgress,
                         ::testing::Values(ProgressCase{"tenCountByteOnly", 10, 1, 0},           // r 0
                                           ProgressCase{"tenAfterFiveRecords", 10, 1246, 10},    // r 5: 100 div 10
                                           ProgressCase{"tenOneByteShortOfFive", 10, 1245, 8},   // r 4: 80 div 10
                                           ProgressCase{"threeAfterOne", 3, 250, 6},             // r 1: 20 div 3
                                           ProgressCase{"threeAfterTwo", 3, 499, 13},            // r 2: 40 div 3
                                           ProgressCase{"threeOneByteShort", 3, 747, 13},        // r 2
                                           ProgressCase{"sevenAfterOne", 7, 250, 2},             // r 1: 20 div 7
                                           ProgressCase{"fortyAfterTwentyOne", 40, 5230, 10},    // r 21: 420 div 40
                                           ProgressCase{"hundredAfterFour", 100, 997, 0},        // r 4: 80 div 100
                                           ProgressCase{"hundredAfterNinetyNine", 100, 24652,
                                                        19},                              // r 99: 1980 div 100
                                           ProgressCase{"oneOneByteShort", 1, 249, 0}),   // r 0
                         [](const auto& info) { return std::string(info.param.name); });

// No record follows a zero count, so completion has to be decided before 20 r div count, which
// would divide by zero.
TEST(UploadReceiver, CountZeroCompletesOnTheFirstByte)
{
    UploadReceiver receiver;
    receiver.begin();
    const std::uint8_t zero = 0;
    EXPECT_EQ(receiver.feed(std::span(&zero, 1)).status, Status::Complete);
}

TEST(UploadReceiver, ProgressOfTenRecordsIsTenAfterFive)
{
    const auto reply = replyOf(10);
    UploadReceiver receiver;
    receiver.begin();
    // replySize(5) is 1246 bytes, used here only as a cut through the ten-record reply: the count
    // byte and five whole records.
    const auto outcome = receiver.feed(std::span(reply).first(replySize(5)));
    EXPECT_EQ(outcome.status, Status::Progress);
    EXPECT_EQ(outcome.value, 10);
}

TEST(UploadReceiver, CountOverHundredIsRefusedWithoutStoring)
{
    UploadReceiver receiver;
    receiver.begin();
    std::vector<std::uint8_t> reply(40000, 0xAB);
    // 101 is the first count refused. The 40000 bytes behind it exceed a full set, so storing them
    // before checking the count would write past the end.
    reply[0] = 101;
    const auto outcome = receiver.feed(reply);
    EXPECT_EQ(outcome.status, Status::Error);
    EXPECT_EQ(receiver.receivedBytes(), 0u);
    EXPECT_EQ(receiver.feed(reply).status, Status::Waiting);
}

TEST(UploadReceiver, SurplusOfTheCompletingReadStaysOutside)
{
    auto reply = replyOf(100);
    reply.insert(reply.end(), 5000, 0xEE);
    UploadReceiver receiver;
    receiver.begin();
    EXPECT_EQ(receiver.feed(reply).status, Status::Complete);
    // The read holds 5000 bytes more than the set can take; the copy must stop at the set's end,
    // not at the read's.
    EXPECT_EQ(receiver.receivedBytes(), kResultSetSize);
    EXPECT_EQ(std::memcmp(&receiver.received(), reply.data(), kResultSetSize), 0);
}

TEST(UploadReceiver, DamagedRecordIsMarkedOnCompletion)
{
    ReplyFaults faults;
    faults.corruptRecord = 1;
    const auto reply = buildReply(generateResultSet(3), faults);
    UploadReceiver receiver;
    receiver.begin();
    ASSERT_EQ(receiver.feed(reply).status, Status::Complete);
    // Record indexes start at 0, so corruptRecord 1 is the middle of three. Damage does not fail
    // the upload: the status is still Complete and only pinCount tells.
    EXPECT_EQ(receiver.received().records[1].pinCount, kDamagedPinCount);
    EXPECT_NE(receiver.received().records[0].pinCount, kDamagedPinCount);
}

TEST(UploadReceiver, BeginClearsOnlyTheHeadOfTheSet)
{
    UploadReceiver receiver;
    receiver.begin();
    ASSERT_EQ(receiver.feed(replyOf(3)).status, Status::Complete);
    receiver.begin();
    const auto bytes = bytesOf(receiver.received());
    // These 64 bytes are the count and the first 63 bytes of record 0. Record 2 starts at byte
    // 499, so its old content survives begin(), and readers must stop at the count.
    for (std::size_t i = 0; i < 64; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_NE(receiver.received().records[2].pinCount, 0) << "later slots keep the earlier exchange";
}

TEST(UploadReceiver, IgnoresBytesBeforeBegin)
{
    UploadReceiver receiver;
    EXPECT_EQ(receiver.feed(replyOf(1)).status, Status::Waiting);
}

// Arbitrary line garbage in arbitrary pieces: the receiver only ever answers
// with an outcome (the sanitizer builds watch its writes).
TEST(UploadReceiver, ArbitraryPiecesOfArbitraryBytes)
{
    // The fixed seed repeats the same rounds in each run, so a failure can be reproduced.
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        UploadReceiver receiver;
        receiver.begin();
        std::vector<std::uint8_t> line(std::size_t(random() % 40000));
        for (auto& byte : line)
            byte = std::uint8_t(random());
        // Even rounds get a valid count of 0 to 100 so that bytes are stored. Odd rounds keep the
        // raw byte, where 155 of the 256 values are over 100 and refused.
        if (!line.empty() && round % 2 == 0)
            line[0] = std::uint8_t(random() % 101);
        std::size_t at = 0;
        // Feeding goes on after Complete or Error, so pieces that arrive too late are tried as
        // well. Each piece has at least one byte, which ends the loop.
        while (at < line.size()) {
            const std::size_t size = std::min<std::size_t>(1 + random() % 3000, line.size() - at);
            const auto outcome = receiver.feed(std::span(line).subspan(at, size));
            EXPECT_LE(receiver.receivedBytes(), kResultSetSize);
            if (outcome.status == Status::Progress)
                EXPECT_TRUE(outcome.value >= 0 && outcome.value < 20);
            at += size;
        }
    }
}

}   // namespace
