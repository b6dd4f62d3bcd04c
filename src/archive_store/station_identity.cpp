/*
 * Loads and saves the station's names and archive choices through QSettings, and checks them for
 * use. Saving writes an empty string for an operator or station equal to its default, and loading
 * turns an empty one back into the default of that moment. Neither of them runs the check, so a
 * caller that wants only usable values calls stationIdentityProblem before saving.
 */
#include "archive_store/station_identity.h"

#include "archive/archive_location.h"
#include "archive_store/archive_environment.h"
#include "archive_store/results_archive.h"
#include "archive_store/server_connection.h"
#include "files/settings_file.h"

#include <QSettings>

namespace {

const QString kLotKey = QStringLiteral("archive/lot");
const QString kOperatorKey = QStringLiteral("archive/operator");
const QString kStationKey = QStringLiteral("archive/station");
const QString kArchiveUploadsKey = QStringLiteral("archive/archiveUploads");
const QString kArchiveLocationKey = QStringLiteral("archive/location");

}   // namespace

StationIdentity rememberedStationIdentity()
{
    StationIdentity identity;
    // Without a usable settings file the lot, the upload switch and the location keep the values
    // StationIdentity starts with.
    if (!settingsFileUsable()) {
        identity.operatorName = defaultOperatorName();
        identity.station = defaultStationName();
        return identity;
    }
    QSettings settings;
    identity.lot = settings.value(kLotKey).toString();
    identity.operatorName = settings.value(kOperatorKey).toString();
    identity.station = settings.value(kStationKey).toString();
    // A missing key reads as true: uploads are archived until someone has saved otherwise.
    identity.archiveUploads = settings.value(kArchiveUploadsKey, true).toBool();
    identity.archiveLocation = settings.value(kArchiveLocationKey).toString();
    // Empty stands for never saved, saved as the default, or cleared by the user; a cleared name
    // therefore comes back as the default.
    if (identity.operatorName.isEmpty())
        identity.operatorName = defaultOperatorName();
    if (identity.station.isEmpty())
        identity.station = defaultStationName();
    return identity;
}

void rememberStationIdentity(const StationIdentity& identity)
{
    // Nothing is saved and the caller is not told.
    if (!settingsFileUsable())
        return;
    QSettings settings;
    settings.setValue(kLotKey, identity.lot);
    // The defaults stay defaults: a login or host name that changes is followed.
    settings.setValue(kOperatorKey, identity.operatorName == defaultOperatorName() ? QString() : identity.operatorName);
    settings.setValue(kStationKey, identity.station == defaultStationName() ? QString() : identity.station);
    settings.setValue(kArchiveUploadsKey, identity.archiveUploads);
    // A connection with a password never gets here: the form refuses it.
    settings.setValue(kArchiveLocationKey, identity.archiveLocation);
}

std::optional<QString> stationIdentityProblem(const StationIdentity& identity)
{
    // The order here decides which problem is reported when several names have one, since the
    // first ends the check.
    const std::pair<const char*, const QString*> names[] = {
        {"lot", &identity.lot}, {"operator", &identity.operatorName}, {"station", &identity.station}};
    for (const auto& [what, name] : names)
        if (const std::optional<QString> problem = archiveNameProblem(what, *name))
            return problem;
    // Only a server connection is parsed; any other location passes here unchecked.
    if (zepa::isServerConnection(identity.archiveLocation.toStdString())) {
        const ServerConnection connection = parseServerConnection(identity.archiveLocation);
        if (!connection.problem.isEmpty())
            return QStringLiteral("The archive connection cannot be used: %1.").arg(connection.problem);
    }
    return std::nullopt;
}
