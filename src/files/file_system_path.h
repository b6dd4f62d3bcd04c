#pragma once
// Paths between the user's text (QString) and the file system, without a
// character lost on the way.

#include <QString>

#include <filesystem>
#include <string>

// The file-system form of a path the user chose (and back), through UTF-16 so
// that no character is lost to a code page on the way.
std::filesystem::path toFileSystemPath(const QString& path);
QString fromFileSystemPath(const std::filesystem::path& path);
// A path as UTF-8 text, for stdout and messages.
std::string pathText(const std::filesystem::path& path);
