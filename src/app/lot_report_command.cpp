/*
 * Carries a lot report from request to dialog. The request keeps the parent and the preview
 * choice, then hands the archive one function that reads and one that takes the answer; the latter
 * shows the error or passes the report to present.
 */
#include "app/lot_report_command.h"

#include "print/print_preview.h"
#include "report/lot_report_printing.h"
#include "report/lot_report_reading.h"
#include "ui/user_prompts.h"

#include <QDateTime>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

LotReportCommand::LotReportCommand(BackgroundArchive& archive, QObject* parent) : QObject(parent), archive_(archive) {}

void LotReportCommand::request(QWidget* dialogParent, const QString& lot, bool preview)
{
    // A QPointer, so it turns null if the window is destroyed before the answer comes.
    dialogParent_ = dialogParent;
    preview_ = preview;
    // An earlier answer must not arrive now: it would use the parent and preview choice just
    // stored for this request.
    delete asker_;
    asker_ = new QObject(this);
    TestSelection selection;
    selection.lot = lot.toStdString();
    // A lot of ten thousand tests takes longer than a frame to inspect again:
    // it is made where it is read.
    archive_.ask(
        asker_,
        [selection](ResultsArchive& archive) {
            LotReportReading reading = readLotReport(archive, selection, QDateTime::currentSecsSinceEpoch());
            return ArchiveAnswer<zepa::LotReport>{reading.error, std::move(reading.report)};
        },
        [this](const ArchiveAnswer<zepa::LotReport>& report) {
            if (report.error)
                UserPrompts::current().message(dialogParent_,
                                               archiveErrorText(report.error, archive_.choice().location));
            else
                present(report.value);
        });
}

void LotReportCommand::present(const zepa::LotReport& report)
{
    emit reportReady();
    if (preview_) {
        QPrintPreviewDialog* preview = makePrintPreview(
            dialogParent_, lotReportDocument(std::make_shared<const zepa::LotReport>(report)), lotReportTexts());
        // Returns at once, so the document shares ownership of a copy of the report, which
        // outlives this call.
        preview->open();
        return;
    }
    printLotReportWithDialog(dialogParent_, std::make_shared<const zepa::LotReport>(report));
}
