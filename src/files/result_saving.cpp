#include "files/result_saving.h"

#include <QFile>
#include <QSaveFile>

bool replaceFileContents(const QString& path, const std::string& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    // Flushes, and renames over the target only if every write succeeded.
    return file.commit();
}

bool saveResults(const zepa::SaveTarget& target, const zepa::ResultSet& set, const zepa::ResultCells& cells,
                 std::int64_t saveTime)
{
    return replaceFileContents(fromFileSystemPath(target.path),
                               zepa::saveFileContents(target.format, set, cells, saveTime));
}

std::string toFileSystemPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString fromFileSystemPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}
