// Asking the archive's thread: each answer goes to the one who asked and to
// no one else, on the asker's thread, and to nobody once the asker (or the
// archive) is gone; a failure comes back as an ArchiveError value.

#include "archive_fixture.h"
#include "archive_service/background_archive.h"
#include "archive_window/archive_window.h"
#include "archive_window/upload_table_model.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

using namespace zepa;
using namespace zepa::test;

class AskingTheArchive : public ::testing::Test {
protected:
    // `count` uploads stored in lot "WO-<i>"; their ids.
    std::vector<std::int64_t> storeUploads(int count)
    {
        std::vector<std::int64_t> ids;
        OpenedArchive opened = openResultsArchive(location, ArchiveAccess::Write);
        for (int i = 0; opened.archive && i < count; ++i)
            ids.push_back(opened.archive
                              ->store(identityFor("WO-" + std::to_string(i), 1797239382 + i),
                                      contentOf(variantSet(3, i), std::nullopt))
                              .id);
        return ids;
    }

    // Every answer already handed over is delivered (or dropped).
    static void deliverAnswers(BackgroundArchive& archive)
    {
        archive.waitForIdle();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir dir;
    QString location = dir.filePath(QStringLiteral("archive.sqlite"));
    QString queue = dir.filePath(QStringLiteral("queue"));
};

// Two archive windows on one archive open two uploads at once: each window
// opens the one it asked for.
TEST_F(AskingTheArchive, TwoWindowsOpeningAtOnceEachOpenTheirOwnUpload)
{
    const std::vector<std::int64_t> ids = storeUploads(2);
    ASSERT_EQ(ids.size(), 2u);
    BackgroundArchive archive({location, false}, queue);
    ArchiveWindow first(archive);
    ArchiveWindow second(archive);
    for (ArchiveWindow* window : {&first, &second})
        window->show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return first.model().rowCount() == 2 && second.model().rowCount() == 2; }, 20000));
    // Newest first: row 0 is the second upload.
    second.findChild<QTableView*>(QStringLiteral("uploads"))->setCurrentIndex(second.model().index(1, 0));
    QSignalSpy firstOpened(&first, &ArchiveWindow::openUpload);
    QSignalSpy secondOpened(&second, &ArchiveWindow::openUpload);
    first.openCurrent();
    second.openCurrent();
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstOpened.count() > 0 && secondOpened.count() > 0; }, 20000));
    deliverAnswers(archive);
    ASSERT_EQ(firstOpened.count(), 1);
    ASSERT_EQ(secondOpened.count(), 1);
    EXPECT_EQ(firstOpened.first().at(1).toString(), QStringLiteral("Archived upload %1, lot WO-1").arg(ids[1]));
    EXPECT_EQ(secondOpened.first().at(1).toString(), QStringLiteral("Archived upload %1, lot WO-0").arg(ids[0]));
}

// An asker that goes before its answer is delivered gets nothing: whether it
// goes before the question runs, while it runs, or once the answer is on its
// way. The answer reads what the asker owned, so a delivery after it had gone
// would read freed memory (the address sanitizer's build says so at once).
TEST_F(AskingTheArchive, AnAskerGoneBeforeItsAnswerGetsNothing)
{
    storeUploads(1);
    enum class Gone { BeforeTheQuestion, WhileItRuns, WithTheAnswerOnItsWay, WithTheArchive };
    const struct {
        const char* name;
        Gone gone;
    } rows[] = {
        {"before the question runs", Gone::BeforeTheQuestion},
        {"while the question runs", Gone::WhileItRuns},
        {"with the answer on its way", Gone::WithTheAnswerOnItsWay},
        {"the archive gone first", Gone::WithTheArchive},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto archive = std::make_unique<BackgroundArchive>(ArchiveChoice{location, false}, queue);
        QSemaphore started;
        QSemaphore go;
        struct Asker : QObject {
            int owned = 7;
        };
        auto* asker = new Asker;
        int taken = 0;
        // Holds the archive's thread until told to go on.
        archive->ask(
            asker,
            [&](ResultsArchive& opened) {
                started.release();
                go.acquire();
                return opened.uploadCount({});
            },
            [&taken, asker](const ArchiveAnswer<int>& count) { taken = asker->owned + count.value; });
        switch (row.gone) {
        case Gone::BeforeTheQuestion:
            delete asker;
            go.release();
            break;
        case Gone::WhileItRuns:
            ASSERT_TRUE(started.tryAcquire(1, 20000));
            delete asker;
            go.release();
            break;
        case Gone::WithTheAnswerOnItsWay:
            go.release();
            archive->waitForIdle();
            delete asker;
            break;
        case Gone::WithTheArchive:
            go.release();
            archive->waitForIdle();
            archive.reset();
            break;
        }
        if (archive)
            deliverAnswers(*archive);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(taken, 0);
        if (row.gone == Gone::WithTheArchive)
            delete asker;
    }
}

