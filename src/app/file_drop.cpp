#include "app/file_drop.h"

#include "files/file_name_bytes.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

std::optional<QString> droppedResultFile(const QMimeData& data)
{
    if (!data.hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data.urls();
    // The window shows one file at a time: of several, none is a better choice.
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return std::nullopt;
    const QUrl& url = urls.constFirst();
    QString path = url.toLocalFile();
#ifndef Q_OS_WIN
    // The address carries the name's bytes percent-encoded; they need not be
    // UTF-8, so they are taken as bytes, not as decoded text.
    if (url.host().isEmpty())
        path = QString::fromStdU16String(zepa::fileNameFromBytes(
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString()));
#endif
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

FileDropTarget::FileDropTarget(QWidget& window, std::function<void(const QString&)> open)
    : QObject(&window), window_(window), open_(std::move(open))
{
    window_.setAcceptDrops(true);
    window_.installEventFilter(this);
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &window_)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (droppedResultFile(*drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::optional<QString> path = droppedResultFile(*drop->mimeData());
        if (!path) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        open_(*path);
        return true;
    }
    default:
        return false;
    }
}
