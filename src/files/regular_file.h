#pragma once
// Reading a file the user named without ever waiting on it: a FIFO, a device
// or a socket can hold a plain open() or read() for ever, so the file is opened
// without blocking and refused unless it is a regular file.

#include <cstddef>
#include <filesystem>
#include <string>

namespace zepa {

enum class FileReadFailure {
    None,
    NotFound,
    AccessDenied,
    Folder,
    Fifo,
    Device,
    Socket,
    NotARegularFile,   // any other kind
    ReadFailed,
};

struct FileRead {
    FileReadFailure failure = FileReadFailure::None;
    std::string bytes;   // at most the bytes asked for
};

// The first `maxBytes` bytes of the regular file at `path`.
FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// Whether `path` names something other than a regular file: nothing there, or a
// regular file (through links), gives None.
FileReadFailure nonRegularKind(const std::filesystem::path& path);

// The reason line under "Open file failed!": the file as `shownName` and why.
std::string fileReadFailureReason(FileReadFailure failure, const std::string& shownName);

}   // namespace zepa
