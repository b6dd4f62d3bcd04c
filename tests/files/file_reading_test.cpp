// Reading a file the user named: bytes of any name, and nothing but a regular
// file, without ever waiting on a FIFO or a device.

#include "files/file_name_bytes.h"
#include "files/regular_file.h"
#include "files/result_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace zepa;

TEST(FileNameBytes, AnyNameComesBackAsTheSameBytes)
{
    const std::string names[] = {
        "/tmp/plain.tsi",
        "/tmp/Kabel-\xC3\xBC-\xCE\xA9.tsi",   // UTF-8
        "/tmp/Kabel-\xFC.tsi",                // Latin-1
        "/tmp/\xED\xA0\x80.tsi",              // an encoded surrogate, not valid UTF-8
        "/tmp/\xC0\xAF.tsi",                  // an overlong slash
        "/tmp/cut\xE2\x82",                   // a sequence cut short at the end
        "/tmp/\xF0\x9F\x94\x8C.tsi",          // beyond 16 bits
        "/tmp/\x80\xBF\xFE\xFF",
    };
    for (const std::string& name : names)
        EXPECT_EQ(fileNameToBytes(fileNameFromBytes(name)), name) << name;
}

TEST(FileNameBytes, ValidUtf8ReadsAsItsTextAndOtherBytesAsEscapes)
{
    EXPECT_EQ(fileNameFromBytes("a-\xC3\xBC"), u"a-\u00FC");
    EXPECT_EQ(fileNameFromBytes("a-\xFC"), u"a-\xDCFC");
    EXPECT_EQ(fileNameFromBytes("\xF0\x9F\x94\x8C"), u"\U0001F50C");
    // Text typed by a user names its UTF-8 bytes; a surrogate no escape made names nothing.
    EXPECT_EQ(fileNameToBytes(u"Kabel-\u00FC"), "Kabel-\xC3\xBC");
    EXPECT_EQ(fileNameToBytes(u"a\xD800"), std::nullopt);
    EXPECT_EQ(fileNameToBytes(u"a\xDC7F"), std::nullopt);
}

// Text kept as UTF-8 that was not valid stays not valid: an unpaired
// surrogate is never made a replacement character, nor a byte that could pair up.
TEST(FileNameBytes, UnpairedSurrogatesStayInvalidUtf8)
{
    EXPECT_EQ(utf8KeepingUnpairedSurrogates(u"Kabel-\u00FC \U0001F50C"), "Kabel-\xC3\xBC \xF0\x9F\x94\x8C");
    for (const std::u16string& text : {std::u16string(u"a\xD800"), std::u16string(u"\xDCC3\xDCBC"),
                                       std::u16string(u"\xDC00x"), std::u16string(u"\xDBFF")}) {
        const std::string bytes = utf8KeepingUnpairedSurrogates(text);
        EXPECT_FALSE(isValidUtf8(bytes)) << bytes;
        EXPECT_EQ(bytes.find("\xEF\xBF\xBD"), std::string::npos) << bytes;
    }
}

#ifndef _WIN32

class RegularFile : public testing::Test {
protected:
    std::filesystem::path fifo()
    {
        const std::filesystem::path path = folder / "pipe.tsi";
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    test::TempFolder folder;
};

TEST_F(RegularFile, OnlyARegularFileIsReadAndNothingWaits)
{
    test::writeBytes(folder / "three.tsi", "abc");
    const std::filesystem::path pipe = fifo();
    ::symlink(pipe.c_str(), (folder / "link-to-pipe.tsi").c_str());
    const struct {
        const char* name;
        std::filesystem::path path;
        FileReadFailure failure;
        std::string bytes;
    } cases[] = {
        {"a regular file, read up to the bound", folder / "three.tsi", FileReadFailure::None, "ab"},
        {"a FIFO without a writer", pipe, FileReadFailure::Fifo, ""},
        {"a link to a FIFO", folder / "link-to-pipe.tsi", FileReadFailure::Fifo, ""},
        {"a device", "/dev/zero", FileReadFailure::Device, ""},
        {"a folder", folder.path(), FileReadFailure::Folder, ""},
        {"nothing there", folder / "missing.tsi", FileReadFailure::NotFound, ""},
        {"below a regular file", folder / "three.tsi" / "x", FileReadFailure::NotFound, ""},
    };
    for (const auto& c : cases) {
        const FileRead read = readRegularFile(c.path, 2);
        EXPECT_EQ(read.failure, c.failure) << c.name;
        EXPECT_EQ(read.bytes, c.bytes) << c.name;
    }
}

TEST_F(RegularFile, AFifoWithAWriterIsRefusedAsWell)
{
    const std::filesystem::path pipe = fifo();
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);   // lets the writer open at once
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "QuorinZEPA-k", 12), 12);
    ResultSet set{};
    FileReadFailure failure = FileReadFailure::None;
    EXPECT_EQ(readResultFile(pipe, set, &failure), ReadOutcome::OpenFailed);
    EXPECT_EQ(failure, FileReadFailure::Fifo);
    ::close(writer);
    ::close(reader);
}

#endif

}   // namespace
