#pragma once
// What the archive keeps of one result set taken in: who, where, when and from
// what, and each test with its verdict and its findings by kind. A stored
// record carries none of that identity, so it is added here.

#include "archive/archived_reference.h"
#include "archive/sha256.h"
#include "results/result_record.h"
#include "results/test_verdict.h"
#include "results/wiring_reference.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zepa {

struct UploadIdentity {
    std::string lot;            // free text, may be empty
    std::string operatorName;   // defaults to the login name
    std::string station;        // defaults to the host name
    std::string source;         // the port, or the result file's path
    std::int64_t takenAt = 0;   // seconds since 1970, UTC
    std::string programVersion;
    ArchivedReference reference;   // the reference chosen then

    bool operator==(const UploadIdentity&) const = default;
};

// How many findings of one kind a failed test showed: the form the archive
// keeps them in, gives them back in and the lot report counts them in.
struct FindingCount {
    std::string kind;   // the stored key: "open", "short", ...
    int count = 0;

    bool operator==(const FindingCount&) const = default;
};

struct ArchivedTest {
    int slot = 0;                                     // 1..100
    std::array<std::uint8_t, kRecordSize> record{};   // the 249 bytes as received
    int pinCount = 0;
    TestVerdict verdict = TestVerdict::None;   // against the reference of the moment
    std::vector<FindingCount> findings;        // each kind once, in the keys' order

    bool operator==(const ArchivedTest&) const = default;
};

struct UploadContent {
    Sha256Digest contentHash{};   // of the set's count byte and the records in use
    std::vector<ArchivedTest> tests;
    VerdictCounts counts;
};

// The tests of `set` checked against `reference` (none: no PASS/FAIL verdicts).
UploadContent contentOf(const ResultSet& set, const std::optional<WiringReference>& reference);

// The content hash alone: two sets with the same count and records in use are one.
Sha256Digest contentHashOf(const ResultSet& set);

// The stored name of a finding's kind: "open", "short", "miswire", ...
const char* findingKindName(int kind);

// The test's 249 bytes as the results core reads them.
ResultRecord resultRecordOf(const ArchivedTest& test);

// The result set the archived tests make again (slots in order, count = the last slot).
ResultSet resultSetOf(const std::vector<ArchivedTest>& tests);

}   // namespace zepa
