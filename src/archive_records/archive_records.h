#pragma once
// What the archive answers, whatever engine keeps it and whoever asks: its
// failures, the uploads and serials it lists, what became of a store. Below the
// engines and the windows alike, so that a window reads them without the
// engines' headers.

#include "archive/archive_upload.h"

#include <QString>

#include <cstdint>
#include <optional>

enum class ArchiveFailure {
    None,
    NoLocation,      // no archive named and no home folder to put one in
    FolderMissing,   // the folder named for the archive does not exist
    FolderNotMade,   // its folder cannot be made or is not a folder (detail: which, and why)
    NotAnArchive,    // the file is something else; it is left untouched
    NotAFile,        // a FIFO, a device, a socket (detail: which file, and what it is)
    NewerSchema,     // a newer program changed it beyond this one's use; it is left untouched
    CannotOpen,      // the file cannot be opened or created (permissions, ...)
    ReadOnly,        // the file or its folder cannot be written
    Busy,            // another program held it longer than the busy timeout
    DiskFull,
    Damaged,       // a corrupt or truncated file
    NotFound,      // no upload with that id
    Failed,        // anything else the engine reports
    RefusedName,   // a lot, operator, station or serial the archive does not keep; the detail says why
    // Parts (the detail names the part as NUMBER@REV, or says why):
    RefusedPart,    // a part the archive does not keep as given (its names, pins or links); the detail says why
    PartExists,     // that revision is there already: an added revision is never changed
    PartNotFound,   // no such part, or no such revision of it
    PartApproved,   // that revision is approved already: an approved revision is never changed
    // An archive server's own:
    BadConnection,       // the connection named cannot be used (its words, or a password in it)
    LoginRefused,        // wrong user or password
    UnknownHost,         // the host name is not known
    TlsFailed,           // the secure connection could not be made
    DatabaseMissing,     // the server has no such database
    ServerUnreachable,   // no answer (in time), or the connection broke; the upload waits in the queue
    WriteNotPermitted,   // the server's role may not write there (permission denied)
    ReadNotPermitted,    // the server's role may not read there (permission denied)
};

struct ArchiveError {
    ArchiveFailure failure = ArchiveFailure::None;
    QString detail;   // the engine's own words, for a message's second line

    explicit operator bool() const { return failure != ArchiveFailure::None; }
};

struct StoreOutcome {
    ArchiveError error;
    std::int64_t id = 0;            // the upload's id, new or earlier
    bool alreadyArchived = false;   // the same set was in this lot before
};

struct UploadSummary {
    std::int64_t id = 0;
    std::int64_t takenAt = 0;   // seconds since 1970, UTC
    QString lot, operatorName, station, source, programVersion;
    zepa::ArchivedReference reference;   // a test of its own upload known by name only is completed by upload()
    int tests = 0;
    zepa::VerdictCounts counts;
};

// Conditions that all hold; an empty one is not applied.
struct UploadFilter {
    std::optional<QString> lot;             // the whole lot name
    std::optional<QString> lotContaining;   // a part of the lot name, upper and lower case as stored
    std::optional<QString> operatorName;
    std::optional<QString> station;
    std::optional<std::int64_t> since;    // taken at or after, seconds since 1970
    std::optional<std::int64_t> before;   // taken before
    bool failedOnly = false;              // a FAIL or an ERROR among its tests
};

struct ArchivedUpload {
    UploadSummary summary;
    zepa::ResultSet set{};
};

// A test's serial number (or any cable id); an empty one takes it away.
struct SlotSerial {
    int slot = 0;
    QString serial;
};

// Where a serial was given: twice in one lot is a retest, in another lot a mix-up or a returned cable.
struct SerialUse {
    QString lot;
    int tests = 0;
    int judgingTests = 0;   // of those, the tests that judge the cable (results/cable_tally.h)
};

enum class ArchiveCheck {
    Quick,   // PRAGMA quick_check
    Full,    // PRAGMA integrity_check
};

template <typename T>
struct ArchiveAnswer {
    ArchiveError error;
    T value{};
};
