#include "app/command_keys.h"

#include <QAction>

namespace {

// The platform's key for a standard command, or `fallback` where it has none
// (Windows leaves Quit to the window's Alt+F4).
QKeySequence standardKey(QKeySequence::StandardKey key, QKeySequence fallback)
{
    const QKeySequence own(key);
    return own.isEmpty() ? fallback : own;
}

}   // namespace

const QList<CommandKey>& commandKeys()
{
    static const QList<CommandKey> keys = {
        {"openAction", QKeySequence(QKeySequence::Open), "Open a result file"},
        {"saveAction", QKeySequence(QKeySequence::Save), "Save the results as a result file or a report"},
        {"printAction", QKeySequence(QKeySequence::Print), "Print the results"},
        // Upload has no standard key; nothing in this window answers Ctrl+U,
        // the path box's line editor included.
        {"uploadAction", QKeySequence(Qt::CTRL | Qt::Key_U), "Upload the results stored in the tester"},
        {"aboutAction", QKeySequence(Qt::Key_F1), "About ZEPA-k Series"},
        {"exitAction", standardKey(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)), "Exit the program"},
    };
    return keys;
}

QString commandToolTip(const CommandKey& command)
{
    return QStringLiteral("%1 (%2)").arg(QLatin1String(command.whatItDoes),
                                         command.key.toString(QKeySequence::NativeText));
}

void giveCommandKey(QAction& action)
{
    for (const CommandKey& command : commandKeys()) {
        if (action.objectName() == QLatin1String(command.actionName)) {
            action.setShortcut(command.key);
            action.setToolTip(commandToolTip(command));
            return;
        }
    }
}
