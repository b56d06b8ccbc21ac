#include "backupfile.h"

#include "data/catalogueschema.h"
#include "data/dataerror.h"
#include "valueblocks.h"

#include <QFile>
#include <sqlite3.h>

namespace {

QByteArray insertStatement()
{
    QByteArray marks;
    for (size_t i = 0; i < CatalogueSchema::all.size(); ++i)
        marks += i == 0 ? "?" : ", ?";
    return "INSERT INTO law_regulations (" + CatalogueSchema::selectList().toLatin1() + ") VALUES ("
        + marks + ")";
}

} // namespace

BackupFile::BackupFile(const QString &path, const QStringList &schema)
{
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                     : QString::fromUtf8(sqlite3_errstr(opened));
        close();
        throw DataError(message);
    }
    try {
        sqlite3_extended_result_codes(m_db, 1);
        execute("PRAGMA journal_mode = OFF");
        execute("PRAGMA synchronous = OFF");
        execute("PRAGMA locking_mode = EXCLUSIVE");
        execute("BEGIN");
        for (const QString &statement : schema)
            execute(statement.toUtf8().constData());
        const QByteArray insert = insertStatement();
        if (sqlite3_prepare_v3(m_db, insert.constData(), int(insert.size()),
                SQLITE_PREPARE_PERSISTENT, &m_insert, nullptr)
            != SQLITE_OK)
            fail();
    } catch (...) {
        close();
        throw;
    }
}

BackupFile::~BackupFile()
{
    close();
}

void BackupFile::write(const ValueBlock &block)
{
    const int rows = block.rows();
    qsizetype start = 0;
    size_t i = 0;
    for (int r = 0; r < rows; ++r) {
        for (int column = 0; column < block.columns; ++column, ++i) {
            // The values are the catalogue driver's text forms; the columns'
            // affinities store them as the SQLite driver would (Ids and
            // validity as integers, dates as text).
            const int bound = block.nulls[i]
                ? sqlite3_bind_null(m_insert, column + 1)
                : sqlite3_bind_text(m_insert, column + 1, block.data.constData() + start,
                    int(block.ends[i] - start), SQLITE_STATIC);
            if (bound != SQLITE_OK)
                fail();
            start = block.ends[i];
        }
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            fail();
        if (sqlite3_reset(m_insert) != SQLITE_OK)
            fail();
    }
}

void BackupFile::commit()
{
    execute("COMMIT");
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (sqlite3_close(m_db) != SQLITE_OK)
        fail();
    m_db = nullptr;
}

void BackupFile::execute(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
}

void BackupFile::fail() const
{
    throw DataError(QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void BackupFile::close()
{
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    // close_v2: the handle goes even if a statement were left open.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}
