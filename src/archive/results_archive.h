#pragma once
// The archive as the window and the command line see it, whatever engine keeps
// it: store an upload, list uploads newest first, read one back. An object
// belongs to the thread that opened it (a database connection cannot move
// between threads); open another one on each thread that needs it.

#include "archive/archive_upload.h"
#include "archive/stored_test.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The message a user reads, saying why, for the archive at `location` (a
// connection's password, should one be in it, shows as "***").
QString archiveErrorText(const ArchiveError& error, const QString& location);

// The location as messages show it.
QString archiveDisplayName(const QString& location);

// Why the archive does not keep `name` as the lot, operator, station or serial
// `what` names, or nullopt: zepa::nameProblem, the rule store() and
// setSerials() apply, for text held as UTF-16 (unpaired surrogates, such as the
// bytes of a command line that are not UTF-8, are not valid UTF-8 either).
std::optional<QString> archiveNameProblem(const char* what, const QString& name);

// A name held as UTF-16 as an upload's identity keeps it (UTF-8 bytes), with
// nothing made valid on the way: an unpaired surrogate stays bytes that are
// not UTF-8, so that the store refuses the name whoever skipped the check,
// rather than keep a name it was not. archiveNameText() reads such bytes back
// the same way: bytes that are not UTF-8 stay unpaired surrogates.
std::string archiveNameBytes(const QString& name);
QString archiveNameText(std::string_view bytes);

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

// The archive's reads of single tests give the core's own types.
using TestSelection = zepa::TestSelection;
using StoredTest = zepa::StoredTest;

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

struct OpenedArchive {
    std::unique_ptr<ResultsArchive> archive;   // null on failure, or for Read of a missing file
    ArchiveError error;
};

// Opens the archive at `location`: a PostgreSQL connection (a postgresql://
// URI or keyword=value pairs such as service=NAME) or else a file path (SQLite).
// `createFolder` makes a missing folder first (the user's data folder); a
// folder named by the user is not made. Reading an empty server database, like
// a missing file, gives neither an archive nor an error.
OpenedArchive openResultsArchive(const QString& location, ArchiveAccess access, bool createFolder = false);
