/*
 * Rebuilds the settings file's path and asks nonRegularKind what is there.
 */
#include "files/settings_file.h"

#include "files/file_system_path.h"
#include "files/regular_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

bool settingsFileUsable()
{
    // The path is built from the organization and application names, so both must be set before
    // the first call.
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                             .filePath(QCoreApplication::organizationName() + QLatin1Char('/')
                                       + QCoreApplication::applicationName() + QStringLiteral(".conf"));
    return zepa::nonRegularKind(toFileSystemPath(file)) == zepa::FileReadFailure::None;
}
