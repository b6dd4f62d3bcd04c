// The window's archive, driven through the real main window offscreen: an
// upload archived under the current lot with the status bar saying so, a
// failure kept in the queue and stored at the next start, the lot item and
// its form, the archive window (Ctrl+H) opening an upload in the window and
// showing only the chosen upload's tests, and the window and the program
// closing at once, losing nothing, while the archive is stuck.

#include "app/window_archive.h"
#include "app/zepa_dlg.h"
#include "archive_fixture.h"
#include "archive_store/archive_queue.h"
#include "archive_store/station_identity.h"
#include "archive_window/archive_date_box.h"
#include "archive_window/archive_window.h"
#include "archive_window/station_form.h"
#include "archive_window/test_table_model.h"
#include "archive_window/upload_table_model.h"
#include "files/result_file.h"
#include "model_testers.h"
#include "ui/result_table_model.h"
#include <QDialogButtonBox>
#include <QPushButton>

#include "scripted_prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace zepa;
using namespace zepa::test;

// Another program holding the archive's write lock (sqlite3 inside BEGIN
// IMMEDIATE) until it lets go.
class WriteLockHolder {
public:
    explicit WriteLockHolder(const QString& path)
    {
        process_.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path});
        process_.write("BEGIN IMMEDIATE;\nSELECT 'locked';\n");
        held_ = QTest::qWaitFor([&] { return process_.waitForReadyRead(50) || !process_.peek(1).isEmpty(); }, 10000)
                && process_.readAll().contains("locked");
    }
    ~WriteLockHolder() { release(); }
    bool held() const { return held_; }
    void release()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("ROLLBACK;\n");
        process_.closeWriteChannel();
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
    bool held_ = false;
};

// A PostgreSQL server that takes connections and never answers: a socket
// that listens and never accepts. Closing it ends the connections waiting.
class SilentServer {
public:
    SilentServer()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(socket_, 16) == 0
            && ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(socket_); }
    // A connection that waits for the server a minute before it gives up.
    QString location() const
    {
        return QStringLiteral("postgresql://zepa@127.0.0.1:%1/zepa?connect_timeout=60&sslmode=disable").arg(port_);
    }
    bool listening() const { return port_ != 0; }

private:
    int socket_ = -1;
    int port_ = 0;
};

// Types `text` as a scanner does: each key to whatever has the focus then.
void scan(const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

class WindowArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZEPA_ARCHIVE", archive.toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        QSettings().clear();
    }
    void TearDown() override
    {
        qunsetenv("ZEPA_ARCHIVE");
        qputenv("XDG_DATA_HOME", dataHome);
    }

    // The archive window of `window`, once open, with Qt's model tester over
    // its uploads and tests and over the main window's list from then on.
    static ArchiveWindow* archiveWindowOf(CZepaDlg& window)
    {
        testTableModels<ResultTableModel, UploadTableModel, TestTableModel>(window);
        return window.findChild<ArchiveWindow*>();
    }

    static QString summaryText(const CZepaDlg& window)
    {
        return window.findChild<QLabel*>(QStringLiteral("archiveSummary"))->text();
    }
    // Shows the window and waits for its archive to start (after the first paint).
    static void showAndStart(CZepaDlg& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.windowArchive().archiveStarted(); }, 20000));
    }
    // Waits until the status bar's archive text starts with `start`.
    static bool waitForSummary(const CZepaDlg& window, const QString& start)
    {
        return QTest::qWaitFor([&] { return summaryText(window).startsWith(start); }, 20000);
    }

    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    QTemporaryDir dir;
    QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
};

TEST_F(WindowArchiveTest, AnUploadIsArchivedUnderTheLotAndTheStatusBarSaysSo)
{
    CZepaDlg window;
    window.windowArchive().setLot(QStringLiteral("WO-4711"));
    const auto* lotItem = window.findChild<QToolButton*>(QStringLiteral("lotItem"));
    ASSERT_TRUE(lotItem);
    EXPECT_EQ(lotItem->text(), QStringLiteral("Lot: WO-4711"));

    ResultSet set = variantSet(10, 1);
    window.showResults(set);
    window.chooseReference(ReferenceChoice::straight());
    QSignalSpy kept(&window.windowArchive(), &WindowArchive::uploadKept);
    window.windowArchive().archiveUpload(set, window.reference(), QStringLiteral("/dev/ttyUSB0"));
    ASSERT_TRUE(waitForSummary(window, QStringLiteral("Archived in lot WO-4711: ")))
        << summaryText(window).toStdString();
    const UploadContent content = contentOf(set, WiringReference::straight());
    EXPECT_EQ(
        summaryText(window),
        QStringLiteral("Archived in lot WO-4711: %1 pass, %2 fail").arg(content.counts.pass).arg(content.counts.fail));
    EXPECT_EQ(kept.size(), 1);
    EXPECT_TRUE(window.windowArchive().isArchived(set));
    EXPECT_FALSE(window.windowArchive().isArchived(variantSet(10, 2)));
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT lot, test_count, reference, source FROM uploads")),
              "WO-4711|10|straight-through|/dev/ttyUSB0");

    // The lot is remembered for the next start.
    CZepaDlg next;
    EXPECT_EQ(next.windowArchive().stationIdentity().lot, QStringLiteral("WO-4711"));
}

