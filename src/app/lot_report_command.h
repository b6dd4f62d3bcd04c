#pragma once
// The archive window's lot report: the lot's tests read and made into the
// report on the archive's thread, then printed through the print dialog or
// shown in the print preview first. The window never waits for the database.

#include "archive_service/background_archive.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace zepa {
struct LotReport;
}

class LotReportCommand : public QObject {
    Q_OBJECT
public:
    LotReportCommand(BackgroundArchive& archive, QObject* parent);

    // The report of `lot`, its dialogs over `dialogParent`.
    void request(QWidget* dialogParent, const QString& lot, bool preview);

signals:
    // The report is on its way to the print dialog or the preview (tests wait for it).
    void reportReady();

private:
    void present(const zepa::LotReport& report);

    BackgroundArchive& archive_;
    QPointer<QWidget> dialogParent_;
    bool preview_ = false;
    // Asks for the report requested last; an earlier one's answer goes with its asker.
    QObject* asker_ = nullptr;
};
