/*
 * Paints the wiring picture into a byte array or an image and, for files, hands the finished bytes
 * to replaceFileContents. saveWiringPicture picks the encoder from the name's ending; each encoder
 * measures the picture with wiringPictureSize and paints it through paintWiringDiagram. PNG goes
 * by way of renderWiringImage, while SVG and PDF keep the strokes as vectors. An empty byte array
 * is how an encoder reports failure.
 */
#include "inspect/wiring_picture.h"

#include "files/file_replacement.h"
#include "inspect/wiring_painter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cmath>

using zepa::WiringDiagram;

namespace {

// PDF pages measure the picture at 96 pixels to the inch, as a screen shows it.
constexpr double kPointsPerPixel = 72.0 / 96.0;
// Only sets how finely coordinates are stepped, not the page's size: the empty 240 x 60 picture
// makes a page of 180 x 45 points, painted as 3000 x 750 device units.
constexpr int kPdfResolution = 1200;

QByteArray pngBytes(const WiringDiagram& diagram, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    renderWiringImage(diagram, 1, title).save(&buffer, "PNG");
    return bytes;
}

QByteArray svgBytes(const WiringDiagram& diagram, const QString& title)
{
    const QSizeF size = wiringPictureSize(diagram, title);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // The size must be whole pixels, so it is rounded up; the view box keeps the exact size, which
    // the painting below uses as its target.
    generator.setSize(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
    generator.setViewBox(QRectF(QPointF(), size));
    generator.setResolution(96);
    generator.setTitle(QStringLiteral("Wiring"));
    QPainter painter;
    if (!painter.begin(&generator))
        return {};
    paintWiringDiagram(painter, diagram, QRectF(QPointF(), size), title);
    // The generator writes its document out when painting ends, so this must come before the bytes
    // are returned.
    painter.end();
    return bytes;
}

QByteArray pdfBytes(const WiringDiagram& diagram, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer before the bytes are returned. Resolution and page
        // layout are set before the painter begins, as they shape the first page.
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setTitle(QStringLiteral("Wiring"));
        writer.setPageLayout(
            QPageLayout(QPageSize(wiringPictureSize(diagram, title) * kPointsPerPixel, QPageSize::Point),
                        QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        // The target is the page in the writer's own units, so the painter scales the layout up to
        // fill it.
        paintWiringDiagram(painter, diagram, QRectF(0, 0, writer.width(), writer.height()), title);
        painter.end();
    }
    return bytes;
}

QString fileError(const QString& path)
{
    return QStringLiteral("Cannot write %1").arg(path);
}

}   // namespace

std::optional<PictureFormat> pictureFormatOf(const QString& path)
{
    // Only the part after the last dot counts: "a.b.PNG" gives png, and a name without a dot gives
    // nothing.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return PictureFormat::Png;
    if (suffix == QLatin1String("svg"))
        return PictureFormat::Svg;
    if (suffix == QLatin1String("pdf"))
        return PictureFormat::Pdf;
    return std::nullopt;
}

QString unknownPictureFormatMessage(const QString& path)
{
    return QStringLiteral("Cannot save a picture as %1: use a name ending in .png, .svg or .pdf").arg(path);
}

PictureOutcome saveWiringPicture(const WiringDiagram& diagram, const QString& path, const QString& title)
{
    const std::optional<PictureFormat> format = pictureFormatOf(path);
    if (!format)
        return {false, unknownPictureFormatMessage(path)};

    // Painted into memory first: the file is opened only for bytes known to be whole.
    QByteArray bytes;
    switch (*format) {
    case PictureFormat::Png:
        bytes = pngBytes(diagram, title);
        break;
    case PictureFormat::Svg:
        bytes = svgBytes(diagram, title);
        break;
    case PictureFormat::Pdf:
        bytes = pdfBytes(diagram, title);
        break;
    }
    if (bytes.isEmpty())
        return {false, fileError(path)};

    // Only a target that is not a regular file gets its reason added to the message; other
    // failures just name the file.
    if (const auto failure = replaceFileContents(path, bytes.toStdString())) {
        if (failure->error == zepa::FileWriteError::NotARegularFile)
            return {false,
                    fileError(path) + QStringLiteral(": ") + QString::fromStdString(zepa::fileWriteReason(*failure))};
        return {false, fileError(path)};
    }
    return {true, {}};
}

QImage renderWiringImage(const WiringDiagram& diagram, qreal devicePixelRatio, const QString& title)
{
    const QSizeF size = wiringPictureSize(diagram, title);
    // Rounded up so a fractional size loses no edge: 240 x 60 at ratio 1.25 gives 300 x 75 pixels.
    QImage image(
        QSize(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio))),
        QImage::Format_RGB32);
    // Set before the painter is made, so the target below stays in unscaled units whatever the
    // ratio.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds undefined pixels, and paintWiringDiagram leaves the background alone.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintWiringDiagram(painter, diagram, QRectF(QPointF(), size), title);
    return image;
}
