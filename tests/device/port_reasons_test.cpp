// Why a port would not open, as the user reads it in the upload dialog and
// from zepa-cli upload, with real pseudo-terminals: one another program holds
// (its lock), one that is gone, and one this user may not open (run as an
// unprivileged user against a device of the "dialout" group).

#include "app/zepa_dlg.h"
#include "as_nobody.h"
#include "cli_run.h"
#include "device/comm_dlg.h"
#include "device/device_texts.h"
#include "device/qt_port_finder.h"
#include "device/upload_protocol.h"
#include "device_test_support.h"
#include "scripted_prompts.h"
#include "ui/result_list_widget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

using namespace zepa;

std::string busyText(const std::string& device)
{
    return "\n     Open COM:" + device + " failed!     \n     Device or resource busy: another program holds " + device
           + ". Close it, then try again.     \n";
}

// A port the user named (--port) that is not there: it may never have existed.
std::string noSuchDeviceText(const std::string& device)
{
    return "\n     Open COM:" + device + " failed!     \n     No such file or directory: there is no device " + device
           + ". Check the port's name, or plug the tester in, then try again.     \n";
}

// zepa-cli prints the same lines without the blanks that frame them.
std::string cliLines(const std::string& text)
{
    std::string lines;
    std::size_t start = 1;   // after the leading line break
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(' ') + 1);
        lines += line + '\n';
        start = end + 1;
    }
    return lines;
}

CliRun runCliUpload(const QString& device, const QStringList& prefix = {})
{
    QTemporaryDir dir;
    const QStringList args{QStringLiteral("upload"), QStringLiteral("--port"), device,
                           dir.filePath(QStringLiteral("out.tsi"))};
    return runZepaCli(args, prefix, 15000);
}

// The upload dialog on `device`, as the Upload command opens it with --port.
class PortReasons : public ::testing::Test {
protected:
    void TearDown() override
    {
        dialog.reset();
        installPortFinder(nullptr);
    }

    std::vector<std::string> dialogMessages(const std::string& device)
    {
        finder = std::make_unique<NamedPortFinder>(portFromName(device));
        installPortFinder(finder.get());
        dialog = std::make_unique<CCommDlg>(&mainWindow, currentPortFinder());
        dialog->show();
        EXPECT_TRUE(zepa::test::waitFor([&] { return prompts.messages.size() >= 2; }));
        std::vector<std::string> shown;
        for (const QString& text : prompts.messages)
            shown.push_back(text.toStdString());
        return shown;
    }

    zepa::test::ScriptedPrompts prompts;   // answers from here until the fixture ends
    CZepaDlg mainWindow;
    std::unique_ptr<NamedPortFinder> finder;
    std::unique_ptr<CCommDlg> dialog;
};

TEST_F(PortReasons, APortAnotherProgramHoldsIsBusy)
{
    auto emulator = zepa::test::startEmulator(EmulatorConfig{generateResultSet(2), {}, 0});
    const std::string device = emulator->slavePath();
    QSerialPort holder;   // another program: the port and its lock file
    holder.setPortName(QString::fromStdString(device));
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();

    EXPECT_EQ(dialogMessages(device), (std::vector<std::string>{busyText(device), kConnectionFailedText}));
    const CliRun cli = runCliUpload(QString::fromStdString(device));
    EXPECT_EQ(cli.status, 1);
    EXPECT_EQ(cli.err, cliLines(busyText(device)) + "Device connection failed!\n");
}

// A port the user named is not known to have existed: the reason says there is
// no such device (discovery's own port that vanished says it is gone).
TEST_F(PortReasons, ANamedPortThatWentAwayIsNoSuchDevice)
{
    // The tester's device under a name of its own, as udev gives one: the
    // terminal's own /dev/pts number may be taken again at once by another
    // test's terminal, a name in a scratch folder is not.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const std::string device = scratch.filePath(QStringLiteral("ttyTester")).toStdString();
    {
        auto emulator = zepa::test::startEmulator(EmulatorConfig{generateResultSet(2), {}, 0});
        ASSERT_EQ(::symlink(emulator->slavePath().c_str(), device.c_str()), 0);
        ::unlink(device.c_str());   // unplugged: the name goes with the device
    }
    struct stat status {};
    ASSERT_NE(::stat(device.c_str(), &status), 0) << device << " is still there";

    EXPECT_EQ(dialogMessages(device), (std::vector<std::string>{noSuchDeviceText(device), kConnectionFailedText}));
    const CliRun cli = runCliUpload(QString::fromStdString(device));
    EXPECT_EQ(cli.status, 1);
    EXPECT_EQ(cli.err, cliLines(noSuchDeviceText(device)) + "Device connection failed!\n");
}

