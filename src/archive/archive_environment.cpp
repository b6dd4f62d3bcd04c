#include "archive/archive_environment.h"

#include "archive/archive_location.h"
#include "archive/server_connection.h"

#include <QDir>
#include <QSysInfo>

namespace {

zepa::ArchiveEnvironment environment()
{
    zepa::ArchiveEnvironment env;
    if (qEnvironmentVariableIsSet("ZEPA_ARCHIVE"))
        env.archiveVariable = qEnvironmentVariable("ZEPA_ARCHIVE").toStdString();
    if (qEnvironmentVariableIsSet("XDG_DATA_HOME"))
        env.dataHome = qEnvironmentVariable("XDG_DATA_HOME").toStdString();
    env.home = QDir::homePath().toStdString();
    return env;
}

}   // namespace

ArchiveChoice chooseArchive(const std::optional<QString>& option, const QString& setting)
{
    const zepa::ArchiveEnvironment env = environment();
    std::optional<std::string> given;
    if (option)
        given = option->toStdString();
    else if (!(env.archiveVariable && !env.archiveVariable->empty()) && !setting.isEmpty())
        given = setting.toStdString();
    ArchiveChoice choice;
    choice.location = QString::fromStdString(zepa::archiveLocation(given, env));
    choice.isDefault = !(given && !given->empty()) && !(env.archiveVariable && !env.archiveVariable->empty());
    return choice;
}

QString archiveDisplayName(const ArchiveChoice& choice)
{
    if (zepa::isServerConnection(choice.location.toStdString()))
        return maskedConnection(choice.location);
    return QDir::toNativeSeparators(choice.location);
}

QString archiveQueueFolder()
{
    return QString::fromStdString(zepa::queueFolder(environment()));
}

QString defaultOperatorName()
{
    for (const char* name : {"USER", "LOGNAME", "USERNAME"})
        if (!qEnvironmentVariableIsEmpty(name))
            return qEnvironmentVariable(name);
    return QDir::home().dirName();
}

QString defaultStationName()
{
    return QSysInfo::machineHostName();
}

std::string archivingProgramVersion()
{
    return ZEPA_VERSION;
}
