#include "rowcopy.h"

#include "cataloguecolumns.h"
#include "console.h"
#include "data/bulkinsert.h"
#include "data/sqlsession.h"

namespace {

constexpr int pageRows = 10000;

} // namespace

qint64 copyCatalogueRows(odbc::Connection &from, BulkInsert &batch, Progress &progress)
{
    const QString columns = CatalogueColumns::selectList();
    const int count = int(CatalogueColumns::all.size());
    qint64 copied = 0;
    QByteArray lastId;
    QByteArray value;
    for (bool more = true; more;) {
        // The Id is a number read from the table, never outside text.
        const QString after = lastId.isEmpty()
            ? QString()
            : QStringLiteral("WHERE Id > %1 ").arg(lastId.toLongLong());
        SqlCursor cursor(from,
            QStringLiteral("SELECT %1 FROM law_regulations %2ORDER BY Id LIMIT %3")
                .arg(columns, after)
                .arg(pageRows));
        int rows = 0;
        while (cursor.fetch()) {
            for (int column = 0; column < count; ++column) {
                value.clear();
                if (cursor.read(column + 1, value))
                    batch.setText(column, value);
                else
                    batch.setNull(column);
                if (column == 0)
                    lastId = value;
            }
            batch.addRow();
            ++rows;
            progress.advance();
        }
        copied += rows;
        more = rows == pageRows;
    }
    batch.flush();
    return copied;
}
