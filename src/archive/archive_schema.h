#pragma once
// The SQLite archive's tables, and the steps that bring a file of any earlier
// version to the current one. The version lives in the file (user_version);
// the application id marks the file as ours.

#include <QStringList>

#include <vector>

inline constexpr int kArchiveSchemaVersion = 2;
// "ZEPA" read as a big-endian 32-bit number.
inline constexpr int kArchiveApplicationId = 0x5a455041;

// The statements that take version i to version i + 1, for i = 0 .. current - 1.
const std::vector<QStringList>& archiveMigrations();
