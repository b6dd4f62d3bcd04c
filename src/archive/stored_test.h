#pragma once
// What the archive gives back of its tests: each test as store() took it, with
// the upload it came in and the serial given since, and which tests to read.

#include "archive/archive_upload.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zepa {

// The tests read for a lot report or an upload's serials; an empty condition is not applied.
struct TestSelection {
    std::optional<std::string> lot;   // the whole lot name
    std::optional<std::int64_t> uploadId;
    std::optional<std::int64_t> since;    // taken at or after, seconds since 1970
    std::optional<std::int64_t> before;   // taken before
};

// One stored test (slot, record, verdict and findings as stored) with the upload it came in.
struct StoredTest : ArchivedTest {
    std::int64_t uploadId = 0;
    std::int64_t takenAt = 0;   // seconds since 1970, UTC
    std::string lot, operatorName, station;
    std::string reference;   // as people name it; empty for none
    std::string serial;      // empty: none given
};

}   // namespace zepa
