#pragma once
// Result files dropped on the main window: one local file is taken and handed
// on to be opened; anything else (several files, a web address, text) is
// refused while it is dragged, so the drag cursor says no and nothing else happens.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QMimeData;

// The one local file that `data` carries, or nullopt when it carries anything else.
std::optional<QString> droppedResultFile(const QMimeData& data);

class FileDropTarget final : public QObject {
public:
    // Makes `window` take drops; `open` gets the path of each file dropped.
    FileDropTarget(QWidget& window, std::function<void(const QString&)> open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    std::function<void(const QString&)> open_;
};
