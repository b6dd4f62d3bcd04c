/*
 * Paints a label's text on a single line, cut at the right to the current width. Measuring,
 * painting and the tool tip start from the same stored text, which is never altered, so a wider
 * label shows more of it again. The size hints ask for one line's height and let the width shrink
 * to nothing.
 */
#include "ui/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace {

// Line breaks become blanks: the label is one line high whatever it is told.
QString oneLine(const QString& text)
{
    QString line = text;
    // The pair goes first; otherwise "\r\n" would leave two blanks instead of one.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

}   // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // The layout's width, never the text's.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString ElidedLabel::shownText() const
{
    // A text with line breaks differs from this result even when it fits, so it counts as elided
    // and its tool tip shows the breaks.
    return fontMetrics().elidedText(oneLine(text()), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(oneLine(text())), fontMetrics().height())
           + QSize(margins.left() + margins.right() + 2 * margin(), margins.top() + margins.bottom() + 2 * margin());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

bool ElidedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && isElided()) {
        QString tip = text();
        // The given tip is added only when it says something else, so the same text is not shown
        // twice.
        if (!toolTip().isEmpty() && toolTip() != tip)
            tip += QStringLiteral("\n\n") + toolTip();
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        // Handled here, so QLabel does not go on to show its own tip.
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    // The alignment is resolved for the layout direction, so left and right swap in a
    // right-to-left layout.
    style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shownText(), foregroundRole());
}
