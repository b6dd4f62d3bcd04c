#include "archive/archive_queue.h"

#include "archive/private_files.h"
#include "files/file_system_path.h"
#include "files/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

std::optional<QString> enqueueUpload(const QString& folder, const zepa::QueuedUpload& upload, QString& error)
{
    if (folder.isEmpty()) {
        error = QStringLiteral("There is no home folder to keep it in.");
        return std::nullopt;
    }
    if (const QString why = makePrivateFolder(folder); !why.isEmpty()) {
        error = QStringLiteral("The local queue %1 cannot be made: %2.").arg(QDir::toNativeSeparators(folder), why);
        return std::nullopt;
    }
    const QString path = QDir(folder).filePath(QString::fromStdString(zepa::queueEntryName(upload)));
    const std::string bytes = zepa::encodeQueuedUpload(upload);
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

StoreOutcome storeQueuedUpload(ResultsArchive& archive, const zepa::QueuedUpload& upload)
{
    const std::optional<zepa::WiringReference> reference =
        zepa::wiringReferenceOf(upload.reference, upload.identity.reference);
    return archive.store(upload.identity, zepa::contentOf(upload.set, reference));
}

DrainOutcome drainArchiveQueue(ResultsArchive& archive, const QString& folder)
{
    DrainOutcome outcome;
    const QStringList entries = queuedUploadsFor(folder, archive.location());
    for (const QString& path : entries) {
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
    }
    return outcome;
}
