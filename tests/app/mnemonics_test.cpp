// Alt and a letter reach one control in each window and dialog: no mnemonic
// is given twice in the same window.

#include "app/about_dlg.h"
#include "app/zepa_dlg.h"
#include "archive_service/background_archive.h"
#include "archive_store/archive_environment.h"
#include "archive_window/archive_window.h"
#include "archive_window/station_form.h"
#include "device/comm_dlg.h"
#include "device/discovery.h"
#include "inspect/wiring_inspector.h"
#include "ui/user_prompts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

class NoTester final : public zepa::PortFinder {
public:
    bool findDevice(zepa::PortId&) override { return false; }
};

class SilentPrompts final : public UserPrompts {
public:
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    void message(QWidget*, const QString&) override {}
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }
    DiscardAnswer askToDiscard(QWidget*, const QString&) override { return DiscardAnswer::Cancel; }
};

// The texts of `window`'s controls that may hold a mnemonic, shown or not yet shown.
std::vector<QString> mnemonicTexts(const QWidget& window)
{
    std::vector<QString> texts;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the child would show if the window did, so it works on windows
        // that are never shown, yet skips controls hidden on purpose. Children whose window() is
        // another one, such as a nested dialog, have their own Alt keys and would give false
        // clashes.
        if (!child->isVisibleTo(&window) || child->window() != &window)
            continue;
        // A label counts only with a buddy, because its mnemonic works by moving the focus there.
        if (const auto* button = qobject_cast<const QAbstractButton*>(child))
            texts.push_back(button->text());
        else if (const auto* label = qobject_cast<const QLabel*>(child); label && label->buddy())
            texts.push_back(label->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(child))
            texts.push_back(group->title());
    }
    return texts;
}

void expectUniqueMnemonics(const QWidget& window)
{
    std::map<int, QString> seen;
    for (const QString& text : mnemonicTexts(window)) {
        // "&Open" gives Alt+O; a text without a mnemonic gives an empty sequence, whose first key
        // is 0.
        const int key = QKeySequence::mnemonic(text)[0].toCombined();
        if (key == 0)
            continue;
        // emplace keeps the earlier entry on a clash, so `at` still holds the first text and the
        // message can name both.
        const auto [at, added] = seen.emplace(key, text);
        EXPECT_TRUE(added) << window.metaObject()->className() << ": \"" << text.toStdString() << "\" and \""
                           << at->second.toStdString() << "\"";
    }
}

TEST(Mnemonics, NoWindowOrDialogGivesOneTwice)
{
    SilentPrompts prompts;
    UserPrompts::install(&prompts);
    NoTester noTester;
    QTemporaryDir folder;
    ArchiveChoice choice;
    // The archive and its queue live in the temporary folder, which is declared earlier and so is
    // removed only after the archive is destroyed.
    choice.location = folder.filePath(QStringLiteral("archive.sqlite"));
    BackgroundArchive archive(choice, folder.filePath(QStringLiteral("queue")));

    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<CZepaDlg>());
    windows.push_back(std::make_unique<WiringInspector>());
    windows.push_back(std::make_unique<ArchiveWindow>(archive));
    windows.push_back(std::make_unique<StationForm>(StationIdentity{}, chooseArchive(std::nullopt)));
    windows.push_back(std::make_unique<CAboutDlg>());
    windows.push_back(std::make_unique<CCommDlg>(nullptr, noTester));
    for (const auto& window : windows)
        expectUniqueMnemonics(*window);
    // Destroys the windows while the prompts they may call are still installed.
    windows.clear();
    UserPrompts::install(nullptr);
}

}   // namespace
