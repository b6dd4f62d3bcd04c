/*
 * Keeps the folder of the last file in the application's settings, and gives it back only while it
 * still exists as a folder.
 */
#include "ui/remembered_folder.h"

#include <QFileInfo>
#include <QSettings>

namespace {
const QString kLastFolderKey = QStringLiteral("lastFolder");
}

QString rememberedStartFolder()
{
    const QString folder = QSettings().value(kLastFolderKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void rememberFolderOf(const QString& filePath)
{
    QSettings().setValue(kLastFolderKey, QFileInfo(filePath).absolutePath());
}
