#include "bulkinsert.h"

#include "odbc.h"
#include "parameterbatch.h"

#include <QStringList>
#include <future>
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
// statement carries many rows, and a last statement as many as are left.
class ArrayParameterWriter : public BulkInsert::Writer
{
public:
    ArrayParameterWriter(odbc::Connection &connection, const QString &table,
        const std::vector<BulkInsert::Column> &columns, int rowsPerStatement)
        : m_connection(connection)
        , m_table(table)
        , m_columns(columns)
        , m_rowsPerStatement(rowsPerStatement)
        , m_batch(makeBatch(rowsPerStatement, qMax(1, 1000 / rowsPerStatement)))
    {
    }

    void setText(int column, QByteArrayView value) override
    {
        m_batch->setText(parameter(column), value);
    }
    void setNull(int column) override { m_batch->setNull(parameter(column)); }
    void addRow() override
    {
        if (++m_rows < m_rowsPerStatement)
            return;
        m_batch->addRow();
        m_rows = 0;
    }
    void flush() override
    {
        if (m_rows > 0) {
            const std::unique_ptr<ParameterBatch> rest = makeBatch(m_rows, 1);
            for (int i = 0; i < m_rows * int(m_columns.size()); ++i) {
                if (const std::optional<QByteArrayView> value = m_batch->value(i))
                    rest->setText(i, *value);
                else
                    rest->setNull(i);
                m_batch->setNull(i);
            }
            m_batch->flush();
            rest->addRow();
            rest->flush();
            m_rows = 0;
            return;
        }
        m_batch->flush();
    }

private:
    int parameter(int column) const { return m_rows * int(m_columns.size()) + column; }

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

    odbc::Connection &m_connection;
    QString m_table;
    std::vector<BulkInsert::Column> m_columns;
    int m_rowsPerStatement;
    int m_rows = 0; // in the set being filled
    std::unique_ptr<ParameterBatch> m_batch;
};

// The type a column's texts are cast to; text columns take them as they are,
// so that the table's own column checks the length.
QString castOf(SqlType type)
{
    switch (type) {
    case SqlType::Bit:
        return QStringLiteral("::boolean");
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::Integer:
        return QStringLiteral("::integer");
    case SqlType::BigInt:
        return QStringLiteral("::bigint");
    case SqlType::Real:
    case SqlType::Float:
    case SqlType::Double:
        return QStringLiteral("::double precision");
    case SqlType::Decimal:
    case SqlType::Numeric:
        return QStringLiteral("::numeric");
    case SqlType::Date:
        return QStringLiteral("::date");
    case SqlType::Time:
        return QStringLiteral("::time");
    case SqlType::Timestamp:
        return QStringLiteral("::timestamp");
    default:
        return QString();
    }
}

