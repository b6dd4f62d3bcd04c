// Makes the lot report's benchmark archive: lot WO-9000 of 100 uploads of 100
// 24-pin tests each (10,000 tests), checked against test 001; ten tests of
// every upload fail (an open line, a short, a crossed pair, in turn), 1,000
// failures in all, and every test carries a serial number.
//   zepa-bench-lot-fill ARCHIVE

#include "archive/archive_upload.h"
#include "archive_store/results_archive.h"
#include "record_builder.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace zepa;
using zepa::test::RecordBuilder;

namespace {

ResultRecord failing(int kind)
{
    RecordBuilder builder = RecordBuilder().pins(24);
    for (int pin = 1; pin <= 24; ++pin) {
        if (kind == 0 && pin == 9)
            continue;   // open
        if (kind == 2 && (pin == 12 || pin == 13))
            continue;   // crossed below
        builder.link(pin, pin);
    }
    if (kind == 1)
        builder.link(3, 4).link(4, 3);   // lines 3 and 4 shorted
    if (kind == 2)
        builder.link(12, 13).link(13, 12);
    return builder.sealed();
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zepa-bench-lot-fill ARCHIVE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    OpenedArchive opened = openResultsArchive(path, ArchiveAccess::Write);
    if (!opened.archive) {
        std::fprintf(stderr, "%s\n", qPrintable(archiveErrorText(opened.error, path)));
        return 1;
    }
    const ResultRecord good = RecordBuilder().pins(24).straight().sealed();
    const std::optional<WiringReference> reference = WiringReference::ofTest(good, "test 001");
    for (int upload = 0; upload < 100; ++upload) {
        ResultSet set{};
        set.count = 100;
        for (int slot = 0; slot < 100; ++slot)
            set.records[slot] = slot % 10 == 5 ? failing((upload + slot) % 3) : good;
        set.records[0].spare = std::uint8_t(upload);   // each upload's content its own
        UploadIdentity identity{"WO-9000",
                                "operator-" + std::to_string(upload % 3),
                                "bench-" + std::to_string(upload % 2),
                                "/dev/ttyUSB0",
                                1797239382 + upload * 600,
                                "2.0",
                                *ArchivedReference::ofTest(set.records[0], "test 001")};
        const StoreOutcome stored = opened.archive->store(identity, contentOf(set, reference));
        if (stored.error) {
            std::fprintf(stderr, "%s\n", qPrintable(archiveErrorText(stored.error, path)));
            return 1;
        }
        std::vector<SlotSerial> serials;
        for (int slot = 1; slot <= 100; ++slot)
            serials.push_back({slot, QStringLiteral("SN-%1-%2").arg(upload).arg(slot, 3, 10, QLatin1Char('0'))});
        if (const ArchiveError error = opened.archive->setSerials(stored.id, serials)) {
            std::fprintf(stderr, "%s\n", qPrintable(archiveErrorText(error, path)));
            return 1;
        }
    }
    return 0;
}
