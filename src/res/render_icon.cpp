// Build-time tool: renders an SVG drawing to PNG files at the given pixel sizes,
// so the program loads ready pictures and never needs an SVG renderer.
// Usage: zepa-render-icon IN.svg OUT.png SIZE [OUT.png SIZE ...]

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc < 4 || (argc - 2) % 2 != 0) {
        std::fprintf(stderr, "usage: zepa-render-icon IN.svg OUT.png SIZE [OUT.png SIZE ...]\n");
        return 2;
    }
    QSvgRenderer renderer{QString::fromLocal8Bit(argv[1])};
    if (!renderer.isValid()) {
        std::fprintf(stderr, "zepa-render-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const int size = std::atoi(argv[i + 1]);
        if (size <= 0) {
            std::fprintf(stderr, "zepa-render-icon: bad size %s\n", argv[i + 1]);
            return 2;
        }
        // As an SVG icon is drawn when asked for a square picture: the drawing
        // scaled into the square, proportions kept, on a transparent ground.
        QSize drawn = renderer.defaultSize();
        drawn.scale(size, size, Qt::KeepAspectRatio);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF((size - drawn.width()) / 2.0, (size - drawn.height()) / 2.0), drawn));
        painter.end();
        if (!image.save(QString::fromLocal8Bit(argv[i]), "PNG")) {
            std::fprintf(stderr, "zepa-render-icon: cannot write %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
