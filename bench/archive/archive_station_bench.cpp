// One station uploading for a while: stores a new 100-test set after another
// into the archive ARCHIVE for SECONDS, and prints how many it stored and how
// many the archive said it had already. Several run at once against a server.
//   zepa-bench-archive-station ARCHIVE SECONDS STATION

#include "archive_store/results_archive.h"
#include "emulator/tester_reply.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: zepa-bench-archive-station ARCHIVE SECONDS STATION\n");
        return 2;
    }
    const QString location = QString::fromLocal8Bit(argv[1]);
    const qint64 seconds = QByteArray(argv[2]).toLongLong();
    const int station = QByteArray(argv[3]).toInt();
    OpenedArchive opened = openResultsArchive(location, ArchiveAccess::Write);
    if (!opened.archive) {
        std::fprintf(stderr, "%s\n", qPrintable(archiveErrorText(opened.error, location)));
        return 1;
    }
    zepa::ResultSet set = zepa::generateResultSet(100);
    const std::string name = "bench-" + std::to_string(station);
    int stored = 0;
    int already = 0;
    QElapsedTimer timer;
    timer.start();
    for (std::uint32_t i = 0; timer.elapsed() < seconds * 1000; ++i) {
        // Each station's sets differ from every other's.
        set.records[0].spare = std::uint8_t(i);
        set.records[1].spare = std::uint8_t(i >> 8);
        set.records[2].spare = std::uint8_t(i >> 16);
        set.records[3].spare = std::uint8_t(station);
        const zepa::UploadIdentity identity{"LOOP", "olga", name, "/dev/ttyUSB0", 1797239382 + i, "2.0", {}};
        const StoreOutcome outcome = opened.archive->store(identity, zepa::contentOf(set, std::nullopt));
        if (outcome.error) {
            std::fprintf(stderr, "%s\n", qPrintable(archiveErrorText(outcome.error, location)));
            return 1;
        }
        ++(outcome.alreadyArchived ? already : stored);
    }
    std::printf("%d %d %.3f\n", stored, already, double(timer.elapsed()) / 1000.0);
    return 0;
}