// A block of rows as one text a column, the values separated by the unit
// separator and NULL written as the record separator, split into rows by
// the server (string_to_array and unnest): about half the server's time of
// PostgreSQL array literals. A row with a value that holds either character,
// and a block of one row (whose texts may be empty: no element at all), go
// as a plain insert. A full block is sent from a thread of its own while the
// next one is filled: the server's work and the caller's overlap.
class PostgresColumnTextWriter : public BulkInsert::Writer
{
public:
    PostgresColumnTextWriter(odbc::Connection &connection, const QString &table,
        const std::vector<BulkInsert::Column> &columns)
        : m_connection(connection)
        , m_columns(columns)
        , m_texts(columns.size())
        , m_rowStart(columns.size(), 0)
        , m_set(columns.size(), false)
        , m_apart(columns.size())
    {
        QStringList values, splits, names;
        for (size_t i = 0; i < columns.size(); ++i) {
            const QString name = QStringLiteral("c%1").arg(i);
            names << name;
            values << name + castOf(columns[i].sqlType);
            splits << QStringLiteral("string_to_array(?, chr(31), chr(30))");
        }
        m_blockSql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM unnest(%4) AS u(%5)")
                         .arg(table, columnList(columns), values.join(u", "), splits.join(u", "),
                             names.join(u", "));
        m_rowSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, columnList(columns),
                           QStringList(qsizetype(columns.size()), QStringLiteral("?")).join(u", "));
    }

    void setText(int column, QByteArrayView value) override
    {
        const auto i = size_t(column);
        m_set[i] = true;
        if (value.contains(unitSeparator) || value == QByteArrayView(&recordSeparator, 1)) {
            m_apart[i] = value.toByteArray();
            m_rowApart = true;
            return;
        }
        m_apart[i].reset();
        QByteArray &text = m_texts[i];
        text.truncate(m_rowStart[i]);
        if (m_rows > 0)
            text += unitSeparator;
        text += value;
    }

    void setNull(int column) override
    {
        const auto i = size_t(column);
        m_set[i] = false;
        m_apart[i].reset();
        m_texts[i].truncate(m_rowStart[i]);
    }

    void addRow() override
    {
        if (m_rowApart) {
            std::vector<DbValue> row(m_columns.size());
            for (size_t i = 0; i < m_columns.size(); ++i) {
                if (m_apart[i])
                    row[i] = m_apart[i];
                else if (m_set[i])
                    row[i] = m_texts[i].mid(m_rowStart[i] + (m_rows > 0 ? 1 : 0));
                m_texts[i].truncate(m_rowStart[i]);
            }
            send();
            wait();
            insertRow(row);
        } else {
            for (size_t i = 0; i < m_columns.size(); ++i) {
                QByteArray &text = m_texts[i];
                if (!m_set[i]) {
                    if (m_rows > 0)
                        text += unitSeparator;
                    text += recordSeparator;
                }
                m_rowStart[i] = text.size();
            }
            qsizetype bytes = 0;
            for (const QByteArray &text : m_texts)
                bytes += text.size();
            if (++m_rows >= blockRows || bytes >= blockBytes)
                send();
        }
        std::fill(m_set.begin(), m_set.end(), false);
        for (std::optional<QByteArray> &apart : m_apart)
            apart.reset();
        m_rowApart = false;
    }

    void flush() override
    {
        send();
        wait();
    }

    ~PostgresColumnTextWriter() override
    {
        // A failure that the caller did not wait for has no one left to tell.
        try {
            wait();
        } catch (...) {
        }
    }

private:
    // Starts writing the rows filled so far, after the block before them.
    void send()
    {
        wait();
        if (m_rows == 1) {
            std::vector<DbValue> row(m_columns.size());
            for (size_t i = 0; i < m_columns.size(); ++i) {
                if (m_texts[i] != QByteArrayView(&recordSeparator, 1))
                    row[i] = m_texts[i];
            }
            insertRow(row);
        } else if (m_rows > 1) {
            m_sending
                = std::async(std::launch::async, [this, texts = std::vector<QByteArray>(m_texts)] {
                      odbc::Statement statement(m_connection);
                      for (const QByteArray &text : texts)
                          statement.addParameter(text, SqlType::VarChar, quint64(text.size()));
                      statement.execute(m_blockSql);
                  });
        }
        for (size_t i = 0; i < m_columns.size(); ++i) {
            m_texts[i].clear();
            m_rowStart[i] = 0;
        }
        m_rows = 0;
    }

    // Until the block being sent is written; rethrows its failure.
    void wait()
    {
        if (m_sending.valid())
            m_sending.get();
    }

    static constexpr char unitSeparator = '\x1f';
    static constexpr char recordSeparator = '\x1e';
    static constexpr int blockRows = 10000;
    static constexpr qsizetype blockBytes = 4 * 1024 * 1024;

    void insertRow(const std::vector<DbValue> &row)
    {
        odbc::Statement statement(m_connection);
        for (size_t i = 0; i < row.size(); ++i)
            statement.addParameter(row[i], m_columns[i].sqlType, m_columns[i].size);
        statement.execute(m_rowSql);
    }

    odbc::Connection &m_connection;
    std::vector<BulkInsert::Column> m_columns;
    QString m_blockSql;
    QString m_rowSql;
    std::vector<QByteArray> m_texts;
    std::vector<qsizetype> m_rowStart; // where the row being filled starts in each text
    std::vector<bool> m_set;
    std::vector<std::optional<QByteArray>> m_apart; // values that cannot go in a text
    bool m_rowApart = false;
    int m_rows = 0;
    std::future<void> m_sending;
};

} // namespace

BulkInsert::BulkInsert(
    odbc::Connection &connection, const QString &table, const std::vector<Column> &columns)
{
    if (connection.info(SQL_DBMS_NAME).contains(u"postgres", Qt::CaseInsensitive))
        m_writer = std::make_unique<PostgresColumnTextWriter>(connection, table, columns);
    else if (connection.info(SQL_DBMS_NAME).contains(u"sqlite", Qt::CaseInsensitive))
        m_writer = std::make_unique<ArrayParameterWriter>(connection, table, columns, 200);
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
