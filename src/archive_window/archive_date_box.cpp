/*
 * Gives a line edit that takes a day in two spellings and signals it when it becomes a different
 * day. The validator and date() both read the text through dayOf, so what counts as a day is
 * decided in one place. Typed, set and picked days all end in textChanged, where the day is
 * compared with last_.
 */
#include "archive_window/archive_date_box.h"

#include "archive/archive_arguments.h"

#include <QAction>
#include <QCalendarWidget>
#include <QStyle>
#include <QValidator>

namespace {

std::optional<QDate> dayOf(const QString& text)
{
    const std::optional<zepa::ArchiveDate> date = zepa::parseArchiveDate(text.trimmed().toStdString());
    // Text that parses as more than a bare date is refused as well.
    if (!date || !date->dateOnly)
        return std::nullopt;
    return QDate(date->year, date->month, date->day);
}

// Lets through what can still become a day: digits, and dashes where a dashed day has them.
class DayValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        const QString text = input.trimmed();
        if (dayOf(text))
            return Acceptable;
        if (text.size() > 10)
            return Invalid;
        // The fifth character decides the form: "2026-1" is a dashed day under way, "20261" a
        // compact one.
        const bool dashed = text.size() > 4 && text[4] == QLatin1Char('-');
        for (int i = 0; i < text.size(); ++i) {
            const bool dashHere = dashed && (i == 4 || i == 7);
            if (dashHere ? text[i] != QLatin1Char('-') : !text[i].isDigit())
                return Invalid;
        }
        // Eight digits fill a compact day, so a ninth is refused. Eight digits that make no day
        // stay Intermediate, so they can still be corrected.
        return !dashed && text.size() > 8 ? Invalid : Intermediate;
    }
};

}   // namespace

ArchiveDateBox::ArchiveDateBox(const QDate& day, QWidget* parent) : QLineEdit(parent), last_(day)
{
    setValidator(new DayValidator(this));
    setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    // Comes before textChanged is connected, so the starting day is not signalled.
    setDate(day);
    QAction* pick = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("calendar"));
    pick->setToolTip(tr("Pick the day from a calendar"));
    connect(pick, &QAction::triggered, this, &ArchiveDateBox::showCalendar);
    connect(this, &QLineEdit::textChanged, this, [this] {
        const std::optional<QDate> day = date();
        if (day && *day != last_) {
            last_ = *day;
            emit dateChanged(*day);
        }
    });
    // A compact day reads back in the form the window shows every day.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // The rewrite fires textChanged again, but the day equals last_, so dateChanged is not
        // repeated.
        if (const std::optional<QDate> day = date())
            setText(day->toString(Qt::ISODate));
    });
}

std::optional<QDate> ArchiveDateBox::date() const
{
    return dayOf(text());
}

void ArchiveDateBox::setDate(const QDate& day)
{
    setText(day.toString(Qt::ISODate));
}

void ArchiveDateBox::showCalendar()
{
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setObjectName(QStringLiteral("calendarPopup"));
        calendar_->setWindowFlags(Qt::Popup);
        const auto take = [this](const QDate& day) {
            setDate(day);
            calendar_->hide();
            setFocus();
        };
        connect(calendar_, &QCalendarWidget::clicked, this, take);
        connect(calendar_, &QCalendarWidget::activated, this, take);
    }
    // Half-typed text leaves the calendar's earlier selection in place.
    if (const std::optional<QDate> day = date())
        calendar_->setSelectedDate(*day);
    calendar_->adjustSize();
    // A popup is placed in screen coordinates, here at the box's lower left corner.
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus();
}
