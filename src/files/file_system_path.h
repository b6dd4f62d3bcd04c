#pragma once
// Paths between the user's text (QString) and the file system, without a
// character lost on the way.

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

// The file-system form of a path the user chose (and back), through UTF-16 so
// that no character is lost to a code page on the way.
std::filesystem::path toFileSystemPath(const QString& path);
QString fromFileSystemPath(const std::filesystem::path& path);
// A path as UTF-8 text, for stdout and messages.
std::string pathText(const std::filesystem::path& path);
// A path's text as the system's bytes and back, for code that keeps paths in
// a std::string: the same conversion as toFileSystemPath, so a name that is not
// UTF-8 survives the trip (Windows: UTF-8 of its UTF-16 name).
std::string toPathBytes(const QString& path);
QString fromPathBytes(std::string_view bytes);
// A path as a script reads it on standard output: the system's bytes of it
// (Windows: UTF-8), so that the line names the very file.
std::string pathOutputText(const std::filesystem::path& path);
