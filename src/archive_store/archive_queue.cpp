#include "archive_store/archive_queue.h"

#include "archive_store/private_files.h"
#include "files/file_system_path.h"
#include "files/regular_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>

namespace {

// Writes the entry `name` of `folder` (made when missing); its path, or nullopt
// and `error` saying why.
std::optional<QString> writeEntry(const QString& folder, const std::string& name, const std::string& bytes,
                                  QString& error)
{
    if (folder.isEmpty()) {
        error = QStringLiteral("There is no home folder to keep it in.");
        return std::nullopt;
    }
    if (const QString why = makePrivateFolder(folder); !why.isEmpty()) {
        error = QStringLiteral("The local queue %1 cannot be made: %2.").arg(QDir::toNativeSeparators(folder), why);
        return std::nullopt;
    }
    const QString path = QDir(folder).filePath(QString::fromStdString(name));
    // QSaveFile writes beside the entry, flushes to the disk and renames: an
    // entry is whole or absent. Like the archive, it is its user's alone.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.commit()) {
        error = file.errorString();
        return std::nullopt;
    }
    return path;
}

}   // namespace

std::optional<QString> enqueueUpload(const QString& folder, const zepa::QueuedUpload& upload, QString& error)
{
    return writeEntry(folder, zepa::queueEntryName(upload), zepa::encodeQueuedUpload(upload), error);
}

void removeQueuedUpload(const QString& entryPath)
{
    QFile::remove(entryPath);
}

namespace {

constexpr std::size_t kMaxEntryBytes = 1 << 20;

// Only a regular file (also through a link) is an entry. Its kind is asked of
// the name first, so a FIFO under an entry's name, or a link to one, is never
// opened: opening it would wait for a writer that never comes. The read itself
// never blocks either, should the name have changed meanwhile.
std::optional<zepa::QueuedUpload> readEntry(const QString& path)
{
    if (zepa::nonRegularKind(toFileSystemPath(path)) != zepa::FileReadFailure::None)
        return std::nullopt;
    const zepa::FileRead read = zepa::readRegularFile(toFileSystemPath(path), kMaxEntryBytes + 1);
    if (read.failure != zepa::FileReadFailure::None || read.bytes.size() > kMaxEntryBytes)
        return std::nullopt;
    return zepa::decodeQueuedUpload(read.bytes);
}

}   // namespace

QStringList queuedUploadsFor(const QString& folder, const QString& location)
{
    QStringList entries;
    const QDir dir(folder);
    QFileInfoList files = dir.entryInfoList({QStringLiteral("*.upload")}, QDir::Files, QDir::Name);
    // A name starts with the upload's second; uploads of the same second go in
    // the order they were queued. fileName() makes a new string each time, so
    // the seconds are copies: a view of it would outlive it.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QString secondA = a.fileName().left(12);
        const QString secondB = b.fileName().left(12);
        if (secondA != secondB)
            return secondA < secondB;
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo& info : files) {
        const QString path = info.filePath();
        const std::optional<zepa::QueuedUpload> upload = readEntry(path);
        if (upload && QString::fromStdString(upload->archive) == location)
            entries << path;
    }
    return entries;
}

zepa::UploadContent queuedUploadContent(const zepa::QueuedUpload& upload)
{
    return zepa::contentOf(upload.set, zepa::wiringReferenceOf(upload.identity.reference));
}

StoreOutcome storeQueuedUpload(ResultsArchive& archive, const zepa::QueuedUpload& upload)
{
    return archive.store(upload.identity, queuedUploadContent(upload));
}

DrainOutcome drainArchiveQueue(ResultsArchive& archive, const QString& folder,
                               const std::function<bool(const QString& entryName)>& leave)
{
    DrainOutcome outcome;
    const QStringList entries = queuedUploadsFor(folder, archive.location());
    for (const QString& path : entries) {
        if (leave && leave(QFileInfo(path).fileName()))
            continue;
        if (outcome.error) {
            ++outcome.waiting;
            continue;
        }
        const std::optional<zepa::QueuedUpload> upload = readEntry(path);
        if (!upload)
            continue;   // taken by another program meanwhile
        const StoreOutcome stored = storeQueuedUpload(archive, *upload);
        if (stored.error) {
            outcome.error = stored.error;
            ++outcome.waiting;
            continue;
        }
        removeQueuedUpload(path);
        ++outcome.stored;
        outcome.storedContent.push_back(zepa::contentHashOf(upload->set));
    }
    return outcome;
}

std::optional<QString> enqueueSerial(const QString& folder, const zepa::QueuedSerial& serial, QString& error)
{
    // Milliseconds that never go back within a run, one number per entry: the
    // serials typed for a test are stored in the order they were typed.
    static std::atomic<std::int64_t> last{0};
    std::int64_t sequence = last.load();
    std::int64_t next = 0;
    do
        next = std::max<std::int64_t>(QDateTime::currentMSecsSinceEpoch(), sequence + 1);
    while (!last.compare_exchange_weak(sequence, next));
    return writeEntry(folder, zepa::queuedSerialName(serial, next), zepa::encodeQueuedSerial(serial), error);
}

std::vector<QueuedSerialEntry> queuedSerialsFor(const QString& folder, const QString& location)
{
    std::vector<QueuedSerialEntry> entries;
    // Only regular files are listed, and each is read without waiting on it.
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.serial")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& info : files) {
        const zepa::FileRead read = zepa::readRegularFile(toFileSystemPath(info.filePath()), 1 << 16);
        if (read.failure != zepa::FileReadFailure::None)
            continue;
        std::optional<zepa::QueuedSerial> serial = zepa::decodeQueuedSerial(read.bytes);
        if (serial && QString::fromStdString(serial->archive) == location)
            entries.push_back({info.filePath(), std::move(*serial)});
    }
    return entries;
}

QueueFirstEntry queueFirst(const QString& folder, const zepa::QueuedUpload& upload)
{
    QueueFirstEntry entry;
    entry.path = enqueueUpload(folder, upload, entry.error);
    return entry;
}

QueueFirstOutcome storeQueueFirst(ResultsArchive& archive, const zepa::UploadIdentity& identity,
                                  const zepa::UploadContent& content, const QueueFirstEntry& entry,
                                  const QString& folder, bool drain,
                                  const std::function<bool(const QString& entryName)>& leave)
{
    QueueFirstOutcome outcome;
    outcome.stored = archive.store(identity, content);
    if (outcome.stored.error)
        return outcome;
    if (entry.path)
        removeQueuedUpload(*entry.path);
    // Uploads that waited for this archive go in after it.
    if (drain)
        outcome.drained = drainArchiveQueue(archive, folder, leave);
    return outcome;
}
