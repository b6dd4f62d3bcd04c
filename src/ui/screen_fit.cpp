#include "ui/screen_fit.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace {

// A title bar and borders: the frame is not known before the window is shown.
constexpr QSize kFrameRoom(16, 40);

}   // namespace

QSize sizeWithinScreen(QSize wanted, const QRect& available)
{
    return wanted.boundedTo((available.size() - kFrameRoom).expandedTo(QSize(1, 1)));
}

void resizeWithinScreen(QWidget& window, QSize wanted)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    window.resize(screen == nullptr ? wanted : sizeWithinScreen(wanted, screen->availableGeometry()));
}
