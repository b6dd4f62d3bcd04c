#pragma once
// The lot report printed a few pages per turn of the event loop, so that the window
// keeps painting through a report of hundreds of pages: a progress bar with
// Cancel comes up when it takes longer than half a second, and Cancel stops
// after the page being painted. A PDF file is written beside its target and
// put in place only when whole, so a cancelled one leaves no file behind.

#include "report/lot_report.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class FileReplacement;
class LotReportPages;
class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;
class QProgressDialog;
class QTimer;
class QWidget;

class LotReportPrintJob : public QObject {
    Q_OBJECT
public:
    // Prints `report` on `printer` as a print dialog set it up; its messages
    // and its progress go over `dialogParent`. The job deletes itself once done.
    static LotReportPrintJob* start(QWidget* dialogParent, std::unique_ptr<QPrinter> printer,
                                    std::shared_ptr<const zepa::LotReport> report);
    ~LotReportPrintJob() override;

    // How long the report may take before the progress bar shows.
    static constexpr int kProgressDelayMs = 500;
    // How long the window's thread paints pages before it turns the event loop again.
    static constexpr int kSliceMs = 15;

signals:
    // Once the last page is out, the print failed, or Cancel stopped it.
    void finished();

private:
    LotReportPrintJob(QWidget* dialogParent, std::unique_ptr<QPrinter> printer,
                      std::shared_ptr<const zepa::LotReport> report);
    void begin();
    void paintSlice();
    // Says how it went (`message`, or that it was cancelled) and deletes the job.
    void end(bool cancelled, QString message = {});

    QPointer<QWidget> dialogParent_;
    std::unique_ptr<QPrinter> printer_;
    std::shared_ptr<const zepa::LotReport> report_;
    QString pdfPath_;   // empty: the printer itself
    std::unique_ptr<FileReplacement> file_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<LotReportPages> pages_;
    QPointer<QProgressDialog> progress_;
    QTimer* step_ = nullptr;
    bool cancelRequested_ = false;
    bool ended_ = false;
};
