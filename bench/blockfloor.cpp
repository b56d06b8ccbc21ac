/*
 * Times a plain ODBC read of a whole table over a connection that the constructor opens once. Each
 * read runs its query, binds a text buffer to every column, then copies block after block into a
 * flat buffer that is dropped at the end. A failed return code becomes an exception through check,
 * and the handles are owned by destructors, so they are released on that path too.
 */
#include "blockfloor.h"

#include <QElapsedTimer>
#include <cstdlib>
#include <cstring>
#include <sql.h>
#include <sqlext.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr SQLULEN arrayRows = 256;

// Takes just the first diagnostic record, as state, a space and the message. The handle has to be
// the one the failed call reports on, which for an allocation is the parent handle.
std::string diagnostic(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {}, text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
        return "unknown ODBC failure";
    return std::string(reinterpret_cast<char *>(state)) + ' ' + reinterpret_cast<char *>(text);
}

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    if (!SQL_SUCCEEDED(rc))
        throw std::runtime_error("block floor: " + diagnostic(type, handle));
}

// Grows by doubling through realloc, which moves a large block by remapping it.
class FlatBuffer
{
public:
    ~FlatBuffer() { std::free(m_data); }
    void append(const void *bytes, size_t size)
    {
        if (m_size + size > m_capacity) {
            // An empty buffer starts at 1 MiB, since twice 0 is 0; the loop below covers a single
            // append larger than the doubled size.
            size_t capacity = std::max<size_t>(m_capacity * 2, 1 << 20);
            while (capacity < m_size + size)
                capacity *= 2;
            char *data = static_cast<char *>(std::realloc(m_data, capacity));
            // On failure realloc leaves the old block alone, and m_data still points to it for the
            // destructor to free.
            if (!data)
                throw std::bad_alloc();
            m_data = data;
            m_capacity = capacity;
        }
        std::memcpy(m_data + m_size, bytes, size);
        m_size += size;
    }
    size_t size() const { return m_size; }

private:
    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace

struct BlockFloor::Handles
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;

    // The order matters: a connected handle can't be freed, and the environment has to outlive its
    // connection. This also runs when the BlockFloor constructor throws, as m_handles is complete
    // by then.
    ~Handles()
    {
        if (connected)
            SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

BlockFloor::BlockFloor(const QString &dsn, const QString &user, const QString &password)
    : m_handles(std::make_unique<Handles>())
{
    Handles &h = *m_handles;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env)))
        throw std::runtime_error("block floor: no ODBC environment");
    // The ODBC version has to be set before a connection can be allocated.
    check(
        SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
        SQL_HANDLE_ENV, h.env);
    check(SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc), SQL_HANDLE_ENV, h.env);
    QByteArray d = dsn.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
    check(SQLConnect(h.dbc, reinterpret_cast<SQLCHAR *>(d.data()), SQL_NTS,
              reinterpret_cast<SQLCHAR *>(u.data()), SQL_NTS, reinterpret_cast<SQLCHAR *>(p.data()),
              SQL_NTS),
        SQL_HANDLE_DBC, h.dbc);
    h.connected = true;
}

// Defined here because unique_ptr needs the complete Handles to delete it.
BlockFloor::~BlockFloor() = default;

BlockFloor::Result BlockFloor::read(const QString &table)
{
    Result result;
    QElapsedTimer timer;
    // Execution, binding, fetching and copying are timed; connecting is not.
    timer.start();

    SQLHSTMT stmt = SQL_NULL_HSTMT;
    check(SQLAllocHandle(SQL_HANDLE_STMT, m_handles->dbc, &stmt), SQL_HANDLE_DBC, m_handles->dbc);
    struct FreeStatement
    {
        SQLHSTMT stmt;
        ~FreeStatement() { SQLFreeHandle(SQL_HANDLE_STMT, stmt); }
    } owner { stmt };

    QByteArray sql = (QStringLiteral("select * from ") + table).toUtf8();
    check(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(sql.data()), SQL_NTS), SQL_HANDLE_STMT,
        stmt);
    SQLSMALLINT columns = 0;
    check(SQLNumResultCols(stmt, &columns), SQL_HANDLE_STMT, stmt);

    struct Column
    {
        SQLLEN width = 0;
        std::vector<char> data;
        std::vector<SQLLEN> indicators;
    };
    std::vector<Column> bound(static_cast<size_t>(columns));
    SQLULEN fetched = 0;
    check(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(arrayRows), 0),
        SQL_HANDLE_STMT, stmt);
    // The driver writes the row count of each block here, as the last may be short: 600 rows come
    // as 256, 256 and 88.
    check(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_HANDLE_STMT, stmt);
    for (SQLSMALLINT c = 0; c < columns; ++c) {
        SQLCHAR name[256];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeCol(stmt, SQLUSMALLINT(c + 1), name, sizeof name, &nameLength, &type,
                  &size, &digits, &nullable),
            SQL_HANDLE_STMT, stmt);
        // Room for any value as UTF-8 text.
        Column &col = bound[size_t(c)];
        // A size of 10 is raised to 32 and gives 129 bytes: 128 for text and one for the
        // terminating zero.
        col.width = SQLLEN(std::max<SQLULEN>(size, 32)) * 4 + 1;
        col.data.resize(size_t(col.width) * arrayRows);
        col.indicators.resize(arrayRows);
        check(SQLBindCol(stmt, SQLUSMALLINT(c + 1), SQL_C_CHAR, col.data.data(), col.width,
                  col.indicators.data()),
            SQL_HANDLE_STMT, stmt);
    }

    FlatBuffer kept;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, stmt);
        for (SQLULEN r = 0; r < fetched; ++r)
            for (const Column &col : bound) {
                const SQLLEN length = col.indicators[r];
                // The -1 keeps null distinct from an empty value, which is stored as 0; neither
                // adds text bytes.
                const qint32 stored = qint32(length == SQL_NULL_DATA ? -1 : length);
                // A cut-off value makes SQLFetch return success with info, which check accepts, so
                // the length has to show it. At width 129, a length of 129 no longer fits beside
                // the terminator.
                if (length >= col.width)
                    throw std::runtime_error("block floor: a value was cut off");
                kept.append(&stored, sizeof stored);
                if (length > 0)
                    kept.append(col.data.data() + size_t(col.width) * r, size_t(length));
            }
        result.rows += qint64(fetched);
    }
    result.bytes = qint64(kept.size());
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    return result;
}
