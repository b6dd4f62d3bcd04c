#include "files/reports.h"

#include "results/local_time.h"

namespace zepa {
namespace {

struct ReportPieces {
    const char* header;
    const char* timePattern;
    const char* columnHeading;
    const char* afterIdAndPin;   // written after cells 0 and 1, even when they are empty
};

constexpr ReportPieces kCsvPieces{"ZEPA-k Series Report\r\n\r\nDevName: ,ZEPA-k Series\r\nDevNO: \r\n",
                                  "Time: ,%Y-%m-%d %X \r\n", "\r\nID,Pin,Pin State \r\n", ","};

constexpr ReportPieces kTextPieces{"ZEPA-k Series Report\r\n\r\nDevName: ZEPA-k Series\r\nDevNO: \r\n",
                                   "Time: %Y-%m-%d %X \r\n", "\r\nID        Pin          Pin State \r\n", "        "};

constexpr const char* kFooter = "\r\n\r\nTestNO: \r\nNote: \r\n\r\n";

// The report as characters. The wiring cells follow each other with nothing
// between them, so a row holds the whole wiring text.
std::string reportText(const ReportPieces& pieces, const ResultCells& cells, int count, std::int64_t saveTime)
{
    std::string text = pieces.header;
    text += formatLocalTime(saveTime, pieces.timePattern);
    text += pieces.columnHeading;
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < kResultColumns; ++column) {
            text += cells.cellText(row, column);
            if (column < 2)
                text += pieces.afterIdAndPin;
        }
        text += "\r\n";
    }
    text += kFooter;
    return text;
}

// The list holds only ASCII; anything else would be written as '?'.
char asAscii(char c)
{
    return (static_cast<unsigned char>(c) < 0x80) ? c : '?';
}

}   // namespace

std::string writeCsvReport(const ResultCells& cells, int count, std::int64_t saveTime)
{
    std::string bytes = reportText(kCsvPieces, cells, count, saveTime);
    for (char& c : bytes)
        c = asAscii(c);
    return bytes;
}

std::string writeTextReport(const ResultCells& cells, int count, std::int64_t saveTime)
{
    const std::string text = reportText(kTextPieces, cells, count, saveTime);
    std::string bytes("\xFF\xFE", 2);
    bytes.reserve(2 + 2 * text.size());
    for (char c : text) {
        bytes.push_back(asAscii(c));
        bytes.push_back('\0');
    }
    return bytes;
}

}   // namespace zepa
