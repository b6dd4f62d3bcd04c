/*
 * Picks, for the width at hand, the first of several wordings that fits, and otherwise shortens
 * the last one word by word. Painting and the shown text go through the same choice with the same
 * inner width, so they agree. Nothing is cached, so a resize needs no bookkeeping.
 */
#include "ui/fitted_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

}   // namespace

FittedLabel::FittedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void FittedLabel::setForms(const QStringList& forms)
{
    forms_ = forms;
    setText(forms.value(0));
    setToolTip(forms.value(0));
    // The shorter forms can change while the first stays the same, so the repaint is asked for
    // explicitly.
    update();
}

QString FittedLabel::fitted(int width) const
{
    const QFontMetrics metrics(font());
    // The first fit is the longest only because the forms come longest first; the order is not
    // checked.
    for (const QString& form : forms_) {
        if (metrics.horizontalAdvance(form) <= width)
            return form;
    }
    if (forms_.isEmpty())
        return {};
    // Whole words of the shortest form, as many as fit before the ellipsis.
    QStringList words = forms_.back().split(QLatin1Char(' '));
    while (!words.isEmpty()) {
        words.removeLast();
        const QString text = words.join(QLatin1Char(' ')) + kEllipsis;
        // With no words left the result is empty, never a lone ellipsis.
        if (words.isEmpty() || metrics.horizontalAdvance(text) <= width)
            return words.isEmpty() ? QString() : text;
    }
    return {};
}

QString FittedLabel::shownText() const
{
    return fitted(contentsRect().width() - 2 * margin());
}

QSize FittedLabel::minimumSizeHint() const
{
    // Room for the shortest form's first word: narrower shows nothing.
    const QString first = forms_.isEmpty() ? QString() : forms_.back().section(QLatin1Char(' '), 0, 0) + kEllipsis;
    const QSize hint = QLabel::minimumSizeHint();
    const int width = QFontMetrics(font()).horizontalAdvance(first) + 2 * margin() + contentsMargins().left()
                      + contentsMargins().right();
    // The smaller width wins, so a short text does not demand more room than QLabel itself would
    // ask for.
    return {std::min(hint.width(), width), hint.height()};
}

void FittedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), fitted(area.width()),
                          foregroundRole());
}
