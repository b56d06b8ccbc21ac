#include "bulkinsert.h"

#include "odbc.h"
#include "parameterbatch.h"

#include <QStringList>
#include <optional>

class BulkInsert::Writer
{
public:
    virtual ~Writer() = default;
    virtual void setText(int column, QByteArrayView value) = 0;
    virtual void setNull(int column) = 0;
    virtual void addRow() = 0;
    virtual void flush() = 0;
};

namespace {

QString columnList(const std::vector<BulkInsert::Column> &columns)
{
    QStringList names;
    for (const BulkInsert::Column &column : columns)
        names << column.name;
    return names.join(QStringLiteral(", "));
}

// ODBC parameter arrays over a statement of several rows: the SQLite driver
// compiles its statement again for every set of parameters, so there each
// statement carries many rows. The rows of a statement not yet full wait here.
class ArrayParameterWriter : public BulkInsert::Writer
{
public:
    ArrayParameterWriter(odbc::Connection &connection, const QString &table,
        const std::vector<BulkInsert::Column> &columns, int rowsPerStatement)
        : m_connection(connection)
        , m_table(table)
        , m_columns(columns)
        , m_rowsPerStatement(rowsPerStatement)
        , m_values(columns.size() * size_t(rowsPerStatement))
        , m_batch(makeBatch(rowsPerStatement, qMax(1, 1000 / rowsPerStatement)))
    {
    }

    void setText(int column, QByteArrayView value) override
    {
        m_values[size_t(m_rows) * m_columns.size() + size_t(column)] = value.toByteArray();
    }
    void setNull(int column) override
    {
        m_values[size_t(m_rows) * m_columns.size() + size_t(column)].reset();
    }
    void addRow() override
    {
        if (++m_rows < m_rowsPerStatement)
            return;
        pass(*m_batch);
        m_batch->addRow();
    }
    void flush() override
    {
        m_batch->flush();
        if (m_rows == 0)
            return;
        const std::unique_ptr<ParameterBatch> rest = makeBatch(m_rows, 1);
        pass(*rest);
        rest->addRow();
        rest->flush();
    }

private:
    std::unique_ptr<ParameterBatch> makeBatch(int rows, int setsPerCall) const
    {
        const QString row = u'('
            + QStringList(qsizetype(m_columns.size()), QStringLiteral("?")).join(u", ") + u')';
        std::vector<ParameterBatch::Parameter> parameters;
        for (int r = 0; r < rows; ++r) {
            for (const BulkInsert::Column &column : m_columns)
                parameters.push_back({ column.sqlType, column.size });
        }
        return std::make_unique<ParameterBatch>(m_connection,
            QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                .arg(m_table, columnList(m_columns),
                    QStringList(rows, row).join(QStringLiteral(", "))),
            parameters, setsPerCall);
    }

    // The waiting rows' values into the parameters of one set.
    void pass(ParameterBatch &batch)
    {
        const size_t count = size_t(m_rows) * m_columns.size();
        for (size_t i = 0; i < count; ++i) {
            if (m_values[i])
                batch.setText(int(i), *m_values[i]);
            else
                batch.setNull(int(i));
            m_values[i].reset();
        }
        m_rows = 0;
    }

    odbc::Connection &m_connection;
    QString m_table;
    std::vector<BulkInsert::Column> m_columns;
    int m_rowsPerStatement;
    std::vector<std::optional<QByteArray>> m_values;
    int m_rows = 0;
    std::unique_ptr<ParameterBatch> m_batch;
};

// The element type of a column's array; the table's own column checks
// lengths (a varchar(n) array would cut long texts silently).
QString arrayType(SqlType type)
{
    switch (type) {
    case SqlType::Bit:
        return QStringLiteral("boolean");
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::Integer:
        return QStringLiteral("integer");
    case SqlType::BigInt:
        return QStringLiteral("bigint");
    case SqlType::Real:
    case SqlType::Float:
    case SqlType::Double:
        return QStringLiteral("double precision");
    case SqlType::Decimal:
    case SqlType::Numeric:
        return QStringLiteral("numeric");
    case SqlType::Date:
        return QStringLiteral("date");
    case SqlType::Time:
        return QStringLiteral("time");
    case SqlType::Timestamp:
        return QStringLiteral("timestamp");
    default:
        return QStringLiteral("varchar");
    }
}

class PostgresArrayWriter : public BulkInsert::Writer
{
public:
    PostgresArrayWriter(odbc::Connection &connection, const QString &table,
        const std::vector<BulkInsert::Column> &columns)
        : m_connection(connection)
        , m_arrays(columns.size())
        , m_set(columns.size(), false)
    {
        QStringList unnested;
        for (const BulkInsert::Column &column : columns)
            unnested << QStringLiteral("?::%1[]").arg(arrayType(column.sqlType));
        m_sql = QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
                    .arg(table, columnList(columns), unnested.join(QStringLiteral(", ")));
        startBlock();
    }

    void setText(int column, QByteArrayView value) override
    {
        QByteArray &array = m_arrays[size_t(column)];
        array += '"';
        for (const char c : value) {
            if (c == '"' || c == '\\')
                array += '\\';
            array += c;
        }
        array += '"';
        m_set[size_t(column)] = true;
    }

    void setNull(int) override { }

    void addRow() override
    {
        qsizetype bytes = 0;
        for (size_t i = 0; i < m_arrays.size(); ++i) {
            if (!m_set[i])
                m_arrays[i] += "NULL";
            m_arrays[i] += ',';
            m_set[i] = false;
            bytes += m_arrays[i].size();
        }
        if (++m_rows >= blockRows || bytes >= blockBytes)
            flush();
    }

    void flush() override
    {
        if (m_rows == 0)
            return;
        odbc::Statement statement(m_connection);
        for (QByteArray &array : m_arrays) {
            array.back() = '}'; // the last row's comma
            statement.addParameter(array, SqlType::VarChar, quint64(array.size()));
        }
        statement.execute(m_sql);
        startBlock();
    }

private:
    static constexpr int blockRows = 10000;
    static constexpr qsizetype blockBytes = 16 * 1024 * 1024;

    void startBlock()
    {
        for (QByteArray &array : m_arrays) {
            array.clear();
            array += '{';
        }
        m_rows = 0;
    }

    odbc::Connection &m_connection;
    QString m_sql;
    std::vector<QByteArray> m_arrays;
    std::vector<bool> m_set;
    int m_rows = 0;
};

} // namespace

BulkInsert::BulkInsert(
    odbc::Connection &connection, const QString &table, const std::vector<Column> &columns)
{
    if (connection.info(SQL_DBMS_NAME).contains(u"postgres", Qt::CaseInsensitive))
        m_writer = std::make_unique<PostgresArrayWriter>(connection, table, columns);
    else if (connection.info(SQL_DBMS_NAME).contains(u"sqlite", Qt::CaseInsensitive))
        m_writer = std::make_unique<ArrayParameterWriter>(connection, table, columns, 50);
    else
        m_writer = std::make_unique<ArrayParameterWriter>(connection, table, columns, 1);
}

BulkInsert::~BulkInsert() = default;

void BulkInsert::setText(int column, QByteArrayView value)
{
    m_writer->setText(column, value);
}

void BulkInsert::setNull(int column)
{
    m_writer->setNull(column);
}

void BulkInsert::addRow()
{
    m_writer->addRow();
}

void BulkInsert::flush()
{
    m_writer->flush();
}
