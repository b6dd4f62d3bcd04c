// zepa-cli draw FILE --test N [--reference REF] OUTPUT: the inspector's wiring
// picture of one test, as PNG, SVG or PDF by OUTPUT's name.

#include "cli/cli_commands.h"
#include "cli/test_number_argument.h"
#include "inspect/test_inspection.h"
#include "inspect/wiring_picture.h"
#include "results/result_record.h"

#include <algorithm>
#include <optional>
#include <string>

int runDrawCommand(const QStringList& args, CliStreams streams)
{
    const QString testOption = QStringLiteral("--test");
    const QString referenceOption = QStringLiteral("--reference");
    const std::optional<CliArguments> parsed = parseCliArguments(args, {testOption, referenceOption}, 2);
    if (!parsed || parsed->time)
        return reportCliUsage(streams);
    const std::optional<QString> testText = optionValue(*parsed, testOption);
    const std::optional<int> testNumber = testText ? zepa::parseTestNumber(testText->toStdString()) : std::nullopt;
    if (!testNumber)
        return reportCliUsage(streams);
    const QString& output = parsed->paths[1];
    if (!pictureFormatOf(output))
        return reportCliFailure(streams, unknownPictureFormatMessage(output).toStdString(), kCliUsage);

    zepa::ResultSet set{};
    if (const std::optional<std::string> error = readResultFileForCli(parsed->paths[0], set))
        return reportCliFailure(streams, *error, kCliUsage);
    if (*testNumber > set.count) {
        return reportCliFailure(streams,
                                "test " + testText->toStdString() + " is out of range (the file holds "
                                    + std::to_string(set.count) + (set.count == 1 ? " test)" : " tests)"),
                                kCliUsage);
    }
    const zepa::ResultRecord& record = set.records[*testNumber - 1];

    // Without a reference the test's own links, unmarked; an empty or damaged test
    // gives the picture that says there is no wiring to draw. The title line says
    // which test it is and how it fared, as the inspector's saved pictures do.
    std::optional<zepa::WiringReference> reference;
    if (const std::optional<QString> referenceText = optionValue(*parsed, referenceOption)) {
        CliReference found = lookUpReference(referenceText, set);
        if (!found.reference)
            return reportCliFailure(streams, found.error, kCliUsage);
        reference = std::move(found.reference);
    }
    const zepa::TestInspection shown = zepa::inspectTest(*testNumber, record, reference);

    const PictureOutcome outcome = saveWiringPicture(shown.diagram, output, QString::fromStdString(shown.pictureTitle));
    if (!outcome.saved)
        return reportCliFailure(streams, outcome.error.toStdString());
    return 0;
}
