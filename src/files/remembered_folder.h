#pragma once
// The folder the Open, Save and Save picture dialogs start in: that of the last file opened
// or saved, by any road (dialog, command line, drop, a later start), kept in
// the user's settings across runs.

#include <QString>

// The folder to start in; empty (the working folder) when none is kept or the
// kept one is gone.
QString rememberedStartFolder();
// Keeps the folder of `filePath` for the next dialog and the next run.
void rememberFolderOf(const QString& filePath);
