#include "print/print_rx.h"

#include "print/print_units.h"
#include "ui/user_prompts.h"

#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kPdfResolution = 600;
constexpr double kPdfBorderPt = 12.0;

QFont qtFontFrom(const zepa::FontDescription& description)
{
    QFont font(QString::fromStdString(description.faceName));
    // Negative: the character height in device pixels, which is Qt's pixel size.
    // Positive (a cell height, leading included) is taken as the same: close enough
    // for a height no caller of ours passes.
    if (description.height != 0)
        font.setPixelSize(std::abs(description.height));
    const int weight = description.weight == 0 ? zepa::kWeightNormal : description.weight;
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    font.setItalic(description.italic);
    font.setUnderline(description.underline);
    font.setStrikeOut(description.strikeOut);
    // Fixed pitch is asked for, but the face name decides: "Arial" stays a
    // proportional face (Liberation Sans here); without it a monospace face stands in.
    if ((description.pitchAndFamily & 3) == zepa::kFixedPitch) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    return font;
}

// Page coordinates start at the printable area's top-left corner: the painter's
// origin is the paint rectangle, whose margins are the printer's unprintable border.
void measureFromPrintableArea(QPrinter& printer)
{
    printer.setFullPage(false);
    const QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(layout.minimumMargins(), layout.units());
}

}  // namespace

CPrintRX::CPrintRX(QWidget* dialogParent) : dialogParent_(dialogParent) {}

CPrintRX::~CPrintRX()
{
    if (painter_.isActive())
        painter_.end();
}

int CPrintRX::startPrinting(const std::optional<std::string>& deviceName, int copies)
{
    if (deviceName) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(*deviceName));
        if (info.isNull()) {
            lastError_ = zepa::kNoPrinterForDevice;
            return -1;
        }
        auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        if (!printer->isValid()) {
            lastError_ = zepa::kNoPrinterForDevice;
            return -1;
        }
        measureFromPrintableArea(*printer);
        return attachPrinter(std::move(printer), copies);
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!UserPrompts::current().choosePrinter(dialogParent_, *printer))
        return -1;
    measureFromPrintableArea(*printer);
    const int chosenCopies = printer->copyCount();
    return attachPrinter(std::move(printer), chosenCopies);
}

int CPrintRX::startPrintingToPdf(const QString& path)
{
    // The PDF file stands for the printer: one that cannot be created is a
    // printer that cannot be had (and spares the painter a failed start).
    QFile probe(path);
    if (path.isEmpty() || !probe.open(QIODevice::WriteOnly)) {
        lastError_ = zepa::kNoPrinterForDevice;
        return -1;
    }
    probe.close();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setResolution(kPdfResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setFullPage(false);
    printer->setPageMargins(QMarginsF(kPdfBorderPt, kPdfBorderPt, kPdfBorderPt, kPdfBorderPt), QPageLayout::Point);
    return attachPrinter(std::move(printer), 1);
}

int CPrintRX::attachPrinter(std::unique_ptr<QPrinter> printer, int copies)
{
    if (!printer)
        return -1;
    printer_ = std::move(printer);
    copies_ = copies;
    addFontFamily(zepa::defaultFontDescription(dpi().y));
    selectFont(0, zepa::FONT_NORMAL);
    return 0;
}

int CPrintRX::addFontFamily(const zepa::FontDescription& description)
{
    const int slot = fontTable_.familyCount();
    if (fontTable_.addFamily(description, dpi().y) != 0)
        return -1;
    for (int style = 0; style < zepa::kFontStyles; ++style)
        fonts_[std::size_t(slot)][std::size_t(style)] = qtFontFrom(*fontTable_.font(slot, style));
    return 0;
}

zepa::CopiesToDraw CPrintRX::copiesToDraw() const
{
    if (!printer_ || printer_->supportsMultipleCopies())
        return {};
    return {copies_, printer_->collateCopies()};
}

const QFont* CPrintRX::font(int slot, int style) const
{
    if (!fontTable_.font(slot, style))
        return nullptr;
    return &fonts_[std::size_t(slot)][std::size_t(style)];
}

zepa::PrinterDpi CPrintRX::dpi() const
{
    if (!printer_)
        return {};
    return {printer_->logicalDpiX(), printer_->logicalDpiY()};
}

int CPrintRX::beginDocument()
{
    if (!printer_)
        return -1;
    printer_->setDocName(QString());
    if (!painter_.begin(printer_.get()))
        return -1;
    painter_.setFont(selectedFont_);
    painter_.setBackgroundMode(Qt::OpaqueMode);
    painter_.setBackground(Qt::white);
    painter_.setPen(Qt::black);
    pageWidthPx_ = printer_->width();
    pageHeightPx_ = printer_->height();
    return 0;
}

int CPrintRX::pageWidthPt() const { return zepa::pixelsToPoints(pageWidthPx_, dpi().x); }

int CPrintRX::pageHeightPt() const { return zepa::pixelsToPoints(pageHeightPx_, dpi().y); }

int CPrintRX::beginPage()
{
    // The painter opened the first page with the document; a page can only be
    // refused by a document that never started.
    if (!painter_.isActive()) {
        lastError_ = zepa::kPageRefused;
        return -1;
    }
    return 0;
}

void CPrintRX::nextPage()
{
    if (painter_.isActive())
        printer_->newPage();
}

int CPrintRX::finishPage() { return painter_.isActive() ? 1 : -1; }

int CPrintRX::finishDocument()
{
    if (painter_.isActive())
        painter_.end();
    return 0;
}

int CPrintRX::selectFont(int slot, int style)
{
    if (fontTable_.select(slot, style)) {
        selectedFont_ = fonts_[std::size_t(slot)][std::size_t(style)];
        if (painter_.isActive())
            painter_.setFont(selectedFont_);
    }
    return 0;
}

int CPrintRX::drawLine(int x1, int y1, int x2, int y2, const zepa::LinePen& pen)
{
    if (!painter_.isActive())
        return 0;
    const zepa::PrinterDpi res = dpi();
    const QPen previous = painter_.pen();
    painter_.setPen(QPen(QColor(QRgb(pen.rgb)), pen.widthPixels, Qt::SolidLine, Qt::RoundCap));
    painter_.drawLine(zepa::pointsToPixels(x1, res.x), zepa::pointsToPixels(y1, res.y),
                      zepa::pointsToPixels(x2, res.x), zepa::pointsToPixels(y2, res.y));
    painter_.setPen(previous);
    return 0;
}

int CPrintRX::drawBoxText(const std::string& text, const zepa::BoxPt& box, int flags)
{
    if (!painter_.isActive())
        return 1;
    const QString line = QString::fromLatin1(text.data(), qsizetype(text.size()));
    const QFontMetrics metrics = painter_.fontMetrics();
    const zepa::PixelPoint at = zepa::placeBoxText(box, flags, metrics.horizontalAdvance(line), metrics.height(), dpi());
    painter_.drawText(QPoint(at.x, at.y + metrics.ascent()), line);
    return 1;
}
