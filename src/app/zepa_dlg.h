#pragma once
// The main window: tool bar, path row, result list and status bar. It owns the
// one displayed result set; the commands of the other subsystems work on it
// through the members below.

#include "results/result_record.h"

#include <QDialog>
#include <QString>

class QFrame;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolBar;
class ResultListWidget;
enum class ZepaIcon;

class CZepaDlg : public QDialog {
    Q_OBJECT
public:
    explicit CZepaDlg(QWidget* parent = nullptr);
    ~CZepaDlg() override;

    zepa::ResultSet& resultSet() { return resultSet_; }
    const zepa::ResultSet& resultSet() const { return resultSet_; }
    ResultListWidget& resultList() { return *resultList_; }
    QLineEdit& pathEdit() { return *pathEdit_; }
    const QString& currentPath() const { return currentPath_; }
    void setCurrentPath(const QString& path) { currentPath_ = path; }

    // Rebuilds the result list from resultSet().
    void refreshResultList();

    // Commands; each is defined beside the subsystem it drives.
    void onOpen();     // files/open_save_commands.cpp
    void onSave();     // files/open_save_commands.cpp
    void onPrint();    // print/print_command.cpp
    void onUpload();   // device/upload_command.cpp
    void onAbout();    // app/zepa_dlg.cpp

public slots:
    void accept() override;   // Enter does nothing

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildToolBar();
    void addToolButton(ZepaIcon icon, const QString& text, const QString& name, void (CZepaDlg::*command)());
    void buildPathRow();
    void layOut();

    zepa::ResultSet resultSet_{};
    QString currentPath_;
    QToolBar* toolBar_ = nullptr;
    QLineEdit* pathEdit_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QFrame* separatorStrip_ = nullptr;
    ResultListWidget* resultList_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
};