// A station that keeps its archive in a file never loads the server's client
// library (nor the TLS, Kerberos and LDAP libraries it brings along).
TEST_F(WindowArchiveTest, AnArchiveFileNeedsNoServerClientLibrary)
{
    CZepaDlg window;
    showAndStart(window);
    window.windowArchive().archiveUpload(variantSet(3, 1), ReferenceChoice(), QStringLiteral("/dev/ttyUSB0"));
    ASSERT_TRUE(waitForSummary(window, QStringLiteral("Archived")));
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("/libpq.so"));
}

TEST_F(WindowArchiveTest, AnUploadThatCannotBeArchivedWaitsAndGoesInAtTheNextStart)
{
    writeFile(archive, "not an archive");
    const ResultSet set = variantSet(5, 3);
    {
        CZepaDlg window;
        window.windowArchive().setLot(QStringLiteral("L"));
        window.windowArchive().archiveUpload(set, ReferenceChoice(), QStringLiteral("/dev/ttyUSB0"));
        ASSERT_TRUE(waitForSummary(window, QStringLiteral("Not archived")));
        EXPECT_NE(summaryText(window).indexOf(QStringLiteral("is not a results archive")), -1)
            << summaryText(window).toStdString();
        EXPECT_NE(summaryText(window).indexOf(QStringLiteral("1 waiting")), -1);
        EXPECT_FALSE(window.windowArchive().isArchived(set));
    }
    EXPECT_EQ(fileBytes(archive), QByteArray("not an archive"));
    QFile::remove(archive);
    CZepaDlg window;
    // Nothing of the archive runs until the window is on the screen.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.windowArchive().archiveStarted());
    EXPECT_FALSE(QFile::exists(archive));
    showAndStart(window);
    ASSERT_TRUE(waitForSummary(window, QStringLiteral("Archived 1 waiting upload")));
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT lot, test_count FROM uploads")), "L|5");
}

// Neither the archive nor the local queue can take an upload: the status bar
// names the archive's failure, and its tip the queue's too.
TEST_F(WindowArchiveTest, AnUploadTheQueueCannotKeepEitherSaysBothWhys)
{
    writeFile(archive, "not an archive");
    // A file where the queue's folder would be.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("data/zepak"))));
    writeFile(dir.filePath(QStringLiteral("data/zepak/archive-queue")), "in the way");
    CZepaDlg window;
    window.windowArchive().archiveUpload(variantSet(5, 4), ReferenceChoice(), QStringLiteral("/dev/ttyUSB0"));
    ASSERT_TRUE(waitForSummary(window, QStringLiteral("Not archived, kept in the local queue (0 waiting): ")))
        << summaryText(window).toStdString();
    EXPECT_NE(summaryText(window).indexOf(QStringLiteral("is not a results archive")), -1)
        << summaryText(window).toStdString();
    const QString details = window.findChild<QLabel*>(QStringLiteral("archiveSummary"))->toolTip();
    EXPECT_NE(details.indexOf(QStringLiteral("is not a results archive")), -1) << details.toStdString();
    EXPECT_NE(details.indexOf(QStringLiteral("\nIt could not be kept in the local queue either: The local queue ")), -1)
        << details.toStdString();
}

// A serial given for an upload that another program took away is not stored,
// and the archive window says why.
TEST_F(WindowArchiveTest, ASerialForAnUploadTakenAwaySaysItWasNotStored)
{
    {
        auto writer = openForWriting(archive);
        ASSERT_TRUE(writer);
        ASSERT_FALSE(writer->store(identityFor("A"), contentOf(variantSet(3, 1), std::nullopt)).error);
    }
    CZepaDlg window;
    window.windowArchive().showArchiveWindow();
    auto* archiveWindow = window.findChild<ArchiveWindow*>();
    ASSERT_TRUE(archiveWindow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return archiveWindow->testModel().rowCount() == 3; }, 20000));
    ASSERT_EQ(sqlite3(archive, QStringLiteral("PRAGMA foreign_keys = ON; DELETE FROM uploads; SELECT changes();")),
              "1");
    QAbstractItemModel& tests = *archiveWindow->testView().model();
    ASSERT_TRUE(tests.setData(tests.index(0, TestTableModel::Serial), QStringLiteral("SN9")));
    const auto* status = archiveWindow->findChild<QLabel*>(QStringLiteral("archiveStatus"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return status->text().startsWith(QStringLiteral(
                "Warning: The serial of test 001 was not stored: There is no such upload in the archive "));
        },
        20000))
        << status->text().toStdString();
    EXPECT_EQ(tests.index(0, TestTableModel::Serial).data().toString(), QString());
}

