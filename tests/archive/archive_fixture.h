#pragma once
// Real archive files for the tests: a scratch folder, result sets that differ,
// and the sqlite3 program to look into a file as another program would.

#include "archive/archive_upload.h"
#include "archive_store/archive_environment.h"
#include "archive_store/results_archive.h"
#include "emulator/tester_reply.h"
#include "files/result_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zepa::test {

// `n` results; sets with different `variant`s differ in their content hash.
inline ResultSet variantSet(int n, int variant)
{
    ResultSet set = generateResultSet(n);
    // The spare byte is carried, never interpreted; the tester's own may be anything.
    set.records[0].spare ^= std::uint8_t(variant);
    set.records[1].spare ^= std::uint8_t(variant >> 8);
    return set;
}

inline UploadIdentity identityFor(const std::string& lot, std::int64_t time = 1797239382)
{
    return {lot, "olga", "bench-1", "/dev/ttyUSB0", time, "2.0", {}};
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// A result file holding `set`, named `name` in `dir`; its path.
inline QString writeResultFileIn(const QTemporaryDir& dir, const QString& name, const ResultSet& set)
{
    const QString path = dir.filePath(name);
    writeFile(path, QByteArray::fromStdString(writeResultFile(set)));
    return path;
}

// The sqlite3 program's answer to `sql` on `path` (trimmed), or "<failed: ...>".
inline std::string sqlite3(const QString& path, const QString& sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path, sql});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return "<failed: " + process.readAllStandardError().trimmed().toStdString() + ">";
    return process.readAllStandardOutput().trimmed().toStdString();
}

// The pages of table or index `name` in the file at `path` (closed, its log
// checkpointed), as SQLite's dbstat lists them.
inline std::vector<qint64> pagesOf(const QString& path, const QString& name)
{
    std::vector<qint64> pages;
    const QString list = QString::fromStdString(
        sqlite3(path, QStringLiteral("SELECT group_concat(pageno, ' ') FROM dbstat WHERE name = '%1'").arg(name)));
    for (const QString& page : list.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        pages.push_back(page.toLongLong());
    return pages;
}

// Damage as a failing disk or a stray write leaves it: `pages` of the file at
// `path` (closed, its log checkpointed) overwritten with bytes that are no
// page at all, the file's header and size as they were.
inline void overwritePages(const QString& path, const std::vector<qint64>& pages)
{
    const qint64 pageSize = QString::fromStdString(sqlite3(path, QStringLiteral("PRAGMA page_size"))).toLongLong();
    ASSERT_GT(pageSize, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    for (const qint64 page : pages) {
        ASSERT_GT(page, 1) << "page 1 holds the header";
        QByteArray garbage(pageSize, Qt::Uninitialized);
        for (qint64 i = 0; i < pageSize; ++i)
            garbage[i] = char(0xa5 ^ (i * 37 + page));   // 0xa5 first: no kind of page
        ASSERT_TRUE(file.seek((page - 1) * pageSize));
        ASSERT_EQ(file.write(garbage), pageSize);
    }
}

// The archive at `path` opened for writing; fails the test when it cannot be.
inline std::unique_ptr<ResultsArchive> openForWriting(const QString& path)
{
    OpenedArchive opened = openResultsArchive(path, ArchiveAccess::Write);
    EXPECT_TRUE(opened.archive) << archiveErrorText(opened.error, path).toStdString();
    return std::move(opened.archive);
}

}   // namespace zepa::test
