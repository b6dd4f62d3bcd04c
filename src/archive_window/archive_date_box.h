#pragma once
// A day typed as 2026-12-18 or 20261218 (a box that edits section by section
// takes only one of them), with a calendar to pick it from instead.

#include <QDate>
#include <QLineEdit>

#include <optional>

class QCalendarWidget;

class ArchiveDateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit ArchiveDateBox(const QDate& day, QWidget* parent = nullptr);

    // The day typed, or nullopt while the text is not (yet) a day.
    std::optional<QDate> date() const;
    void setDate(const QDate& day);

signals:
    // The text became a day, another than before.
    void dateChanged(const QDate& day);

private:
    void showCalendar();

    QDate last_;
    QCalendarWidget* calendar_ = nullptr;
};