// An upload the archive could not take waits in the local queue: the status
// bar and the question before it goes say so, and once the queue has stored
// it the window knows it is archived and asks nothing.
TEST_F(WindowArchiveTest, AQueuedUploadIsShownAsWaitingThenAsArchived)
{
    writeFile(archive, "not an archive");
    const ResultSet set = variantSet(5, 4);
    CZepaDlg window;
    window.windowArchive().setRetryInterval(100);
    window.showUploadedResults(set, QStringLiteral("/dev/pts/2"));
    window.windowArchive().archiveUpload(set, ReferenceChoice(), QStringLiteral("/dev/pts/2"));
    const auto origin = [&] { return window.findChild<QLabel*>(QStringLiteral("resultsOrigin"))->text(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return origin().endsWith(QStringLiteral(", waiting for the archive")); }, 20000))
        << origin().toStdString();
    QFile::remove(archive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return origin().endsWith(QStringLiteral(", archived")); }, 20000))
        << origin().toStdString();
    EXPECT_TRUE(window.windowArchive().isArchived(set));
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT test_count FROM uploads")), "5");
}

// Handed over behind another program's write lock, 300 ms apart, and the
// window closed 100 ms after the last: the window goes at once, and all three
// are in the queue.
TEST_F(WindowArchiveTest, UploadsHandedOverJustBeforeTheWindowClosesAreKeptWhileTheArchiveIsBusy)
{
    ASSERT_TRUE(openForWriting(archive));
    WriteLockHolder lock(archive);
    ASSERT_TRUE(lock.held());
    QElapsedTimer closing;
    {
        CZepaDlg window;
        window.windowArchive().setLot(QStringLiteral("L"));
        for (int i = 1; i <= 3; ++i) {
            window.windowArchive().archiveUpload(variantSet(4, i), ReferenceChoice(), QStringLiteral("/dev/ttyUSB0"));
            QTest::qWait(i < 3 ? 300 : 100);
        }
        closing.start();
    }
    EXPECT_LT(closing.elapsed(), 2000);
    EXPECT_EQ(queuedUploadsFor(archiveQueueFolder(), archive).size(), 3);
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads")), "0");
    // Once the lock is let go, the archive's thread left behind stores what it
    // was handed (a next start would find them in the queue otherwise).
    lock.release();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads")) == "3"
                   && queuedUploadsFor(archiveQueueFolder(), archive).isEmpty();
        },
        20000))
        << sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads"));
}

// A server that never answers: the window still goes at once, and the upload
// waits in the queue.
TEST_F(WindowArchiveTest, TheWindowClosesAtOnceWhileTheServerDoesNotAnswer)
{
    SilentServer server;
    ASSERT_TRUE(server.listening());
    qputenv("ZEPA_ARCHIVE", server.location().toUtf8());
    QElapsedTimer closing;
    {
        CZepaDlg window;
        window.windowArchive().archiveUpload(variantSet(4, 1), ReferenceChoice(), QStringLiteral("/dev/ttyUSB0"));
        QTest::qWait(300);   // the archive's thread waits for the server by now
        closing.start();
    }
    EXPECT_LT(closing.elapsed(), 2000);
    EXPECT_EQ(queuedUploadsFor(archiveQueueFolder(), server.location()).size(), 1);
}

// The real program, closed the moment it is shown while the archive is stuck
// with an upload of an earlier run to store: it ends within 2 s, whole, and
// the upload still waits.
TEST_F(WindowArchiveTest, TheProgramEndsWithinTwoSecondsWhileTheArchiveIsStuck)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr qint64 kEndBoundMs = 5000;   // an instrumented program takes longer to go
#else
    constexpr qint64 kEndBoundMs = 2000;
#endif
    ASSERT_TRUE(openForWriting(archive));
    SilentServer server;
    ASSERT_TRUE(server.listening());
    for (const bool held : {true, false}) {
        const QString location = held ? archive : server.location();
        SCOPED_TRACE(location.toStdString());
        QueuedUpload waiting;
        waiting.archive = location.toStdString();
        waiting.identity = identityFor("L");
        waiting.set = variantSet(4, 1);
        QString error;
        ASSERT_TRUE(enqueueUpload(archiveQueueFolder(), waiting, error)) << error.toStdString();
        std::optional<WriteLockHolder> lock;
        if (held)
            ASSERT_TRUE(lock.emplace(archive).held());

        const QString log = dir.filePath(QStringLiteral("log"));
        QFile::remove(log);
        QDir(dir.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));   // an instance of its own
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), qEnvironmentVariable("XDG_DATA_HOME"));
        env.insert(QStringLiteral("ZEPA_ARCHIVE"), location);
        env.insert(QStringLiteral("ZEPA_TEST_LOG"), log);
        env.insert(QStringLiteral("ZEPA_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
        QProcess zepa;
        zepa.setProcessEnvironment(env);
        zepa.start(QStringLiteral(ZEPA_BUILD_DIR "/src/app/zepa"), {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return fileBytes(log).contains("shown"); }, 30000));
        QElapsedTimer ending;
        ending.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return zepa.state() == QProcess::NotRunning; }, 20000));
        EXPECT_LT(ending.elapsed(), kEndBoundMs);
        const std::string errors = zepa.readAllStandardError().toStdString();
        EXPECT_EQ(zepa.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(zepa.exitCode(), 0) << errors;
        EXPECT_EQ(queuedUploadsFor(archiveQueueFolder(), location).size(), 1);
    }
}

