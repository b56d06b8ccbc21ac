/*
 * Builds the texts that the transfer commands show or throw, each function returning a finished
 * string and keeping no state. Several texts promise that nothing was written or changed, so they
 * fit only at points where that still holds. QString::arg() fills the lowest-numbered marker left,
 * so chained calls must follow the numbers in the text and not the order of the parameters.
 */
#include "transfermessages.h"

namespace TransferMessages {

QString fileExists(const QString &path)
{
    return QStringLiteral("%1 exists; nothing was written (--replace replaces it)").arg(path);
}

QString pathNotUsable(const QString &path)
{
    return QStringLiteral("The path \"%1\" holds a semicolon or a control character, which the "
                          "SQLite ODBC driver cannot open; choose another name")
        .arg(path);
}

QString cannotCreateBackup(const QString &path, const QString &reason)
{
    // One call with two arguments fills both markers in a single step, so a "%2" inside the path
    // stays as it is.
    return QStringLiteral("The backup %1 cannot be written: %2").arg(path, reason);
}

QString backupFailed(const QString &message)
{
    return QStringLiteral("The backup failed; no file was written: %1").arg(message);
}

QString backedUp(qint64 entries, const QString &path)
{
    // The number goes in first because it cannot contain a marker; the path comes last.
    return QStringLiteral("Backed up %1 entries to %2").arg(entries).arg(path);
}

// Thrown by the import and the restore while opening the file, before the catalogue is written to.
QString cannotRead(const QString &path)
{
    return QStringLiteral("%1 cannot be read; the catalogue was not changed").arg(path);
}

QString notSqlite(const QString &path)
{
    return QStringLiteral("%1 is not a backup (not a SQLite database); the catalogue was not "
                          "changed")
        .arg(path);
}

// The detail is the driver's message or the first finding of SQLite's check. It is empty, leaving
// "()", when the check returned no row.
QString damagedBackup(const QString &path, const QString &detail)
{
    return QStringLiteral("%1 is damaged (%2); the catalogue was not changed").arg(path, detail);
}

// For a sound SQLite file in which the query on the catalogue's table fails; the detail is the
// database's error.
QString notABackup(const QString &path, const QString &detail)
{
    return QStringLiteral("%1 is not a backup of the catalogue (%2); the catalogue was not "
                          "changed")
        .arg(path, detail);
}

// Fits only errors raised before the commit has succeeded, since it says that the catalogue is
// unchanged.
QString restoreFailed(const QString &message)
{
    return QStringLiteral("The restore failed; the catalogue was not changed: %1").arg(message);
}

// Both counts come from the transaction itself, so they can differ from those in the question
// asked before it.
QString restored(qint64 entries, const QString &path, qint64 replaced)
{
    return QStringLiteral("Restored %1 entries from %2 (they replaced %3 entries)")
        .arg(entries)
        .arg(path)
        .arg(replaced);
}

QString replaceQuestion(
    qint64 current, const QString &dataSource, qint64 incoming, const QString &path)
{
    // Ends in a blank without a line break, so that the answer is typed on the same line.
    return QStringLiteral("Replace the %1 entries of the catalogue %2 by the %3 entries of %4? "
                          "[y/N]: ")
        .arg(current)
        .arg(dataSource)
        .arg(incoming)
        .arg(path);
}

// The command starts the sentence, as in "import --replace" or "restore".
QString needsYes(const QString &command)
{
    return QStringLiteral("%1 replaces every entry of the catalogue and cannot ask without a "
                          "terminal; nothing was changed (--yes replaces them without asking)")
        .arg(command);
}

QString notConfirmed()
{
    return QStringLiteral("Not confirmed; the catalogue was not changed");
}

QString unknownEncoding(const QString &name)
{
    return QStringLiteral("Unknown encoding \"%1\" (for example UTF-8 or GBK)").arg(name);
}

// The CSV reader throws this for a zero byte, in a file whose start was not recognised as Excel
// either.
QString notText(const QString &path)
{
    return QStringLiteral("%1 is neither a CSV text file nor an Excel 97-2003 worksheet (.xls); "
                          "nothing was written")
        .arg(path);
}

// Used only when the user has named an encoding, which is repeated as it was given.
QString notInEncoding(const QString &path, const QString &encoding)
{
    return QStringLiteral("%1 is not valid %2 text; nothing was written").arg(path, encoding);
}

// The counterpart for when no encoding was named, hence the hint at the option.
QString neitherUtf8NorGbk(const QString &path)
{
    return QStringLiteral("%1 is neither UTF-8 nor GBK text (--encoding names another); "
                          "nothing was written")
        .arg(path);
}

// The caller passes the finished rows plus one, the row in which the open value stands: after 4
// finished rows it says row 5.
QString unclosedQuote(const QString &path, qint64 row)
{
    return QStringLiteral("%1, row %2: a quoted value is not closed before the end of the file; "
                          "nothing was written")
        .arg(path)
        .arg(row);
}

// The reason is libcsv's own error text, or "out of memory" when the parser cannot be set up.
QString csvFailed(const QString &path, const QString &reason)
{
    return QStringLiteral("%1 cannot be read as CSV: %2; nothing was written").arg(path, reason);
}

QString xlsUnreadable(const QString &path, int code)
{
    return QStringLiteral("%1 cannot be read as an Excel 97-2003 worksheet (FreeXL error %2); "
                          "nothing was written")
        .arg(path)
        .arg(code);
}

QString biffDamaged(const QString &path)
{
    return QStringLiteral("%1 is a damaged Excel worksheet (a record is cut off or the end "
                          "record is missing); nothing was written")
        .arg(path);
}

// Covers a file without bytes as well as one that has bytes but yields no row.
QString emptyFile(const QString &path)
{
    return QStringLiteral("%1 is empty; nothing was written").arg(path);
}

// For a first row that exists but has only empty cells.
QString noHeader(const QString &path)
{
    return QStringLiteral("%1 has no first row naming the columns; nothing was written").arg(path);
}

// The column number counts the file's columns from 1, and the name is the trimmed header cell, not
// the column it was looked up as.
QString unknownColumn(int column, const QString &name)
{
    return QStringLiteral("row 1, column %1: unknown column \"%2\" (the first row names the "
                          "columns by the grid's titles or by the table's column names)")
        .arg(column)
        .arg(name);
}

// The two names may look different, as a title and a column name can mean the same column.
QString repeatedColumn(int column, const QString &name)
{
    return QStringLiteral("row 1, column %1: \"%2\" names a column that an earlier one names "
                          "already")
        .arg(column)
        .arg(name);
}

QString unnamedColumn(int column)
{
    return QStringLiteral("row 1, column %1: no column name").arg(column);
}

// Only a surplus is reported; the import accepts rows with fewer values.
QString tooManyValues(qint64 row, int values, int columns)
{
    return QStringLiteral("row %1: %2 values, but the first row names %3 columns")
        .arg(row)
        .arg(values)
        .arg(columns);
}

QString badValue(qint64 row, const QString &column, const QString &why)
{
    // The row goes in alone, then both texts in one step, so a marker-like "%3" in a column name
    // is not filled.
    return QStringLiteral("row %1, column %2: %3").arg(row).arg(column, why);
}

// The count excludes the problems already listed: 23 problems with 20 listed give "... and 3
// more".
QString moreBadValues(qint64 count)
{
    return QStringLiteral("... and %1 more").arg(count);
}

// Carries no detail, because the bad values have been listed before it is thrown.
QString nothingWritten()
{
    return QStringLiteral("Nothing was written");
}

QString invalidDate(const QString &text)
{
    return QStringLiteral("'%1' is not a date (the short date format or yyyy-MM-dd)").arg(text);
}

QString invalidYesNo(const QString &text)
{
    return QStringLiteral("'%1' is not a yes/no value (True, False, 是, 否, 1 or 0)").arg(text);
}

// A text of 300 characters for a column of 255 gives "300 characters, more than the column's 255".
QString tooLong(qsizetype characters, quint64 allowed)
{
    return QStringLiteral("%1 characters, more than the column's %2").arg(characters).arg(allowed);
}

QString importFailed(const QString &message)
{
    return QStringLiteral("The import failed; the catalogue was not changed: %1").arg(message);
}

QString wouldImport(qint64 entries, const QString &path)
{
    // "All values are valid" holds because the import reports a dry run only after a check without
    // problems.
    return QStringLiteral("%1: all values are valid; %2 entries would be added (nothing was "
                          "written)")
        .arg(path)
        .arg(entries);
}

QString wouldReplace(qint64 entries, const QString &path, qint64 replaced)
{
    return QStringLiteral("%1: all values are valid; %2 entries would replace the %3 entries of "
                          "the catalogue (nothing was written)")
        .arg(path)
        .arg(entries)
        .arg(replaced);
}

QString imported(qint64 entries, const QString &path)
{
    return QStringLiteral("Added %1 entries from %2").arg(entries).arg(path);
}

QString replacedByImport(qint64 entries, const QString &path, qint64 replaced)
{
    // The old count is filled in first, though it is the last parameter: with 3 entries replacing
    // 5, the text names 5 and then 3.
    return QStringLiteral("Replaced the %1 entries of the catalogue by %2 entries from %3")
        .arg(replaced)
        .arg(entries)
        .arg(path);
}

QString progress(const QString &what, qint64 done, qint64 total)
{
    // Adds the colon itself, so the phrases below have no punctuation: "Importing: 2000 of 5000
    // entries".
    return QStringLiteral("%1: %2 of %3 entries").arg(what).arg(done).arg(total);
}

QString backingUp()
{
    return QStringLiteral("Backing up");
}

QString restoring()
{
    return QStringLiteral("Restoring");
}

QString importing()
{
    return QStringLiteral("Importing");
}

} // namespace TransferMessages
