#include "files/remembered_folder.h"

#include "files/regular_file.h"
#include "files/result_saving.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kLastFolderKey = QStringLiteral("lastFolder");

// The settings are read with a plain open, which a FIFO (or a device) in the
// settings file's place would hold for ever: such a file is left alone, and
// the folder is then simply not remembered.
bool settingsFileUsable()
{
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                             .filePath(QCoreApplication::organizationName() + QLatin1Char('/')
                                       + QCoreApplication::applicationName() + QStringLiteral(".conf"));
    return zepa::nonRegularKind(toFileSystemPath(file)) == zepa::FileReadFailure::None;
}

}  // namespace

QString rememberedStartFolder()
{
    if (!settingsFileUsable())
        return {};
    const QString folder = QSettings().value(kLastFolderKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void rememberFolderOf(const QString& filePath)
{
    if (settingsFileUsable())
        QSettings().setValue(kLastFolderKey, QFileInfo(filePath).absolutePath());
}
