#include "files/file_replacement.h"

#include "files/file_system_path.h"

#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

// A QSaveFile that remembers why its first write failed: QSaveFile then refuses
// to commit, but later writes clear the error, and with it the reason.
class FileReplacement::File final : public QSaveFile {
public:
    using QSaveFile::QSaveFile;
    QString firstError;

    // The bytes still buffered go out; on failure the reason is kept as writeData keeps it.
    bool flushKeepingReason()
    {
        if (flush())
            return firstError.isEmpty();
        if (firstError.isEmpty()) {
            flush();
            firstError = errorString();
        }
        return false;
    }

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        qint64 written = QSaveFile::writeData(data, length);
        if (written != length && firstError.isEmpty()) {
            // A short write gives no reason; one more try at what is left fails
            // with the system's (a full disk's, a file size limit's).
            if (written >= 0) {
                const qint64 more = QSaveFile::writeData(data + written, length - written);
                written += std::max<qint64>(more, 0);
            } else {
                flush();
            }
            if (written != length)
                firstError = errorString();
        }
        return written;
    }
};

FileReplacement::FileReplacement(const QString& path) : path_(path), file_(std::make_unique<File>(path)) {}

FileReplacement::~FileReplacement() = default;

QIODevice& FileReplacement::device()
{
    return *file_;
}

bool FileReplacement::fail(zepa::FileWriteError error)
{
    const QString reason = file_->firstError.isEmpty() ? file_->errorString() : file_->firstError;
    failure_ = {error, reason.toStdString()};
    return false;
}

bool FileReplacement::open()
{
    if (const std::optional<zepa::FileWriteFailure> refused = zepa::checkReplaceTarget(toFileSystemPath(path_))) {
        failure_ = *refused;
        return false;
    }
    if (!file_->open(QIODevice::WriteOnly))
        return fail(zepa::FileWriteError::CannotCreate);
    keepOwnerAndMode();
    return true;
}

bool FileReplacement::commit()
{
    // The last buffered bytes go out here, so that their failure has its reason.
    if (!file_->flushKeepingReason()) {
        fail(zepa::FileWriteError::CannotWrite);
        file_->cancelWriting();
        return false;
    }
    // Renames over the target only if every write succeeded.
    if (!file_->commit())
        return fail(zepa::FileWriteError::CannotWrite);
    return true;
}

void FileReplacement::keepOwnerAndMode()
{
#ifdef Q_OS_UNIX
    // The target as QSaveFile will replace it: a symbolic link's file, not the link.
    struct stat target {};
    if (::stat(QFile::encodeName(path_).constData(), &target) != 0 || !S_ISREG(target.st_mode))
        return;
    const int fd = file_->handle();
    if (::fchown(fd, target.st_uid, target.st_gid) != 0) {
        // Not root: the group at least, when the user is one of it.
        [[maybe_unused]] const int ignored = ::fchown(fd, uid_t(-1), target.st_gid);
    }
    // After the owner: a change of owner clears the set-id bits.
    ::fchmod(fd, target.st_mode & 07777);
#endif
}

std::optional<zepa::FileWriteFailure> replaceFileContents(const QString& path, const std::string& bytes)
{
    FileReplacement file(path);
    if (!file.open())
        return file.failure();
    file.device().write(bytes.data(), qint64(bytes.size()));
    if (!file.commit())
        return file.failure();
    return std::nullopt;
}
