/*
 * Supplies the tool bar's extension icon from Qt's built-in PNG files and leaves the other icons
 * to the base style. The reader is told the format, so no image plugin is tried.
 */
#include "app/zepa_style.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QStyleOption>

namespace {

// Qt's own pictures of the tool bar's extension button, in its resources.
QIcon toolBarExtensionIcon(bool rightToLeft)
{
    const QString stem = QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-")
                         + (rightToLeft ? QStringLiteral("rtl-") : QString());
    QIcon icon;
    for (const char* size : {"8", "16", "32"}) {
        QImageReader reader(stem + QLatin1String(size) + QStringLiteral(".png"), "png");
        // Without this the reader could still probe other formats despite the "png" given above.
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}   // namespace

QIcon ZepaStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (icon == SP_ToolBarHorizontalExtensionButton) {
        // A caller may pass no option; the application's direction then decides between, say,
        // toolbar-ext-h-16.png and toolbar-ext-h-rtl-16.png.
        const bool rightToLeft = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
        const QIcon own = toolBarExtensionIcon(rightToLeft);
        if (!own.isNull())
            return own;
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}
