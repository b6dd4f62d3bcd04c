#include "print/print_preview.h"
#include "ui/screen_fit.h"

#include <QEvent>
#include <QGraphicsView>
#include <QMetaObject>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <vector>

namespace {

// The preview drops the pictures of its pages as soon as their painting
// starts and takes the new ones only once paintRequested returns: in between,
// while the event loop turns between the pages, its view must not paint.
class HeldPagesView final : public QObject {
public:
    explicit HeldPagesView(QPrintPreviewDialog& preview)
    {
        for (QGraphicsView* view : preview.findChildren<QGraphicsView*>()) {
            view->viewport()->installEventFilter(this);
            viewports_.emplace_back(view->viewport());
        }
    }
    ~HeldPagesView() override
    {
        for (const QPointer<QWidget>& viewport : viewports_)
            if (viewport)
                viewport->update();
    }
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Paint; }

private:
    std::vector<QPointer<QWidget>> viewports_;
};

}   // namespace

QPrintPreviewDialog* makePrintPreview(QWidget* parent, PrintableDocument document, PrintJobTexts texts)
{
    auto* preview = new QPrintPreviewDialog(parent);
    preview->setObjectName(QStringLiteral("printPreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(QStringLiteral("Print preview"));
    resizeWithinScreen(*preview, preview->sizeHint());
    texts.saved.clear();
    QObject::connect(
        preview, &QPrintPreviewDialog::paintRequested, preview,
        [preview, parent, document = std::move(document), texts = std::move(texts)](QPrinter* printer) {
            if (!paintsPreview(*printer)) {
                DocumentPrintJob::runToEnd(parent, *printer, document, texts);
                return;
            }
            // Painting the preview's pages is not yet printing: no
            // word about a cancelled print, and no half a preview.
            const HeldPagesView held(*preview);
            const PrintJobTexts previewing{texts.title, QObject::tr("Preparing the print preview..."), {}, {}, {}};
            if (DocumentPrintJob::runToEnd(parent, *printer, document, previewing) == PrintJobEnd::Cancelled)
                QMetaObject::invokeMethod(preview, &QWidget::close, Qt::QueuedConnection);
        });
    return preview;
}
