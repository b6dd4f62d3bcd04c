#pragma once
// Answers the program's modal questions for a test and records what was asked.
// The print dialog's answer can set the printer up as a PDF file, standing for
// the printer the user picks.

#include "app/user_prompts.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QStringList>

namespace zepa::test {

class FakePrompts final : public UserPrompts {
public:
    FakePrompts() { UserPrompts::install(this); }
    ~FakePrompts() override { UserPrompts::install(nullptr); }

    bool printerAnswer = false;
    QString pdfFile;       // when set, the chosen printer writes this PDF
    int chosenCopies = 1;

    QStringList messages;
    int printDialogs = 0;

    QString openFileName(QWidget*, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    void message(QWidget*, const QString& text) override { messages << text; }
    bool choosePrinter(QWidget*, QPrinter& printer) override
    {
        ++printDialogs;
        if (!pdfFile.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfFile);
            printer.setResolution(600);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageOrientation(QPageLayout::Portrait);
        }
        printer.setCopyCount(chosenCopies);
        return printerAnswer;
    }
};

}  // namespace zepa::test
