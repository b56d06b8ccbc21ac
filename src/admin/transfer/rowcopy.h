#pragma once

#include <QtGlobal>

class BulkInsert;
class Progress;

namespace odbc {
class Connection;
} // namespace odbc

// Copies the twelve columns of every row of law_regulations on from, in the
// order of Id, into batch (whose columns are those). The rows are
// read a page at a time by Id, so memory stays flat whatever the row count;
// the caller's transaction keeps the pages consistent. Returns the rows copied.
// Apart reads on a thread of its own while the caller writes: faster unless
// both ends are SQLite, whose allocations then wait for each other (its
// memory statistics take one lock for the whole process).
enum class Reading { Apart, Along };
qint64 copyCatalogueRows(
    odbc::Connection &from, BulkInsert &batch, Progress &progress, Reading reading);
