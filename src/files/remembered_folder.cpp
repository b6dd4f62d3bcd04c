/*
 * Keeps one folder under a single QSettings key, touching QSettings only after settingsFileUsable
 * agrees.
 */
#include "files/remembered_folder.h"

#include "files/settings_file.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kLastFolderKey = QStringLiteral("lastFolder");

}   // namespace

QString rememberedStartFolder()
{
    if (!settingsFileUsable())
        return {};
    const QString folder = QSettings().value(kLastFolderKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void rememberFolderOf(const QString& filePath)
{
    // Stored as an absolute path, so that it does not depend on the next run's working folder.
    if (settingsFileUsable())
        QSettings().setValue(kLastFolderKey, QFileInfo(filePath).absolutePath());
}
