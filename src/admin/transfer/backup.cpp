#include "backup.h"

#include "adminerror.h"
#include "cataloguecolumns.h"
#include "cataloguetable.h"
#include "console.h"
#include "data/dataerror.h"
#include "data/sqlsession.h"
#include "data/transaction.h"
#include "rowcopy.h"
#include "sqlitefile.h"
#include "transfermessages.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextStream>
#include <cstdio>
#include <utility>

Backup::Backup(const Settings &settings, QStringList schema, QTextStream &out, QTextStream &err)
    : m_settings(settings)
    , m_schema(std::move(schema))
    , m_out(out)
    , m_err(err)
{
}

void Backup::run(const QString &path, bool replace)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    if (QFileInfo::exists(target) && !replace)
        throw AdminError(TransferMessages::fileExists(path));

    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    if (!SqliteFile::fitsConnectionString(file.fileTemplate()))
        throw AdminError(TransferMessages::pathNotUsable(path));
    if (!file.open())
        throw AdminError(TransferMessages::cannotCreateBackup(path, file.errorString()));
    file.close();

    qint64 entries = 0;
    try {
        SqlSession backup;
        backup.driverConnect(SqliteFile::connectionString(file.fileName(), true));
        for (const QString &statement : std::as_const(m_schema))
            backup.execute(statement);
        // Until it is complete the file is of no use: no journal, no waiting
        // for the disk; it reaches the disk once, before the rename.
        backup.execute(QStringLiteral("PRAGMA journal_mode = OFF"));
        backup.execute(QStringLiteral("PRAGMA synchronous = OFF"));
        entries = write(backup);
        backup.disconnect();
    } catch (const DataError &error) {
        throw AdminError(TransferMessages::backupFailed(error.message()));
    }

    if (!SqliteFile::sync(file.fileName()))
        throw AdminError(TransferMessages::cannotCreateBackup(
            path, QStringLiteral("it cannot be written to the disk")));
    // rename() replaces an existing file in one step; QFile's refuses to.
    const bool renamed = replace ? std::rename(QFile::encodeName(file.fileName()).constData(),
                                       QFile::encodeName(target).constData())
            == 0
                                 : file.rename(target);
    if (!renamed)
        throw AdminError(TransferMessages::cannotCreateBackup(
            path, QStringLiteral("the finished file cannot be renamed to it")));
    file.setAutoRemove(false);
    m_out << TransferMessages::backedUp(entries, path) << Qt::endl;
}

qint64 Backup::write(SqlSession &backup)
{
    CatalogueTable catalogue(m_settings);
    catalogue.open();
    // One transaction for all pages: a snapshot, whatever others write meanwhile.
    odbc::Transaction reading(catalogue.handle());
    if (catalogue.isPostgres())
        execute(
            catalogue.handle(), QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    const qint64 total = catalogue.count();

    qint64 copied = 0;
    {
        odbc::Transaction writing(backup.handle());
        std::vector<BulkInsert::Column> columns;
        for (const CatalogueColumns::Column &column : CatalogueColumns::all)
            columns.push_back({ QLatin1String(column.name), column.type, column.size });
        BulkInsert batch(backup.handle(), QStringLiteral("law_regulations"), columns);
        Progress progress(m_err, TransferMessages::backingUp(), total);
        copied = copyCatalogueRows(catalogue.handle(), batch, progress,
            catalogue.isSqlite() ? Reading::Along : Reading::Apart);
        writing.commit();
    }
    reading.commit();
    return copied;
}
