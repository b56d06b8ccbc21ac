/*
 * Reads the file twice: the first pass converts every value just to find the bad ones, the second
 * converts again and writes. The first row is turned once into a ColumnMap, which both passes use
 * to send a cell to its rule and insert parameter. Between the passes come the dry run's report
 * and the question before replacing. In the second pass one thread reads and converts while the
 * calling thread writes the blocks, and the commit follows when all are written.
 */
#include "import.h"

#include "adminerror.h"
#include "cataloguetable.h"
#include "console.h"
#include "data/catalogueschema.h"
#include "data/dataerror.h"
#include "data/transaction.h"
#include "restore.h"
#include "tablesource.h"
#include "transfermessages.h"
#include "valueblocks.h"
#include "valuerules.h"

#include <QTextStream>

namespace {

// The bad values listed before the count of the rest.
constexpr int listedProblems = 20;
// Rows collected before a block goes from the converting thread to the writing one.
constexpr int blockRows = 1000;

// The file's columns and the catalogue's: which column of the file fills
// which parameter of the insert (-1: read, not written, as the Id).
struct ColumnMap
{
    // A file with the columns Id, A, B gives -1, 0, 1.
    std::vector<int> parameterOf; // by the file's column
    std::vector<QString> header; // the file's names, for the messages
    // Rule n belongs to parameter n, so the insert must list its columns in this order.
    std::vector<ValueRule> rules; // by parameter
};

// Looks up each header cell, first as a title and then as a column name, and gives the columns to
// be written consecutive parameter numbers in the file's order. Throws at the first name that is
// missing, unknown or repeated.
ColumnMap mapColumns(
    const SourceRow &header, const std::vector<ColumnDescription> &columns, const DateReader &dates)
{
    ColumnMap map;
    std::vector<bool> taken(columns.size(), false);
    std::vector<int> ruleOf(columns.size(), -1);
    for (size_t i = 0; i < header.cells.size(); ++i) {
        const int number = int(i) + 1;
        const QString name = header.cells[i].value_or(QString()).trimmed();
        if (name.isEmpty())
            throw AdminError(TransferMessages::unnamedColumn(number));
        const CatalogueSchema::Column *titled = CatalogueSchema::byTitle(name);
        const QString columnName = titled ? QLatin1String(titled->name) : name;
        // columns.size() stands for "not found", as no index reaches it.
        size_t found = columns.size();
        for (size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].name.compare(columnName, Qt::CaseInsensitive) == 0)
                found = c;
        }
        if (found == columns.size())
            throw AdminError(TransferMessages::unknownColumn(number, name));
        // Catches a column named twice even when one name is its title and the other its column
        // name.
        if (taken[found])
            throw AdminError(TransferMessages::repeatedColumn(number, name));
        taken[found] = true;
        // Stored for a skipped Id as well, so that header and parameterOf keep the same index as
        // the file's cells.
        map.header.push_back(name);
        // New entries get new Ids: the database fills the key.
        const ColumnDescription &column = columns[found];
        if (column.autoIncrement || column.name.compare(u"Id", Qt::CaseInsensitive) == 0) {
            map.parameterOf.push_back(-1);
            continue;
        }
        // The number of rules so far is the index that the rule added next will get.
        map.parameterOf.push_back(int(map.rules.size()));
        map.rules.emplace_back(column, dates);
    }
    return map;
}

// True also for a row without cells, and for one whose cells are all quoted empty texts.
bool isEmptyRow(const SourceRow &row)
{
    for (const std::optional<QString> &cell : row.cells) {
        if (cell && !cell->isEmpty())
            return false;
    }
    return true;
}

} // namespace

Import::Import(const Settings &settings, QTextStream &out, QTextStream &err)
    : m_settings(settings)
    , m_out(out)
    , m_err(err)
{
}

