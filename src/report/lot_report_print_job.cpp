#include "report/lot_report_print_job.h"

#include "files/file_replacement.h"
#include "files/remembered_folder.h"
#include "print/report_printing.h"
#include "report/lot_report_painter.h"
#include "report/lot_report_printing.h"
#include "ui/user_prompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>

LotReportPrintJob* LotReportPrintJob::start(QWidget* dialogParent, std::unique_ptr<QPrinter> printer,
                                            std::shared_ptr<const zepa::LotReport> report)
{
    auto* job = new LotReportPrintJob(dialogParent, std::move(printer), std::move(report));
    job->begin();
    return job;
}

LotReportPrintJob::LotReportPrintJob(QWidget* dialogParent, std::unique_ptr<QPrinter> printer,
                                     std::shared_ptr<const zepa::LotReport> report)
    : QObject(dialogParent), dialogParent_(dialogParent), printer_(std::move(printer)), report_(std::move(report))
{}

LotReportPrintJob::~LotReportPrintJob()
{
    // Gone with its window before the end: a printer gets no part of the report.
    if (!ended_ && pdfPath_.isEmpty() && printer_)
        printer_->abort();
    // Pages before the device they are painted on, the writer before its file;
    // a file never committed is removed with its FileReplacement.
    pages_.reset();
    writer_.reset();
    file_.reset();
    delete progress_;
}

void LotReportPrintJob::begin()
{
    setUpLotReportPrinter(*printer_);
    QPagedPaintDevice* device = printer_.get();
    if (printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty()) {
        pdfPath_ = printer_->outputFileName();
        file_ = std::make_unique<FileReplacement>(pdfPath_);
        if (!file_->open()) {
            end(false, printFailedMessage(PrintFailure{zepa::PrintError::CannotWriteFile, pdfPath_, file_->failure()}));
            return;
        }
        writer_ = makeLotReportPdfWriter(file_->device(), printer_->pageLayout(), printer_->resolution(), *report_);
        device = writer_.get();
    }
    pages_ = std::make_unique<LotReportPages>(*device, *report_);
    if (pages_->atEnd()) {
        paintSlice();   // the device refused: say so
        return;
    }
    progress_ =
        new QProgressDialog(tr("Printing the lot report..."), tr("Cancel"), 0, pages_->pageCount(), dialogParent_);
    progress_->setObjectName(QStringLiteral("lotReportProgress"));
    progress_->setWindowTitle(tr("Lot report"));
    progress_->setMinimumDuration(kProgressDelayMs);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    connect(progress_, &QProgressDialog::canceled, this, [this] { cancelRequested_ = true; });
    progress_->setValue(0);
    step_ = new QTimer(this);
    step_->setInterval(0);
    connect(step_, &QTimer::timeout, this, &LotReportPrintJob::paintSlice);
    step_->start();
}

void LotReportPrintJob::paintSlice()
{
    if (ended_)
        return;
    if (cancelRequested_) {
        end(true);
        return;
    }
    // Pages for about a frame, then back to the event loop: the window paints
    // between slices, and Cancel is seen after the page being painted.
    QElapsedTimer slice;
    slice.start();
    while (pages_->paintNextPage() && slice.elapsed() < kSliceMs) {
    }
    if (progress_)
        progress_->setValue(pages_->pagesPainted());
    if (!pages_->atEnd())
        return;
    const bool painted = pages_->pagesPainted() == pages_->pageCount() && pages_->finish();
    pages_.reset();
    writer_.reset();   // the writer has written the whole file once it is gone
    QString message;
    if (!painted)
        message = printFailedMessage(PrintFailure{zepa::PrintError::DocumentRefused, pdfPath_, {}});
    else if (file_ && !file_->commit())
        message = printFailedMessage(PrintFailure{zepa::PrintError::CannotWriteFile, pdfPath_, file_->failure()});
    else if (file_) {
        rememberFolderOf(pdfPath_);
        message =
            tr("The lot report is saved as %1").arg(QDir::toNativeSeparators(QFileInfo(pdfPath_).absoluteFilePath()));
    }
    end(false, message);
}

void LotReportPrintJob::end(bool cancelled, QString message)
{
    if (ended_)
        return;
    // Stopped before any message: its dialog turns the event loop.
    ended_ = true;
    if (step_)
        step_->stop();
    if (progress_)
        progress_->hide();
    if (cancelled) {
        if (pdfPath_.isEmpty())
            printer_->abort();
        pages_.reset();
        writer_.reset();
        file_.reset();   // the half-written file goes with it
        message = pdfPath_.isEmpty() ? tr("Printing the lot report was cancelled: nothing was sent to the printer.")
                                     : tr("Printing the lot report was cancelled: %1 was not written.")
                                           .arg(QDir::toNativeSeparators(QFileInfo(pdfPath_).absoluteFilePath()));
    }
    if (!message.isEmpty())
        UserPrompts::current().message(dialogParent_, message);
    emit finished();
    deleteLater();
}
