// zepa-cli upload: the upload dialog's exchange without the window, saving the
// received results as Save does.

#include "archive/archive_arguments.h"
#include "cli/cli_commands.h"
#include "cli/cli_upload_archive.h"
#include "device/comm_link.h"
#include "device/device_texts.h"
#include "device/port_id.h"
#include "device/qt_port_finder.h"
#include "device/upload_protocol.h"
#include "files/file_messages.h"
#include "files/result_saving.h"
#include "files/save_target.h"
#include "results/clock.h"
#include "results/result_list.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>
#include <ostream>

namespace {

// Stands where the dialog stands: takes the link's reports and ends the wait.
class CliUploadOwner final : public CommLinkOwner {
public:
    CliUploadOwner(CCommLink& link, CliStreams streams) : link_(link), streams_(streams)
    {
        watchdog_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&watchdog_, &QTimer::timeout, [this] {
            watchdog_.stop();
            // As in the window: a request the worker ended first reports itself.
            if (link_.expireRequest())
                finish(zepa::kReceiveTimeoutText);
        });
    }

    void commError(int code) override { finish(zepa::commErrorText(code)); }
    void commProgress(int value) override
    {
        if (value != lastProgress_)
            streams_.err << "received " << value * 5 << "%" << std::endl;
        lastProgress_ = value;
    }
    void commComplete(const zepa::ResultSet& set) override
    {
        received = set;
        finish({});
    }
    void linkMessage(const QString& text) override { reportCliFailure(streams_, text.toStdString()); }
    void startWatchdog(int periodMs) override { watchdog_.start(periodMs); }
    void stopWatchdog() override { watchdog_.stop(); }

    // Waits for the end of the exchange; the failure message, or nullopt.
    std::optional<std::string> wait()
    {
        if (!ended_)
            loop_.exec();
        return failure_;
    }

    std::optional<zepa::ResultSet> received;

private:
    void finish(std::optional<std::string> failure)
    {
        if (ended_)
            return;
        ended_ = true;
        if (failure && !failure->empty())
            failure_ = failure;
        loop_.quit();
    }

    CCommLink& link_;
    CliStreams streams_;
    QTimer watchdog_;
    QEventLoop loop_;
    bool ended_ = false;
    int lastProgress_ = -1;
    std::optional<std::string> failure_;
};

}  // namespace

int runUploadCommand(const QStringList& arguments, CliStreams streams, int watchdogMs)
{
    QStringList args = arguments;
    const std::optional<CliArchiveOptions> archive = takeCliArchiveOptions(args, true);
    const QString portOption = QStringLiteral("--port");
    const QString lotOption = QStringLiteral("--lot");
    const std::optional<CliArguments> parsed = parseCliArguments(args, {portOption, lotOption}, 1);
    if (!parsed || !archive)
        return reportCliUsage(streams);
    const QString lot = optionValue(*parsed, lotOption).value_or(QString());
    if (const std::optional<std::string> problem = zepa::nameProblem("lot", lot.toStdString()))
        return reportCliFailure(streams, *problem, kCliUsage);
    const auto port = parsed->options.find(portOption);

    CCommLink link;
    link.setWatchdogPeriod(watchdogMs);
    CliUploadOwner owner(link, streams);
    if (port != parsed->options.end()) {
        link.setDevice(&owner, zepa::portFromName(port->second.toStdString()));
    } else if (!link.findDevice(&owner, currentPortFinder())) {
        return reportCliFailure(streams, zepa::kConnectionFailedText);
    }
    if (!link.connect())   // its own message is printed already
        return reportCliFailure(streams, zepa::kConnectionFailedText);
    streams.err << zepa::portStatusText(link.port()) << std::endl;

    link.request(zepa::kUploadCommand);
    const std::optional<std::string> failure = owner.wait();
    link.stop();
    if (failure)
        return reportCliFailure(streams, *failure);

    const std::int64_t saveTime = parsed->time.value_or(zepa::nowSeconds());
    zepa::ResultTable list;
    zepa::fillResultList(list, *owner.received);
    const zepa::SaveTarget target = zepa::chooseSaveTarget(toFileSystemPath(parsed->paths[0]));
    if (!saveResults(target, *owner.received, list, saveTime))
        return reportCliFailure(streams, zepa::kSaveFileFailedMessage);
    streams.err << "received " << int(owner.received->count) << " results" << std::endl;
    streams.out << pathText(target.path) << '\n';
    streams.out.flush();
    if (archive->noArchive)
        return 0;
    const zepa::PortId& usedPort = link.port();
    const QString source = QString::fromStdString(usedPort.deviceName.empty() ? "COM" + zepa::portLabel(usedPort)
                                                                              : usedPort.deviceName);
    return archiveCliUpload(*owner.received, {archive->choice, lot, source, saveTime}, streams);
}
