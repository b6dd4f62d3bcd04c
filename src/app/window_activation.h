#pragma once
// Bringing a window to the front for the user, who asked for it by starting
// the program again, while another program has the focus.

class QWidget;

// Raises `window` and gives it the keyboard focus. Under X11 the request
// carries the server's current time: Qt's own request carries the time of the
// last event this program saw, which the server and window managers turn
// down once another program has taken the focus since.
void activateOnUsersBehalf(QWidget& window);
