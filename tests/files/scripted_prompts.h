#pragma once
// Answers the file dialogs from a script and records every message, so that the
// window's commands run to the end without a dialog ever showing.

#include "app/user_prompts.h"

#include <QStringList>

#include <functional>

namespace zepa::test {

class ScriptedPrompts final : public UserPrompts {
public:
    ScriptedPrompts() { UserPrompts::install(this); }
    ~ScriptedPrompts() override { UserPrompts::install(nullptr); }

    QString openAnswer;                   // empty: the user cancels
    QString saveAnswer;                   // empty: the user cancels
    std::function<void()> whileSaveDialogIsOpen;

    QString openFilter, saveFilter, saveDefaultName;
    int openDialogs = 0, saveDialogs = 0;
    QStringList messages;
    QList<QWidget*> messageOwners;

    QString openFileName(QWidget*, const QString& qtFilter) override
    {
        ++openDialogs;
        openFilter = qtFilter;
        return openAnswer;
    }
    QString saveFileName(QWidget*, const QString& defaultName, const QString& qtFilter) override
    {
        ++saveDialogs;
        saveDefaultName = defaultName;
        saveFilter = qtFilter;
        if (whileSaveDialogIsOpen)
            whileSaveDialogIsOpen();
        return saveAnswer;
    }
    void message(QWidget* parent, const QString& text) override
    {
        messages << text;
        messageOwners << parent;
    }
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }
};

}  // namespace zepa::test
