#pragma once
// What the printed report needs of a printer: a print job of pages in a
// coordinate system of points from the printable area's top-left corner, a font
// table, ruling lines and boxed single-line texts. CPrintRX implements it on the
// real printer; tests record the calls.
//
// Statuses are 0 for success and -1 for failure unless a member says otherwise.

#include "print/box_text.h"
#include "print/font_table.h"   // FONT_NORMAL .. FONT_LARGE_HEAVY for selectFont

#include <cstdint>
#include <optional>
#include <string>

namespace zepa {

// A solid pen: its width in device pixels and its colour as 0xRRGGBB.
struct LinePen {
    int widthPixels = 1;
    std::uint32_t rgb = 0x000000;
    bool operator==(const LinePen&) const = default;
};

// How often the report itself must be drawn into the document: once when the
// printer makes the copies, else the chosen number, whole report after whole
// report (collated) or each page that many times in a row.
struct CopiesToDraw {
    int count = 1;
    bool collated = true;
    bool operator==(const CopiesToDraw&) const = default;
};

// Last errors the engine records.
inline constexpr int kNoPrinterForDevice = 8;
inline constexpr int kPageRefused = 7;

class PrintEngine {
public:
    virtual ~PrintEngine() = default;

    // Obtains a printer: the named device, or the print dialog when the name is
    // missing. Sets up font slot 0 with the default family and selects it.
    virtual int startPrinting(const std::optional<std::string>& deviceName, int copies) = 0;
    // Valid once startPrinting succeeded; engines whose printer makes its own
    // copies keep the default.
    virtual CopiesToDraw copiesToDraw() const { return {}; }
    virtual int beginDocument() = 0;
    // Printable width and height in points; valid after beginDocument.
    virtual int pageWidthPt() const = 0;
    virtual int pageHeightPt() const = 0;
    virtual int beginPage() = 0;
    // Ends the current page and starts the next; reports nothing.
    virtual void nextPage() = 0;
    // The platform's end-of-page result: positive on success.
    virtual int finishPage() = 0;
    virtual int finishDocument() = 0;
    virtual int selectFont(int slot, int style) = 0;
    virtual int drawLine(int x1, int y1, int x2, int y2, const LinePen& pen) = 0;
    // Draws `text` on one line in the current font, placed in `box` by `flags`
    // (TEXT_HCENTER, TEXT_VCENTER, TEXT_RIGHT). Returns 1.
    virtual int drawBoxText(const std::string& text, const BoxPt& box, int flags) = 0;
};

}  // namespace zepa