TEST_F(WindowArchiveTest, UploadsAreNotArchivedWhenTheFormSaysSo)
{
    CZepaDlg window;
    StationIdentity identity = window.windowArchive().stationIdentity();
    identity.archiveUploads = false;
    window.windowArchive().setStationIdentity(identity);
    window.windowArchive().archiveUpload(variantSet(3, 1), ReferenceChoice(), QStringLiteral("/dev/ttyUSB0"));
    window.windowArchive().background().waitForIdle();
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(archive));
}

TEST_F(WindowArchiveTest, TheFormRefusesALineBreakAndHandsItsChoiceBack)
{
    StationForm form({QStringLiteral("WO-1"), QStringLiteral("olga"), QStringLiteral("bench"), true},
                     chooseArchive(std::nullopt));
    auto* lot = form.findChild<QLineEdit*>(QStringLiteral("lot"));
    lot->setText(QStringLiteral("WO-2\nx"));
    const auto* ok = form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    lot->setText(QStringLiteral("WO-2"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(form.identity().lot, QStringLiteral("WO-2"));
    EXPECT_EQ(form.identity().operatorName, QStringLiteral("olga"));
}

// The form and the archive window name the archive this run uses, a
// server's without its password; an empty field claims this computer's file
// only when that is the one in use.
TEST_F(WindowArchiveTest, TheFormAndTheArchiveWindowNameTheArchiveInUse)
{
    const ArchiveChoice server = chooseArchive(QStringLiteral("postgresql://qa:s3cret@db.example/zepa"));
    StationForm form({QStringLiteral("WO-1"), QStringLiteral("olga"), QStringLiteral("bench"), true}, server);
    const auto* location = form.findChild<QLineEdit*>(QStringLiteral("archiveLocation"));
    const auto* inUse = form.findChild<QLabel*>(QStringLiteral("archiveInUse"));
    ASSERT_TRUE(location && inUse);
    EXPECT_EQ(inUse->text(), QStringLiteral("postgresql://qa:***@db.example/zepa"));
    EXPECT_EQ(location->placeholderText(), inUse->text());

    qunsetenv("ZEPA_ARCHIVE");
    const ArchiveChoice local = chooseArchive(std::nullopt);
    qputenv("ZEPA_ARCHIVE", archive.toUtf8());
    ASSERT_TRUE(local.isDefault);
    StationForm localForm({QStringLiteral("WO-1"), QStringLiteral("olga"), QStringLiteral("bench"), true}, local);
    EXPECT_EQ(localForm.findChild<QLineEdit*>(QStringLiteral("archiveLocation"))->placeholderText(),
              QStringLiteral("this computer's archive file"));
    EXPECT_EQ(localForm.findChild<QLabel*>(QStringLiteral("archiveInUse"))->text(), local.location);

    CZepaDlg window;
    window.windowArchive().showArchiveWindow();
    auto* archiveWindow = archiveWindowOf(window);
    ASSERT_TRUE(archiveWindow);
    EXPECT_EQ(archiveWindow->windowTitle(), QStringLiteral("Results archive - ") + archive);
    archiveWindow->close();
}

// The form names another archive (a file or a server) for the next start;
// ZEPA_ARCHIVE still comes first, and a connection with a password is refused.
TEST_F(WindowArchiveTest, TheFormsArchiveIsUsedAtTheNextStartButNeverWithAPassword)
{
    StationForm form({QStringLiteral("WO-1"), QStringLiteral("olga"), QStringLiteral("bench"), true},
                     chooseArchive(std::nullopt));
    auto* location = form.findChild<QLineEdit*>(QStringLiteral("archiveLocation"));
    ASSERT_TRUE(location);
    const auto* ok = form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    location->setText(QStringLiteral("postgresql://qa:s3cret@db.example/zepa"));
    EXPECT_FALSE(ok->isEnabled());
    QString shown;
    for (const QLabel* label : form.findChildren<QLabel*>())
        shown += label->text();
    EXPECT_NE(shown.indexOf(QStringLiteral("~/.pgpass")), -1) << shown.toStdString();
    EXPECT_EQ(shown.indexOf(QStringLiteral("s3cret")), -1);
    location->setText(QStringLiteral("postgresql://qa@db.example/zepa?sslmode=verify-full"));
    EXPECT_TRUE(ok->isEnabled());
    if (const QString shot = qEnvironmentVariable("ZEPA_SCREENSHOT_DIR"); !shot.isEmpty()) {
        form.show();
        QApplication::processEvents();
        form.grab().save(QDir(shot).filePath(QStringLiteral("archive-form.png")));
    }

    const QString other = dir.filePath(QStringLiteral("other.sqlite"));
    location->setText(other);
    rememberStationIdentity(form.identity());
    {
        CZepaDlg window;
        EXPECT_EQ(window.windowArchive().background().choice().location, archive);   // ZEPA_ARCHIVE first
    }
    qunsetenv("ZEPA_ARCHIVE");
    CZepaDlg window;
    EXPECT_EQ(window.windowArchive().background().choice().location, other);
}

TEST_F(WindowArchiveTest, CtrlHOpensTheArchiveWindowWhoseRowsFilterAndOpenInTheWindow)
{
    {
        auto writer = openForWriting(archive);
        ASSERT_TRUE(writer);
        for (int i = 0; i < 450; ++i)
            ASSERT_FALSE(writer
                             ->store(identityFor(i % 3 == 0 ? "A" : "B", 1797239382 + i),
                                     contentOf(variantSet(4, i), std::nullopt))
                             .error);
    }
    CZepaDlg window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window, Qt::Key_H, Qt::ControlModifier);
    auto* archiveWindow = archiveWindowOf(window);
    ASSERT_TRUE(archiveWindow);
    ASSERT_TRUE(archiveWindow->isVisible());
    const UploadTableModel& model = archiveWindow->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.total() == 450; }, 20000))
        << model.total() << " "
        << archiveWindow->findChild<QLabel*>(QStringLiteral("archiveStatus"))->text().toStdString();
    // A page at a time: not all 450 at once, more as the view scrolls.
    EXPECT_EQ(model.rowCount(), UploadTableModel::kPageSize);
    EXPECT_EQ(model.upload(0).takenAt, 1797239382 + 449);   // newest first
    auto* view = archiveWindow->findChild<QTableView*>(QStringLiteral("uploads"));
    view->scrollToBottom();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() > UploadTableModel::kPageSize; }, 20000));

    auto* lotFilter = archiveWindow->findChild<QLineEdit*>(QStringLiteral("lotFilter"));
    lotFilter->setText(QStringLiteral("A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.total() == 150; }, 20000));
    EXPECT_EQ(model.upload(0).lot, QStringLiteral("A"));

    // Enter on a row shows that upload in the main window.
    view->setFocus();
    view->setCurrentIndex(model.index(0, 0));
    const std::int64_t id = model.upload(0).id;
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.resultSet().count == 4; }, 20000));
    auto reader = openForWriting(archive);
    EXPECT_EQ(contentHashOf(window.resultSet()), contentHashOf(reader->upload(id).value.set));
    // The status bar says where the shown results came from, as it does for an upload.
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("resultsOrigin"))->text(),
              QStringLiteral("Archived upload %1, lot A").arg(id));
    archiveWindow->close();
}

