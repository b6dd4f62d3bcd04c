// zepa-cli upload: the upload dialog's exchange without the window, saving the
// received results as Save does.

#include "cli/cli_commands.h"
#include "cli/cli_upload_archive.h"
#include "device/comm_link.h"
#include "device/device_texts.h"
#include "device/port_id.h"
#include "device/qt_port_finder.h"
#include "device/reply_damage.h"
#include "device/upload_protocol.h"
#include "files/file_messages.h"
#include "files/file_system_path.h"
#include "files/result_saving.h"
#include "files/save_target.h"
#include "results/clock.h"
#include "results/result_list.h"

#include <QEventLoop>

#include <optional>
#include <ostream>

namespace {

// Runs the event loop until the link has reported how `step` ended.
template <typename Step>
void waitForLink(Step step, QEventLoop& loop, bool& ended)
{
    // Cleared before the step because a report can come inside it: request() emits failed at once
    // when no worker runs. quit() on a loop that is not running is lost, so exec() would then wait
    // for good; the check of ended skips it.
    ended = false;
    step();
    if (!ended)
        loop.exec();
}

}   // namespace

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
    if (const std::optional<int> refused = checkArchiveName("lot", lot, streams))
        return *refused;
    if (!archive->noArchive)
        if (const std::optional<int> refused = checkArchiveTime(*parsed, streams))
            return *refused;
    const auto port = parsed->options.find(portOption);

    CCommLink link;
    // Must come before connect(), which copies the watchdog period into the worker's settings.
    link.setWatchdogPeriod(watchdogMs);
    // A port given by name skips discovery, so the link does not treat it as found; an unusable
    // one shows up later, as openFailed from connect().
    if (port != parsed->options.end())
        link.setDevice(zepa::portFromName(port->second.toStdString()));
    else if (!link.findDevice(currentPortFinder()))
        return reportCliFailure(streams, zepa::kConnectionFailedText);

    // The link reports on this thread; each step ends the wait with its outcome.
    QEventLoop loop;
    bool ended = false;
    std::optional<std::string> failure;
    std::optional<zepa::ResultSet> received;
    // Ends either wait. An empty `why` means success and clears failure, so after each step
    // failure speaks for that step alone.
    const auto finish = [&](std::optional<std::string> why) {
        failure = std::move(why);
        ended = true;
        loop.quit();
    };
    // No progress value is -1, so the first report is printed; repeats of a value are not. One
    // unit is 5%: 7 prints 35%, 20 prints 100%.
    int lastProgress = -1;
    QObject::connect(&link, &CCommLink::opened, [&] { finish(std::nullopt); });
    QObject::connect(&link, &CCommLink::openFailed, [&](const QString& message) { finish(message.toStdString()); });
    QObject::connect(&link, &CCommLink::progress, [&](int value) {
        if (value != lastProgress)
            streams.err << "received " << value * 5 << "%" << std::endl;
        lastProgress = value;
    });
    QObject::connect(&link, &CCommLink::completed, [&](const zepa::ResultSet& set) {
        // Copied, since the set belongs to the link's report and is gone once that has been
        // delivered.
        received = set;
        finish(std::nullopt);
    });
    QObject::connect(&link, &CCommLink::failed,
                     [&](zepa::UploadError error) { finish(zepa::uploadErrorText(error, link.port())); });

    waitForLink([&] { link.connect(); }, loop, ended);
    if (failure) {   // the link's own message, then the failure
        reportCliFailure(streams, *failure);
        return reportCliFailure(streams, zepa::kConnectionFailedText);
    }
    streams.err << zepa::portStatusText(link.port()) << std::endl;

    // The result of request() can be ignored: when it returns false it has already emitted failed,
    // which sets failure.
    waitForLink([&] { link.request(zepa::kUploadCommand); }, loop, ended);
    // Ends the worker, and with it the open port, before the slower saving and archiving. The link
    // still remembers its port, which the error text and the archive source need.
    link.stop();
    if (failure)
        return reportCliFailure(streams, *failure);

    // Taken once for both the saved results and the archive entry, so the two agree however long
    // saving takes.
    const std::int64_t saveTime = parsed->time.value_or(zepa::nowSeconds());
    zepa::ResultTable list;
    // Dereferencing is sound here: without a failure, the second wait can only have ended through
    // completed, which filled received.
    zepa::fillResultList(list, *received);
    const zepa::SaveTarget target = zepa::chooseSaveTarget(toFileSystemPath(parsed->paths[0]));
    // Saving comes first and its failure returns, so results that could not be saved are not
    // archived either.
    if (const SaveOutcome saved = saveResults(target, *received, list, saveTime); !saved)
        return reportCliFailure(streams, saveFailedMessage(target, *saved.failure));
    streams.err << "received " << int(received->count) << " results" << std::endl;
    // Stored as they came, as the window does; but a success that is mostly damage says so.
    if (const std::string warning = zepa::damagedReplyWarning(*received); !warning.empty())
        streams.err << warning << std::endl;
    streams.out << pathOutputText(target.path) << '\n';
    if (archive->noArchive)
        return finishCliOutput(streams, 0);
    const zepa::PortId& usedPort = link.port();
    const QString source =
        QString::fromStdString(usedPort.deviceName.empty() ? "COM" + zepa::portLabel(usedPort) : usedPort.deviceName);
    // By now the results are saved and their path printed; a failed archiving changes only the
    // exit status and adds its message.
    const int archived = archiveCliUpload(*received, {archive->choice, lot, source, saveTime}, streams);
    return finishCliOutput(streams, archived);
}
