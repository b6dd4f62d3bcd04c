#include "archive_store/archive_environment.h"

#include "archive/archive_location.h"
#include "archive_store/server_connection.h"
#include "files/file_system_path.h"

#include <QDir>
#include <QSysInfo>

namespace {

// A variable naming a path, as the system's bytes of it: a name that is not
// UTF-8 stays the file it names (file_system_path.h).
std::string pathVariable(const char* name)
{
#ifdef Q_OS_WIN
    return toPathBytes(qEnvironmentVariable(name));
#else
    return qgetenv(name).toStdString();
#endif
}

// Paths in the environment as bytes, as archive_location.h joins them.
zepa::ArchiveEnvironment environment()
{
    zepa::ArchiveEnvironment env;
    if (qEnvironmentVariableIsSet("ZEPA_ARCHIVE"))
        env.archiveVariable = pathVariable("ZEPA_ARCHIVE");
    if (qEnvironmentVariableIsSet("XDG_DATA_HOME"))
        env.dataHome = pathVariable("XDG_DATA_HOME");
#ifdef Q_OS_WIN
    env.home = toPathBytes(QDir::homePath());
#else
    // Not QDir::homePath(): without a HOME it answers "/", the root's folder.
    if (qEnvironmentVariableIsSet("HOME"))
        env.home = pathVariable("HOME");
#endif
    return env;
}

}   // namespace

ArchiveChoice chooseArchive(const std::optional<QString>& option, const QString& setting)
{
    std::optional<std::string> given;
    if (option)
        given = toPathBytes(*option);
    std::optional<std::string> saved;
    if (!setting.isEmpty())
        saved = toPathBytes(setting);
    const zepa::ArchiveLocationChoice chosen = zepa::chooseArchiveLocation(given, saved, environment());
    return {fromPathBytes(chosen.location), chosen.isDefault};
}

QString archiveDisplayName(const ArchiveChoice& choice)
{
    if (zepa::isServerConnection(choice.location.toStdString()))
        return maskedConnection(choice.location);
    return QDir::toNativeSeparators(choice.location);
}

QString archiveQueueFolder()
{
    return fromPathBytes(zepa::queueFolder(environment()));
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