// The lines of `err` from the first that starts with `first` on: what the
// program said, without what a library may have warned before it.
std::string linesFrom(const std::string& err, const std::string& first)
{
    std::size_t at = 0;
    while (at < err.size() && err.compare(at, first.size(), first) != 0) {
        const std::size_t end = err.find('\n', at);
        if (end == std::string::npos)
            return {};
        at = end + 1;
    }
    return err.substr(at);
}

// Root opens any device, so the program runs as "nobody" (as_nobody.h) against
// a device of the group "dialout" that only the group may use.
TEST(PortReasonsUnprivileged, APortOfAGroupTheUserIsNotInIsAPermissionToAskFor)
{
    const group* dialout = ::getgrnam("dialout");
    if (dialout == nullptr)
        GTEST_SKIP() << "no group dialout here";
    const AsNobody nobody;
    if (!nobody.usable())
        GTEST_SKIP() << nobody.why().toStdString();
    const QString program = nobody.copyOf(builtZepaCli());
    ASSERT_FALSE(program.isEmpty());

    // Joining the owning group is advice only where the group may use the
    // device, and never for the group root.
    const struct {
        const char* name;
        gid_t group;
        mode_t mode;
        std::string reason;   // with the device's name after "Permission denied: "
    } cases[] = {
        {"a device its group may use", dialout->gr_gid, 0660,
         " belongs to the group \"dialout\", and this user is not in it. Add the user to \"dialout\" "
         "(sudo adduser $USER dialout), then log out and in again."},
        {"root's own device", 0, 0600,
         " may use it. A udev rule that gives it to the distribution's serial group (such as \"dialout\") lets "
         "this user in; then log out and in again."},
        {"a device of a group that may not write it", dialout->gr_gid, 0640,
         " may use it. A udev rule that gives it to the distribution's serial group (such as \"dialout\") lets "
         "this user in; then log out and in again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto emulator = zepa::test::startEmulator(EmulatorConfig{generateResultSet(2), {}, 0});
        const std::string device = emulator->slavePath();
        ASSERT_EQ(::chown(device.c_str(), 0, c.group), 0);
        ASSERT_EQ(::chmod(device.c_str(), c.mode), 0);

        const QStringList args{QStringLiteral("upload"), QStringLiteral("--port"), QString::fromStdString(device),
                               nobody.reachablePath(QStringLiteral("out.tsi"))};
        const CliRun cli = runZepaCliProgram(program, args, nobody.prefix(), 15000);
        EXPECT_EQ(cli.status, 1) << cli.err;
        const std::string who = c.mode == 0660 ? device : "only the owner of " + device;
        EXPECT_EQ(linesFrom(cli.err, "Open COM:"), "Open COM:" + device + " failed!\nPermission denied: " + who
                                                       + c.reason + "\nDevice connection failed!\n");
    }
}

// zepa --port: Upload talks to the named device instead of discovery, and
// the window shows what the tester sent.
TEST_F(PortReasons, UploadUsesTheNamedPort)
{
    const ResultSet sent = generateResultSet(7);
    auto emulator = zepa::test::startEmulator(EmulatorConfig{sent, {}, 0});
    NamedPortFinder named(portFromName(emulator->slavePath()));
    installPortFinder(&named);
    bool uploaded = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* upload = qobject_cast<CCommDlg*>(QApplication::activeModalWidget());
        if (upload == nullptr)
            return;
        if (!uploaded && upload->uploadButton().isEnabled()) {
            uploaded = true;
            upload->uploadButton().click();
        } else if (uploaded && upload->uploadButton().isEnabled()) {
            upload->reject();   // received: close it as the user would
        }
    });
    driver.start();
    mainWindow.onUpload();
    driver.stop();
    EXPECT_EQ(prompts.messages.front().toStdString(), kConnectionSuccessText);
    EXPECT_EQ(prompts.messages.back().toStdString(), kReceiveSuccessText);
    EXPECT_EQ(mainWindow.resultSet().count, 7);
    EXPECT_EQ(mainWindow.resultList().rowCount(), 7);
}

}   // namespace
