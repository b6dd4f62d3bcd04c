#pragma once
// The folder the Open and Save dialogs start in: that of the last file opened
// or saved, by any road (dialog, command line, drop, a later start), kept in
// the user's settings across runs. It is the only thing the program stores.

#include <QString>

namespace RememberedFolder {

// The folder to start in; empty (the working folder) when none is kept or the
// kept one is gone.
QString startFolder();
// Keeps the folder of `filePath`.
void remember(const QString& filePath);

}  // namespace RememberedFolder
