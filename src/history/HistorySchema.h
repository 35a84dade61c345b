#pragma once

#include "history/Sqlite.h"

#include <span>

namespace tabrovo {

// One step of the schema, from version N to N+1 (the first from an empty file, version 0, to
// version 1). Steps are only ever added at the end: a file of any older version reaches the
// newest by the steps after its own.
struct SchemaStep {
    const char* sql;
};

// The history's steps; the schema's version is their count.
std::span<const SchemaStep> HistorySchemaSteps();
int HistorySchemaVersion();

// Brings the database from its PRAGMA user_version to the last step's, each step and its new
// version number in one transaction, so that a failure leaves the file at a whole version.
// Returns the version it started from. A file newer than the steps is left alone: the caller
// checks for that first.
int MigrateSchema(sqlite::Database& database, std::span<const SchemaStep> steps);

} // namespace tabrovo