// The tests shown are those of the upload chosen in the list, and none when
// the list has none: a serial typed then goes nowhere. Tab leaves the list
// of uploads without choosing another.
TEST_F(WindowArchiveTest, TheTestsShownAreAlwaysThoseOfTheUploadChosenInTheList)
{
    {
        auto writer = openForWriting(archive);
        ASSERT_TRUE(writer);
        ASSERT_FALSE(writer->store(identityFor("A", 1797239382), contentOf(variantSet(3, 1), std::nullopt)).error);
        ASSERT_FALSE(writer->store(identityFor("B", 1797239383), contentOf(variantSet(4, 2), std::nullopt)).error);
    }
    BackgroundArchive background({archive, false}, dir.filePath(QStringLiteral("queue")));
    ArchiveWindow window(background);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const UploadTableModel& uploads = window.model();
    const TestTableModel& tests = window.testModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads.total() == 2 && tests.rowCount() == 4; }, 20000));
    const std::int64_t newest = uploads.upload(0).id;
    EXPECT_EQ(tests.uploadId(), newest);

    // Tab goes on to the next control; the chosen upload stays.
    auto* list = window.findChild<QTableView*>(QStringLiteral("uploads"));
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 5000));
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_FALSE(list->hasFocus());
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(list->currentIndex().column(), 0);
    EXPECT_EQ(tests.uploadId(), newest);

    auto* lotFilter = window.findChild<QLineEdit*>(QStringLiteral("lotFilter"));
    lotFilter->setFocus();
    QTest::keyClicks(lotFilter, QStringLiteral("WO"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads.total() == 0; }, 20000));
    EXPECT_EQ(tests.rowCount(), 0);
    EXPECT_EQ(tests.uploadId(), 0);
    window.testView().setFocus();
    scan(QStringLiteral("GHOST-1"));
    background.waitForIdle();
    QApplication::processEvents();
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM tests WHERE serial IS NOT NULL")), "0");

    // A filter the chosen upload passes keeps it chosen, with its tests.
    lotFilter->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads.total() == 2 && tests.rowCount() == 4; }, 20000));
    list->setCurrentIndex(uploads.index(1, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tests.rowCount() == 3; }, 20000));
    const std::int64_t older = uploads.upload(1).id;
    lotFilter->setText(QStringLiteral("A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads.total() == 1 && tests.rowCount() == 3; }, 20000));
    EXPECT_EQ(tests.uploadId(), older);
    EXPECT_EQ(uploads.upload(list->currentIndex().row()).id, older);
}

// A serial the archive does not keep is refused in its cell by the store's own
// rule and words, before it goes anywhere: also one that is not UTF-8 (bytes
// a scanner or a paste left as an unpaired surrogate). Handed to the archive's
// thread without that check, the store refuses it, and it holds up no later serial.
TEST_F(WindowArchiveTest, ASerialTheArchiveDoesNotKeepIsRefusedInItsCell)
{
    std::int64_t id = 0;
    {
        auto writer = openForWriting(archive);
        ASSERT_TRUE(writer);
        const StoreOutcome stored = writer->store(identityFor("A"), contentOf(variantSet(3, 1), std::nullopt));
        ASSERT_FALSE(stored.error);
        id = stored.id;
    }
    BackgroundArchive background({archive, false}, dir.filePath(QStringLiteral("queue")));
    ArchiveWindow window(background);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.testModel().rowCount() == 3; }, 20000));
    QAbstractItemModel& tests = *window.testView().model();
    const auto* status = window.findChild<QLabel*>(QStringLiteral("archiveStatus"));
    ASSERT_TRUE(status);
    for (const QString& serial : {QStringLiteral("SN\t1"), QStringView(u"K-\xDCC4").toString()}) {
        SCOPED_TRACE(serial.toStdString());
        const QModelIndex cell = tests.index(0, TestTableModel::Serial);
        EXPECT_FALSE(tests.setData(cell, serial));
        EXPECT_EQ(cell.data().toString(), QString());
        EXPECT_EQ(status->text(),
                  QStringLiteral("Warning: ") + archiveNameProblem("serial", serial).value_or(QString()));
    }
    background.waitForIdle();
    QApplication::processEvents();
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM tests WHERE serial IS NOT NULL")), "0");

    QSignalSpy answers(&background, &BackgroundArchive::serialStored);
    background.setSerial(id, 1, QStringLiteral("SN\t1"));
    background.setSerial(id, 2, QStringView(u"K-\xDCC4").toString());
    background.setSerial(id, 3, QStringLiteral("SN-3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 3; }, 20000));
    for (int i = 0; i < 2; ++i) {
        const auto refused = answers.at(i).at(0).value<SerialStored>();
        EXPECT_EQ(refused.error.failure, ArchiveFailure::RefusedName);
        const QString text = archiveErrorText(refused.error, archive);
        EXPECT_NE(text.indexOf(QStringLiteral("The serial name")), -1) << text.toStdString();
        EXPECT_FALSE(refused.waiting);
    }
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT slot || ':' || serial FROM tests WHERE serial IS NOT NULL")),
              "3:SN-3");
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("queue"))).entryList({QStringLiteral("*.serial")}).isEmpty());
}

