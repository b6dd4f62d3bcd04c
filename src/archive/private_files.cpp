#include "archive/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// `folder` and the folders above it, the folder itself first.
QStringList folderAndParents(const QString& folder)
{
    QStringList chain;
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    for (;;) {
        chain << path;
        const QString parent = QFileInfo(path).path();
        if (parent == path || parent.isEmpty())
            return chain;
        path = parent;
    }
}

// Something that is there: a folder, a file, or a link (one to nothing too).
bool isThere(const QFileInfo& info)
{
    return info.exists() || info.isSymLink();
}

}   // namespace

QString folderObstacle(const QString& folder)
{
    for (const QString& path : folderAndParents(folder)) {
        const QFileInfo info(path);
        if (info.isDir())
            return {};
        if (isThere(info))
            return QStringLiteral("%1 is not a folder").arg(shown(path));
    }
    return {};
}

QString makePrivateFolder(const QString& folder)
{
    if (const QString obstacle = folderObstacle(folder); !obstacle.isEmpty())
        return obstacle;
    QStringList missing;
    for (const QString& path : folderAndParents(folder)) {
        if (QFileInfo(path).isDir())
            break;
        missing.prepend(path);
    }
    for (const QString& path : missing) {
#ifdef Q_OS_WIN
        if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) && !QFileInfo(path).isDir())
            return QStringLiteral("the folder %1 cannot be made").arg(shown(path));
#else
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0) {
            const int error = errno;
            if (error == EEXIST && QFileInfo(path).isDir())
                continue;   // another program made it meanwhile
            if (error == EEXIST)
                return QStringLiteral("%1 is not a folder").arg(shown(path));
            return QStringLiteral("the folder %1 cannot be made (%2)").arg(shown(path), qt_error_string(error));
        }
#endif
    }
    return {};
}

bool createPrivateFile(const QString& path)
{
#ifdef Q_OS_WIN
    QFile file(path);
    return QFileInfo::exists(path) || file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
#else
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    ::close(fd);
    return true;
#endif
}
