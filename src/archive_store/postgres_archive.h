#pragma once
// The archive on a PostgreSQL server that several stations share (Qt's QPSQL
// driver). The password comes from libpq's own places (~/.pgpass, a service
// file, PGPASSFILE), never from the connection the user names; each upload is
// one transaction, and the schema is made or brought up to date under an
// advisory lock, so stations starting at once do it once.

#include "archive_store/results_archive.h"

OpenedArchive openPostgresArchive(const QString& connection, ArchiveAccess access);

// What a failed connection attempt means, from libpq's words.
ArchiveFailure connectionFailureOf(const QString& libpqMessage);
