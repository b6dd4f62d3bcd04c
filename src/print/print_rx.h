#pragma once
// CPrintRX, the print engine: paints the printed report's pages onto any Qt
// paint device through one QPainter. Page coordinates are points from the
// device's paint area, which for a printer or a PDF is the printable area
// (fullPage off, the unprintable border as the margins); the device's own
// resolution turns them into pixels, rounded as the report's layout expects.

#include "print/print_engine.h"

#include <QFont>
#include <QPainter>

#include <optional>

class QPaintDevice;

namespace zepa {
enum class PrintError;
}

class CPrintRX final : public zepa::PrintEngine {
public:
    // Starts the document on `device` (the printer's job, the PDF's first page).
    explicit CPrintRX(QPaintDevice& device);
    ~CPrintRX() override;
    CPrintRX(const CPrintRX&) = delete;
    CPrintRX& operator=(const CPrintRX&) = delete;

    int pageWidthPt() const override;
    int pageHeightPt() const override;
    void nextPage() override;
    void selectFont(zepa::FontStyle style) override;
    void drawLine(int x1, int y1, int x2, int y2, const zepa::LinePen& pen) override;
    void drawBoxText(const std::string& text, const zepa::BoxPt& box, int flags) override;

    // Ends the document: the first thing the device refused, if it refused
    // anything (then whatever came after it was not drawn).
    std::optional<zepa::PrintError> finish();

    const QFont& font(zepa::FontStyle style) const { return style == zepa::FONT_LARGE ? largeFont_ : normalFont_; }
    const QFont& selectedFont() const { return painter_.font(); }
    zepa::PrinterDpi dpi() const { return dpi_; }

private:
    QPaintDevice& device_;
    QPainter painter_;
    zepa::PrinterDpi dpi_;
    QFont normalFont_;
    QFont largeFont_;
    std::optional<zepa::PrintError> error_;
};
