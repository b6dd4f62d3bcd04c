#pragma once
// A window's first size, kept within the screen it appears on, so its buttons
// and columns are in view on a small screen.

#include <QSize>

class QRect;
class QWidget;

// `wanted`, made no larger than `available` less the room a window manager's
// frame takes.
QSize sizeWithinScreen(QSize wanted, const QRect& available);

// Resizes `window` to `wanted`, within the available geometry of its screen.
void resizeWithinScreen(QWidget& window, QSize wanted);
