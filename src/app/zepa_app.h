#pragma once
// The application object: decides whether this process runs at all (one
// running instance per program name and user), then runs the main window until
// it closes.

#include <QApplication>
#include <QString>

#include <string>
#include <vector>

class CZepaApp final : public QApplication {
    Q_OBJECT
public:
    CZepaApp(int& argc, char** argv);

    // Runs the program with `args` (the command line after the program's name
    // and the toolkit's own options, as bytes) and returns its exit status: 0,
    // 2 for wrong usage, 1 for a later start whose requests the running
    // instance did not take. A later start only hands over and returns.
    int run(const std::vector<std::string>& args);

    // The program file's name without folder and extension: the name of the
    // single running instance, so a copy under another name runs beside it.
    static QString executableName();

    // Restores `mainWindow` if minimised and brings the front-most window of the
    // program forward: the open modal dialog if any, else the main window.
    // Returns the window brought forward.
    static QWidget* bringForward(QWidget& mainWindow);
};
