#pragma once
// Qt's print preview for any of the program's documents. Its pages are painted
// by the document printer onto the preview's own printer, and Print in the
// preview paints them once more on the printer (or PDF file) chosen there:
// what the preview shows is what is printed. A long document shows a progress
// bar with Cancel while its pages are painted; Cancel closes the preview.

#include "print/document_print_job.h"

class QPrintPreviewDialog;
class QWidget;

// The preview over `parent`, deleted when closed; show it with open(). Print in
// it speaks with `texts`, but a written file goes unannounced, as in the
// preview's own dialogs.
QPrintPreviewDialog* makePrintPreview(QWidget* parent, PrintableDocument document, PrintJobTexts texts);
