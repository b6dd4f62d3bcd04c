#pragma once
// Where the main window's parts sit for a given client area: fixed distances
// from the edges, so the path edit and the list stretch with the window.

namespace zepa {

struct WidgetRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct MainWindowLayout {
    WidgetRect toolBar;
    WidgetRect pathEdit;
    WidgetRect openButton;
    WidgetRect separatorStrip;
    WidgetRect resultList;
    WidgetRect statusBar;
};

// The smallest client area the main window allows.
inline constexpr int kMinimumClientWidth = 480;
inline constexpr int kMinimumClientHeight = 360;

MainWindowLayout mainWindowLayout(int clientWidth, int clientHeight);

}   // namespace zepa
