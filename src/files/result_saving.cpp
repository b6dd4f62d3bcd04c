#include "files/result_saving.h"

#include "files/file_replacement.h"

SaveOutcome saveResults(const zepa::SaveTarget& target, const zepa::ResultSet& set, const zepa::ResultCells& cells,
                        std::int64_t saveTime)
{
    return {replaceFileContents(fromFileSystemPath(target.path),
                                zepa::saveFileContents(target.format, set, cells, saveTime))};
}

std::string saveFailedMessage(const zepa::SaveTarget& target, const zepa::FileWriteFailure& failure)
{
    return zepa::saveFileFailedText(pathText(target.path), failure);
}

// The same conversion on every system: UTF-16 to the system's own form (UTF-16
// on Windows, UTF-8 elsewhere) and back. A text that has no such form (an
// unpaired surrogate) names no file, so opening or creating it fails.
std::filesystem::path toFileSystemPath(const QString& path)
{
    try {
        return std::filesystem::path(path.toStdU16String());
    } catch (const std::exception&) {
        return {};
    }
}

QString fromFileSystemPath(const std::filesystem::path& path)
{
    try {
        return QString::fromStdU16String(path.u16string());
    } catch (const std::exception&) {
        return {};
    }
}

std::string pathText(const std::filesystem::path& path)
{
    return fromFileSystemPath(path).toStdString();
}
