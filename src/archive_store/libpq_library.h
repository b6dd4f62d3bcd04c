#pragma once
// libpq, loaded the first time a server connection is read or used rather than
// when the program starts: a station that keeps its archive in a file never
// maps it, nor the TLS, Kerberos and LDAP libraries it brings. Qt's PostgreSQL
// driver loads the same library, so a connection it made is libpq's here too.

#include <libpq-fe.h>

#include <QString>

struct LibpqFunctions {
    decltype(&PQconninfoParse) conninfoParse = nullptr;
    decltype(&PQconninfoFree) conninfoFree = nullptr;
    decltype(&PQfreemem) freemem = nullptr;
    decltype(&PQsetNoticeProcessor) setNoticeProcessor = nullptr;
    decltype(&PQstatus) status = nullptr;
    decltype(&PQerrorMessage) errorMessage = nullptr;
    decltype(&PQsocket) socket = nullptr;
};

// The functions, or null when the library cannot be loaded (`why` says why).
// Safe from any thread; the library is loaded once and stays.
const LibpqFunctions* libpq(QString* why = nullptr);
