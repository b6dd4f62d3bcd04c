#pragma once
// A one-line label that never cuts a word: given forms of one text, longest
// first, it shows the longest that fits its width, or the last one ended at a
// word with "…", and keeps the first, whole, in its tool tip. text() stays the
// whole text, so whoever reads the label reads all of it.

#include <QLabel>
#include <QStringList>

class FittedLabel final : public QLabel {
public:
    explicit FittedLabel(QWidget* parent = nullptr);

    // `forms` from the whole text to the shortest; empty clears the label.
    void setForms(const QStringList& forms);
    // What the label shows at its present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString fitted(int width) const;

    QStringList forms_;
};
