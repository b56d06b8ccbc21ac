#pragma once

#include <QtGlobal>

class ParameterBatch;
class Progress;

namespace odbc {
class Connection;
} // namespace odbc

// Copies the twelve columns of every row of law_regulations on from, in the
// order of Id, into batch (whose parameters are those columns). The rows are
// read a page at a time by Id, so memory stays flat whatever the row count;
// the caller's transaction keeps the pages consistent. Returns the rows copied.
qint64 copyCatalogueRows(odbc::Connection &from, ParameterBatch &batch, Progress &progress);