// The day filters take whole local days, both ends included; the others
// combine with them. Files chosen with Import or dropped on the window go in
// under the current lot, each once.
TEST_F(WindowArchiveTest, TheArchiveWindowFiltersByDayPersonStationAndFailuresAndImportsDroppedFiles)
{
    constexpr std::int64_t kDec14 = 1797206400;   // 2026-12-14 00:00:00 UTC; the tests run in UTC
    {
        auto writer = openForWriting(archive);
        ASSERT_TRUE(writer);
        const struct {
            const char* who;
            const char* station;
            std::int64_t time;
            int fail, error;
        } uploads[] = {
            {"ann", "bench-1", kDec14 - 1, 0, 0},       // 1: the 13th's last second
            {"bob", "bench-2", kDec14, 1, 0},           // 2: the 14th's first
            {"ann", "bench-2", kDec14 + 86399, 0, 1},   // 3: the 14th's last
            {"bob", "bench-1", kDec14 + 86400, 0, 0},   // 4: the 15th's first
        };
        int variant = 0;
        for (const auto& u : uploads) {
            UploadContent content = contentOf(variantSet(2, ++variant), std::nullopt);
            content.counts.fail = u.fail;
            content.counts.error = u.error;
            ASSERT_FALSE(writer->store({"L", u.who, u.station, "COM1", u.time, "2.0", {}}, content).error);
        }
    }
    ScriptedPrompts prompts;
    CZepaDlg window;
    window.show();
    window.windowArchive().showArchiveWindow();
    auto* archiveWindow = archiveWindowOf(window);
    ASSERT_TRUE(archiveWindow);
    const UploadTableModel& model = archiveWindow->model();
    const auto child = [&](const char* name) { return archiveWindow->findChild<QWidget*>(QString::fromLatin1(name)); };
    const auto shownIds = [&] {
        std::vector<std::int64_t> ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids.push_back(model.upload(row).id);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.total() == 4; }, 20000));

    const struct {
        const char* name;
        const char* since;   // "" for no lower day
        const char* until;
        const char* who;
        const char* station;
        bool failedOnly;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"since the 14th", "2026-12-14", "", "", "", false, {2, 3, 4}},
        {"until the 14th", "", "2026-12-14", "", "", false, {1, 2, 3}},
        {"the 14th alone", "2026-12-14", "2026-12-14", "", "", false, {2, 3}},
        {"with failures or errors", "", "", "", "", true, {2, 3}},
        {"ann's", "", "", "ann", "", false, {1, 3}},
        {"bob's at bench-1 since the 14th", "2026-12-14", "", "bob", "bench-1", false, {4}},
        {"failures at bench-1", "", "", "", "bench-1", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto setDay = [&](const char* name, const char* day) {
            static_cast<QCheckBox*>(child((std::string(name) + "On").c_str()))->setChecked(*day != 0);
            if (*day)
                static_cast<ArchiveDateBox*>(child(name))
                    ->setDate(QDate::fromString(QString::fromLatin1(day), Qt::ISODate));
        };
        setDay("since", c.since);
        setDay("until", c.until);
        static_cast<QLineEdit*>(child("operatorFilter"))->setText(QString::fromLatin1(c.who));
        static_cast<QLineEdit*>(child("stationFilter"))->setText(QString::fromLatin1(c.station));
        static_cast<QCheckBox*>(child("failedOnly"))->setChecked(c.failedOnly);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownIds() == c.ids && model.total() == int(c.ids.size()); }, 20000))
            << model.total();
    }
    for (const char* name : {"sinceOn", "untilOn", "failedOnly"})
        static_cast<QCheckBox*>(child(name))->setChecked(false);
    for (const char* name : {"operatorFilter", "stationFilter"})
        static_cast<QLineEdit*>(child(name))->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.total() == 4; }, 20000));

    // Import: one file chosen; then two dropped, one of them that same file again.
    const auto resultFile = [&](const char* name, int variant) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeFile(path, QByteArray::fromStdString(writeResultFile(variantSet(3, variant))));
        return path;
    };
    const QString first = resultFile("first.tsi", 101);
    const QString second = resultFile("second.tsi", 102);
    const auto status = [&] { return archiveWindow->findChild<QLabel*>(QStringLiteral("archiveStatus"))->text(); };
    prompts.openAnswer = first;
    static_cast<QPushButton*>(child("importButton"))->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return status() == QStringLiteral("5 uploads. Imported 1, already archived 0."); }, 20000))
        << status().toStdString();
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second), QUrl::fromLocalFile(dir.path())});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(archiveWindow, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(archiveWindow, &drop);
    // What could not be read stays said beside the new count.
    const QString folderName = QFileInfo(dir.path()).fileName();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return status()
                   == QStringLiteral(
                          "6 uploads. Imported 1, already archived 1. "
                          "%1 is not a result file that can be read.")
                          .arg(folderName);
        },
        20000))
        << status().toStdString();
    auto reader = openForWriting(archive);
    const std::vector<UploadSummary> rows = reader->uploads({}, 0, 10).value;
    ASSERT_EQ(rows.size(), 6u);
    for (const QString& file : {first, second}) {
        const auto it =
            std::find_if(rows.begin(), rows.end(), [&](const UploadSummary& u) { return u.source == file; });
        ASSERT_NE(it, rows.end());
        EXPECT_EQ(it->lot, window.windowArchive().stationIdentity().lot);
    }
    archiveWindow->close();
}

