#pragma once
// A one-line message that never widens its window, however long the message:
// it takes the width the layout leaves it, shows as much of its text as fits
// on one line (cut with "..."), and when cut shows the whole text, and the tip
// it was given, as its tool tip. text() stays the whole text.

#include <QLabel>

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as shown: on one line, cut to the width it has.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
