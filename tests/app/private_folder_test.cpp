// The single instance's own folder (its lock and socket): only a folder of
// this user's that nobody else may enter, read or write is used, and a folder
// found otherwise is left as it was.

#include "app/private_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace zepa {
namespace {

// A fresh folder under the temporary folder, removed with what the test put in it.
class Scratch {
public:
    Scratch()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zepa-private-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~Scratch()
    {
        std::remove((path_ + "/folder").c_str());
        std::remove((path_ + "/file").c_str());
        std::remove((path_ + "/link").c_str());
        ::rmdir(path_.c_str());
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string path(const char* name) const { return path_ + "/" + name; }
    bool valid() const { return !path_.empty(); }

private:
    std::string path_;
};

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode));
    return text;
}

TEST(PrivateFolder, AMissingFolderIsMadeForThisUserAlone)
{
    const Scratch scratch;
    ASSERT_TRUE(scratch.valid());
    const mode_t umask = ::umask(0);   // even when the umask would let others in
    const PrivateFolder state = ensurePrivateFolder(scratch.path("folder"));
    ::umask(umask);
    EXPECT_EQ(state, PrivateFolder::Ready);
    EXPECT_EQ(modeOf(scratch.path("folder")), mode_t(0700));
}

// Every group and other bit, alone and together (0701 ... 0755 ... 0777): any
// one of them lets someone else at the lock or the socket, even one that only
// lets them enter (a socket's name can be guessed).
TEST(PrivateFolder, AFolderOfThisUsersWithAnyGroupOrOtherBitIsOpenToOthersAndLeftAsItIs)
{
    for (mode_t others = 0; others <= 077; ++others) {
        const mode_t mode = 0700 | others;
        SCOPED_TRACE(octal(mode));
        const Scratch scratch;
        ASSERT_TRUE(scratch.valid());
        const std::string folder = scratch.path("folder");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
        EXPECT_EQ(ensurePrivateFolder(folder), others == 0 ? PrivateFolder::Ready : PrivateFolder::OpenToOthers);
        EXPECT_EQ(modeOf(folder), mode) << "the folder was changed";
    }
}

TEST(PrivateFolder, ACommonFolderOpenToAllIsOpenToOthersToo)
{
    const Scratch scratch;
    ASSERT_TRUE(scratch.valid());
    const std::string folder = scratch.path("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);   // as /tmp itself
    EXPECT_EQ(ensurePrivateFolder(folder), PrivateFolder::OpenToOthers);
    EXPECT_EQ(privateFolderProblem(PrivateFolder::OpenToOthers, folder), folder + " is open to other users");
}

TEST(PrivateFolder, AFileOrALinkToAPrivateFolderIsNotAFolder)
{
    const Scratch scratch;
    ASSERT_TRUE(scratch.valid());
    ASSERT_EQ(::mkdir(scratch.path("folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(scratch.path("folder").c_str(), scratch.path("link").c_str()), 0);
    std::FILE* file = std::fopen(scratch.path("file").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(ensurePrivateFolder(scratch.path("link")), PrivateFolder::NotAFolder);
    EXPECT_EQ(ensurePrivateFolder(scratch.path("file")), PrivateFolder::NotAFolder);
    EXPECT_EQ(ensurePrivateFolder(""), PrivateFolder::Unusable);
}

}   // namespace
}   // namespace zepa
