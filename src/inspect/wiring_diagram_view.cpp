#include "inspect/wiring_diagram_view.h"

#include "inspect/wiring_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kMargin = 8;
// A 40-pin picture is taller than most screens at scale 1: the first look is capped.
constexpr int kLargestHintHeight = 640;

}  // namespace

WiringDiagramView::WiringDiagramView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(220, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Wiring picture"));
}

void WiringDiagramView::showDiagram(zepa::WiringDiagram diagram, const QString& noWiringText)
{
    diagram_ = std::move(diagram);
    noWiringText_ = noWiringText;
    setAccessibleDescription(shownText());
    update();
}

QString WiringDiagramView::shownText() const
{
    return diagram_.terminals.empty() ? noWiringText_ : QString();
}

QSize WiringDiagramView::sizeHint() const
{
    if (diagram_.terminals.empty())
        return {320, 240};
    const QSizeF natural = wiringPictureSize(diagram_);
    const double scale = std::min(1.0, kLargestHintHeight / natural.height());
    return QSize(int(std::ceil(natural.width() * scale)), int(std::ceil(natural.height() * scale)))
           + QSize(2 * kMargin, 2 * kMargin);
}

void WiringDiagramView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (diagram_.terminals.empty()) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, noWiringText_);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    paintWiringDiagram(painter, diagram_, area);
}
