/*
 * Paints report pages onto a Qt paint device through one QPainter, held open from the constructor
 * to finish(). Callers work in points, and each call converts to device pixels with dpi_. A
 * refusal is kept in error_ and leaves the painter inactive, which turns later drawing calls into
 * no-ops until finish() reports it.
 */
#include "print/print_rx.h"

#include "print/print_units.h"
#include "print/printed_report.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPen>

namespace {

// "Arial" at `points`, weight 400, fixed pitch asked for. The face name decides:
// "Arial" stays a proportional face (Liberation Sans here); without it a
// monospace face stands in. The size is the character height in device pixels.
QFont reportFont(int points, int verticalDpi)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(zepa::pointsToPixels(points, verticalDpi));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

}   // namespace

// The fonts are built from dpi_, so the class has to declare dpi_ ahead of them: members are
// initialised in declaration order, whatever the order here.
CPrintRX::CPrintRX(QPaintDevice& device)
    : device_(device), dpi_{device.logicalDpiX(), device.logicalDpiY()},
      normalFont_(reportFont(zepa::kNormalFontPoints, dpi_.y)), largeFont_(reportFont(zepa::kLargeFontPoints, dpi_.y))
{
    if (!painter_.begin(&device_)) {
        error_ = zepa::PrintError::DocumentRefused;
        return;
    }
    painter_.setFont(normalFont_);
    painter_.setBackgroundMode(Qt::OpaqueMode);
    painter_.setBackground(Qt::white);
    painter_.setPen(Qt::black);
}

CPrintRX::~CPrintRX()
{
    if (painter_.isActive())
        painter_.end();
}

int CPrintRX::pageWidthPt() const
{
    return zepa::pixelsToPoints(device_.width(), dpi_.x);
}

int CPrintRX::pageHeightPt() const
{
    return zepa::pixelsToPoints(device_.height(), dpi_.y);
}

void CPrintRX::nextPage()
{
    if (!painter_.isActive())
        return;
    // A device without pages (an image) has only the one.
    auto* paged = dynamic_cast<QPagedPaintDevice*>(&device_);
    if (!paged || !paged->newPage()) {
        error_ = zepa::PrintError::PageRefused;
        // Ending the painter here keeps the remaining pages from being drawn over the current one.
        painter_.end();
    }
}

void CPrintRX::selectFont(zepa::FontStyle style)
{
    if (painter_.isActive())
        painter_.setFont(font(style));
}

void CPrintRX::drawLine(int x1, int y1, int x2, int y2, const zepa::LinePen& pen)
{
    if (!painter_.isActive())
        return;
    const QPen previous = painter_.pen();
    painter_.setPen(QPen(QColor(QRgb(pen.rgb)), pen.widthPixels, Qt::SolidLine, Qt::RoundCap));
    painter_.drawLine(zepa::pointsToPixels(x1, dpi_.x), zepa::pointsToPixels(y1, dpi_.y),
                      zepa::pointsToPixels(x2, dpi_.x), zepa::pointsToPixels(y2, dpi_.y));
    // Text is drawn with the painter's pen, so a ruling line's colour must not stay behind.
    painter_.setPen(previous);
}

void CPrintRX::drawBoxText(const std::string& text, const zepa::BoxPt& box, int flags)
{
    if (!painter_.isActive())
        return;
    const QString line = QString::fromLatin1(text.data(), qsizetype(text.size()));
    const QFontMetrics metrics = painter_.fontMetrics();
    const zepa::PixelPoint at = zepa::placeBoxText(box, flags, metrics.horizontalAdvance(line), metrics.height(), dpi_);
    // drawText() takes the baseline, while at.y is the top of the line: with a top of 100 and an
    // ascent of 40 the baseline lies at 140.
    painter_.drawText(QPoint(at.x, at.y + metrics.ascent()), line);
}

std::optional<zepa::PrintError> CPrintRX::finish()
{
    // An earlier error is kept, so a refused page is not reported as a refused document.
    if (painter_.isActive() && !painter_.end() && !error_)
        error_ = zepa::PrintError::DocumentRefused;
    return error_;
}
