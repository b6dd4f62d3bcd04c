#pragma once
// The archive window's lot report: the lot's tests read on the archive's
// thread, made into the report on a helper thread, then printed through the
// print dialog or shown in the print preview first. The window never waits
// for the database.

#include "archive/background_archive.h"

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
    void takeTests(const ArchiveTests& tests);
    void present(const zepa::LotReport& report);

    BackgroundArchive& archive_;
    QPointer<QWidget> dialogParent_;
    QString lot_;
    bool preview_ = false;
    int ticket_ = 0;
};
