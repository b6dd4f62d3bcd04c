// The Print command: the main window's results as a paged report.

#include "app/zepa_dlg.h"
#include "print/print_preview.h"
#include "print/printed_report.h"
#include "print/report_printing.h"
#include "results/clock.h"
#include "ui/user_prompts.h"

#include <QAction>
#include <QMenu>
#include <QPrintPreviewDialog>

void CZepaDlg::onPrint()
{
    const int count = resultSet_.count;
    if (count == 0) {
        UserPrompts::current().message(this, QString::fromLatin1(zepa::kNoDataToPrintMessage));
        return;
    }
    // The print says how it went: nothing after a cancelled dialog, and a
    // printer that refuses the job (none installed, a file that cannot be
    // written) does not pass for printed.
    printReportWithDialog(this, resultTable(), count, zepa::nowSeconds);
}

void CZepaDlg::onPrintPreview()
{
    const int count = resultSet_.count;
    if (count == 0) {
        UserPrompts::current().message(this, QString::fromLatin1(zepa::kNoDataToPrintMessage));
        return;
    }
    // The preview keeps its own copy: the list may change while it is open.
    QPrintPreviewDialog* preview = makePrintPreview(
        this, printedReportDocument(std::make_shared<const zepa::ResultTable>(resultTable()), count, zepa::nowSeconds),
        printedReportTexts());
    preview->open();
}

// Print preview sits beside Print without a button of its own: Ctrl+Shift+P,
// and the Print button's context menu.
void CZepaDlg::setUpPrintPreview(QWidget& printButton, QAction& printAction)
{
    auto* previewAction = new QAction(QStringLiteral("Print Pre&view..."), this);
    previewAction->setObjectName(QStringLiteral("printPreviewAction"));
    previewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    previewAction->setShortcutContext(Qt::WindowShortcut);
    connect(previewAction, &QAction::triggered, this, &CZepaDlg::onPrintPreview);
    addAction(previewAction);
    printButton.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&printButton, &QWidget::customContextMenuRequested, this,
            [this, &printButton, &printAction, previewAction](const QPoint& at) {
                QMenu menu(this);
                menu.addAction(&printAction);
                menu.addAction(previewAction);
                menu.exec(printButton.mapToGlobal(at));
            });
}
