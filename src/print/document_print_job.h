#pragma once
// A document printed a few pages per turn of the event loop, so that the
// window keeps painting through a print of hundreds of pages: a progress bar
// with Cancel comes up when it takes longer than half a second, and Cancel
// stops after the page being painted. A PDF file is written beside its target
// and put in place only when whole, so a cancelled one leaves no file behind;
// a printer gets nothing of a cancelled job.

#include "print/document_printer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class PdfFileOutput;
class QPrinter;
class QProgressDialog;
class QTimer;
class QWidget;

// How a print job speaks to the user; an empty text is not said.
struct PrintJobTexts {
    QString title;               // the progress window's
    QString printing;            // the progress bar's label
    QString saved;               // once a PDF file is written; %1 is the file
    QString cancelledPrinting;   // after Cancel on a printer
    QString cancelledFile;       // after Cancel on a PDF file; %1 is the file
};

enum class PrintJobEnd { Printed, Failed, Cancelled };

class DocumentPrintJob : public QObject {
    Q_OBJECT
public:
    // Prints `document` on `printer` as a print dialog set it up; its messages
    // and its progress go over `dialogParent`, with which it is gone. The job
    // deletes itself once done. When the document offers a file name, the
    // folder its PDF file went to is kept for the next dialog.
    static void start(QWidget* dialogParent, std::unique_ptr<QPrinter> printer, PrintableDocument document,
                      PrintJobTexts texts);
    // The same, on a printer it does not own, run to its end before it
    // returns, for a caller that must have every page painted by then (the
    // print preview). The event loop turns between the pages; user input waits
    // until the progress bar shows, which then holds every other window.
    static PrintJobEnd runToEnd(QWidget* dialogParent, QPrinter& printer, PrintableDocument document,
                                PrintJobTexts texts);
    ~DocumentPrintJob() override;

    // How long a print may take before the progress bar shows.
    static constexpr int kProgressDelayMs = 500;
    // How long the window's thread paints pages before it turns the event loop again.
    static constexpr int kSliceMs = 15;

signals:
    // Once the last page is out, the print failed, or Cancel stopped it.
    void finished(PrintJobEnd end);
    // The progress bar came up.
    void progressShown();

private:
    // A job of runToEnd() holds the other windows while its progress bar is up.
    enum class Mode { Alongside, RunToEnd };
    DocumentPrintJob(Mode mode, QWidget* dialogParent, QPrinter& printer, PrintableDocument document,
                     PrintJobTexts texts);
    void begin();
    void showProgress();
    void paintSlice();
    // The painting ended: the file put in place, or what failed.
    void conclude();
    // Says how it went (`message`, or that it was cancelled) and emits finished().
    void end(PrintJobEnd how, const QString& message = {});

    QPointer<QWidget> dialogParent_;
    std::unique_ptr<QPrinter> ownPrinter_;
    QPrinter& printer_;
    PrintableDocument document_;
    PrintJobTexts texts_;
    Mode mode_;
    bool keepsFolder_ = false;
    std::unique_ptr<PdfFileOutput> pdf_;   // none: the printer itself
    std::unique_ptr<zepa::PagePainting> painting_;
    int pagesPainted_ = 0;
    QPointer<QProgressDialog> progress_;
    QTimer* step_ = nullptr;
    bool progressShown_ = false;
    bool cancelRequested_ = false;
    bool ended_ = false;
};
