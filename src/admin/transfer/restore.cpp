/*
 * Checks a backup file, asks for consent, then exchanges the catalogue's rows for the backup's.
 * The checks run from the cheap ones on the file itself to queries through the driver, and end
 * with the count that the question and the progress display use. Deleting, copying and setting the
 * sequence share one transaction on the catalogue, so the commit must stay last. The question is
 * also used by the import when it replaces entries.
 */
#include "restore.h"

#include "adminerror.h"
#include "cataloguetable.h"
#include "console.h"
#include "data/catalogueschema.h"
#include "data/dataerror.h"
#include "data/sqlsession.h"
#include "data/transaction.h"
#include "rowcopy.h"
#include "sqlitefile.h"
#include "transfermessages.h"
#include "valueblocks.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

// Refuses a file that is not a readable backup: not SQLite, damaged, or
// without the catalogue's table and columns. Returns its number of entries.
qint64 checkBackup(SqlSession &backup, const QString &path)
{
    // These tests need no driver, so a file of the wrong kind is refused before a connection is
    // made.
    if (!QFileInfo(path).isReadable() || !QFileInfo(path).isFile())
        throw AdminError(TransferMessages::cannotRead(path));
    if (!SqliteFile::hasSqliteHeader(path))
        throw AdminError(TransferMessages::notSqlite(path));
    if (!SqliteFile::fitsConnectionString(path))
        throw AdminError(TransferMessages::pathNotUsable(path));
    try {
        // false asks the driver not to create the file if it is missing.
        backup.driverConnect(SqliteFile::connectionString(path, false));
        SqlCursor check(backup, QStringLiteral("PRAGMA quick_check"));
        QByteArray verdict;
        // quick_check answers with the single row "ok" for a sound file, otherwise with
        // descriptions of the damage, the first of which goes into the message.
        if (!check.fetch() || !check.read(1, verdict) || verdict != "ok")
            throw AdminError(TransferMessages::damagedBackup(path, QString::fromUtf8(verdict)));
    } catch (const DataError &error) {
        throw AdminError(TransferMessages::damagedBackup(path, error.message()));
    }
    try {
        // The condition lets no row through, but SQLite must still resolve the table and every
        // column, so a missing one raises a DataError.
        SqlCursor columns(backup,
            QStringLiteral("SELECT %1 FROM law_regulations WHERE 0 = 1")
                .arg(CatalogueSchema::selectList()));
        return singleNumber(
            backup.handle(), QStringLiteral("SELECT COUNT(*) FROM law_regulations"));
    } catch (const DataError &error) {
        throw AdminError(TransferMessages::notABackup(path, error.message()));
    }
}

} // namespace

void confirmReplacing(QTextStream &err, bool yes, const QString &command, qint64 current,
    const QString &dataSource, qint64 incoming, const QString &path)
{
    if (yes)
        return;
    if (!Console::canAsk())
        throw AdminError(TransferMessages::needsYes(command));
    if (!Console::confirm(
            err, TransferMessages::replaceQuestion(current, dataSource, incoming, path)))
        throw AdminError(TransferMessages::notConfirmed());
}

Restore::Restore(const Settings &settings, QTextStream &out, QTextStream &err)
    : m_settings(settings)
    , m_out(out)
    , m_err(err)
{
}

void Restore::run(const QString &path, bool yes)
{
    SqlSession backup;
    const qint64 incoming = checkBackup(backup, path);

    CatalogueTable catalogue(m_settings);
    catalogue.open();
    const qint64 current = catalogue.count();
    // Asked before the transactions begin, so none stays open while the user thinks.
    confirmReplacing(
        m_err, yes, QStringLiteral("restore"), current, catalogue.dataSourceName(), incoming, path);

    qint64 restored = 0;
    try {
        // The copy reads its pages with several queries; this transaction makes them see one state
        // of the backup.
        odbc::Transaction reading(backup.handle());
        odbc::Transaction writing(catalogue.handle());
        const qint64 replaced = catalogue.count();
        catalogue.deleteAll();
        // The parameters come from the same select list that the copy reads with, so both have the
        // same column order.
        BulkInsert batch(catalogue.handle(), QStringLiteral("law_regulations"),
            CatalogueTable::insertColumns(catalogue.describe(CatalogueSchema::selectList())));
        {
            Progress progress(m_err, TransferMessages::restoring(), incoming);
            restored = copyCatalogueRows(
                backup.handle(), [&batch](const ValueBlock &block) { block.writeTo(batch); },
                progress);
            batch.flush();
        }
        // The rows brought their own Ids, so the sequence must be moved on or a new entry could
        // get one that is taken.
        catalogue.setSequencePastLargestId();
        writing.commit();
        m_out << TransferMessages::restored(restored, path, replaced) << Qt::endl;
    } catch (const DataError &error) {
        throw AdminError(TransferMessages::restoreFailed(error.message()));
    }
}
