#pragma once
// A PostgreSQL connection as the user names it (a URI or keyword=value pairs,
// read by libpq's own parser, so every form libpq accepts works), turned into
// the options Qt's driver passes on, with the bounds a station keeps on every
// wait, and shown with any password masked.

#include <QString>

#include <utility>
#include <vector>

struct ServerConnection {
    QString problem;   // why it cannot be used (any password in it masked); empty when it can
    // keyword, value: those given, then the bounds below for those not given
    std::vector<std::pair<QString, QString>> options;
};

// How long a station waits for the server to answer before saying it is unreachable.
inline constexpr int kServerConnectTimeoutSeconds = 5;
// The longest a connection may ask for; connect_timeout=0 ("for ever") gets this too.
inline constexpr int kServerLongestConnectTimeoutSeconds = 15;
// TCP keepalives and the time unacknowledged data may wait (libpq's keepalives_*
// and tcp_user_timeout): a server that went away unseen is noticed in about 25 s.
inline constexpr int kServerKeepaliveIdleSeconds = 10;
inline constexpr int kServerKeepaliveIntervalSeconds = 5;
inline constexpr int kServerKeepaliveCount = 3;
inline constexpr int kServerTcpUserTimeoutMs = 20000;
// The server's own bounds for a session, unless the connection (options='-c ...'),
// PGOPTIONS or the server's configuration sets them.
inline constexpr int kServerLockTimeoutSeconds = 10;
inline constexpr int kServerStatementTimeoutSeconds = 20;
// How much longer than the statement timeout a station waits for an answer
// before it gives up on the server: a frozen server runs no timeout of its own.
inline constexpr int kServerAnswerGraceSeconds = 3;

ServerConnection parseServerConnection(const QString& connection);

// `text` as a message may show it: every password `connection` holds, wherever and
// however it was written (a URI's user:password@ or ?password=, password= among
// keywords, quoted or not, in any case, percent-encoded or not, even where libpq
// cannot read the connection), becomes "***", and so does any piece of one that
// `text` quotes. `text` may be the connection itself or any message about it:
// libpq's words quote what they could not read.
QString withoutPasswords(const QString& text, const QString& connection);

// The connection as a message may show it.
QString maskedConnection(const QString& connection);

// The options as one keyword='value' string for Qt's driver.
QString driverConnectOptions(const ServerConnection& connection);
