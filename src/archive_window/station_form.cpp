/*
 * Builds a dialog around one identity: the widgets start from the values passed in, and the values
 * for the caller are read back from the widgets. Every edit of a text field runs the same check on
 * that read-back identity, so what OK hands over is what was judged. The check shows the problem
 * it finds and keeps OK disabled until there is none. The archive in use is only displayed; the
 * editable archive field is a separate value.
 */
#include "archive_window/station_form.h"

#include "archive_service/archive_words.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

StationForm::StationForm(const StationIdentity& identity, const ArchiveChoice& inUse, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Lot, operator and station"));
    lot_ = new QLineEdit(identity.lot, this);
    lot_->setObjectName(QStringLiteral("lot"));
    lot_->setPlaceholderText(QStringLiteral("work order or lot, e.g. WO-4711"));
    lot_->setToolTip(QStringLiteral("Every upload is archived under this lot"));
    operator_ = new QLineEdit(identity.operatorName, this);
    operator_->setObjectName(QStringLiteral("operator"));
    operator_->setToolTip(QStringLiteral("Who tests the cables; the login name unless changed"));
    station_ = new QLineEdit(identity.station, this);
    station_->setObjectName(QStringLiteral("station"));
    station_->setToolTip(QStringLiteral("The test bench; the computer's name unless changed"));
    archive_ = new QLineEdit(identity.archiveLocation, this);
    archive_->setObjectName(QStringLiteral("archiveLocation"));
    // Room for a server's connection, not only a lot name.
    archive_->setMinimumWidth(archive_->fontMetrics().averageCharWidth() * 48);
    // An empty field means this computer's file only when nothing else chose the archive.
    archive_->setPlaceholderText(inUse.isDefault ? QStringLiteral("this computer's archive file") : archiveName(inUse));
    archive_->setToolTip(
        QStringLiteral("An archive file, or a shared archive server: postgresql://host/database?sslmode=verify-full or "
                       "service=NAME (the password goes in ~/.pgpass, never here). Used from the next start; "
                       "--archive and ZEPA_ARCHIVE come first"));
    archiveUploads_ = new QCheckBox(QStringLiteral("&Archive every upload"), this);
    archiveUploads_->setObjectName(QStringLiteral("archiveUploads"));
    archiveUploads_->setChecked(identity.archiveUploads);
    archiveUploads_->setToolTip(QStringLiteral("Keep each upload in the results archive as soon as it arrives"));
    // Shows the choice this run works with, which can differ from the location typed above.
    auto* inUseName = new QLabel(archiveName(inUse), this);
    inUseName->setObjectName(QStringLiteral("archiveInUse"));
    inUseName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inUseName->setWordWrap(true);
    inUseName->setToolTip(tr("The archive uploads go into now"));
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->hide();

    auto* form = new QFormLayout;
    // addRow ties the label to its field, so the & letter of the label moves the focus there.
    form->addRow(QStringLiteral("&Lot:"), lot_);
    form->addRow(QStringLiteral("&Operator:"), operator_);
    form->addRow(QStringLiteral("&Station:"), station_);
    form->addRow(QStringLiteral("A&rchive:"), archive_);
    form->addRow(tr("In use:"), inUseName);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(archiveUploads_);
    layout->addWidget(problem_);
    layout->addWidget(buttons_);
    // Connected only now, as check() uses problem_ and buttons_, which must exist before a change
    // can arrive.
    for (QLineEdit* edit : {lot_, operator_, station_, archive_})
        connect(edit, &QLineEdit::textChanged, this, &StationForm::check);
    // With the old lot selected, typing replaces it whole.
    lot_->selectAll();
    lot_->setFocus();
    // The signals report changes only, so the values the form opens with need a check of their
    // own.
    check();
}

StationIdentity StationForm::identity() const
{
    // The values are matched by position, so their order must stay that of StationIdentity. Only
    // the archive location is trimmed here; the other texts go to the check and the caller as
    // typed.
    return {lot_->text(), operator_->text(), station_->text(), archiveUploads_->isChecked(),
            archive_->text().trimmed()};
}

void StationForm::check()
{
    const std::optional<QString> problem = stationProblem(identity());
    problem_->setText(problem.value_or(QString()));
    // A hidden label takes no room in the layout, so the form shows no gap while there is no
    // problem.
    problem_->setVisible(problem.has_value());
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!problem);
}

QString lotItemText(const QString& lot)
{
    return lot.isEmpty() ? QStringLiteral("Lot: none") : QStringLiteral("Lot: ") + lot;
}
