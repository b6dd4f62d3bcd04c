#include "res/icons.h"

#include <QImageReader>
#include <QPixmap>

// Resources of a static library are registered only when referenced. This
// stays outside any namespace: Q_INIT_RESOURCE declares a global function.
static void registerResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
}

namespace {

const char* iconName(ZepaIcon icon)
{
    switch (icon) {
    case ZepaIcon::Program:
        return "program";
    case ZepaIcon::Open:
        return "open";
    case ZepaIcon::Save:
        return "save";
    case ZepaIcon::Print:
        return "print";
    case ZepaIcon::Upload:
        return "upload";
    case ZepaIcon::About:
        return "about";
    case ZepaIcon::Exit:
        return "exit";
    }
    return "";
}

// A PNG picture read as PNG only: a reader left to guess the format from the
// contents tries, and so loads, every image plugin first.
QPixmap readPng(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

}   // namespace

QIcon zepaIcon(ZepaIcon icon)
{
    registerResources();
    const QString base = QStringLiteral(":/icons/") + QString::fromLatin1(iconName(icon));
    QIcon result;
    result.addPixmap(readPng(base + QStringLiteral(".png")));
    result.addPixmap(readPng(base + QStringLiteral("@2x.png")));
    return result;
}
