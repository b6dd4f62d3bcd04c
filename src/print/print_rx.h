#pragma once
// CPrintRX: the print engine on Qt's printing. It obtains a QPrinter (print
// dialog, printer name, or a PDF file), paints through one QPainter, and keeps
// the font table as QFonts made from the core's font descriptions. Page
// coordinates are points from the top-left corner of the printable area: the
// painter's origin is the printable area (fullPage off), with the printer's
// own unprintable border as the margins.

#include "print/font_table.h"
#include "print/print_engine.h"

#include <QFont>
#include <QPainter>
#include <QString>

#include <array>
#include <memory>

class QPrinter;
class QWidget;

class CPrintRX final : public zepa::PrintEngine {
public:
    // `dialogParent`: the window the print dialog is modal over.
    explicit CPrintRX(QWidget* dialogParent = nullptr);
    ~CPrintRX() override;
    CPrintRX(const CPrintRX&) = delete;
    CPrintRX& operator=(const CPrintRX&) = delete;

    int startPrinting(const std::optional<std::string>& deviceName, int copies) override;
    // A PDF file in place of a printer (zepa-cli, tests): A4 portrait at 600 dpi,
    // with a 12-point border standing for a printer's unprintable edge. A file
    // that cannot be created gives -1 and last error 8, as a missing printer does.
    int startPrintingToPdf(const QString& path);
    // The copies the chosen printer cannot make itself (a PDF file makes none).
    zepa::CopiesToDraw copiesToDraw() const override;
    int addFontFamily(const zepa::FontDescription& description);

    int beginDocument() override;
    int pageWidthPt() const override;
    int pageHeightPt() const override;
    int beginPage() override;
    void nextPage() override;
    int finishPage() override;
    int finishDocument() override;
    int selectFont(int slot, int style) override;
    int drawLine(int x1, int y1, int x2, int y2, const zepa::LinePen& pen) override;
    int drawBoxText(const std::string& text, const zepa::BoxPt& box, int flags) override;

    int lastError() const { return lastError_; }
    int copies() const { return copies_; }
    bool hasPrinter() const { return printer_ != nullptr; }
    // The font in (slot, style), or nullptr when the slot is not filled.
    const QFont* font(int slot, int style) const;
    const QFont& selectedFont() const { return selectedFont_; }
    zepa::PrinterDpi dpi() const;

private:
    int attachPrinter(std::unique_ptr<QPrinter> printer, int copies);

    QWidget* dialogParent_;
    std::unique_ptr<QPrinter> printer_;   // before painter_: outlives it
    QPainter painter_;
    zepa::FontTable fontTable_;
    std::array<std::array<QFont, zepa::kFontStyles>, zepa::kFontSlots> fonts_;
    QFont selectedFont_;
    int copies_ = 1;
    int pageWidthPx_ = 0;
    int pageHeightPx_ = 0;
    int lastError_ = 0;
};