// An answer may take its asker away, as a window closed by what it shows.
TEST_F(AskingTheArchive, AnAskerMayGoInItsOwnAnswer)
{
    BackgroundArchive archive({location, false}, queue);
    auto* asker = new QObject;
    QObject* gone = nullptr;
    QObject::connect(asker, &QObject::destroyed, [&](QObject* object) { gone = object; });
    archive.ask(
        asker, [](ResultsArchive& opened) { return opened.uploadCount({}); },
        [asker](const ArchiveAnswer<int>&) { delete asker; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone != nullptr; }, 20000));
    deliverAnswers(archive);
    EXPECT_EQ(gone, asker);
}

// The answer comes on the thread the asker lives on, whichever thread asked.
// The asker's thread is made for the question, so that nothing of the test
// goes through Qt's event queue, where the thread sanitizer cannot see.
TEST_F(AskingTheArchive, TheAnswerComesOnTheAskersThread)
{
    storeUploads(2);
    BackgroundArchive archive({location, false}, queue);
    const struct {
        const char* name;
        bool fromAskersThread;
    } rows[] = {{"asked on the asker's thread", true}, {"asked on another thread", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<QThread*> answeredOn{nullptr};
        std::atomic<int> count{-1};
        std::atomic<QObject*> askerThere{nullptr};
        const auto ask = [&](QObject* asker) {
            archive.ask(
                asker, [](ResultsArchive& opened) { return opened.uploadCount({}); },
                [&](const ArchiveAnswer<int>& answer) {
                    count = answer.value;
                    answeredOn = QThread::currentThread();
                    QThread::currentThread()->quit();
                });
        };
        std::unique_ptr<QThread> askerThread(QThread::create([&] {
            QObject asker;
            if (row.fromAskersThread)
                ask(&asker);
            askerThere = &asker;
            QEventLoop().exec();
        }));
        askerThread->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return askerThere.load() != nullptr; }, 20000));
        if (!row.fromAskersThread)
            ask(askerThere);
        ASSERT_TRUE(askerThread->wait(20000));
        EXPECT_EQ(answeredOn.load(), askerThread.get());
        EXPECT_EQ(count.load(), 2);
    }
}

// What went wrong comes back as a value: the open's failure, the question's
// own, and a missing archive read as an empty one (and not made by reading).
TEST_F(AskingTheArchive, AFailureComesAsAnArchiveError)
{
    const QString notAnArchive = dir.filePath(QStringLiteral("notes.sqlite"));
    writeFile(notAnArchive, QByteArray(4096, 'x'));
    const QString stored = dir.filePath(QStringLiteral("stored.sqlite"));
    {
        OpenedArchive opened = openResultsArchive(stored, ArchiveAccess::Write);
        ASSERT_TRUE(opened.archive);
    }
    const QString missing = dir.filePath(QStringLiteral("missing.sqlite"));
    const struct {
        const char* name;
        QString location;
        ArchiveFailure failure;
    } rows[] = {
        {"not an archive", notAnArchive, ArchiveFailure::NotAnArchive},
        {"no such upload", stored, ArchiveFailure::NotFound},
        {"a missing archive read", missing, ArchiveFailure::NotFound},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BackgroundArchive archive({row.location, false}, queue);
        QObject asker;
        std::optional<ArchiveAnswer<ArchivedUpload>> upload;
        std::optional<ArchiveAnswer<int>> count;
        archive.ask(
            &asker, [](ResultsArchive& opened) { return opened.upload(4711); },
            [&](const ArchiveAnswer<ArchivedUpload>& answer) { upload = answer; });
        archive.ask(
            &asker, [](ResultsArchive& opened) { return opened.uploadCount({}); },
            [&](const ArchiveAnswer<int>& answer) { count = answer; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return upload && count; }, 20000));
        EXPECT_EQ(upload->error.failure, row.failure);
        if (row.failure == ArchiveFailure::NotAnArchive) {
            EXPECT_EQ(count->error.failure, ArchiveFailure::NotAnArchive);
        } else {
            EXPECT_FALSE(count->error);
            EXPECT_EQ(count->value, 0);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

}   // namespace
