#pragma once
// The wiring picture as a file (PNG, SVG or PDF, by the name's ending) or as an
// image for the clipboard, painted by paintWiringDiagram at its natural size.

#include "inspect/wiring_diagram.h"

#include <QImage>
#include <QString>

#include <optional>

enum class PictureFormat { Png, Svg, Pdf };

// The format a file name asks for by its ending (".png", ".svg", ".pdf", any
// case); nothing for any other name.
std::optional<PictureFormat> pictureFormatOf(const QString& path);

// Why a name is refused: "Cannot save a picture as NAME: use a name ending in .png, .svg or .pdf".
QString unknownPictureFormatMessage(const QString& path);

struct PictureOutcome {
    bool saved = false;
    QString error;   // when not saved: a one-line message naming the file
};

// Writes the picture to `path` in the format its name asks for, with `title` in a
// line above it (what it shows: test, pins, reference, verdict), so a picture
// sent on its own still says so. The file appears complete or not at all; a
// missing folder or an unwritable one is an error.
PictureOutcome saveWiringPicture(const zepa::WiringDiagram& diagram, const QString& path, const QString& title = {});

// The picture on a white background, wiringPictureSize() times `devicePixelRatio`
// pixels, carrying that ratio.
QImage renderWiringImage(const zepa::WiringDiagram& diagram, qreal devicePixelRatio = 1, const QString& title = {});
