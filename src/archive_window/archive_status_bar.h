#pragma once
// The archive in the main window's status bar: what it says of the archive
// (ArchiveStatus), the "Lot: ..." item with its form and its menu, and the
// archive window (Ctrl+H from anywhere in the window).

#include "archive_service/archive_status.h"

#include <QObject>
#include <QPointer>

class ArchiveWindow;
class QLabel;
class QStatusBar;
class QToolButton;
class QWidget;

class ArchiveStatusBar : public QObject {
    Q_OBJECT
public:
    ArchiveStatusBar(QWidget& window, QStatusBar& statusBar, ArchiveStatus& status, QObject* parent = nullptr);

    void showArchiveWindow();
    void editStationIdentity();
    // The archive window, while it is open.
    ArchiveWindow* archiveWindow() const { return archiveWindow_; }

signals:
    // An upload of the archive window, to be shown as Open shows a file.
    void openUpload(const zepa::ResultSet& set, const QString& title, const zepa::ArchivedReference& reference);
    // The archive window asks for the report of `lot`, printed or previewed.
    void lotReportRequested(const QString& lot, bool preview);

private:
    void showStationIdentity(const StationIdentity& identity);
    void show(const QString& text, const QString& tip);

    QWidget& window_;
    ArchiveStatus& status_;
    QToolButton* lotItem_ = nullptr;
    QLabel* summary_ = nullptr;
    QPointer<ArchiveWindow> archiveWindow_;
};
