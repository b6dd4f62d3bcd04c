#include "res/icons.h"

// Resources of a static library are registered only when referenced. This
// stays outside any namespace: Q_INIT_RESOURCE declares a global function.
static void registerResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)registered;
}

namespace {

const char* iconPath(ZepaIcon icon)
{
    switch (icon) {
    case ZepaIcon::Program: return ":/icons/program.svg";
    case ZepaIcon::Open: return ":/icons/open.svg";
    case ZepaIcon::Save: return ":/icons/save.svg";
    case ZepaIcon::Print: return ":/icons/print.svg";
    case ZepaIcon::Upload: return ":/icons/upload.svg";
    case ZepaIcon::About: return ":/icons/about.svg";
    case ZepaIcon::Exit: return ":/icons/exit.svg";
    }
    return "";
}

}  // namespace

QIcon zepaIcon(ZepaIcon icon)
{
    registerResources();
    return QIcon(QString::fromLatin1(iconPath(icon)));
}
