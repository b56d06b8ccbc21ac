/*
 * Builds and runs the INSERT, UPDATE and DELETE statements for single rows, with values passed as
 * parameters and names quoted into the SQL. Inserting goes on to ask for the new key and to read
 * the row back by it. Updating and deleting share one builder for the WHERE clause, which works
 * from the row's original values in the store, and they commit only after the reported row count
 * has been checked. Parameters are matched to question marks by position, so values must be bound
 * in the order their marks appear in the SQL.
 */
#include "rowwriter.h"

#include "connection.h"
#include "dataerror.h"
#include "messages.h"
#include "odbc.h"
#include "transaction.h"

namespace {

// What the driver manager and the drivers report for a catalogue function
// that the driver does not have.
bool isUnsupported(const OdbcError &error)
{
    return error.sqlState() == u"IM001" || error.sqlState() == u"HYC00";
}

} // namespace

// Only a reference to fields is kept, so the caller's list must outlive the writer. The methods
// also use a field's index() as its position in that list, so the two must agree.
RowWriter::RowWriter(DatabaseConnection &connection, QString table, const Fields &fields,
    std::vector<int> keyColumns)
    : m_connection(connection)
    , m_table(std::move(table))
    , m_fields(fields)
    , m_keyColumns(std::move(keyColumns))
{
}

std::vector<int> RowWriter::primaryKey(
    DatabaseConnection &connection, const QString &table, const Fields &fields)
{
    // Gives -1 for a name that has no field; case is ignored because the driver may report a name
    // in another case than the field has.
    auto indexOf = [&](const QString &name) {
        for (const auto &f : fields)
            if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
                return f->index();
        return -1;
    };
    std::vector<int> key;
    try {
        odbc::Statement statement(connection.handle());
        statement.primaryKeys(table);
        while (statement.fetch()) {
            const DbValue name = statement.value(4); // COLUMN_NAME
            if (name && indexOf(QString::fromUtf8(*name)) >= 0)
                key.push_back(indexOf(QString::fromUtf8(*name)));
        }
    } catch (const OdbcError &error) {
        // Only a driver without the function falls back; any other failure,
        // such as a lost connection, is raised.
        if (!isUnsupported(error))
            throw;
        // The error may come after some key columns were already fetched; a partial key must not
        // pass for the whole one or block the fallback below.
        key.clear();
    }
    if (key.empty())
        for (const auto &f : fields)
            if (f->isAutoIncrement())
                key.push_back(f->index());
    return key;
}

// Doubles each quote character inside the name so that it cannot end the identifier early: with "
// as the quote, a"b becomes "a""b".
QString RowWriter::quoted(const QString &name) const
{
    const QString q = m_connection.identifierQuote();
    QString inner = name;
    inner.replace(q, q + q);
    return q + inner + q;
}

void RowWriter::bind(odbc::Statement &statement, const Field &field, const DbValue &value) const
{
    const ColumnDescription &c = field.column();
    SqlType type = parameterSqlType(field.dataType());
    // SQLite keeps what it is given; text keeps dates and booleans as they are read.
    if (m_connection.dbms() == DatabaseConnection::Dbms::SQLite
        && (type == SqlType::Date || type == SqlType::Time || type == SqlType::Timestamp))
        type = SqlType::VarChar;
    // Only text and decimal parameters carry the column's size, and only decimals its digits after
    // the point; the others pass 0.
    quint64 size = 0;
    if (isTextType(field.dataType()) || type == SqlType::Decimal)
        size = c.size;
    statement.addParameter(value, type, size, type == SqlType::Decimal ? c.decimalDigits : 0);
}

RowWriter::Values RowWriter::insert(const Values &values, const std::vector<bool> &assigned)
{
    return m_connection.run([&] { return insertRow(values, assigned); });
}

RowWriter::Values RowWriter::insertRow(const Values &values, const std::vector<bool> &assigned)
{
    QStringList names, marks;
    std::vector<int> sent;
    // The three lists grow together, so the nth name, the nth mark and the nth bound value belong
    // to the same field.
    for (const auto &f : m_fields)
        if (assigned[size_t(f->index())] && !f->isReadOnly()) {
            names << quoted(f->fieldName());
            marks << QStringLiteral("?");
            sent.push_back(f->index());
        }
    QString sql = QStringLiteral("INSERT INTO %1").arg(quoted(m_table));
    // With no field to send, an empty column list would be a syntax error in SQLite and
    // PostgreSQL, hence DEFAULT VALUES.
    sql += names.isEmpty()
        ? QStringLiteral(" DEFAULT VALUES")
        : QStringLiteral(" (%1) VALUES (%2)").arg(names.join(u", "), marks.join(u", "));
    // A key of several columns counts as none here: such a row is not read back, and the values
    // sent are returned.
    const int keyColumn = m_keyColumns.size() == 1 ? m_keyColumns.front() : -1;
    const bool returning
        = keyColumn >= 0 && m_connection.dbms() == DatabaseConnection::Dbms::PostgreSQL;
    if (returning)
        sql += QStringLiteral(" RETURNING %1")
                   .arg(quoted(m_fields[size_t(keyColumn)]->fieldName()));

    odbc::Statement statement(m_connection.handle());
    for (int i : sent)
        bind(statement, *m_fields[size_t(i)], values[size_t(i)]);
    statement.execute(sql);

    if (keyColumn < 0)
        return values;
    const DbValue key = newKey(statement, returning);
    if (!key)
        return values;
    if (std::optional<Values> row = reread(keyColumn, key))
        return *row;
    // The key is known but the row could not be read back, so the caller gets the values sent with
    // the new key put in.
    Values result = values;
    result[size_t(keyColumn)] = key;
    return result;
}

