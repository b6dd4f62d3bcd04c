#pragma once
// Paints the lot report's pages on any paged device (a PDF writer, a printer,
// the print preview's printer): text as text and the wiring pictures as the
// inspector paints them, so they stay vector drawings.

#include "report/lot_report.h"

#include <memory>

class QPagedPaintDevice;

// The report painted a page at a time, so that a long one can leave the event
// loop turning between pages and stop after any of them. The painter is begun
// on construction and ended by finish() (or when destroyed).
class LotReportPages {
public:
    LotReportPages(QPagedPaintDevice& device, const zepa::LotReport& report);
    LotReportPages(const LotReportPages&) = delete;
    LotReportPages& operator=(const LotReportPages&) = delete;
    ~LotReportPages();

    int pageCount() const;
    int pagesPainted() const;
    // Every page painted, or the device refused.
    bool atEnd() const;
    // False once at the end, or when the device refuses a new page.
    bool paintNextPage();
    // Ends the painting; false when the device refused any of it.
    bool finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Every page of `report` from the device's current page on; false when the
// device refuses to be painted on or to start a new page.
bool paintLotReport(QPagedPaintDevice& device, const zepa::LotReport& report);
