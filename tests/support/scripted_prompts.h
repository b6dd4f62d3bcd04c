#pragma once
// Answers the program's modal questions from a script and records what was asked,
// so that the window's commands run to the end without a dialog ever showing.
// The print dialog's answer can set the printer up as a PDF file, standing for
// the printer the user picks.

#include "ui/user_prompts.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QStringList>

#include <functional>

namespace zepa::test {

class ScriptedPrompts final : public UserPrompts {
public:
    ScriptedPrompts() { UserPrompts::install(this); }
    ~ScriptedPrompts() override { UserPrompts::install(nullptr); }

    QString openAnswer;   // empty: the user cancels
    QString saveAnswer;   // empty: the user cancels
    std::function<void()> whileSaveDialogIsOpen;

    bool printerAnswer = false;   // false: the user cancels the print dialog
    QString pdfFile;              // when set, the chosen printer writes this PDF
    QString offeredFile;          // the printer's file as the dialog would show it
    int chosenCopies = 1;
    bool collateCopies = true;

    DiscardAnswer discardAnswer = DiscardAnswer::Cancel;
    QStringList questions;   // what askToDiscard was asked, in order
    std::function<void()> whileQuestionIsShown;

    QString openFilter, saveFilter, saveDefaultName;
    QString openStartFolder, saveStartFolder;
    int openDialogs = 0, saveDialogs = 0, printDialogs = 0;
    QStringList messages;
    QList<QWidget*> messageOwners;
    // Runs inside message(), while the box would be up: the user's next step comes after it.
    std::function<void(QWidget* owner, const QString& text)> whileMessageIsShown;

    QString openFileName(QWidget*, const QString& qtFilter, const QString& startFolder) override
    {
        ++openDialogs;
        openFilter = qtFilter;
        openStartFolder = startFolder;
        return openAnswer;
    }
    QString saveFileName(QWidget*, const QString& defaultName, const QString& qtFilter,
                         const QString& startFolder) override
    {
        ++saveDialogs;
        saveStartFolder = startFolder;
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
        if (whileMessageIsShown)
            whileMessageIsShown(parent, text);
    }
    DiscardAnswer askToDiscard(QWidget*, const QString& question) override
    {
        questions << question;
        if (whileQuestionIsShown)
            whileQuestionIsShown();
        return discardAnswer;
    }
    bool choosePrinter(QWidget*, QPrinter& printer) override
    {
        ++printDialogs;
        offeredFile = printer.outputFileName();
        if (!pdfFile.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfFile);
            printer.setResolution(600);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageOrientation(QPageLayout::Portrait);
        }
        printer.setCopyCount(chosenCopies);
        printer.setCollateCopies(collateCopies);
        return printerAnswer;
    }
};

}   // namespace zepa::test