DbValue RowWriter::newKey(odbc::Statement &insert, bool returning)
{
    if (returning)
        return insert.fetch() ? insert.value(1) : std::nullopt;
    if (m_connection.dbms() == DatabaseConnection::Dbms::SQLite) {
        // SQLite keeps this number per connection, so it must be asked on the connection that ran
        // the insert, before another insert there replaces it.
        odbc::Statement statement(m_connection.handle());
        statement.execute(QStringLiteral("SELECT last_insert_rowid()"));
        return statement.fetch() ? statement.value(1) : std::nullopt;
    }
    // Elsewhere the new key is not known; the row is then found by its values.
    return std::nullopt;
}

std::optional<RowWriter::Values> RowWriter::reread(int keyColumn, const DbValue &key)
{
    odbc::Statement statement(m_connection.handle());
    bind(statement, *m_fields[size_t(keyColumn)], key);
    statement.execute(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                          .arg(quoted(m_table), quoted(m_fields[size_t(keyColumn)]->fieldName())));
    // Values are taken by position, field 0 from result column 1, so a table whose column count
    // differs from the fields' cannot be matched and gives no row.
    if (statement.columnCount() != int(m_fields.size()) || !statement.fetch())
        return std::nullopt;
    Values row(m_fields.size());
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = statement.value(int(i + 1));
    return row;
}

// Returns the WHERE text and binds its values to the statement as it goes, so a caller must bind
// whatever stands earlier in the SQL first. For key column id holding 7 and a compared column note
// holding NULL, the text is "id" = ? AND "note" IS NULL, with 7 as the one value bound.
QString RowWriter::locate(odbc::Statement &statement, const RowStore &store,
    RowStore::RowId original, const std::vector<int> &compared) const
{
    std::vector<int> columns = m_keyColumns;
    bool keyKnown = !columns.empty();
    for (int k : m_keyColumns)
        keyKnown = keyKnown && !store.isNull(original, k);
    // A missing key, or a NULL in any part of it, cannot identify the row, so every column except
    // those of bytes is compared instead.
    if (!keyKnown) {
        columns.clear();
        for (const auto &f : m_fields)
            if (f->dataType() != FieldType::Bytes)
                columns.push_back(f->index());
    }
    // The fields being written are compared too, bytes included, so a change made to them
    // meanwhile leaves no match. A column already listed is not repeated.
    for (int c : compared)
        if (std::find(columns.begin(), columns.end(), c) == columns.end())
            columns.push_back(c);

    QStringList conditions;
    for (int c : columns) {
        const Field &f = *m_fields[size_t(c)];
        // In SQL, = NULL is never true, so a NULL needs IS NULL, which takes no parameter.
        if (store.isNull(original, c)) {
            conditions << QStringLiteral("%1 IS NULL").arg(quoted(f.fieldName()));
        } else {
            conditions << QStringLiteral("%1 = ?").arg(quoted(f.fieldName()));
            bind(statement, f, store.value(original, c));
        }
    }
    return conditions.join(u" AND ");
}

void RowWriter::update(const RowStore &store, RowStore::RowId original, const Values &values,
    const std::vector<bool> &assigned)
{
    std::vector<int> written;
    for (const auto &f : m_fields)
        if (assigned[size_t(f->index())] && !f->isReadOnly())
            written.push_back(f->index());
    // With nothing to write, no statement runs, so it is not checked whether the row still exists.
    if (written.empty())
        return;

    m_connection.run([&] {
        odbc::Transaction transaction(m_connection.handle());
        odbc::Statement statement(m_connection.handle());
        QStringList sets;
        for (int c : written) {
            sets << QStringLiteral("%1 = ?").arg(quoted(m_fields[size_t(c)]->fieldName()));
            bind(statement, *m_fields[size_t(c)], values[size_t(c)]);
        }
        // Must follow the loop above: the marks of SET come before those of WHERE.
        const QString where = locate(statement, store, original, written);
        statement.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                              .arg(quoted(m_table), sets.join(u", "), where));
        const qint64 rows = statement.rowCount();
        if (rows == 0)
            throw DataError(Messages::rowNotFoundForUpdate());
        // Rows that hold the same values as this one are not this one to change.
        if (rows > 1)
            throw DataError(Messages::rowNotUniqueForUpdate(rows));
        transaction.commit();
    });
}

void RowWriter::remove(const RowStore &store, RowStore::RowId original)
{
    m_connection.run([&] {
        odbc::Transaction transaction(m_connection.handle());
        odbc::Statement statement(m_connection.handle());
        // No further columns are compared, so with a known key the row is deleted even if its
        // other values have changed since it was read.
        const QString where = locate(statement, store, original, {});
        statement.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(m_table), where));
        const qint64 rows = statement.rowCount();
        if (rows == 0)
            throw DataError(Messages::rowNotFoundForDelete());
        // Thrown before the commit, so that the deletion of several matching rows does not take
        // effect.
        if (rows > 1)
            throw DataError(Messages::rowNotUniqueForDelete(rows));
        transaction.commit();
    });
}
