/*
 * Looks at one folder, making it when it is missing, sorts what it finds into a PrivateFolder
 * value, and words that value as a reason for the user.
 */
#include "app/private_folder.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace zepa {

namespace {

// The first failed check names the state, so another user's open folder counts as NotOwned. Any
// group or other bit is too many: 0750 leaves 0050 under the mask, 0700 leaves 0.
PrivateFolder stateOf(const struct stat& info)
{
    if (!S_ISDIR(info.st_mode))
        return PrivateFolder::NotAFolder;
    if (info.st_uid != ::getuid())
        return PrivateFolder::NotOwned;
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return PrivateFolder::OpenToOthers;
    return PrivateFolder::Ready;
}

}   // namespace

PrivateFolder ensurePrivateFolder(const std::string& path)
{
    if (path.empty())
        return PrivateFolder::Unusable;
    struct stat info {};
    // lstat: a link may point anywhere, also into a folder of someone else's choosing.
    if (::lstat(path.c_str(), &info) != 0) {
        // EEXIST means someone made the name since the first look, so it goes on to be checked
        // like any other.
        if (errno != ENOENT || (::mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST))
            return PrivateFolder::Unusable;
        // The failed first look filled in nothing, so the owner and mode must be read afresh.
        if (::lstat(path.c_str(), &info) != 0)
            return PrivateFolder::Unusable;
    }
    return stateOf(info);
}

std::string privateFolderProblem(PrivateFolder state, const std::string& path)
{
    switch (state) {
    case PrivateFolder::Ready:
        break;
    case PrivateFolder::NotAFolder:
        return path + " is not a folder";
    case PrivateFolder::NotOwned:
        return path + " belongs to another user";
    case PrivateFolder::OpenToOthers:
        return path + " is open to other users";
    case PrivateFolder::Unusable:
        return path + " cannot be made";
    }
    return {};
}

}   // namespace zepa
