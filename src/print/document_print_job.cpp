#include "print/document_print_job.h"

#include "files/remembered_folder.h"
#include "print/pdf_file_output.h"
#include "ui/user_prompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>

#include <optional>

namespace {

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

}   // namespace

void DocumentPrintJob::start(QWidget* dialogParent, std::unique_ptr<QPrinter> printer, PrintableDocument document,
                             PrintJobTexts texts)
{
    auto* job = new DocumentPrintJob(Mode::Alongside, dialogParent, *printer, std::move(document), std::move(texts));
    job->ownPrinter_ = std::move(printer);
    job->keepsFolder_ = !job->document_.fileName.isEmpty();
    connect(job, &DocumentPrintJob::finished, job, &QObject::deleteLater);
    job->begin();
}

PrintJobEnd DocumentPrintJob::runToEnd(QWidget* dialogParent, QPrinter& printer, PrintableDocument document,
                                       PrintJobTexts texts)
{
    DocumentPrintJob job(Mode::RunToEnd, dialogParent, printer, std::move(document), std::move(texts));
    std::optional<PrintJobEnd> ended;
    QEventLoop loop;
    connect(&job, &DocumentPrintJob::finished, &loop, [&](PrintJobEnd how) {
        ended = how;
        loop.quit();
    });
    connect(&job, &DocumentPrintJob::progressShown, &loop, &QEventLoop::quit);
    job.begin();
    // Nothing may close the caller's windows under the painting: user input
    // waits until the progress bar is up, and that bar then holds every other window.
    if (!ended && !job.progressShown_)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!ended)
        loop.exec();
    return *ended;
}

DocumentPrintJob::DocumentPrintJob(Mode mode, QWidget* dialogParent, QPrinter& printer, PrintableDocument document,
                                   PrintJobTexts texts)
    : QObject(mode == Mode::Alongside ? dialogParent : nullptr), dialogParent_(dialogParent), printer_(printer),
      document_(std::move(document)), texts_(std::move(texts)), mode_(mode)
{}

DocumentPrintJob::~DocumentPrintJob()
{
    // Gone with its window before the end: a printer gets no part of the document.
    if (!ended_ && !pdf_ && !paintsPreview(printer_))
        printer_.abort();
    // The painting before the device it is painted on; a PDF file never put
    // in place is removed with its output.
    painting_.reset();
    pdf_.reset();
    delete progress_;
}

void DocumentPrintJob::begin()
{
    document_.setUpPrinter(printer_);
    QPagedPaintDevice* device = &printer_;
    const QString pdf = pdfFileOf(printer_);
    if (!pdf.isEmpty()) {
        pdf_ = std::make_unique<PdfFileOutput>(
            pdf, PdfFileSettings{printer_.pageLayout(), printer_.resolution(), printer_.creator()}, document_.pdfTitle);
        if (std::optional<PrintFailure> failure = pdf_->open()) {
            pdf_.reset();
            end(PrintJobEnd::Failed, printFailedMessage(*failure));
            return;
        }
        device = &pdf_->device();
    }
    painting_ = document_.startPainting(*device, copiesToDraw(printer_));
    showProgress();
    step_ = new QTimer(this);
    step_->setInterval(0);
    connect(step_, &QTimer::timeout, this, &DocumentPrintJob::paintSlice);
    step_->start();
}

void DocumentPrintJob::showProgress()
{
    progress_ = new QProgressDialog(texts_.printing, tr("Cancel"), 0, painting_->pageCount(), dialogParent_);
    progress_->setObjectName(QStringLiteral("printProgress"));
    progress_->setWindowTitle(texts_.title);
    if (mode_ == Mode::RunToEnd)
        progress_->setWindowModality(Qt::ApplicationModal);
    progress_->setMinimumDuration(kProgressDelayMs);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    connect(progress_, &QProgressDialog::canceled, this, [this] { cancelRequested_ = true; });
    progress_->setValue(0);
}

void DocumentPrintJob::paintSlice()
{
    if (ended_)
        return;
    if (cancelRequested_) {
        end(PrintJobEnd::Cancelled);
        return;
    }
    // Pages for about a frame, then back to the event loop: the window paints
    // between slices, and Cancel is seen after the page being painted.
    QElapsedTimer slice;
    slice.start();
    do {
        if (!painting_->paintNextPage()) {
            conclude();
            return;
        }
        ++pagesPainted_;
    } while (slice.elapsed() < kSliceMs);
    if (!progress_)
        return;
    // Last: a bar that holds the other windows serves the events here.
    progress_->setValue(pagesPainted_);
    if (!progressShown_ && progress_ && progress_->isVisible()) {
        progressShown_ = true;
        emit progressShown();
    }
}

void DocumentPrintJob::conclude()
{
    const std::optional<zepa::PrintError> painted = painting_->finish();
    painting_.reset();
    std::optional<PrintFailure> failure;
    if (pdf_)
        failure = pdf_->commit(painted);
    else if (painted)
        failure = PrintFailure{*painted, {}, {}};
    if (failure) {
        end(PrintJobEnd::Failed, printFailedMessage(*failure));
        return;
    }
    QString message;
    if (pdf_) {
        if (keepsFolder_)
            rememberFolderOf(pdf_->path());
        if (!texts_.saved.isEmpty())
            message = texts_.saved.arg(shownPath(pdf_->path()));
    }
    end(PrintJobEnd::Printed, message);
}

void DocumentPrintJob::end(PrintJobEnd how, const QString& message)
{
    if (ended_)
        return;
    // Stopped before any message: its dialog turns the event loop.
    ended_ = true;
    if (step_)
        step_->stop();
    if (progress_)
        progress_->hide();
    QString said = message;
    if (how == PrintJobEnd::Cancelled) {
        if (!pdf_ && !paintsPreview(printer_))
            printer_.abort();
        painting_.reset();
        const QString file = pdf_ ? pdf_->path() : QString();
        pdf_.reset();   // the half-written file goes with it
        said = file.isEmpty()                   ? texts_.cancelledPrinting
               : texts_.cancelledFile.isEmpty() ? QString()
                                                : texts_.cancelledFile.arg(shownPath(file));
    }
    if (!said.isEmpty())
        UserPrompts::current().message(dialogParent_, said);
    emit finished(how);
}
