#pragma once
// Paints the lot report's pages on any paged device (a PDF writer, a printer,
// the print preview's printer): text as text and the wiring pictures as the
// inspector paints them, so they stay vector drawings.

#include "report/lot_report.h"

class QPagedPaintDevice;

// Every page of `report` from the device's current page on; false when the
// device refuses to be painted on or to start a new page.
bool paintLotReport(QPagedPaintDevice& device, const zepa::LotReport& report);
