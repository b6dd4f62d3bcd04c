#pragma once
// Running programs from tests, and reading PDFs back with poppler-utils
// (pdfinfo, pdftotext, pdftoppm).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace zepa::test {

// A fresh path in the build folder, where PDFs and page pictures stay for a
// person to look at.
inline std::string outputPath(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(ZEPA_BUILD_DIR) / "tests" / "print" / "output";
    fs::create_directories(folder);
    const fs::path path = folder / name;
    fs::remove(path);
    return path.string();
}

// A fresh, empty folder in the same place.
inline std::filesystem::path outputFolder(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(ZEPA_BUILD_DIR) / "tests" / "print" / "output" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

inline std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

struct CommandResult {
    int exitCode = -1;
    std::string out;   // stdout, with stderr too when the command line sends it there
};

inline CommandResult runCommand(const std::string& commandLine)
{
    CommandResult result;
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, got);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The "Pages:" figure of pdfinfo, or -1.
inline int pdfPageCount(const std::string& pdf)
{
    const CommandResult info = runCommand("pdfinfo " + shellQuoted(pdf) + " 2>/dev/null");
    std::smatch match;
    if (info.exitCode != 0 || !std::regex_search(info.out, match, std::regex("Pages:\\s+(\\d+)")))
        return -1;
    return std::stoi(match[1]);
}

inline std::string pdfPageSize(const std::string& pdf)
{
    const CommandResult info = runCommand("pdfinfo " + shellQuoted(pdf) + " 2>/dev/null");
    std::smatch match;
    if (!std::regex_search(info.out, match, std::regex("Page size:\\s+([^\\n]*)")))
        return {};
    return match[1];
}

// The text of one page (from 1), laid out as on the page.
inline std::string pdfPageText(const std::string& pdf, int page)
{
    const std::string p = std::to_string(page);
    return runCommand("pdftotext -layout -f " + p + " -l " + p + " " + shellQuoted(pdf) + " - 2>/dev/null").out;
}

// pdftotext's word boxes of one page, in points from the page's top-left corner.
struct WordBox {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

inline std::vector<std::pair<std::string, WordBox>> pdfWords(const std::string& pdf, int page)
{
    const std::string p = std::to_string(page);
    const std::string xml =
        runCommand("pdftotext -bbox -f " + p + " -l " + p + " " + shellQuoted(pdf) + " - 2>/dev/null").out;
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::vector<std::pair<std::string, WordBox>> words;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        words.push_back({m[5], {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])}});
    }
    return words;
}

// Renders one page to `pngPath` (without the .png, which pdftoppm adds); true on success.
inline bool renderPdfPage(const std::string& pdf, int page, const std::string& pngPathWithoutSuffix, int dpi = 100)
{
    const std::string p = std::to_string(page);
    return runCommand("pdftoppm -png -singlefile -r " + std::to_string(dpi) + " -f " + p + " -l " + p + " "
                      + shellQuoted(pdf) + " " + shellQuoted(pngPathWithoutSuffix) + " 2>&1")
               .exitCode
           == 0;
}

// Page `page` of `pdf` as poppler draws it at 100 dpi, compared byte for byte
// with tests/data/print/NAME.png, a picture of the same report drawn before the
// print code last changed shape. Empty when they are the same; else what
// differs, with the new picture left in the output folder to look at.
inline std::string differenceFromReferencePage(const std::string& pdf, int page, const std::string& name)
{
    namespace fs = std::filesystem;
    const auto bytesOf = [](const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::string rendered = outputPath(name + ".png");
    if (!renderPdfPage(pdf, page, rendered.substr(0, rendered.size() - 4)))
        return "pdftoppm could not draw page " + std::to_string(page) + " of " + pdf;
    const fs::path reference = fs::path(ZEPA_TEST_DATA_DIR) / "print" / (name + ".png");
    const std::string expected = bytesOf(reference);
    if (expected.empty())
        return "no reference picture " + reference.string() + " (the new one is " + rendered + ")";
    if (bytesOf(rendered) != expected)
        return name + " differs from " + reference.string() + ": see " + rendered;
    return {};
}

}   // namespace zepa::test
