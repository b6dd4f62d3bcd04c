/*
 * Gives file tests a private folder to work in and helpers that move whole files as byte strings.
 * The folder lives as long as its TempFolder object, so paths built from it must not be used after
 * that object is gone.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace zepa::test {

class TempFolder {
public:
    // A name nobody holds yet: create_directory says whether it made the folder.
    TempFolder()
    {
        std::random_device random;
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate = base / ("zepa-files-" + std::to_string(random()));
            // Returns false for a folder that already exists, so path_ takes only a folder made
            // here, which the destructor may delete whole.
            if (std::filesystem::create_directory(candidate, error))
                path_ = candidate;
        }
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // The error_code form reports failure without throwing, which in a destructor would end
        // the program.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& path)
{
    // Binary mode keeps line ends unchanged on Windows.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string testData(const std::string& name)
{
    return readBytes(std::filesystem::path(ZEPA_TEST_DATA_DIR) / "files" / name);
}

}   // namespace zepa::test
