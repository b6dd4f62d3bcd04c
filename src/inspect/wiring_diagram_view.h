#pragma once
// The wiring picture on screen: painted to fit the widget, proportions kept, on
// the base colour, never smaller than a scale whose labels can be read (the
// widget then asks for the height that needs, and a scroll area round it
// scrolls). The picture is painted once per test and size into an image, which
// every paint event after that only copies. A test with no wiring to draw shows
// a sentence instead.

#include "inspect/wiring_diagram.h"

#include <QImage>
#include <QString>
#include <QWidget>

class WiringDiagramView final : public QWidget {
    Q_OBJECT
public:
    explicit WiringDiagramView(QWidget* parent = nullptr);

    // Shows `diagram`; when it has no terminals, `noWiringText` in its place.
    void showDiagram(zepa::WiringDiagram diagram, const QString& noWiringText);

    const zepa::WiringDiagram& diagram() const { return diagram_; }
    // The layout as last painted: widened to the widget's width.
    const zepa::WiringDiagram& paintedDiagram() const { return painted_; }
    // The sentence shown instead of a picture; empty while a picture shows.
    QString shownText() const;
    // How many times the picture was painted into the image since the widget was made.
    int picturesPainted() const { return picturesPainted_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& picture();

    zepa::WiringDiagram diagram_;
    zepa::WiringDiagram painted_;
    QString noWiringText_;
    QImage cache_;   // the picture at the widget's size and pixel ratio; null when stale
    int picturesPainted_ = 0;
};
