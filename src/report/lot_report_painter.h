#pragma once
// Paints the lot report's pages on any paged device (a PDF writer, a printer,
// the print preview's printer): text as text and the wiring pictures as the
// inspector paints them, so they stay vector drawings.

#include "print/page_painting.h"
#include "report/lot_report.h"

#include <memory>

class QPagedPaintDevice;

// The report painted a page at a time, so that a long one can leave the event
// loop turning between pages and stop after any of them. The painter is begun
// on construction and ended by finish() (or when destroyed).
class LotReportPages final : public zepa::PagePainting {
public:
    LotReportPages(QPagedPaintDevice& device, std::shared_ptr<const zepa::LotReport> report);
    LotReportPages(const LotReportPages&) = delete;
    LotReportPages& operator=(const LotReportPages&) = delete;
    ~LotReportPages() override;

    int pageCount() const override;
    // False once at the end, or when the device refuses a new page.
    bool paintNextPage() override;
    std::optional<zepa::PrintError> finish() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};
