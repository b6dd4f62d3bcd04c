#include "ui/user_prompts.h"

#include "ui/print_dialog_setup.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {
UserPrompts* installedPrompts = nullptr;

// The extension a filter such as "CSV Files(*.csv)" completes a bare name with:
// its last "(...)" group when that is one "*.ext" pattern, else ".tsi"
// ("All Files(*.*) (*)" and the like).
QString defaultSuffixOf(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && filter.endsWith(QLatin1Char(')'))) {
        const QString pattern = filter.mid(open + 1).chopped(1);
        const QString suffix = pattern.mid(2);
        if (pattern.startsWith(QLatin1String("*.")) && !suffix.isEmpty() && !suffix.contains(QLatin1Char('*'))
            && !suffix.contains(QLatin1Char(' ')))
            return suffix;
    }
    return QStringLiteral("tsi");
}
// Message boxes size themselves by their text; the window manager then cuts a
// caption wider than that ("ZE…es"). Room for the caption, the title bar's icon
// and its buttons keeps it whole.
void makeRoomForCaption(QMessageBox& box)
{
    constexpr int kTitleBarFurniture = 150;   // icon, close and other boxes, margins
    // Title bars often set their caption in bold.
    QFont captionFont = box.font();
    captionFont.setBold(true);
    const int wanted = QFontMetrics(captionFont).horizontalAdvance(box.windowTitle()) + kTitleBarFurniture;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    // A message box keeps no minimum width of its own: a spacer along its last row sets one.
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}   // namespace

UserPrompts& UserPrompts::current()
{
    static QtUserPrompts realPrompts;
    return installedPrompts ? *installedPrompts : realPrompts;
}

void UserPrompts::install(UserPrompts* prompts)
{
    installedPrompts = prompts;
}

QString QtUserPrompts::openFileName(QWidget* parent, const QString& qtFilter, const QString& startFolder)
{
    QFileDialog dialog(parent, QString(), startFolder, qtFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);   // a missing name ends in "Open file failed!"
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtUserPrompts::saveFileName(QWidget* parent, const QString& defaultName, const QString& qtFilter,
                                    const QString& startFolder)
{
    // A path to a file that is not there yet opens its folder with the name filled in.
    const QString start = startFolder.isEmpty() ? defaultName : QDir(startFolder).filePath(defaultName);
    QFileDialog dialog(parent, QString(), start, qtFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The selected filter's extension completes a name typed without one.
    dialog.setDefaultSuffix(defaultSuffixOf(qtFilter.section(QStringLiteral(";;"), 0, 0)));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(defaultSuffixOf(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void QtUserPrompts::message(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, kProgramCaption, text, QMessageBox::Ok, parent);
    makeRoomForCaption(box);
    box.exec();
}

DiscardAnswer QtUserPrompts::askToDiscard(QWidget* parent, const QString& question)
{
    QMessageBox box(QMessageBox::Question, kProgramCaption, question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    // The same words on every desktop (some would say "Close without Saving"),
    // with keys for the two that act.
    box.button(QMessageBox::Save)->setText(QStringLiteral("&Save"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("&Discard"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    makeRoomForCaption(box);
    switch (box.exec()) {
    case QMessageBox::Save:
        return DiscardAnswer::Save;
    case QMessageBox::Discard:
        return DiscardAnswer::Discard;
    default:
        return DiscardAnswer::Cancel;
    }
}

bool QtUserPrompts::choosePrinter(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    setUpPrintDialog(dialog);
    return dialog.exec() == QDialog::Accepted;
}