void Import::run(const QString &path, const Options &options)
{
    const std::unique_ptr<TableSource> source = openTableSource(path, options.encoding);
    SourceRow row;
    if (!source->next(row))
        throw AdminError(TransferMessages::emptyFile(path));
    if (isEmptyRow(row))
        throw AdminError(TransferMessages::noHeader(path));

    CatalogueTable catalogue(m_settings);
    catalogue.open();
    const DateReader dates;
    const ColumnMap map = mapColumns(row, catalogue.describe(QStringLiteral("*")), dates);

    // Every value is checked before anything is written.
    qint64 entries = 0;
    qint64 problems = 0;
    std::optional<QByteArray> converted;
    QString why;
    while (source->next(row)) {
        if (isEmptyRow(row))
            continue;
        ++entries;
        // A longer row has cells without an entry in parameterOf, so it must not reach the loop
        // below. A shorter row is accepted.
        if (row.cells.size() > map.parameterOf.size()) {
            // Every problem is counted but only the first 20 are printed: 25 problems give 20
            // lines and "... and 5 more".
            if (++problems <= listedProblems)
                m_err << TransferMessages::tooManyValues(
                    row.number, int(row.cells.size()), int(map.parameterOf.size()))
                      << '\n';
            continue;
        }
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const int parameter = map.parameterOf[i];
            // The test for a negative parameter comes first, since -1 must not be used as an
            // index. The converted value is dropped; this pass only needs the verdict.
            if (parameter < 0 || map.rules[size_t(parameter)].convert(row.cells[i], converted, why))
                continue;
            if (++problems <= listedProblems)
                m_err << TransferMessages::badValue(row.number, map.header[i], why) << '\n';
        }
    }
    if (problems > listedProblems)
        m_err << TransferMessages::moreBadValues(problems - listedProblems) << '\n';
    if (problems > 0)
        throw AdminError(TransferMessages::nothingWritten());

    const qint64 current = options.replace ? catalogue.count() : 0;
    if (options.dryRun) {
        m_out << (options.replace ? TransferMessages::wouldReplace(entries, path, current)
                                  : TransferMessages::wouldImport(entries, path))
              << Qt::endl;
        return;
    }
    // Asked after the checks and the dry run, so the user confirms only an import whose values are
    // valid.
    if (options.replace)
        confirmReplacing(m_err, options.yes, QStringLiteral("import --replace"), current,
            catalogue.dataSourceName(), entries, path);

    try {
        odbc::Transaction writing(catalogue.handle());
        // Counted again inside the transaction, as the catalogue may have changed while the
        // question was open.
        const qint64 replaced = options.replace ? catalogue.count() : 0;
        if (options.replace)
            catalogue.deleteAll();
        std::vector<ColumnDescription> columns;
        // Taken from the rules and not from the header, so that the insert's parameters match the
        // rules one to one.
        for (const ValueRule &rule : map.rules)
            columns.push_back(rule.column());
        {
            BulkInsert batch(catalogue.handle(), QStringLiteral("law_regulations"),
                CatalogueTable::insertColumns(columns));
            Progress progress(m_err, TransferMessages::importing(), entries);
            // The first pass has used up the source; its header row comes first again and must be
            // skipped.
            source->rewind();
            source->next(row); // the names
            // The rows are converted on a thread of their own while the blocks
            // before them are written.
            BlockProducer converter([&source, &map](const BlockSink &take) {
                // From here on only this thread uses source, while the calling thread keeps to
                // batch and progress. The row and why below are its own, not those of the outer
                // function.
                const int columns = int(map.rules.size());
                ValueBlock block(columns);
                std::vector<std::optional<QByteArray>> values(size_t(columns), std::nullopt);
                SourceRow row;
                QString why;
                while (source->next(row)) {
                    if (isEmptyRow(row))
                        continue;
                    // Without the reset, a shorter row would take over the last values of the row
                    // before it.
                    for (std::optional<QByteArray> &value : values)
                        value.reset();
                    for (size_t i = 0; i < row.cells.size(); ++i) {
                        const int parameter = map.parameterOf[i];
                        if (parameter >= 0)
                            map.rules[size_t(parameter)].convert(
                                row.cells[i], values[size_t(parameter)], why);
                    }
                    // One value per parameter, absent ones as null, keeps every row of the block
                    // complete.
                    for (const std::optional<QByteArray> &value : values)
                        block.append(value ? std::optional<QByteArrayView>(*value) : std::nullopt);
                    if (block.rows() == blockRows) {
                        // false means that no more blocks are wanted, so the reading ends early.
                        if (!take(block))
                            return;
                        block.clear();
                    }
                }
                // The rest that fills no whole block: 2500 rows go out as 1000, 1000 and 500.
                if (block.rows() > 0)
                    take(block);
            });
            for (ValueBlock block; converter.next(block);) {
                block.writeTo(batch);
                progress.advance(block.rows());
            }
            // Must come before the commit, so that rows still held in the batch belong to the
            // transaction.
            batch.flush();
        }
        writing.commit();
        m_out << (options.replace ? TransferMessages::replacedByImport(entries, path, replaced)
                                  : TransferMessages::imported(entries, path))
              << Qt::endl;
    } catch (const DataError &error) {
        // Only database errors are reworded here; an AdminError from the source passes through
        // with its own text.
        throw AdminError(TransferMessages::importFailed(error.message()));
    }
}
