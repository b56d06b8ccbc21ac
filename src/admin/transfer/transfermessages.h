#pragma once

#include <QString>

// Every text of backup, restore and import, in one place.
namespace TransferMessages {

QString fileExists(const QString &path);
QString pathNotUsable(const QString &path);
QString cannotCreateBackup(const QString &path, const QString &reason);
QString backupFailed(const QString &message);
QString backedUp(qint64 entries, const QString &path);

QString cannotRead(const QString &path);
QString notSqlite(const QString &path);
QString damagedBackup(const QString &path, const QString &detail);
QString notABackup(const QString &path, const QString &detail);
QString restoreFailed(const QString &message);
QString restored(qint64 entries, const QString &path, qint64 replaced);

QString replaceQuestion(
    qint64 current, const QString &dataSource, qint64 incoming, const QString &path);
QString needsYes(const QString &command);
QString notConfirmed();

QString unknownEncoding(const QString &name);
QString notText(const QString &path);
QString notInEncoding(const QString &path, const QString &encoding);
QString neitherUtf8NorGbk(const QString &path);
QString unclosedQuote(const QString &path, qint64 row);
QString csvFailed(const QString &path, const QString &reason);
QString xlsUnreadable(const QString &path, int code);
QString biffDamaged(const QString &path);
QString emptyFile(const QString &path);
QString noHeader(const QString &path);

QString unknownColumn(int column, const QString &name);
QString repeatedColumn(int column, const QString &name);
QString unnamedColumn(int column);
QString tooManyValues(qint64 row, int values, int columns);
QString badValue(qint64 row, const QString &column, const QString &why);
QString moreBadValues(qint64 count);
QString nothingWritten();

QString invalidDate(const QString &text);
QString invalidYesNo(const QString &text);
QString tooLong(qsizetype characters, quint64 allowed);

QString importFailed(const QString &message);
QString wouldImport(qint64 entries, const QString &path);
QString wouldReplace(qint64 entries, const QString &path, qint64 replaced);
QString imported(qint64 entries, const QString &path);
QString replacedByImport(qint64 entries, const QString &path, qint64 replaced);

QString progress(const QString &what, qint64 done, qint64 total);
QString backingUp();
QString restoring();
QString importing();

} // namespace TransferMessages
