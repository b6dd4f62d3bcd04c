#pragma once
// The main window: tool bar, path row, result list and status bar. It owns the
// one displayed result set, the model holding the table of its texts (which the
// list shows, and Save and Print read) and the current path; its commands (Open,
// Save, Print, Upload, About) read and change them and call into the features.

#include "app/unsaved_results.h"
#include "results/reference_choice.h"
#include "results/result_list.h"
#include "results/result_record.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolBar;
class FittedLabel;
class PendingFiles;
class ResultListWidget;
class ResultTableModel;
class WiringInspector;
class WindowArchive;
enum class ZepaIcon;

class CZepaDlg : public QDialog {
    Q_OBJECT
public:
    explicit CZepaDlg(QWidget* parent = nullptr) : CZepaDlg(std::nullopt, parent) {}
    // `archive`: zepa --archive, which comes before ZEPA_ARCHIVE and the form's archive.
    explicit CZepaDlg(const std::optional<QString>& archive, QWidget* parent = nullptr);
    ~CZepaDlg() override;

    // What the window shows, for reading.
    const zepa::ResultSet& resultSet() const { return resultSet_; }
    const zepa::ResultTable& resultTable() const;
    const ResultListWidget& resultList() const { return *resultList_; }
    const QLineEdit& pathEdit() const { return *pathEdit_; }
    const QString& currentPath() const { return currentPath_; }
    const zepa::ReferenceChoice& reference() const { return reference_; }
    const zepa::UnsavedResults& unsavedResults() const { return unsaved_; }
    // The results archive's part of the window (window_archive.h).
    WindowArchive& windowArchive() const { return *windowArchive_; }

    // Commands, one file each in src/app.
    void onOpen();           // open_save_commands.cpp
    void onSave();           // open_save_commands.cpp
    void onPrint();          // print_command.cpp
    void onPrintPreview();   // print_command.cpp (Ctrl+Shift+P, the Print button's context menu)
    void onUpload();         // upload_command.cpp
    void onAbout();          // zepa_dlg.cpp

    // Open without its dialog: reads the result file at `path` as Open does,
    // with Open's messages. open_save_commands.cpp
    void openResultFile(const QString& path);
    // A result file from outside a command (command line, drop, a later
    // start): opened as soon as no dialog is open over the window.
    void openWhenFree(const QString& path);
    const PendingFiles& pendingFiles() const { return *pendingFiles_; }

    // The reference and the wiring inspector, reference_commands.cpp.
    // Checks every shown test against `choice` and marks the list.
    void chooseReference(const zepa::ReferenceChoice& choice);
    // Shows test row + 1 in the inspector, opening it if needed.
    void openInspector(int row);

    // Uploaded results and what may replace them, results_origin.cpp.
    // True when the shown results may go: nothing would be lost, or the user
    // saved them or chose to discard them when asked.
    bool mayDiscardShownResults();
    // The shown upload is kept in the archive: replacing it asks nothing more.
    void markShownResultsArchived();
    // A later start named the port Upload now uses; the status bar says so.
    void showUploadPort(const QString& device);

signals:
    // The window now shows the result file at `path`.
    void fileOpened(const QString& path);

public slots:
    // Takes `set` as the displayed results (the count and all 100 slots) and
    // rebuilds the list from it; what an upload hands back.
    void showResults(const zepa::ResultSet& set);
    // Shows `set` as results just uploaded from `device`, which exist nowhere else yet.
    void showUploadedResults(const zepa::ResultSet& set, const QString& device);
    void accept() override;   // Enter does nothing
    // Escape, Exit (Ctrl+Q) and the close box: asks first when an upload would be lost.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildToolBar();
    void setUpPrintPreview(QWidget& printButton, QAction& printAction);   // print_command.cpp
    void addToolButton(ZepaIcon icon, const QString& text, const QString& name, void (CZepaDlg::*command)());
    void buildPathRow();
    void layOut();
    // Fills the table from the set once, then shows the table in the list.
    void refreshResultList();
    // The file the window now shows or was last saved to.
    void setCurrentPath(const QString& path);
    // Save's dialog and writing; true when the results were written.
    bool saveShownResults();
    // The status bar's word on where the shown results came from.
    void showOrigin();
    // reference_commands.cpp
    void connectReferenceCommands();
    void showListMenu(int row, const QPoint& globalPos, bool byKeyboard);
    void applyReference();
    void showRowInInspector(int row);
    void stepCurrentRow(int step);

    zepa::ResultSet resultSet_{};
    ResultTableModel* resultModel_ = nullptr;
    QString currentPath_;
    QToolBar* toolBar_ = nullptr;
    QLineEdit* pathEdit_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QFrame* separatorStrip_ = nullptr;
    ResultListWidget* resultList_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    PendingFiles* pendingFiles_ = nullptr;
    FittedLabel* referenceSummary_ = nullptr;
    FittedLabel* resultsOrigin_ = nullptr;
    zepa::UnsavedResults unsaved_;
    zepa::ReferenceChoice reference_;
    QPointer<WiringInspector> inspector_;
    WindowArchive* windowArchive_ = nullptr;
};
