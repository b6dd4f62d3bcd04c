#pragma once
// The small form for the lot, operator and station, and whether uploads are
// archived. It hands its result back; the caller keeps it.

#include "archive_records/archive_settings.h"

#include <QDialog>

// "Lot: WO-4711", or "Lot: none": the lot items of the status bar and the archive window.
QString lotItemText(const QString& lot);

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

class StationForm : public QDialog {
    Q_OBJECT
public:
    // `inUse` is the archive this run works with, named in the form.
    StationForm(const StationIdentity& identity, const ArchiveChoice& inUse, QWidget* parent = nullptr);

    StationIdentity identity() const;

private:
    void check();

    QLineEdit* lot_ = nullptr;
    QLineEdit* operator_ = nullptr;
    QLineEdit* station_ = nullptr;
    QLineEdit* archive_ = nullptr;
    QCheckBox* archiveUploads_ = nullptr;
    QLabel* problem_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};
