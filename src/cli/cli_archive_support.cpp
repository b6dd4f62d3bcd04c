#include "cli/cli_archive_support.h"

#include "archive/archive_arguments.h"

#include <string>
#include <vector>

std::optional<CliArchiveOptions> takeCliArchiveOptions(QStringList& args, bool flagAllowed)
{
    std::vector<std::string> plain;
    for (const QString& arg : args)
        plain.push_back(arg.toStdString());
    const zepa::SharedArchiveOptions shared = zepa::takeSharedArchiveOptions(plain, flagAllowed);
    if (!shared.ok)
        return std::nullopt;
    args.clear();
    for (const std::string& arg : plain)
        args.append(QString::fromStdString(arg));

    CliArchiveOptions options;
    options.noArchive = shared.noArchive;
    std::optional<QString> given;
    if (shared.archive)
        given = QString::fromStdString(*shared.archive);
    options.choice = chooseArchive(given);
    return options;
}
