#pragma once
// Qt's print preview for any of the program's reports. Its pages are painted by
// the same function that prints, onto the preview's own printer, and Print in
// the preview paints them once more on the printer (or PDF file) chosen there:
// what the preview shows is what is printed.

#include <functional>

class QPrintPreviewDialog;
class QPrinter;
class QWidget;

using PrintPainting = std::function<void(QPrinter& printer)>;

// The preview over `parent`, deleted when closed; show it with open().
QPrintPreviewDialog* makePrintPreview(QWidget* parent, PrintPainting paint);
