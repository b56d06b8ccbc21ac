#pragma once

#include <QString>

// A SQLite database file reached through Debian's SQLite3 ODBC driver by a
// connection string, as backups are.
namespace SqliteFile {

// The driver cuts a connection string at ";" and has no quoting.
bool fitsConnectionString(const QString &path);
// create: make the file when it is missing; otherwise a missing file fails.
QString connectionString(const QString &path, bool create);
// Whether the file starts with SQLite's header.
bool hasSqliteHeader(const QString &path);
// Puts the file's data on the disk (fsync).
bool sync(const QString &path);
// Turns off SQLite's memory statistics, which take one lock for the whole
// process at every allocation: the reading and the writing thread then wait
// for each other (measured a quarter slower). Only before the library's first
// use, which the SQLite driver makes too: at the start of the tool.
void withoutMemoryStatistics();

} // namespace SqliteFile
