/*
 * Computes each part's rectangle from the client width and height alone.
 */
#include "app/main_window_layout.h"

namespace zepa {

MainWindowLayout mainWindowLayout(int w, int h)
{
    MainWindowLayout layout;
    layout.toolBar = {3, 3, w - 6, 42};
    layout.pathEdit = {10, 53, w - 80, 20};
    // The path edit ends at w - 70, which leaves 5 pixels between them.
    layout.openButton = {w - 65, 53, 50, 20};
    layout.separatorStrip = {10, 83, w - 20, 2};
    layout.resultList = {10, 93, w - 20, h - 118};   // ends 10 pixels above the status bar
    layout.statusBar = {0, h - 15, w, 15};
    return layout;
}

}   // namespace zepa
