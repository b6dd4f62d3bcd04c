#include "ui/print_dialog_setup.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>

namespace {

// A path's completion list stays open while one types; Return in it only
// closed the list, so the first Return did nothing and the second printed.
// Return with no suggestion chosen now does what it does without the list.
class ReturnPassesTheList final : public QObject {
public:
    ReturnPassesTheList(QAbstractItemView& list, QDialog& dialog) : QObject(&list), list_(list), dialog_(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &list_ || event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || list_.currentIndex().isValid())
            return false;
        list_.hide();
        for (QPushButton* button : dialog_.findChildren<QPushButton*>())
            if (button->isDefault() && button->isEnabled()) {
                button->click();
                return true;
            }
        return false;
    }

private:
    QAbstractItemView& list_;
    QDialog& dialog_;
};

}   // namespace

void setUpPrintDialog(QPrintDialog& dialog)
{
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
        if (QCompleter* completer = field->completer()) {
            // Made here, so that this filter, installed after the completer's own, sees a key first.
            QAbstractItemView* list = completer->popup();
            list->installEventFilter(new ReturnPassesTheList(*list, dialog));
        }
    }
}
