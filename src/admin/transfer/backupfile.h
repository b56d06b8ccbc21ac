#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;
struct ValueBlock;

// A new backup file written with SQLite's own library rather than through the
// SQLite ODBC driver, which compiles its statement again at every execution:
// one prepared insert of the twelve columns, reused for every row, in one
// transaction. Until commit() the file has no journal and is not synced: a
// file under its temporary name is of no use unless complete. Failures throw
// DataError with SQLite's message.
class BackupFile
{
public:
    // path: an existing empty file or a missing one; schema: the statements
    // that create the embedded catalogue's table.
    BackupFile(const QString &path, const QStringList &schema);
    ~BackupFile();
    BackupFile(const BackupFile &) = delete;
    BackupFile &operator=(const BackupFile &) = delete;

    // Adds the block's rows, whose columns are CatalogueSchema::all.
    void write(const ValueBlock &block);
    // Ends the transaction and closes the file.
    void commit();

private:
    void execute(const char *sql);
    [[noreturn]] void fail() const;
    void close();

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
};
