// The archive window's first paint on a filled archive: from the moment it is
// asked for (a fresh connection each time) to its first paint with the first
// page of uploads in it. Prints the median and the slowest of 10 runs.
//   zepa-bench-archive-window ARCHIVE

#include "archive_service/background_archive.h"
#include "archive_window/archive_window.h"
#include "archive_window/upload_table_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Notes the first paint of the table after the first page arrived.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget& viewport) { viewport.installEventFilter(this); }
    bool painted = false;
    bool armed = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (armed && event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

}   // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zepa-bench-archive-window ARCHIVE\n");
        return 2;
    }
    std::vector<double> times;
    for (int run = 0; run < 10; ++run) {
        QElapsedTimer timer;
        timer.start();
        BackgroundArchive archive({QString::fromLocal8Bit(argv[1]), false}, QString());
        ArchiveWindow window(archive);
        auto* view = window.findChild<QTableView*>(QStringLiteral("uploads"));
        PaintWatch watch(*view->viewport());
        QObject::connect(&window.model(), &UploadTableModel::pageArrived, [&] { watch.armed = true; });
        window.show();
        while (!watch.painted && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (window.model().rowCount() == 0) {
            std::fprintf(stderr, "the window showed no uploads\n");
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("archive window first paint: median %.1f ms, slowest %.1f ms (10 runs)\n", times[times.size() / 2],
                times.back());
    return 0;
}
