/*
 * Copies the catalogue's rows in blocks, with one thread reading and the caller's thread writing.
 * The reader asks for pages that start after the last Id seen and fills blocks independently of
 * the page limits.
 */
#include "rowcopy.h"

#include "console.h"
#include "data/catalogueschema.h"
#include "data/sqlsession.h"
#include "valueblocks.h"

namespace {

constexpr int pageRows = 10000;
constexpr int blockRows = 1000;
constexpr int columnCount = int(CatalogueSchema::all.size());

// Reads every row a page at a time by Id, and hands each block of rows to
// take, which returns false to stop.
void readBlocks(odbc::Connection &from, const BlockSink &take)
{
    const QString columns = CatalogueSchema::selectList();
    // Counts only once a row has been read. The first page has no condition, so Ids of zero or
    // below are copied too.
    qint64 lastId = 0;
    bool first = true;
    ValueBlock block(columnCount);
    for (bool more = true; more;) {
        // The Id is a number read from the table, never outside text.
        const QString after = first ? QString() : QStringLiteral("WHERE Id > %1 ").arg(lastId);
        SqlBlockCursor cursor(from,
            QStringLiteral("SELECT %1 FROM law_regulations %2ORDER BY Id LIMIT %3")
                .arg(columns, after)
                .arg(pageRows));
        int rows = 0;
        for (int fetched; (fetched = cursor.fetch()) > 0;) {
            for (int r = 0; r < fetched; ++r) {
                for (int column = 0; column < columnCount; ++column) {
                    block.append(cursor.isNull(r, column)
                            ? std::nullopt
                            : std::optional<QByteArrayView>(cursor.text(r, column)));
                }
                if (block.rows() == blockRows) {
                    if (!take(block))
                        return;
                    block.clear();
                }
            }
            // Column 0 is the Id, and the rows are sorted by it, so the last row fetched has the
            // largest so far.
            lastId = cursor.text(fetched - 1, 0).toLongLong();
            first = false;
            rows += fetched;
        }
        // A page that is not full was the last. With exactly 20000 rows a third query finds
        // nothing and ends the loop.
        more = rows == pageRows;
    }
    // A block may run on over several pages, so the rest is handed over only here.
    if (block.rows() > 0)
        take(block);
}

} // namespace

qint64 copyCatalogueRows(odbc::Connection &from, const BlockWriter &write, Progress &progress)
{
    qint64 copied = 0;
    BlockProducer reader([&from](const BlockSink &take) { readBlocks(from, take); });
    for (ValueBlock block; reader.next(block);) {
        write(block);
        copied += block.rows();
        progress.advance(block.rows());
    }
    return copied;
}
