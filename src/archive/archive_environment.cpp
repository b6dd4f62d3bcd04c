/*
 * Gathers from the process environment what decides the archive's place, the queue folder and the
 * default operator and station. The variables are read afresh on each call, so the archive and
 * queue answers follow the environment of that moment.
 */
#include "archive/archive_environment.h"

#include "archive/archive_location.h"

#include <QDir>
#include <QSysInfo>

namespace {

zepa::ArchiveEnvironment environment()
{
    // A variable that is unset leaves its field without a value, which differs from one set to
    // empty text.
    zepa::ArchiveEnvironment env;
    if (qEnvironmentVariableIsSet("ZEPA_ARCHIVE"))
        env.archiveVariable = qEnvironmentVariable("ZEPA_ARCHIVE").toStdString();
    if (qEnvironmentVariableIsSet("XDG_DATA_HOME"))
        env.dataHome = qEnvironmentVariable("XDG_DATA_HOME").toStdString();
#ifdef Q_OS_WIN
    env.home = QDir::homePath().toStdString();
#else
    // Not QDir::homePath(): without a HOME it answers "/", the root's folder.
    if (qEnvironmentVariableIsSet("HOME"))
        env.home = qEnvironmentVariable("HOME").toStdString();
#endif
    return env;
}

}   // namespace

ArchiveChoice chooseArchive(const std::optional<QString>& option, const QString& setting)
{
    const zepa::ArchiveEnvironment env = environment();
    std::optional<std::string> given;
    // The setting travels in the option's place, so it is used only when ZEPA_ARCHIVE is unset or
    // empty. An option given as empty text still takes the first branch and so passes the setting
    // by.
    if (option)
        given = option->toStdString();
    else if (!(env.archiveVariable && !env.archiveVariable->empty()) && !setting.isEmpty())
        given = setting.toStdString();
    ArchiveChoice choice;
    choice.location = QString::fromStdString(zepa::archiveLocation(given, env));
    choice.isDefault = !(given && !given->empty()) && !(env.archiveVariable && !env.archiveVariable->empty());
    return choice;
}

QString archiveQueueFolder()
{
    return QString::fromStdString(zepa::queueFolder(environment()));
}

QString defaultOperatorName()
{
    // The first variable that is set and not empty wins; failing all three, the home folder's last
    // part serves, such as olga for /home/olga.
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
