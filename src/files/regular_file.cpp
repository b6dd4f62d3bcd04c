/*
 * Reads the start of a regular file into memory and turns each refusal or error into a
 * FileReadFailure, with one implementation for Windows and one for POSIX. On POSIX,
 * readRegularFile opens first and classifies the open descriptor, while nonRegularKind asks about
 * the name without opening it; both sort the mode through failureOfMode. fileReadFailureReason
 * words the outcome for the user.
 */
#include "files/regular_file.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zepa {

namespace {

#ifndef _WIN32
FileReadFailure failureOfError(int error)
{
    switch (error) {
    case ENOENT:
    // A path such as a/b where a is a plain file: nothing can exist there, so it counts as not
    // found.
    case ENOTDIR:
        return FileReadFailure::NotFound;
    case EACCES:
    case EPERM:
        return FileReadFailure::AccessDenied;
    case EISDIR:
        return FileReadFailure::Folder;
    default:
        return FileReadFailure::ReadFailed;
    }
}

// None means a regular file, so callers can use the result directly as their check.
FileReadFailure failureOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileReadFailure::None;
    if (S_ISDIR(mode))
        return FileReadFailure::Folder;
    if (S_ISFIFO(mode))
        return FileReadFailure::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileReadFailure::Device;
    if (S_ISSOCK(mode))
        return FileReadFailure::Socket;
    return FileReadFailure::NotARegularFile;
}

// Closes the descriptor however the read ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        // A failed open leaves a negative number here, and there is nothing to close.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time, by then perhaps reused for another
    // file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};
#endif

}   // namespace

#ifdef _WIN32

FileReadFailure nonRegularKind(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // The error_code overload does not throw; a status that could not be determined makes exists()
    // false and so gives None, like a missing file.
    if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status))
        return FileReadFailure::None;
    if (std::filesystem::is_directory(status))
        return FileReadFailure::Folder;
    return FileReadFailure::NotARegularFile;
}

FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Must come before nonRegularKind, which answers None for a missing name too.
    if (!std::filesystem::exists(status))
        return {FileReadFailure::NotFound, {}};
    if (const FileReadFailure kind = nonRegularKind(path); kind != FileReadFailure::None)
        return {kind, {}};
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return {FileReadFailure::AccessDenied, {}};
    FileRead read;
    read.bytes.resize(maxBytes);
    file.read(read.bytes.data(), std::streamsize(maxBytes));
    // A file shorter than maxBytes sets eofbit and failbit but not badbit, so reaching the end
    // early is no error. With maxBytes 100 and a 30-byte file, gcount() is 30 and the buffer is
    // cut to that.
    if (file.bad())
        return {FileReadFailure::ReadFailed, {}};
    read.bytes.resize(std::size_t(file.gcount()));
    return read;
}

#else

FileReadFailure nonRegularKind(const std::filesystem::path& path)
{
    struct stat info {};
    // None here says only that no other kind was found, not that the file exists or may be read.
    if (::stat(path.c_str(), &info) != 0)
        return FileReadFailure::None;
    return failureOfMode(info.st_mode);
}

FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    // Never waits for a FIFO's writer, never takes a terminal as ours; the kind
    // is checked on what was opened, not on what the name meant a moment before.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // errno is still the one open() set: nothing runs in between, and the result is built before
    // the destructor of file.
    if (file.get() < 0)
        return {failureOfError(errno), {}};
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return {FileReadFailure::ReadFailed, {}};
    if (const FileReadFailure kind = failureOfMode(info.st_mode); kind != FileReadFailure::None)
        return {kind, {}};

    FileRead read;
    // The whole of maxBytes is allocated up front, however small the file, so callers should pass
    // a sensible bound.
    read.bytes.resize(maxBytes);
    std::size_t filled = 0;
    // One read() may deliver less than was asked for: with maxBytes 100, a first read of 60 leaves
    // filled at 60 and the next asks for 40 at that offset. A maxBytes of 0 skips the loop and
    // succeeds with no bytes.
    while (filled < maxBytes) {
        const ssize_t got = ::read(file.get(), read.bytes.data() + filled, maxBytes - filled);
        // A signal interrupted the call before anything was read, so the same request is repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {failureOfError(errno) == FileReadFailure::Folder ? FileReadFailure::Folder
                                                                     : FileReadFailure::ReadFailed,
                    {}};
        // End of file before maxBytes is a normal, shorter result.
        if (got == 0)
            break;
        filled += std::size_t(got);
    }
    read.bytes.resize(filled);
    return read;
}

#endif

std::string fileReadFailureReason(FileReadFailure failure, const std::string& shownName)
{
    switch (failure) {
    // Success has no reason to give and ends in the empty string below.
    case FileReadFailure::None:
        break;
    case FileReadFailure::NotFound:
        return shownName + " does not exist.";
    case FileReadFailure::AccessDenied:
        return "You may not read " + shownName + ".";
    case FileReadFailure::Folder:
        return shownName + " is a folder, not a file.";
    case FileReadFailure::Fifo:
        return shownName + " is a FIFO (named pipe), not a file.";
    case FileReadFailure::Device:
        return shownName + " is a device, not a file.";
    case FileReadFailure::Socket:
        return shownName + " is a socket, not a file.";
    case FileReadFailure::NotARegularFile:
        return shownName + " is not a regular file.";
    case FileReadFailure::ReadFailed:
        return shownName + " could not be read.";
    }
    return {};
}

}   // namespace zepa