// The lot box finds a part of the name, as typed (a LIKE wildcard is a plain
// character), and says so beside the count; a day box takes a day with or
// without its dashes.
TEST_F(WindowArchiveTest, TheLotFilterFindsAPartOfTheNameAndDayBoxesTakeBothForms)
{
    constexpr std::int64_t kDec14 = 1797206400;   // 2026-12-14 00:00:00 UTC; the tests run in UTC
    {
        auto writer = openForWriting(archive);
        ASSERT_TRUE(writer);
        const struct {
            const char* lot;
            std::int64_t time;
        } uploads[] = {{"WO-4711", kDec14}, {"WO-4712", kDec14 + 86400}, {"X-1", kDec14 + 86400}};
        int variant = 0;
        for (const auto& u : uploads)
            ASSERT_FALSE(
                writer->store(identityFor(u.lot, u.time), contentOf(variantSet(2, ++variant), std::nullopt)).error);
    }
    CZepaDlg window;
    window.show();
    window.windowArchive().showArchiveWindow();
    auto* archiveWindow = archiveWindowOf(window);
    ASSERT_TRUE(archiveWindow);
    const UploadTableModel& model = archiveWindow->model();
    const auto status = [&] { return archiveWindow->findChild<QLabel*>(QStringLiteral("archiveStatus"))->text(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.total() == 3; }, 20000));

    auto* lotFilter = archiveWindow->findChild<QLineEdit*>(QStringLiteral("lotFilter"));
    const struct {
        const char* typed;
        int total;
        const char* status;
    } lots[] = {{"WO", 2, "2 uploads matching \"WO\""},
                {"4712", 1, "1 upload matching \"4712\""},
                {"_", 0, "0 uploads matching \"_\""},
                {"", 3, "3 uploads"}};
    for (const auto& c : lots) {
        SCOPED_TRACE(c.typed);
        lotFilter->clear();
        QTest::keyClicks(lotFilter, QString::fromLatin1(c.typed));
        EXPECT_TRUE(QTest::qWaitFor([&] { return status() == QString::fromLatin1(c.status); }, 20000))
            << status().toStdString();
        EXPECT_EQ(model.total(), c.total);
    }

    auto* sinceOn = archiveWindow->findChild<QCheckBox*>(QStringLiteral("sinceOn"));
    auto* since = archiveWindow->findChild<ArchiveDateBox*>(QStringLiteral("since"));
    sinceOn->setChecked(true);
    for (const char* typed : {"20261215", "2026-12-15"}) {
        SCOPED_TRACE(typed);
        since->setFocus();
        since->selectAll();
        QTest::keyClicks(since, QString::fromLatin1(typed));
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.total() == 2; }, 20000)) << model.total();
        QTest::keyClick(since, Qt::Key_Return);
        EXPECT_EQ(since->text(), QStringLiteral("2026-12-15"));
        since->setDate(QDate(2026, 12, 14));
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.total() == 3; }, 20000)) << model.total();
    }
    // What cannot become a day is not taken; a day half typed leaves the list as it is.
    since->selectAll();
    QTest::keyClicks(since, QStringLiteral("2026x"));
    EXPECT_EQ(since->text(), QStringLiteral("2026"));
    QTest::qWait(400);
    EXPECT_EQ(model.total(), 3);
    if (const QString shot = qEnvironmentVariable("ZEPA_SCREENSHOT_DIR"); !shot.isEmpty())
        archiveWindow->grab().save(QDir(shot).filePath(QStringLiteral("archive-filters.png")));
    archiveWindow->close();
}

