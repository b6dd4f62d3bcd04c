/*
 * Draws a wiring diagram, or a sentence in its place, into a cached image and copies that image to
 * the screen. showDiagram stores the content and drops the cache; the next paint event calls
 * picture, which redraws only if the cache is null or the widget's pixel size or ratio has
 * changed. The size hints come from the unwidened diagram, while the painted one is stretched to
 * the space at hand.
 */
#include "inspect/wiring_diagram_view.h"

#include "inspect/wiring_painter.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kMargin = 8;
// Labels stay at 9 pixels or more: below that scale a tall picture scrolls.
constexpr double kSmallestScale = 0.85;
// The first look at a tall picture is capped at a height most screens have.
constexpr int kLargestHintHeight = 720;
// The two ends move apart with the width up to this far (layout units).
constexpr double kWidestSpan = 2.5 * zepa::kLinkSpan;

// `diagram` widened to fill `area` at the scale its height allows.
zepa::WiringDiagram fittedDiagram(const zepa::WiringDiagram& diagram, const QSizeF& area)
{
    const QSizeF natural = wiringPictureSize(diagram);
    // For a natural size of 400 by 200 in an area of 1200 by 400, the scale is min(3, 2) = 2, the
    // spare width 1200 / 2 - 400 = 200 and the new span 520.
    const double scale = std::min(area.width() / natural.width(), area.height() / natural.height());
    // A widget no larger than its margins leaves no area, and the division below needs a positive
    // scale.
    if (scale <= 0)
        return diagram;
    const double spare = area.width() / scale - natural.width();
    return zepa::widenedDiagram(diagram, std::min(kWidestSpan, zepa::kLinkSpan + spare));
}

}   // namespace

WiringDiagramView::WiringDiagramView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Wiring picture"));
    // Qt then does not clear the background, so the image must cover the whole widget; picture
    // fills it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WiringDiagramView::showDiagram(zepa::WiringDiagram diagram, const QString& noWiringText)
{
    diagram_ = std::move(diagram);
    noWiringText_ = noWiringText;
    // picture compares only size and ratio, so without this a new test at the same size would show
    // the old image.
    cache_ = QImage();
    painted_ = diagram_;
    setAccessibleDescription(shownText());
    updateGeometry();
    update();
}

QString WiringDiagramView::shownText() const
{
    return diagram_.terminals.empty() ? noWiringText_ : QString();
}

QSize WiringDiagramView::minimumSizeHint() const
{
    if (diagram_.terminals.empty())
        return {220, 160};
    const QSizeF natural = wiringPictureSize(diagram_) * kSmallestScale;
    return QSize(int(std::ceil(natural.width())), int(std::ceil(natural.height()))) + QSize(2 * kMargin, 2 * kMargin);
}

QSize WiringDiagramView::sizeHint() const
{
    if (diagram_.terminals.empty())
        return {320, 240};
    const QSizeF natural = wiringPictureSize(diagram_);
    // A natural height of 800 gives 720 / 800 = 0.9; a height of 1000 gives 0.72, raised to 0.85.
    const double scale = std::max(kSmallestScale, std::min(1.0, kLargestHintHeight / natural.height()));
    return QSize(int(std::ceil(natural.width() * scale)), int(std::ceil(natural.height() * scale)))
           + QSize(2 * kMargin, 2 * kMargin);
}

const QImage& WiringDiagramView::picture()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!cache_.isNull() && cache_.size() == pixels && cache_.devicePixelRatio() == ratio)
        return cache_;

    cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    cache_.setDevicePixelRatio(ratio);
    cache_.fill(palette().color(QPalette::Base));
    QPainter painter(&cache_);
    const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (diagram_.terminals.empty()) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, noWiringText_);
    } else {
        painted_ = fittedDiagram(diagram_, QSizeF(area.size()));
        paintWiringDiagram(painter, painted_, area);
    }
    ++picturesPainted_;
    return cache_;
}

void WiringDiagramView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QImage& image = picture();
    const QRect dirty = event->rect();
    const qreal ratio = image.devicePixelRatio();
    // The source rectangle is in image pixels: at ratio 2, a dirty corner at (10, 20) reads from
    // (20, 40).
    painter.drawImage(dirty, image, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
}
