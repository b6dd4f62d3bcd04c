#pragma once
// The application object: decides whether this process runs at all (one
// running instance per program name and user), then runs the main window until
// it closes.

#include <QApplication>
#include <QString>

class CZepaApp final : public QApplication {
    Q_OBJECT
public:
    CZepaApp(int& argc, char** argv);

    // Runs the program and returns its exit status, which carries no meaning.
    // A later start only brings the running instance forward and returns.
    int run();

    // The program file's name without folder and extension: the name of the
    // single running instance, so a copy under another name runs beside it.
    static QString executableName();

    // Restores `mainWindow` if minimised and brings the front-most window of the
    // program forward: the open modal dialog if any, else the main window.
    // Returns the window brought forward.
    static QWidget* bringForward(QWidget& mainWindow);
};
