#pragma once
// The wiring picture on screen: painted to fit the widget, proportions kept, on
// the base colour. A test with no wiring to draw shows a sentence instead.

#include "inspect/wiring_diagram.h"

#include <QString>
#include <QWidget>

class WiringDiagramView final : public QWidget {
    Q_OBJECT
public:
    explicit WiringDiagramView(QWidget* parent = nullptr);

    // Shows `diagram`; when it has no terminals, `noWiringText` in its place.
    void showDiagram(zepa::WiringDiagram diagram, const QString& noWiringText);

    const zepa::WiringDiagram& diagram() const { return diagram_; }
    // The sentence shown instead of a picture; empty while a picture shows.
    QString shownText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    zepa::WiringDiagram diagram_;
    QString noWiringText_;
};
