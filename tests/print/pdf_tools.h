#pragma once
// Running programs from tests, and reading PDFs back with poppler-utils
// (pdfinfo, pdftotext, pdftoppm).

#include <cstdio>
#include <filesystem>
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
               .exitCode == 0;
}

}  // namespace zepa::test
