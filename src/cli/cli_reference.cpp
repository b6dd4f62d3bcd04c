// The reference of `zepa-cli check` and `zepa-cli draw`: straight-through, or a
// known-good test of the checked file or of another result file.

#include "cli/cli_commands.h"
#include "cli/reference_argument.h"
#include "files/file_name_bytes.h"
#include "results/result_record.h"
#include "results/result_row.h"

#include <string>

namespace {

std::string trimmedMessage(const std::string& message)
{
    const auto first = message.find_first_not_of(" \n");
    const auto last = message.find_last_not_of(" \n");
    return first == std::string::npos ? std::string() : message.substr(first, last - first + 1);
}

CliReference failure(std::string message)
{
    return {std::nullopt, std::move(message), {}};
}

}   // namespace

CliReference lookUpReference(const std::optional<QString>& text, const zepa::ResultSet& checked)
{
    using Kind = zepa::ReferenceArgument::Kind;
    // PATH:N names its file by the bytes the command line gave (file_name_bytes.h).
    const std::string bytes =
        text ? zepa::fileNameToBytes(text->toStdU16String()).value_or(text->toStdString()) : "straight";
    const zepa::ParsedReferenceArgument parsed = zepa::parseReferenceArgument(bytes);
    if (!parsed.ok)
        return failure(parsed.error);
    const zepa::ReferenceArgument& argument = parsed.argument;
    switch (argument.kind) {
    case Kind::Straight:
        return {zepa::WiringReference::straight(), {}, zepa::ArchivedReference::straight()};
    case Kind::StraightWithGround:
        return {zepa::WiringReference::straightWithGround(), {}, zepa::ArchivedReference::straightWithGround()};
    case Kind::Test:
        break;
    }

    // "test 003" in the checked file, "other.tsi test 003" in another one.
    const std::string label = (argument.path.empty() ? std::string() : argument.path + ' ') + "test "
                              + zepa::testNumberText(argument.testNumber);
    zepa::ResultSet other{};
    if (!argument.path.empty()) {
        if (const std::optional<std::string> error =
                readResultFileForCli(QString::fromStdU16String(zepa::fileNameFromBytes(argument.path)), other))
            return failure("reference " + argument.path + ": " + trimmedMessage(*error));
    }
    const zepa::ResultSet& set = argument.path.empty() ? checked : other;
    if (argument.testNumber > set.count) {
        return failure("reference " + label + " is out of range (the file holds " + std::to_string(set.count)
                       + (set.count == 1 ? " test)" : " tests)"));
    }
    const zepa::ResultRecord& record = set.records[argument.testNumber - 1];
    // Archived by the name of a test of the imported file, or by REF as given for another file's.
    const std::string archivedName =
        argument.path.empty() ? "test " + zepa::testNumberText(argument.testNumber) : text->toStdString();
    if (std::optional<zepa::WiringReference> reference = zepa::WiringReference::ofTest(record, label))
        return {std::move(reference), {}, *zepa::ArchivedReference::ofTest(record, archivedName)};
    return failure("reference " + label + (record.pinCount == zepa::kEmptyPinCount ? " is empty" : " is damaged"));
}
