#pragma once
// Running one statement with its values bound, for every engine: the engine
// says what its errors mean.

#include "archive_store/results_archive.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <functional>

// What the engine's error codes mean.
using SqlErrorReader = std::function<ArchiveError(const QSqlError& error)>;

// Runs `statement` with `values` bound; false and `error` set when it fails.
bool runStatement(QSqlQuery& query, const QString& statement, const QVariantList& values, const SqlErrorReader& errorOf,
                  ArchiveError& error);
