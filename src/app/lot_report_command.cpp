#include "app/lot_report_command.h"

#include "print/print_preview.h"
#include "report/lot_report_printing.h"
#include "report/lot_report_reading.h"
#include "ui/user_prompts.h"

#include <QDateTime>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QThread>

#include <memory>

LotReportCommand::LotReportCommand(BackgroundArchive& archive, QObject* parent) : QObject(parent), archive_(archive)
{
    connect(&archive_, &BackgroundArchive::testsRead, this, &LotReportCommand::takeTests);
}

void LotReportCommand::request(QWidget* dialogParent, const QString& lot, bool preview)
{
    dialogParent_ = dialogParent;
    lot_ = lot;
    preview_ = preview;
    ticket_ = archive_.newTicket();
    TestSelection selection;
    selection.lot = lot.toStdString();
    archive_.requestTests(ticket_, selection);
}

void LotReportCommand::takeTests(const ArchiveTests& tests)
{
    if (tests.ticket != ticket_ || ticket_ == 0)
        return;
    ticket_ = 0;
    if (!tests.error.isEmpty()) {
        UserPrompts::current().message(dialogParent_, tests.error);
        return;
    }
    // A lot of ten thousand tests takes longer than a frame to inspect again.
    auto report = std::make_shared<zepa::LotReport>();
    QThread* worker = QThread::create([report, lot = lot_.toStdString(), stored = tests.tests]() mutable {
        *report = lotReportOf(std::move(lot), std::move(stored), QDateTime::currentSecsSinceEpoch());
    });
    connect(worker, &QThread::finished, this, [this, report, worker] {
        worker->deleteLater();
        present(*report);
    });
    worker->start();
}

void LotReportCommand::present(const zepa::LotReport& report)
{
    emit reportReady();
    if (preview_) {
        QPrintPreviewDialog* preview = makePrintPreview(
            dialogParent_, lotReportDocument(std::make_shared<const zepa::LotReport>(report)), lotReportTexts());
        preview->open();
        return;
    }
    printLotReportWithDialog(dialogParent_, std::make_shared<const zepa::LotReport>(report));
}
