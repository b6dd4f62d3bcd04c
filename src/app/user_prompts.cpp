/*
 * Puts the program's file, message and print questions through one replaceable object. current()
 * gives the installed prompts, or the real Qt dialogs while none are installed. Each real dialog
 * lives on the stack and runs modally, so a call returns only once the user has answered. A
 * cancelled file dialog gives an empty string.
 */
#include "app/user_prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {
// Not owned: an installed object must outlive its use, until install(nullptr) or another object
// takes its place.
UserPrompts* installedPrompts = nullptr;
}

UserPrompts& UserPrompts::current()
{
    static QtUserPrompts realPrompts;
    return installedPrompts ? *installedPrompts : realPrompts;
}

void UserPrompts::install(UserPrompts* prompts)
{
    installedPrompts = prompts;
}

QString QtUserPrompts::openFileName(QWidget* parent, const QString& qtFilter)
{
    QFileDialog dialog(parent, QString(), QString(), qtFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // a missing name ends in "Open file failed!"
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtUserPrompts::saveFileName(QWidget* parent, const QString& defaultName, const QString& qtFilter)
{
    QFileDialog dialog(parent, QString(), defaultName, qtFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Covers a user who never touches the filter, since the handler below runs only when one is
    // selected.
    dialog.setDefaultSuffix(QStringLiteral("tsi"));
    // The selected filter's extension completes a name typed without one.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        // "Text (*.txt)" gives "txt": the 3 skips "(*." and chopped(1) drops the closing bracket.
        // "(*.*)" gives "*", which is no extension, so "tsi" is used.
        const qsizetype star = filter.lastIndexOf(QStringLiteral("(*."));
        const QString suffix = star < 0 ? QString() : filter.mid(star + 3).chopped(1);
        dialog.setDefaultSuffix(suffix == QStringLiteral("*") ? QStringLiteral("tsi") : suffix);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void QtUserPrompts::message(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, kProgramCaption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtUserPrompts::choosePrinter(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    return dialog.exec() == QDialog::Accepted;
}
