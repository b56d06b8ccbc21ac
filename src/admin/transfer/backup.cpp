#include "backup.h"

#include "adminerror.h"
#include "backupfile.h"
#include "cataloguetable.h"
#include "console.h"
#include "data/dataerror.h"
#include "data/sqlsession.h"
#include "data/transaction.h"
#include "rowcopy.h"
#include "sqlitefile.h"
#include "transfermessages.h"
#include "valueblocks.h"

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
    // Restoring reads the file through the SQLite driver, which must take its path.
    if (!SqliteFile::fitsConnectionString(file.fileTemplate()))
        throw AdminError(TransferMessages::pathNotUsable(path));
    if (!file.open())
        throw AdminError(TransferMessages::cannotCreateBackup(path, file.errorString()));
    file.close();

    qint64 entries = 0;
    try {
        BackupFile backup(file.fileName(), m_schema);
        entries = write(backup);
        backup.commit();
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

qint64 Backup::write(BackupFile &backup)
{
    CatalogueTable catalogue(m_settings);
    catalogue.open();
    // One transaction for all pages: a snapshot, whatever others write meanwhile.
    odbc::Transaction reading(catalogue.handle());
    if (catalogue.isPostgres())
        execute(
            catalogue.handle(), QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    const qint64 total = catalogue.count();

    Progress progress(m_err, TransferMessages::backingUp(), total);
    const qint64 copied = copyCatalogueRows(
        catalogue.handle(), [&backup](const ValueBlock &block) { backup.write(block); }, progress);
    reading.commit();
    return copied;
}
