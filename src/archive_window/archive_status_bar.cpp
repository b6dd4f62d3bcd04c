/*
 * Links the archive's state to the main window's status bar and owns the way into the archive
 * window. Signals of ArchiveStatus set the summary and the lot text and refresh a visible archive
 * window; clicks, menu entries and Ctrl+H lead to the station form or the archive window. That
 * window deletes itself on closing, so each use of archiveWindow_ first checks whether it still
 * exists. The window and the status are held by reference and must outlive this object.
 */
#include "archive_window/archive_status_bar.h"

#include "archive_window/archive_window.h"
#include "archive_window/station_form.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>

ArchiveStatusBar::ArchiveStatusBar(QWidget& window, QStatusBar& statusBar, ArchiveStatus& status, QObject* parent)
    : QObject(parent), window_(window), status_(status)
{
    summary_ = new QLabel(&statusBar);
    summary_->setObjectName(QStringLiteral("archiveSummary"));
    statusBar.addWidget(summary_);

    lotItem_ = new QToolButton(&statusBar);
    lotItem_->setObjectName(QStringLiteral("lotItem"));
    lotItem_->setAutoRaise(true);
    // In this mode a click on the item itself opens the form, and only the arrow beside it opens
    // the menu.
    lotItem_->setPopupMode(QToolButton::MenuButtonPopup);
    lotItem_->setToolTip(
        QStringLiteral("The lot, operator and station uploads are archived under; "
                       "the menu opens the results archive (Ctrl+H)"));
    auto* menu = new QMenu(lotItem_);
    QAction* editAction = menu->addAction(QStringLiteral("&Lot, operator and station..."));
    // The key is the window's own action below; the menu only shows it (a second
    // action with the same key would make the key ambiguous).
    QAction* archiveAction = menu->addAction(QStringLiteral("Results &archive...\t")
                                             + QKeySequence(Qt::CTRL | Qt::Key_H).toString(QKeySequence::NativeText));
    lotItem_->setMenu(menu);
    connect(lotItem_, &QToolButton::clicked, this, &ArchiveStatusBar::editStationIdentity);
    connect(editAction, &QAction::triggered, this, &ArchiveStatusBar::editStationIdentity);
    connect(archiveAction, &QAction::triggered, this, &ArchiveStatusBar::showArchiveWindow);
    statusBar.addPermanentWidget(lotItem_);

    // Ctrl+H from anywhere in the window.
    auto* archiveKey = new QAction(&window);
    archiveKey->setObjectName(QStringLiteral("archiveAction"));
    archiveKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    archiveKey->setShortcutContext(Qt::WindowShortcut);
    connect(archiveKey, &QAction::triggered, this, &ArchiveStatusBar::showArchiveWindow);
    // A shortcut works only once its action belongs to a widget; being the window's child is not
    // enough.
    window.addAction(archiveKey);

    // The signal connected next reports changes only, so the present identity is shown by hand
    // first.
    showStationIdentity(status_.stationIdentity());
    connect(&status_, &ArchiveStatus::stationIdentityChanged, this, &ArchiveStatusBar::showStationIdentity);
    connect(&status_, &ArchiveStatus::statusChanged, this, &ArchiveStatusBar::show);
    connect(&status_, &ArchiveStatus::uploadArchived, this, [this] {
        // A hidden archive window is skipped because its showEvent reads the list again anyway.
        if (archiveWindow_ && archiveWindow_->isVisible())
            archiveWindow_->refresh();
    });
}

void ArchiveStatusBar::showStationIdentity(const StationIdentity& identity)
{
    lotItem_->setText(lotItemText(identity.lot));
    if (archiveWindow_)
        archiveWindow_->setStationIdentity(identity);
}

void ArchiveStatusBar::show(const QString& text, const QString& tip)
{
    summary_->setText(text);
    summary_->setToolTip(tip);
}

void ArchiveStatusBar::editStationIdentity()
{
    // The form is parented to whichever window the user is working in, so it opens over the
    // archive window when asked for from there.
    StationForm form(status_.stationIdentity(), status_.background().choice(),
                     archiveWindow_ && archiveWindow_->isActiveWindow() ? static_cast<QWidget*>(archiveWindow_)
                                                                        : &window_);
    if (form.exec() != QDialog::Accepted)
        return;
    status_.rememberStationIdentity(form.identity());
}

void ArchiveStatusBar::showArchiveWindow()
{
    // The pointer turns null when the window is deleted on close, so the next call builds and
    // connects a new one, while an open window is only brought forward and never connected twice.
    if (!archiveWindow_) {
        archiveWindow_ = new ArchiveWindow(status_.background(), &window_);
        archiveWindow_->setAttribute(Qt::WA_DeleteOnClose);
        // A new window has missed the earlier identity changes and is given the current one here.
        archiveWindow_->setStationIdentity(status_.stationIdentity());
        connect(archiveWindow_, &ArchiveWindow::openUpload, this, &ArchiveStatusBar::openUpload);
        connect(archiveWindow_, &ArchiveWindow::stationFormRequested, this, &ArchiveStatusBar::editStationIdentity);
        connect(archiveWindow_, &ArchiveWindow::lotReportRequested, this, &ArchiveStatusBar::lotReportRequested);
    }
    archiveWindow_->show();
    archiveWindow_->raise();
    archiveWindow_->activateWindow();
}
