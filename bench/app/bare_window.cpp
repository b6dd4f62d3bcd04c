// The yardstick for the program's start-up: what any Qt Widgets program pays to
// show the same main window. A dialog of the main window's client size, in the
// program's font, holding the result list's empty eight-column table (headers,
// widths, grid, 20-pixel rows) where the main window has it, closed as soon as
// it is first painted, as ZEPA_EXIT_WHEN_SHOWN closes zepa. Nothing else: no
// tool bar, icons, path row, status bar, single-instance lock or serial port.

#include "app/main_window_layout.h"
#include "ui/dialog_units.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>

namespace {

// Closes the window at its first paint, the moment it is shown.
class CloseWhenShown final : public QObject {
public:
    explicit CloseWhenShown(QDialog& window) : window_(window) { window_.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint) {
            window_.removeEventFilter(this);
            QMetaObject::invokeMethod(&window_, &QDialog::reject, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QDialog& window_;
};

}   // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setFont(dialogFont());

    QDialog window;
    window.setWindowTitle(QStringLiteral("yardstick"));
    window.setMinimumSize(zepa::kMinimumClientWidth, zepa::kMinimumClientHeight);
    window.resize(DialogUnits(window.font()).size(480, 300).expandedTo(window.minimumSize()));

    auto* table = new QTableWidget(0, 8, &window);
    table->setHorizontalHeaderLabels({QStringLiteral("ID "), QStringLiteral("Pin"), QStringLiteral("Pin State"),
                                      QStringLiteral("Pin State"), QStringLiteral("Pin State"),
                                      QStringLiteral("Pin State"), QStringLiteral("Pin State"),
                                      QStringLiteral("Pin State")});
    table->setFont(resultCellFont());
    table->horizontalHeader()->setFont(dialogFont());
    table->setShowGrid(true);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int widths[] = {45, 50, 360, 360, 360, 360, 360, 360};
    for (int column = 0; column < 8; ++column)
        table->setColumnWidth(column, widths[column]);
    const zepa::WidgetRect list = zepa::mainWindowLayout(window.width(), window.height()).resultList;
    table->setGeometry(list.x, list.y, list.width, list.height);

    CloseWhenShown closer(window);
    window.exec();
    return 0;
}
