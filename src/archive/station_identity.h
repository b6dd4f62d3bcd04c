#pragma once
// The lot, operator and station uploads are archived under, and whether they
// are archived at all: set in one small form, remembered across starts.

#include <QString>

#include <optional>

struct StationIdentity {
    QString lot;
    QString operatorName;   // the login name unless set
    QString station;        // the host name unless set
    bool archiveUploads = true;
    // The archive when neither --archive nor ZEPA_ARCHIVE names one: a file
    // path or a server connection (never with a password); empty: the data folder's.
    QString archiveLocation;
};

StationIdentity rememberedStationIdentity();
void rememberStationIdentity(const StationIdentity& identity);

// Why one of its names cannot be stored (a control character), or why its
// archive cannot be used (a password in a connection, a connection libpq
// cannot read), or nullopt.
std::optional<QString> stationIdentityProblem(const StationIdentity& identity);

// "Lot: WO-4711", or "Lot: none".
QString lotItemText(const QString& lot);
