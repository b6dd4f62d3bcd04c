#include "print/print_preview.h"
#include "ui/screen_fit.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

QPrintPreviewDialog* makePrintPreview(QWidget* parent, PrintPainting paint)
{
    auto* preview = new QPrintPreviewDialog(parent);
    preview->setObjectName(QStringLiteral("printPreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(QStringLiteral("Print preview"));
    resizeWithinScreen(*preview, preview->sizeHint());
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                     [paint = std::move(paint)](QPrinter* printer) { paint(*printer); });
    return preview;
}
