#pragma once
// The archive window: the uploads newest first, filters by lot, date range,
// operator, station and failures, Import (and result files dropped on it),
// Open, which hands an upload to the main window, the chosen upload's tests
// with their serial numbers (edited in place), and its lot's report. All
// archive work runs on the archive's thread. While it is shown it looks for
// other stations' new uploads now and then (and on F5).

#include "archive_records/archive_settings.h"
#include "archive_service/background_archive.h"

#include <QDialog>

class ElidedLabel;
class QCheckBox;
class ArchiveDateBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class TestTableModel;
class UploadTableModel;

// How often a shown archive window looks for uploads of other stations.
inline constexpr int kArchiveAutoRefreshMs = 10000;

class ArchiveWindow : public QDialog {
    Q_OBJECT
public:
    ArchiveWindow(BackgroundArchive& archive, QWidget* parent = nullptr);

    // The lot, operator and station that imports are filed under, and the
    // item showing the lot.
    void setStationIdentity(const StationIdentity& identity);
    const UploadTableModel& model() const { return *model_; }
    const QTableView& view() const { return *view_; }
    const TestTableModel& testModel() const { return *testModel_; }
    QTableView& testView() const { return *testView_; }

    // Opens the current row's upload, as the Open button does.
    void openCurrent();
    // Reads the archive again (F5), e.g. after an upload went in.
    void refresh();
    // How often a shown window looks for new uploads (kArchiveAutoRefreshMs).
    void setAutoRefreshInterval(int ms);
    // Imports result files, as Import and a drop do.
    void importFiles(const QStringList& paths);

signals:
    // Upload `id` read back, to be shown as Open shows a file, with the reference it was archived against.
    void openUpload(const zepa::ResultSet& set, const QString& title, const zepa::ArchivedReference& reference);
    void stationFormRequested();
    // The report of `lot` (the current upload's) asked for: printed, or previewed first.
    void lotReportRequested(const QString& lot, bool preview);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QGridLayout* buildFilters();
    void applyFilters();
    void chooseFilesToImport();
    void showStatus(const QString& error);
    void rememberCurrent();
    void takeUpload(const ArchiveAnswer<ArchivedUpload>& upload);
    void showTestsOfCurrent();
    void requestLotReport(bool preview);

    BackgroundArchive& archive_;
    StationIdentity identity_;
    UploadTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QPushButton* lotItem_ = nullptr;
    QLineEdit* lotFilter_ = nullptr;
    QLineEdit* operatorFilter_ = nullptr;
    QLineEdit* stationFilter_ = nullptr;
    QCheckBox* sinceOn_ = nullptr;
    ArchiveDateBox* since_ = nullptr;
    QCheckBox* untilOn_ = nullptr;
    ArchiveDateBox* until_ = nullptr;
    QCheckBox* failedOnly_ = nullptr;
    ElidedLabel* status_ = nullptr;
    QString importOutcome_;   // the last import's, until the next one
    TestTableModel* testModel_ = nullptr;
    QTableView* testView_ = nullptr;
    QTimer* filterDelay_ = nullptr;
    QTimer* autoRefresh_ = nullptr;
    std::int64_t keepCurrent_ = 0;   // the upload to keep current across a refresh
    QObject* opener_ = nullptr;      // asks for the upload to open; the one asked for last is opened
    bool shownOnce_ = false;
};
