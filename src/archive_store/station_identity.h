#pragma once
// The lot, operator and station uploads are archived under, and whether they
// are archived at all: set in one small form, remembered across starts.

#include "archive_records/archive_settings.h"

#include <QString>

#include <optional>

StationIdentity rememberedStationIdentity();
void rememberStationIdentity(const StationIdentity& identity);

// Why one of its names cannot be stored (a control character), or why its
// archive cannot be used (a password in a connection, a connection libpq
// cannot read), or nullopt.
std::optional<QString> stationIdentityProblem(const StationIdentity& identity);
