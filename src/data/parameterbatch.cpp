#include "parameterbatch.h"

#include "odbc.h"

#include <algorithm>
#include <cstring>

namespace {

// UTF-8 takes up to four bytes a character; a terminator follows.
constexpr SQLLEN bytesPerCharacter = 4;
constexpr SQLLEN narrowestBuffer = 32;
// Wider values (long text) widen their buffer when one comes.
constexpr SQLLEN widestFirstBuffer = 2048;

} // namespace

struct ParameterBatch::Private
{
    struct Column
    {
        SQLSMALLINT sqlType = SQL_VARCHAR;
        SQLULEN columnSize = 0;
        SQLLEN width = 0;
        std::unique_ptr<char[]> data;
        std::vector<SQLLEN> lengths;
    };

    Private(odbc::Connection &connection, SQLULEN rows)
        : statement(connection)
        , api(connection.api())
        , blockRows(rows)
    {
    }

    void bind(size_t index);
    void widen(size_t index, SQLLEN bytes);
    void execute();
    void check(SQLRETURN rc)
    {
        if (!odbc::succeeded(rc) && rc != SQL_NO_DATA)
            odbc::raise(api, SQL_HANDLE_STMT, statement.handle());
    }

    odbc::Statement statement;
    const odbc::Api &api;
    std::vector<Column> columns;
    SQLULEN blockRows = 1;
    SQLULEN rows = 0; // filled so far; the row being filled is this one
    SQLULEN processed = 0;
    std::vector<SQLUSMALLINT> status;
};

void ParameterBatch::Private::bind(size_t index)
{
    Column &c = columns[index];
    const SQLRETURN rc
        = api.BindParameter(statement.handle(), SQLUSMALLINT(index + 1), SQL_PARAM_INPUT,
            SQL_C_CHAR, c.sqlType, c.columnSize, 0, c.data.get(), c.width, c.lengths.data());
    check(rc);
}

// A value longer than its buffer: the rows before it go first, then the
// buffer grows for the rest.
void ParameterBatch::Private::widen(size_t index, SQLLEN bytes)
{
    Column &c = columns[index];
    const SQLULEN pending = rows;
    if (pending > 0) {
        // The current row's values so far stay in the buffers of every column.
        execute();
        for (Column &other : columns) {
            if (&other == &c)
                continue;
            std::memmove(
                other.data.get(), other.data.get() + size_t(pending) * other.width, other.width);
            other.lengths[0] = other.lengths[pending];
        }
        c.lengths[0] = c.lengths[pending];
    }
    const SQLLEN width = qMax(bytes + 1, c.width * 2);
    auto data = std::make_unique_for_overwrite<char[]>(size_t(width) * blockRows);
    std::memcpy(data.get(), c.data.get(), size_t(c.width));
    c.data = std::move(data);
    c.width = width;
    c.columnSize = qMax<SQLULEN>(c.columnSize, SQLULEN(bytes));
    bind(index);
}

void ParameterBatch::Private::execute()
{
    if (rows == 0)
        return;
    const SQLHSTMT stmt = statement.handle();
    if (rows != blockRows)
        check(api.SetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0));
    processed = 0;
    std::fill(status.begin(), status.end(), SQLUSMALLINT(SQL_PARAM_UNUSED));
    check(api.Execute(stmt));
    // Some drivers report a failed row only in its status.
    for (SQLULEN r = 0; r < rows && r < processed; ++r) {
        if (status[r] == SQL_PARAM_ERROR)
            odbc::raise(api, SQL_HANDLE_STMT, stmt);
    }
    if (rows != blockRows)
        check(api.SetStmtAttr(
            stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(blockRows), 0));
    rows = 0;
}

ParameterBatch::ParameterBatch(odbc::Connection &connection, const QString &sql,
    const std::vector<Parameter> &parameters, int rowsPerCall)
    : d(std::make_unique<Private>(connection, SQLULEN(qMax(rowsPerCall, 1))))
{
    const odbc::Api &api = d->api;
    const SQLHSTMT stmt = d->statement.handle();
    QByteArray text = sql.toUtf8();
    d->check(api.Prepare(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQLINTEGER(text.size())));

    if (d->blockRows > 1) {
        SQLRETURN rc = api.SetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE,
            reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0);
        if (odbc::succeeded(rc))
            rc = api.SetStmtAttr(
                stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(d->blockRows), 0);
        SQLULEN taken = 0;
        if (odbc::succeeded(rc))
            api.GetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, &taken, 0, nullptr);
        if (!odbc::succeeded(rc) || taken != d->blockRows) {
            d->blockRows = 1;
            api.SetStmtAttr(
                stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        }
    }
    d->status.assign(d->blockRows, SQL_PARAM_UNUSED);
    d->check(api.SetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, d->status.data(), 0));
    d->check(api.SetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &d->processed, 0));

    d->columns.resize(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i) {
        Private::Column &c = d->columns[i];
        c.sqlType = odbc::toOdbcType(parameters[i].sqlType);
        c.columnSize = parameters[i].size ? SQLULEN(parameters[i].size) : 1;
        c.width = std::clamp(
            SQLLEN(parameters[i].size) * bytesPerCharacter + 1, narrowestBuffer, widestFirstBuffer);
        c.data = std::make_unique_for_overwrite<char[]>(size_t(c.width) * d->blockRows);
        c.lengths.assign(d->blockRows, SQL_NULL_DATA);
        d->bind(i);
    }
}

ParameterBatch::~ParameterBatch()
{
    // The buffers go with this object.
    d->api.FreeStmt(d->statement.handle(), SQL_RESET_PARAMS);
}

void ParameterBatch::setText(int parameter, QByteArrayView value)
{
    const auto index = size_t(parameter);
    if (SQLLEN(value.size()) >= d->columns[index].width)
        d->widen(index, SQLLEN(value.size()));
    Private::Column &c = d->columns[index];
    std::memcpy(c.data.get() + size_t(d->rows) * c.width, value.data(), size_t(value.size()));
    c.lengths[d->rows] = SQLLEN(value.size());
}

void ParameterBatch::setNull(int parameter)
{
    d->columns[size_t(parameter)].lengths[d->rows] = SQL_NULL_DATA;
}

std::optional<QByteArrayView> ParameterBatch::value(int parameter) const
{
    const Private::Column &c = d->columns[size_t(parameter)];
    const SQLLEN length = c.lengths[d->rows];
    if (length == SQL_NULL_DATA)
        return std::nullopt;
    return QByteArrayView(c.data.get() + size_t(d->rows) * c.width, qsizetype(length));
}

void ParameterBatch::addRow()
{
    ++d->rows;
    if (d->rows == d->blockRows)
        d->execute();
    for (Private::Column &c : d->columns)
        c.lengths[d->rows] = SQL_NULL_DATA;
}

void ParameterBatch::flush()
{
    d->execute();
    for (Private::Column &c : d->columns)
        c.lengths[0] = SQL_NULL_DATA;
}

int ParameterBatch::rowsPerCall() const
{
    return int(d->blockRows);
}
