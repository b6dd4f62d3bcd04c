#pragma once
// The archive's statements, the same for every engine Qt SQL speaks to here:
// storing an upload in one transaction (idempotent through the unique key on
// lot and content hash), a test's serials, listing and reading uploads, and
// bringing the schema to the current version; parts and their approval. Every write goes through one
// WriteTransaction, and every name is checked here, whoever gives it. An engine
// adds only what differs: how a writing transaction starts, where the schema
// version is kept, and what its errors mean.

#include "archive_store/archive_schema.h"
#include "archive_store/results_archive.h"
#include "archive_store/sql_statement.h"
#include "archive_store/write_transaction.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <optional>

// A named connection, closed and forgotten when this goes. Qt cannot move a
// connection between threads: each object is used on the thread that made it.
class SqlConnection {
public:
    explicit SqlConnection(const QString& driver);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

// Whether this program may use an archive a newer program left at `version`:
// only when that program wrote into archive_compatibility that programs of
// this version on can; otherwise NewerSchema, and the archive is left untouched.
ArchiveError newerSchemaUse(const QSqlDatabase& db, ArchiveEngine engine, const SqlErrorReader& errorOf, int version);

class SqlArchive : public ResultsArchive {
public:
    QString location() const override { return location_; }
    StoreOutcome store(const zepa::UploadIdentity& identity, const zepa::UploadContent& content) override;
    ArchiveAnswer<std::vector<UploadSummary>> uploads(const UploadFilter& filter, int offset, int limit) override;
    ArchiveAnswer<int> uploadCount(const UploadFilter& filter) override;
    ArchiveAnswer<ArchivedUpload> upload(std::int64_t id) override;
    ArchiveError setSerials(std::int64_t uploadId, const std::vector<SlotSerial>& serials) override;
    ArchiveAnswer<std::vector<StoredTest>> tests(const TestSelection& selection) override;
    ArchiveAnswer<std::vector<SerialUse>> serialUse(const QString& serial) override;
    // sql_archive_parts.cpp
    ArchiveError addPart(const zepa::Part& part) override;
    ArchiveAnswer<std::vector<zepa::Part>> parts(const std::optional<std::string>& number) override;
    ArchiveAnswer<zepa::Part> part(const zepa::PartKey& key) override;
    ArchiveError approvePart(const zepa::PartKey& key, const std::string& approvedBy, std::int64_t approvedAt) override;

protected:
    SqlArchive(ArchiveEngine engine, QString location, const QString& driver);

    QSqlDatabase db() const { return connection_.db(); }
    ArchiveEngine engine() const { return engine_; }

    // Runs one statement with its values bound; false and `error` set when it fails.
    bool run(QSqlQuery& query, const QString& statement, const QVariantList& values, ArchiveError& error) const;
    std::optional<qint64> singleNumber(const QString& statement, ArchiveError& error) const;
    SqlErrorReader errorReader() const;
    // Begins a write the engine's way; it rolls back unless committed.
    WriteTransaction startWriting() { return WriteTransaction(db(), writingBegin(), errorReader()); }

    // Brings the schema to the current version in one transaction, taken under
    // the engine's lock so that programs starting at once do it once. A newer
    // schema is used as it is when it lets this program in, and refused otherwise.
    ArchiveError migrate();
    // For reading: a newer schema as for writing; an older one cannot be read.
    ArchiveError checkVersionForReading();

    // What differs between engines.
    virtual ArchiveError errorOf(const QSqlError& error) const = 0;
    // The statement that begins a write, holding what makes another writer wait.
    virtual QString writingBegin() const = 0;
    // Within a write, takes what makes another program's schema change wait.
    virtual bool lockSchema(ArchiveError& error) = 0;
    // The schema's version: 0 for an empty database; NotAnArchive for someone else's.
    virtual std::optional<int> schemaVersion(ArchiveError& error) = 0;
    virtual bool setSchemaVersion(int version, ArchiveError& error) = 0;
    // A text the engine cannot keep exactly as given, or an empty string.
    virtual QString unstorableText(const QString& text) const;

private:
    ArchiveError useNewerSchema(int version);

    ArchiveEngine engine_;
    QString location_;
    SqlConnection connection_;
};
