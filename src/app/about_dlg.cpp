/*
 * Builds the whole About box in its constructor: a fixed-size dialog with an icon, a line with the
 * version and a default OK button that accepts it.
 */
#include "app/about_dlg.h"

#include "res/icons.h"
#include "ui/dialog_units.h"

#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About ZEPA-k Series"));
    const QIcon icon = zepaIcon(ZepaIcon::Program);
    setWindowIcon(icon);
    // Must come before the units below, which are measured from font().
    setFont(dialogFont());

    // Its fixed arrangement, in dialog units of its own font.
    const DialogUnits units(font());
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("aboutIcon"));
    picture->setPixmap(icon.pixmap(32, 32));
    // Only the corner follows the dialog units; the size stays 32 by 32, that of the pixmap asked
    // for.
    picture->setGeometry(QRect(units.rect(11, 22, 20, 20).topLeft(), QSize(32, 32)));

    auto* name = new QLabel(QStringLiteral("ZEPA-k Series  V" ZEPA_VERSION), this);
    name->setObjectName(QStringLiteral("aboutText"));
    name->setTextFormat(Qt::PlainText);
    const QRect nameRect = units.rect(42, 17, 119, 8);
    // Eight units may be lower than the text needs, so the label grows to its size hint.
    name->setGeometry(nameRect.x(), nameRect.y(), nameRect.width(), qMax(nameRect.height(), name->sizeHint().height()));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    ok->setGeometry(units.rect(173, 14, 50, 18));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(units.size(235, 65));
}
