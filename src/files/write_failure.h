#pragma once
// Why a file could not be written in place of its target, and how the Save
// command says so: its message keeps its first line and names the file and
// the reason on a second.

#include <filesystem>
#include <optional>
#include <string>

namespace zepa {

enum class FileWriteError {
    NotARegularFile,   // a device, a pipe or a folder (also behind a symbolic link)
    CannotCreate,      // no file could be made beside the target
    CannotWrite,       // a write, or putting the file in place, failed
};

struct FileWriteFailure {
    FileWriteError error = FileWriteError::CannotWrite;
    std::string systemText;   // the system's own words ("No space left on device"), when it gave some
};

// A new file only ever takes the place of a regular file, or of nothing: the
// rename that puts it in place would otherwise replace the node itself (as
// root even a device). Symbolic links are followed.
std::optional<FileWriteFailure> checkReplaceTarget(const std::filesystem::path& target);

// The reason in a few words, without line breaks.
std::string fileWriteReason(const FileWriteFailure& failure);

// "\n      Save file failed!      \n     PATH: REASON     \n"; `pathText` is the
// file as the user named it.
std::string saveFileFailedText(const std::string& pathText, const FileWriteFailure& failure);

}   // namespace zepa
