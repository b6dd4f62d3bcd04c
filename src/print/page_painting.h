#pragma once
// What the document printer asks of any document it prints: its pages painted
// one at a time, so that a long document leaves the event loop turning between
// pages and can stop after any of them, and what the device refused.

#include <optional>

namespace zepa {

// The message when a printer refuses a document (or a PDF file cannot be written).
inline constexpr const char* kPrintFailedMessage = "\n     Print failed!     \n";

// Why a document was not printed.
enum class PrintError {
    DocumentRefused,   // the printer would not take the document (or finish it)
    PageRefused,       // the printer would not start a further page
    CannotWriteFile,   // the PDF file could not be written in place of its target
};

// How often a document must be drawn into the print: once when the printer
// makes the copies, else the chosen number, whole document after whole
// document (collated) or each page that many times in a row.
struct CopiesToDraw {
    int count = 1;
    bool collated = true;
    bool operator==(const CopiesToDraw&) const = default;
};

// A document being painted onto one device, its first page open from the start.
class PagePainting {
public:
    virtual ~PagePainting() = default;

    // The pages to paint in all, copies drawn by the document included.
    virtual int pageCount() const = 0;
    // Paints the next page, on a new page of the device after the first; false
    // once every page is painted (or the device refused).
    virtual bool paintNextPage() = 0;
    // Ends the document: the first thing the device refused, if anything.
    virtual std::optional<PrintError> finish() = 0;
};

}   // namespace zepa
