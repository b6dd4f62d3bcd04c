#include "app/window_activation.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef Q_OS_WIN
#include "app/windows_foreground.h"
#endif

#if ZEPA_HAVE_XCB && QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

void activateOnX11(xcb_connection_t* connection, xcb_window_t window)
{
    const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(sizeof name - 1), name), nullptr);
    if (atom != nullptr) {
        // To the window manager, as a pager asking on the user's behalf.
        xcb_client_message_event_t request;
        std::memset(&request, 0, sizeof request);
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window;
        request.type = atom->atom;
        request.data.data32[0] = 2;   // source: on the user's behalf
        request.data.data32[1] = XCB_CURRENT_TIME;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
        std::free(atom);
    }
    // To the server itself, for when no window manager runs.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

}   // namespace
#endif

void activateOnUsersBehalf(QWidget& window)
{
    window.raise();
    window.activateWindow();
#ifdef Q_OS_WIN
    // Qt alone only flashes the task bar button of a program in the background;
    // the later start has handed this process the right to take the foreground.
    if (window.isVisible())
        zepa::bringToForeground(reinterpret_cast<HWND>(window.winId()));
#endif
#if ZEPA_HAVE_XCB && QT_CONFIG(xcb)
    // Only the xcb platform has a connection (offscreen may offer an empty interface).
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && x11->connection() != nullptr && window.isVisible())
        activateOnX11(x11->connection(), xcb_window_t(window.winId()));
#endif
}
