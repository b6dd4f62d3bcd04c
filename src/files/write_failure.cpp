#include "files/write_failure.h"

#include "files/file_messages.h"

#include <system_error>

namespace zepa {

std::optional<FileWriteFailure> checkReplaceTarget(const std::filesystem::path& target)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(target, error);
    // A name that cannot be looked at (a missing folder, no permission) is left
    // to the creation of the file beside it, which says why.
    if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status))
        return std::nullopt;
    return FileWriteFailure{FileWriteError::NotARegularFile, {}};
}

std::string fileWriteReason(const FileWriteFailure& failure)
{
    switch (failure.error) {
    case FileWriteError::NotARegularFile:
        return "not a regular file";
    case FileWriteError::CannotCreate:
        return failure.systemText.empty() ? "cannot be created" : failure.systemText;
    case FileWriteError::CannotWrite:
        break;
    }
    return failure.systemText.empty() ? "cannot be written" : failure.systemText;
}

std::string saveFileFailedText(const std::string& pathText, const FileWriteFailure& failure)
{
    return std::string(kSaveFileFailedMessage) + "     " + pathText + ": " + fileWriteReason(failure) + "     \n";
}

}   // namespace zepa
