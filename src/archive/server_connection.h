#pragma once
// A PostgreSQL connection as the user names it (a URI or keyword=value pairs,
// read by libpq's own parser, so every form libpq accepts works), turned into
// the options Qt's driver passes on, and shown with any password masked.

#include <QString>

#include <utility>
#include <vector>

struct ServerConnection {
    QString problem;                                    // why it cannot be used; empty when it can
    std::vector<std::pair<QString, QString>> options;   // keyword, value: only those given, and a connect timeout
};

// How long a station waits for the server to answer before saying it is unreachable.
inline constexpr int kServerConnectTimeoutSeconds = 5;

ServerConnection parseServerConnection(const QString& connection);

// The connection as a message may show it: a password in it becomes "***".
QString maskedConnection(const QString& connection);

// The options as one keyword='value' string for Qt's driver.
QString driverConnectOptions(const ServerConnection& connection);
