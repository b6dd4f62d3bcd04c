#pragma once
// The keys of the tool bar's commands: the platform's own for Open, Save,
// Print and Quit, Ctrl+U for Upload, F1 for About. Each button's tool tip says
// what its command does and names the key.

#include <QKeySequence>
#include <QString>

class QAction;

struct CommandKey {
    const char* actionName;   // the tool bar action's object name
    QKeySequence key;
    const char* whatItDoes;   // the tool tip, before the key
};

// The tool bar's commands with their keys, in the tool bar's order.
const QList<CommandKey>& commandKeys();

// "Open a result file (Ctrl+O)": the key as this platform writes it.
QString commandToolTip(const CommandKey& command);

// Gives `action` its key and tool tip when the table has it.
void giveCommandKey(QAction& action);
