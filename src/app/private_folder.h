#pragma once
// The folder that holds the single instance's lock and socket must be the
// user's own: anyone who can put files there can pose as the running window
// and be handed the file and port of every later start.

#include <string>

namespace zepa {

enum class PrivateFolder {
    Ready,          // a folder (not a link), owned by this user, closed to everyone else
    NotAFolder,     // something else by that name, or a symbolic link
    NotOwned,       // another user's folder
    OpenToOthers,   // the group or others may enter or write it
    Unusable,       // it cannot be made or looked at
};

// Checks the folder at `path`, first making it with mode 0700 when nothing is
// there. A folder found otherwise is left as it is, never repaired.
PrivateFolder ensurePrivateFolder(const std::string& path);

// Why the folder at `path` cannot hold the lock and socket; empty for Ready.
std::string privateFolderProblem(PrivateFolder state, const std::string& path);

}   // namespace zepa
