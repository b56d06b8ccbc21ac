#pragma once

#include <QString>

// The export's texts, all in one place.
namespace ExportMessages {

QString cannotCreateFile(const QString &path);
QString streamWriteError();
// More entries than a worksheet has rows for.
QString tooManyRows(int count, int limit);
// A text longer than one cell can hold; id is the entry's Id as the grid shows it.
QString textTooLong(const QString &id, const QString &columnTitle, int limit);
QString titleTooLong(const QString &columnTitle, int limit);
// A grid that is bound to no result set has nothing to write.
QString noResultSet();
// The confirmation after a successful export.
QString exported();

} // namespace ExportMessages