// Damage no upload would run into (earlier uploads' findings): the archive is
// checked once the window is on the screen, on the archive's own thread, and
// the damage is said at once; uploads then wait in the local queue instead of
// going into the damaged file.
TEST_F(WindowArchiveTest, ADamagedArchiveIsSaidOnceShownAndUploadsWaitInTheQueue)
{
    {
        auto writer = openForWriting(archive);
        ASSERT_TRUE(writer);
        for (int i = 0; i < 5; ++i)
            ASSERT_FALSE(writer
                             ->store(identityFor("A", 1797239382 + i),
                                     contentOf(variantSet(100, i), WiringReference::straight()))
                             .error);
    }
    overwritePages(archive, pagesOf(archive, QStringLiteral("test_findings")));
    const QString queue = dir.filePath(QStringLiteral("data/zepak/archive-queue"));

    CZepaDlg window;
    window.windowArchive().background().waitForIdle();
    QApplication::processEvents();
    EXPECT_FALSE(summaryText(window).startsWith(QStringLiteral("Archive damaged"))) << "checked before it was shown";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(waitForSummary(window, QStringLiteral("Archive damaged: uploads are kept in the local queue")))
        << summaryText(window).toStdString();
    const QString details = window.findChild<QLabel*>(QStringLiteral("archiveSummary"))->toolTip();
    EXPECT_NE(details.indexOf(QStringLiteral("The archive %1 is damaged").arg(archive)), -1) << details.toStdString();
    EXPECT_NE(details.indexOf(QStringLiteral("Page ")), -1) << details.toStdString();

    const ResultSet set = variantSet(10, 99);
    window.windowArchive().archiveUpload(set, ReferenceChoice(), QStringLiteral("/dev/ttyUSB0"));
    ASSERT_TRUE(waitForSummary(window, QStringLiteral("Not archived, kept in the local queue (1 waiting)")))
        << summaryText(window).toStdString();
    EXPECT_NE(summaryText(window).indexOf(QStringLiteral("is damaged")), -1) << summaryText(window).toStdString();
    EXPECT_FALSE(window.windowArchive().isArchived(set));
    EXPECT_EQ(QDir(queue).entryList({QStringLiteral("*.upload")}, QDir::Files).size(), 1);
    EXPECT_EQ(sqlite3(archive, QStringLiteral("SELECT count(*) FROM uploads")), "5");
}

// A FIFO would hold open() for ever, and with it the archive's thread and the
// window's end: it is refused at once, in the status bar and the archive window.
TEST_F(WindowArchiveTest, AFifoAsTheArchiveIsRefusedAndTheWindowStillEnds)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(archive).constData(), 0600), 0);
    CZepaDlg window;
    // Should the archive's thread wait in open() after all, a writer's end
    // lets it go before the window waits for it: the test fails, never hangs.
    struct Release {
        QString fifo;
        ~Release()
        {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    } release{archive};
    showAndStart(window);
    window.windowArchive().archiveUpload(variantSet(3, 1), ReferenceChoice(), QStringLiteral("/dev/ttyUSB0"));
    ASSERT_TRUE(waitForSummary(window, QStringLiteral("Not archived"))) << summaryText(window).toStdString();
    EXPECT_NE(summaryText(window).indexOf(QStringLiteral("is a FIFO (named pipe), not a regular file")), -1)
        << summaryText(window).toStdString();

    window.windowArchive().showArchiveWindow();
    auto* archiveWindow = archiveWindowOf(window);
    ASSERT_TRUE(archiveWindow);
    const auto* status = archiveWindow->findChild<QLabel*>(QStringLiteral("archiveStatus"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text().contains(QStringLiteral("not a regular file")); }, 20000))
        << status->text().toStdString();
    archiveWindow->close();
}

}   // namespace
