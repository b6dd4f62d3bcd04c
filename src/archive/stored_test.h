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

// One stored test (slot, record, verdict and findings) and the upload it came
// in, as store() took them, with the serial given since.
struct StoredTest : ArchivedTest {
    std::int64_t uploadId = 0;
    UploadIdentity upload;
    std::string serial;   // empty: none given
};

}   // namespace zepa
