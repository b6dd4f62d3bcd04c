#pragma once
// The archive as the window and the command line see it, whatever engine keeps
// it: store an upload, list uploads newest first, read one back. An object
// belongs to the thread that opened it (a database connection cannot move
// between threads); open another one on each thread that needs it
// (openResultsArchive, archive/results_archive.h).

#include "archive/archive_upload.h"
#include "archive/part.h"
#include "archive/stored_test.h"
#include "archive_records/archive_records.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The archive's reads of single tests give the core's own types.
using TestSelection = zepa::TestSelection;
using StoredTest = zepa::StoredTest;

class ResultsArchive {
public:
    virtual ~ResultsArchive() = default;

    virtual QString location() const = 0;
    // One transaction: the upload and all its tests, or nothing. Storing the same
    // set in the same lot again gives the earlier id and alreadyArchived.
    virtual StoreOutcome store(const zepa::UploadIdentity& identity, const zepa::UploadContent& content) = 0;
    // Newest first; `limit` rows from `offset`.
    virtual ArchiveAnswer<std::vector<UploadSummary>> uploads(const UploadFilter& filter, int offset, int limit) = 0;
    virtual ArchiveAnswer<int> uploadCount(const UploadFilter& filter) = 0;
    virtual ArchiveAnswer<ArchivedUpload> upload(std::int64_t id) = 0;

    // One transaction: every serial of the upload's tests, or none (NotFound
    // when the upload or one of the slots is not stored).
    virtual ArchiveError setSerials(std::int64_t uploadId, const std::vector<SlotSerial>& serials) = 0;
    // Oldest first (time, upload, slot), each with its findings by kind.
    virtual ArchiveAnswer<std::vector<StoredTest>> tests(const TestSelection& selection) = 0;
    // The lots whose tests carry `serial`, by name, with how many tests each
    // and how many of those judge the cable.
    virtual ArchiveAnswer<std::vector<SerialUse>> serialUse(const QString& serial) = 0;

    // Adds a part as a draft (its state and approval are not taken from
    // `part`): RefusedPart when its names, pins or links are not what a part
    // keeps, PartExists when that revision is there already (nothing changed,
    // also when another station adds it at the same moment).
    virtual ArchiveError addPart(const zepa::Part& part) = 0;
    // Every part, or every revision of part `number`, by number and revision.
    virtual ArchiveAnswer<std::vector<zepa::Part>> parts(const std::optional<std::string>& number) = 0;
    // One revision; PartNotFound when there is none.
    virtual ArchiveAnswer<zepa::Part> part(const zepa::PartKey& key) = 0;
    // Approves a draft revision, by `approvedBy` at `approvedAt` (seconds since
    // 1970): PartNotFound, or PartApproved when it is approved already (also when
    // another station approved it first); nothing is changed then.
    virtual ArchiveError approvePart(const zepa::PartKey& key, const std::string& approvedBy,
                                     std::int64_t approvedAt) = 0;

    // Reads the whole archive and checks its structure: Damaged, with the
    // engine's findings, when anything is wrong. Quick leaves out the indexes'
    // agreement with their tables. It takes seconds on a large file: never on
    // a window's thread. A server keeps its own data sound: nothing to check.
    virtual ArchiveError checkIntegrity(ArchiveCheck depth);
};

enum class ArchiveAccess {
    Write,   // create the file (and the default data folder) when missing
    Read,    // a missing file is an empty archive: nothing is created
};
