#include "files/file_system_path.h"

#include "files/file_name_bytes.h"

#include <optional>

// Windows names are UTF-16, as QString is. Elsewhere names are bytes that need
// not be UTF-8: those bytes travel in the text as escapes (file_name_bytes.h),
// so no name is lost on its way through the window. A text that has no such
// form (an unpaired surrogate of any other kind) names no file, so opening or
// creating it fails.
std::filesystem::path toFileSystemPath(const QString& path)
{
#ifdef Q_OS_WIN
    try {
        return std::filesystem::path(path.toStdU16String());
    } catch (const std::exception&) {
        return {};
    }
#else
    std::optional<std::string> bytes = zepa::fileNameToBytes(path.toStdU16String());
    return bytes ? std::filesystem::path(std::move(*bytes)) : std::filesystem::path();
#endif
}

QString fromFileSystemPath(const std::filesystem::path& path)
{
#ifdef Q_OS_WIN
    try {
        return QString::fromStdU16String(path.u16string());
    } catch (const std::exception&) {
        return {};
    }
#else
    return QString::fromStdU16String(zepa::fileNameFromBytes(path.native()));
#endif
}

std::string pathText(const std::filesystem::path& path)
{
    return fromFileSystemPath(path).toStdString();
}

std::string toPathBytes(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toStdString();
#else
    return zepa::fileNameToBytes(path.toStdU16String()).value_or(std::string());
#endif
}

QString fromPathBytes(std::string_view bytes)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
#else
    return QString::fromStdU16String(zepa::fileNameFromBytes(bytes));
#endif
}

std::string pathOutputText(const std::filesystem::path& path)
{
#ifdef Q_OS_WIN
    return pathText(path);
#else
    return path.native();
#endif
}
