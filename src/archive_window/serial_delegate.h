#pragma once
// The editor of the serial column: Enter stores what was typed and at once
// opens the next test's serial, so a barcode scanner (which types the code and
// Enter) fills an upload's tests in order without a mouse. The move happens
// inside the Enter key's own event, before the scanner's next characters.

#include <QStyledItemDelegate>

class QAbstractItemView;

class SerialDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SerialDelegate(QAbstractItemView& view);

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    QAbstractItemView& view_;
};
