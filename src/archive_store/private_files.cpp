/*
 * Makes folders and files for one user and says in words what stands in the way. The checks start
 * at the wanted folder and climb towards the root, while making goes the other way, from the
 * outermost missing folder inwards. Being a folder follows links, whereas being there does not, so
 * a link to nothing counts as an obstacle rather than as a missing folder.
 */
#include "archive_store/private_files.h"

#include "files/file_system_path.h"

#include <QDir>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fstream>
#endif

namespace fs = std::filesystem;

namespace {

// Paths go to the system as its own bytes (file_system_path.h): a name that is
// not UTF-8 is the folder it names.
QString shown(const fs::path& path)
{
    return QDir::toNativeSeparators(fromFileSystemPath(path));
}

// `folder` and the folders above it, the folder itself first.
std::vector<fs::path> folderAndParents(const QString& folder)
{
    std::error_code error;
    fs::path path = fs::absolute(toFileSystemPath(folder), error).lexically_normal();
    // The root has no file name either, but it is its own parent, so this leaves it as it is.
    if (!path.empty() && !path.has_filename())
        path = path.parent_path();   // "a/b/" names a/b
    std::vector<fs::path> chain;
    for (;;) {
        chain.push_back(path);
        const fs::path parent = path.parent_path();
        // The root ends the climb as its own parent, and a bare relative name by having an empty
        // one.
        if (parent == path || parent.empty())
            return chain;
        path = parent;
    }
}

bool isFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// Something that is there: a folder, a file, or a link (one to nothing too).
bool isThere(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

}   // namespace

QString folderObstacle(const QString& folder)
{
    // The nearest thing that exists decides. For /srv/a/b with only /srv there, b and a are passed
    // over and /srv gives no obstacle; were a a file, it would be the one named.
    for (const fs::path& path : folderAndParents(folder)) {
        if (isFolder(path))
            return {};
        if (isThere(path))
            return QStringLiteral("%1 is not a folder").arg(shown(path));
    }
    return {};
}

QString makePrivateFolder(const QString& folder)
{
    if (const QString obstacle = folderObstacle(folder); !obstacle.isEmpty())
        return obstacle;
    std::vector<fs::path> missing;
    for (const fs::path& path : folderAndParents(folder)) {
        if (isFolder(path))
            break;
        // Put in front, so that each folder's parent is made before it: mkdir makes one level
        // only.
        missing.insert(missing.begin(), path);
    }
    for (const fs::path& path : missing) {
#ifdef Q_OS_WIN
        std::error_code error;
        if (!fs::create_directory(path, error) && !isFolder(path))
            return QStringLiteral("the folder %1 cannot be made").arg(shown(path));
        fs::permissions(path, fs::perms::owner_all, error);
#else
        if (::mkdir(path.c_str(), 0700) != 0) {
            // Kept at once, as the calls that follow may change errno.
            const int error = errno;
            if (error == EEXIST && isFolder(path))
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
    const fs::path file = toFileSystemPath(path);
#ifdef Q_OS_WIN
    if (isThere(file))
        return true;
    std::ofstream created(file, std::ios::binary);
    return bool(created);
#else
    // O_EXCL makes the check for an existing name and the creation a single step; a name already
    // taken, even by a link, gives EEXIST, which counts as success and leaves it untouched.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    ::close(fd);
    return true;
#endif
}
