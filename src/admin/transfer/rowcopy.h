#pragma once

#include <QtGlobal>
#include <functional>

class Progress;
struct ValueBlock;

namespace odbc {
class Connection;
} // namespace odbc

// Copies the twelve columns of every row of law_regulations on from, in the
// order of Id, to write (whose columns are those), a block at a time. The rows
// are read a page at a time by Id, on a thread of their own while the caller
// writes, so memory stays flat whatever the row count; the caller's
// transaction keeps the pages consistent. Returns the rows copied.
using BlockWriter = std::function<void(const ValueBlock &)>;
qint64 copyCatalogueRows(odbc::Connection &from, const BlockWriter &write, Progress &progress);
