#include "ui/frozen_columns.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableView>

namespace {

// The frozen headings: their last one ("Pin") is no end of the list's headings,
// so it gets the rule that ends every other heading. Styles leave it off the
// last one, and "Pin" then ran on into the scrolled heading beside it.
class FrozenHeadings final : public QHeaderView {
public:
    explicit FrozenHeadings(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true);   // as a table view's own headings are
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (option->position == QStyleOptionHeader::End)
            option->position = QStyleOptionHeader::Middle;
        else if (option->position == QStyleOptionHeader::OnlyOneSection)
            option->position = QStyleOptionHeader::Beginning;
    }
};

}   // namespace

FrozenColumns::FrozenColumns(QTableView& table, int columns)
    : QObject(&table), table_(table), overlay_(new QTableView(&table)), columns_(columns)
{
    overlay_->setObjectName(QStringLiteral("frozenColumns"));
    overlay_->setHorizontalHeader(new FrozenHeadings(overlay_));
    overlay_->setModel(table.model());
    overlay_->setSelectionModel(table.selectionModel());
    overlay_->setFocusPolicy(Qt::NoFocus);   // the keys stay with the table
    overlay_->setFrameShape(QFrame::NoFrame);
    overlay_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    overlay_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    overlay_->setVerticalScrollMode(table.verticalScrollMode());
    // Pixel by pixel, so no column is half hidden under the overlay for long.
    table.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    copyLook();

    // Above the table's cells, below its scroll bars.
    table.viewport()->stackUnder(overlay_);
    overlay_->show();

    connect(overlay_->verticalScrollBar(), &QScrollBar::valueChanged, table.verticalScrollBar(), &QScrollBar::setValue);
    connect(table.verticalScrollBar(), &QScrollBar::valueChanged, overlay_->verticalScrollBar(), &QScrollBar::setValue);
    // New rows reach the overlay's scroll range later than the table's.
    connect(overlay_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { overlay_->verticalScrollBar()->setValue(table_.verticalScrollBar()->value()); });
    connect(table.horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column < columns_) {
            overlay_->setColumnWidth(column, size);
            placeOverlay();
        }
    });
    connect(table.verticalHeader(), &QHeaderView::sectionResized, overlay_,
            [this](int row, int, int size) { overlay_->setRowHeight(row, size); });
    // What the table answers for its cells, it answers for the frozen ones too.
    connect(overlay_, &QAbstractItemView::clicked, &table, &QAbstractItemView::clicked);
    connect(overlay_, &QAbstractItemView::doubleClicked, &table, &QAbstractItemView::doubleClicked);
    connect(overlay_, &QAbstractItemView::activated, &table, &QAbstractItemView::activated);
    connect(overlay_, &QAbstractItemView::pressed, &table, &QAbstractItemView::pressed);

    table.installEventFilter(this);
    overlay_->viewport()->installEventFilter(this);
    placeOverlay();
}

void FrozenColumns::copyLook()
{
    overlay_->setFont(table_.font());
    overlay_->setShowGrid(table_.showGrid());
    overlay_->setGridStyle(table_.gridStyle());
    overlay_->setWordWrap(table_.wordWrap());
    overlay_->setEditTriggers(table_.editTriggers());
    overlay_->setSelectionBehavior(table_.selectionBehavior());
    overlay_->setSelectionMode(table_.selectionMode());
    overlay_->setTextElideMode(table_.textElideMode());
    overlay_->verticalHeader()->setVisible(table_.verticalHeader()->isVisible());
    overlay_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    overlay_->verticalHeader()->setMinimumSectionSize(table_.verticalHeader()->minimumSectionSize());
    overlay_->verticalHeader()->setDefaultSectionSize(table_.verticalHeader()->defaultSectionSize());
    QHeaderView* header = overlay_->horizontalHeader();
    header->setFont(table_.horizontalHeader()->font());
    header->setDefaultAlignment(table_.horizontalHeader()->defaultAlignment());
    header->setHighlightSections(table_.horizontalHeader()->highlightSections());
    header->setSectionResizeMode(QHeaderView::Fixed);   // widths follow the table's
    const int columnCount = table_.model()->columnCount();
    for (int column = 0; column < columnCount; ++column) {
        overlay_->setColumnHidden(column, column >= columns_);
        if (column < columns_)
            overlay_->setColumnWidth(column, table_.columnWidth(column));
    }
    placeOverlay();
}

void FrozenColumns::setOverlayDelegate(QAbstractItemDelegate* delegate)
{
    overlay_->setItemDelegate(delegate);
}

void FrozenColumns::updateCells()
{
    overlay_->viewport()->update();
}

void FrozenColumns::placeOverlay()
{
    int width = 0;
    for (int column = 0; column < columns_; ++column)
        width += table_.columnWidth(column);
    const int x = table_.frameWidth() + (table_.verticalHeader()->isVisible() ? table_.verticalHeader()->width() : 0);
    const int headerHeight = table_.horizontalHeader()->isVisible() ? table_.horizontalHeader()->height() : 0;
    overlay_->horizontalHeader()->setFixedHeight(headerHeight);
    overlay_->horizontalHeader()->setVisible(table_.horizontalHeader()->isVisible());
    overlay_->setGeometry(x, table_.frameWidth(), width, table_.viewport()->height() + headerHeight);
}

bool FrozenColumns::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &table_
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        placeOverlay();
    if (watched == overlay_->viewport() && event->type() == QEvent::ContextMenu) {
        // Asked of the table at the same place: its menu, its row.
        auto* menu = static_cast<QContextMenuEvent*>(event);
        const QPoint at = table_.viewport()->mapFrom(&table_, overlay_->viewport()->mapTo(&table_, menu->pos()));
        QContextMenuEvent forwarded(menu->reason(), at, menu->globalPos(), menu->modifiers());
        QCoreApplication::sendEvent(table_.viewport(), &forwarded);
        return true;
    }
    return false;
}
