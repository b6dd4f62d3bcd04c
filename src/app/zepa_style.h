#pragma once
// The program's style: the platform's own, except that the pictures it would
// read with their image format guessed are read as PNG. Guessing loads every
// image plugin at start-up, for the one picture every tool bar makes (the
// button that shows the buttons that do not fit).

#include <QProxyStyle>

class ZepaStyle final : public QProxyStyle {
    Q_OBJECT
public:
    ZepaStyle() = default;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
