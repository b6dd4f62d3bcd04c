#include "files/file_replacement.h"

#include "files/file_system_path.h"

#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace {

#ifdef Q_OS_UNIX
// The file a rename must replace: a symbolic link's target (and so on), as the
// link itself stays. A loop of links leaves the name as it is.
std::filesystem::path finalTargetOf(const std::filesystem::path& named)
{
    std::filesystem::path path = named;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)))
            return path;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
            return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return named;
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The writing end of a replacement on POSIX: a new file beside the target,
// named and renamed by the system's bytes of its name (QSaveFile knows names
// only as UTF-16 text, which a name that is not UTF-8 does not survive).
class SaveFileBase : public QFile {
public:
    explicit SaveFileBase(const QString& path) : target_(finalTargetOf(toFileSystemPath(path))) {}
    ~SaveFileBase() override { cancelWriting(); }

    bool open(QIODevice::OpenMode mode) override
    {
        if (target_.empty())
            return failWith(ENOENT);
        struct stat existing {};
        const bool exists = ::stat(target_.c_str(), &existing) == 0;
        // A file this user may not write is not replaced behind its back.
        if (exists && ::access(target_.c_str(), W_OK) != 0)
            return failWith(errno);
        // Others may not read a replacement before it has the target's mode.
        const mode_t permissions = exists ? 0600 : 0666;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path temporary =
                target_.native() + "." + QString::number(QRandomGenerator::global()->generate(), 36).toStdString();
            const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return failWith(errno);
            }
            if (!QFile::open(fd, mode, QFileDevice::DontCloseHandle)) {
                ::close(fd);
                ::unlink(temporary.c_str());
                return false;
            }
            fd_ = fd;
            temporary_ = temporary;
            return true;
        }
        return failWith(EEXIST);
    }

    // Flushes, writes through to the disk and renames over the target.
    bool commit()
    {
        if (fd_ < 0)
            return false;
        if (!flush())
            return false;
        QFile::close();
        const int fd = std::exchange(fd_, -1);
        if (::fsync(fd) != 0 || ::close(fd) != 0) {
            const int error = errno;
            ::unlink(temporary_.c_str());
            return failWith(error);
        }
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            ::unlink(temporary_.c_str());
            return failWith(error);
        }
        temporary_.clear();
        return true;
    }

    void cancelWriting()
    {
        if (fd_ < 0)
            return;
        QFile::close();
        ::close(std::exchange(fd_, -1));
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }

    // The file the bytes end up in: the target, through its links.
    const std::filesystem::path& target() const { return target_; }

private:
    bool failWith(int error)
    {
        setErrorString(systemErrorText(error));
        return false;
    }

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
};
#else
using SaveFileBase = QSaveFile;
#endif

}   // namespace

// A replacement file that remembers why its first write failed: the file then
// may not be put in place, but later writes clear the error, and with it the reason.
class FileReplacement::File final : public SaveFileBase {
public:
    using SaveFileBase::SaveFileBase;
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
        qint64 written = SaveFileBase::writeData(data, length);
        if (written != length && firstError.isEmpty()) {
            // A short write gives no reason; one more try at what is left fails
            // with the system's (a full disk's, a file size limit's).
            if (written >= 0) {
                const qint64 more = SaveFileBase::writeData(data + written, length - written);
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
    // The target as the rename will replace it: a symbolic link's file, not the link.
    struct stat target {};
    if (::stat(file_->target().c_str(), &target) != 0 || !S_ISREG(target.st_mode))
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
