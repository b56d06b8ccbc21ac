#include "resultset.h"

#include "connection.h"
#include "dataerror.h"
#include "datasource.h"
#include "localorder.h"
#include "messages.h"
#include "odbc.h"
#include "rowwriter.h"

#include <algorithm>
#include <utility>

ResultSet::ResultSet(DatabaseConnection &connection, QObject *parent)
    : DataNotifier(parent)
    , m_connection(connection)
{
}

ResultSet::~ResultSet()
{
    const QList<DataSource *> sources = m_sources;
    for (DataSource *source : sources)
        source->setResultSet(nullptr);
}

void ResultSet::fail(const QString &text) const
{
    throw DataError(Messages::prefixed(objectName(), text));
}

void ResultSet::checkActive() const
{
    if (!isActive())
        fail(Messages::closedDataset());
}

void ResultSet::setSql(const QString &sql, const QStringList &parameters)
{
    close();
    m_sql = sql;
    m_parameters = parameters;
}

void ResultSet::setUpdateTable(const QString &table)
{
    close();
    m_updateTable = table;
}

namespace {

// How the rows keep a column: typed where the database types its values, so
// that the driver's text of them is the standard conversion. SQLite keeps
// whatever text was stored in a column of any declared type, so its values
// stay the text that was stored.
CellKind cellKindFor(const ColumnDescription &column, bool typedValues)
{
    if (!typedValues)
        return CellKind::Text;
    switch (column.sqlType) {
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::Integer:
        return CellKind::Integer;
    case SqlType::BigInt:
        return column.isUnsigned ? CellKind::Text : CellKind::Integer;
    case SqlType::Date:
        return CellKind::Date;
    case SqlType::Bit:
        return CellKind::Boolean;
    default:
        return CellKind::Text;
    }
}

// Rows a block holds at most.
constexpr int blockRows = 256;

} // namespace

void ResultSet::open()
{
    if (isActive())
        return;
    try {
        m_connection.open();
        odbc::Statement statement(m_connection.handle());
        for (const QString &parameter : std::as_const(m_parameters))
            statement.addParameter(parameter.toUtf8());
        statement.execute(m_sql);
        readRows(statement, statement.describeColumns());
        if (!m_updateTable.isEmpty())
            m_keyColumns = RowWriter::primaryKey(m_connection, m_updateTable, m_fields);
    } catch (const OdbcError &error) {
        m_connection.noteFailure(error);
        clearData();
        throw;
    } catch (...) {
        clearData();
        throw;
    }
    m_rows = m_delivered;
    m_order.clear();
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    m_state = State::Browse;
    notifyRows(RowChange::Reset);
    notifyStateChanged();
}

void ResultSet::readRows(odbc::Statement &statement, const std::vector<ColumnDescription> &columns)
{
    const bool typedValues = m_connection.dbms() != DatabaseConnection::Dbms::SQLite;
    std::vector<CellKind> kinds;
    for (size_t i = 0; i < columns.size(); ++i) {
        // Neither driver reports updatability: columns the database
        // fills itself are read-only, the rest writable.
        const bool readOnly = columns[i].autoIncrement;
        m_fields.push_back(std::make_unique<Field>(*this, int(i), columns[i], readOnly));
        kinds.push_back(cellKindFor(columns[i], typedValues));
    }
    odbc::Rowset rowset(statement, columns, kinds, blockRows);
    std::vector<CellKind> stored;
    for (int c = 0; c < rowset.columnCount(); ++c)
        stored.push_back(rowset.kind(c));
    m_store.reset(std::move(stored));
    int nextProgress = progressInterval;
    while (const int rows = rowset.fetch()) {
        for (int r = 0; r < rows; ++r)
            m_delivered.push_back(m_store.append(rowset, r));
        if (int(m_delivered.size()) >= nextProgress) {
            nextProgress
                = int(m_delivered.size()) / progressInterval * progressInterval + progressInterval;
            emit readingProgress(int(m_delivered.size()));
        }
    }
    // The blocks of the rows before, where these did not need them all.
    m_store.releaseSpareBlocks();
    emit readingProgress(int(m_delivered.size()));
}

void ResultSet::clearData()
{
    m_fields.clear();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_delivered.clear();
    m_delivered.shrink_to_fit();
    m_bookmarkBase += m_store.size();
    m_store.reset({});
    m_keyColumns.clear();
    m_editValues.clear();
    m_assigned.clear();
    m_modified = false;
    m_current = -1;
    m_insertPosition = -1;
    m_bof = m_eof = true;
}

void ResultSet::close()
{
    if (!isActive())
        return;
    clearData();
    m_order.clear();
    m_state = State::Inactive;
    notifyRows(RowChange::Reset);
    notifyStateChanged();
}

bool ResultSet::isEmpty() const
{
    return m_state != State::Insert && m_rows.empty();
}

int ResultSet::recordCount() const
{
    return int(m_rows.size());
}

int ResultSet::recNo() const
{
    if (m_state == State::Insert || m_current < 0)
        return -1;
    return m_current + 1;
}

void ResultSet::setRecNo(int recNo)
{
    checkActive();
    settle();
    if (m_rows.empty())
        return;
    const int previous = m_current;
    m_current = std::clamp(recNo - 1, 0, int(m_rows.size()) - 1);
    m_bof = m_eof = false;
    notifyRows(RowChange::Current, previous);
}

void ResultSet::first()
{
    checkActive();
    settle();
    const int previous = m_current;
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notifyRows(RowChange::Current, previous);
}

void ResultSet::last()
{
    checkActive();
    settle();
    const int previous = m_current;
    m_current = int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    notifyRows(RowChange::Current, previous);
}

int ResultSet::moveBy(int distance)
{
    checkActive();
    settle();
    if (distance == 0)
        return 0;
    if (m_rows.empty()) {
        m_bof = m_eof = true;
        notifyRows(RowChange::Current, m_current);
        return 0;
    }
    const int target = m_current + distance;
    const int last = int(m_rows.size()) - 1;
    const int reached = std::clamp(target, 0, last);
    m_bof = target < 0;
    m_eof = target > last;
    const int previous = m_current;
    m_current = reached;
    notifyRows(RowChange::Current, previous);
    return reached - previous;
}

ResultSet::Bookmark ResultSet::bookmark() const
{
    if (m_state == State::Insert || m_current < 0)
        return 0;
    return m_bookmarkBase + m_rows[size_t(m_current)];
}

bool ResultSet::bookmarkValid(Bookmark bookmark) const
{
    return bookmark >= m_bookmarkBase && m_store.contains(bookmark - m_bookmarkBase);
}

void ResultSet::gotoBookmark(Bookmark bookmark)
{
    checkActive();
    settle();
    const auto it = !bookmarkValid(bookmark)
        ? m_rows.end()
        : std::find(m_rows.begin(), m_rows.end(), RowId(bookmark - m_bookmarkBase));
    if (it == m_rows.end())
        fail(Messages::recordNotFound());
    const int previous = m_current;
    m_current = int(it - m_rows.begin());
    m_bof = m_eof = false;
    notifyRows(RowChange::Current, previous);
}

Field *ResultSet::findField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field *ResultSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        fail(Messages::fieldNotFound(name));
    return f;
}

bool ResultSet::canModify() const
{
    return isActive() && !m_updateTable.isEmpty() && !m_connection.isReadOnly();
}

void ResultSet::settle()
{
    if (!isEditing())
        return;
    updateRecord();
    if (m_modified)
        post();
    else
        cancel();
}

void ResultSet::checkBrowseMode()
{
    checkActive();
    settle();
}

void ResultSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    notifyStateChanged();
}

void ResultSet::beginEditBuffer(RowId row)
{
    const size_t n = m_fields.size();
    if (row != noRow)
        m_editValues = m_store.values(row);
    else
        m_editValues.assign(n, std::nullopt);
    m_assigned.assign(n, false);
    m_modified = false;
}

void ResultSet::edit()
{
    checkActive();
    if (isEditing())
        return;
    if (m_rows.empty()) {
        insert();
        return;
    }
    settle();
    if (!canModify())
        fail(Messages::readOnlyDataset());
    beginEditBuffer(m_rows[size_t(m_current)]);
    setState(State::Edit);
    notifyRows(RowChange::Record);
}

void ResultSet::insert()
{
    checkActive();
    settle();
    if (!canModify())
        fail(Messages::readOnlyDataset());
    beginEditBuffer(noRow);
    m_currentBeforeInsert = m_current;
    m_insertPosition = std::max(m_current, 0);
    setState(State::Insert);
    notifyRows(RowChange::Rows);
}

void ResultSet::updateRecord()
{
    if (!isEditing())
        return;
    for (DataSource *source : std::as_const(m_sources))
        source->updateRecord();
}

void ResultSet::post()
{
    updateRecord();
    if (!isEditing())
        return;
    if (m_state == State::Insert)
        postInsert();
    else
        postEdit();
    m_editValues.clear();
    m_assigned.clear();
    m_modified = false;
    m_bof = m_eof = false;
    setState(State::Browse);
    notifyRows(RowChange::Rows);
}

void ResultSet::postInsert()
{
    RowWriter writer(m_connection, m_updateTable, m_fields, m_keyColumns);
    const RowWriter::Values written = writer.insert(m_editValues, m_assigned);
    const RowId row = m_store.append(written);
    // Among the delivered rows the new one goes before the row it was shown above.
    auto deliveredAt = m_delivered.end();
    if (m_insertPosition < int(m_rows.size()))
        deliveredAt
            = std::find(m_delivered.begin(), m_delivered.end(), m_rows[size_t(m_insertPosition)]);
    m_delivered.insert(deliveredAt, row);
    m_rows.insert(m_rows.begin() + m_insertPosition, row);
    m_current = m_insertPosition;
    m_insertPosition = -1;
}

void ResultSet::postEdit()
{
    const RowId row = m_rows[size_t(m_current)];
    RowWriter writer(m_connection, m_updateTable, m_fields, m_keyColumns);
    writer.update(m_store, row, m_editValues, m_assigned);
    m_store.replace(row, m_editValues);
}

void ResultSet::cancel()
{
    if (!isEditing())
        return;
    if (m_state == State::Insert) {
        m_current = m_currentBeforeInsert;
        m_insertPosition = -1;
    }
    m_editValues.clear();
    m_assigned.clear();
    m_modified = false;
    if (!m_rows.empty())
        m_bof = m_eof = false;
    setState(State::Browse);
    notifyRows(RowChange::Rows);
}

bool ResultSet::cancelUntouchedInsert()
{
    if (!isUntouchedInsert())
        return false;
    cancel();
    return true;
}

void ResultSet::deleteRecord()
{
    checkActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_rows.empty())
        fail(Messages::emptyDataset());
    if (!canModify())
        fail(Messages::readOnlyDataset());
    const RowId row = m_rows[size_t(m_current)];
    RowWriter writer(m_connection, m_updateTable, m_fields, m_keyColumns);
    writer.remove(m_store, row);

    m_rows.erase(m_rows.begin() + m_current);
    m_delivered.erase(std::find(m_delivered.begin(), m_delivered.end(), row));
    m_store.remove(row);
    if (m_current >= int(m_rows.size()))
        m_current = int(m_rows.size()) - 1;
    m_editValues.clear();
    m_assigned.clear();
    m_modified = false;
    m_bof = m_eof = m_rows.empty();
    setState(State::Browse);
    notifyRows(RowChange::Rows);
}

void ResultSet::disableControls()
{
    ++m_disableCount;
}

void ResultSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (std::exchange(m_pendingStateChange, false))
        emit stateChanged();
    emitRows(std::exchange(m_pendingRows, RowChange::None), m_pendingPrevious);
}

void ResultSet::notifyRows(RowChange change, int previousPosition)
{
    if (!controlsDisabled()) {
        emitRows(change, previousPosition);
        return;
    }
    // The views go on from what they last heard: the first move's start.
    if (change == RowChange::Current && m_pendingRows < RowChange::Current)
        m_pendingPrevious = previousPosition;
    m_pendingRows = std::max(m_pendingRows, change);
}

void ResultSet::emitRows(RowChange change, int previousPosition)
{
    switch (change) {
    case RowChange::None:
        break;
    case RowChange::Record:
        emit recordChanged();
        break;
    case RowChange::Current:
        emit currentChanged(previousPosition);
        break;
    case RowChange::Reordered:
        emit rowsReordered();
        break;
    case RowChange::Rows:
        emit rowsChanged();
        break;
    case RowChange::Reset:
        emit rowsReset();
        break;
    }
}

void ResultSet::notifyStateChanged()
{
    if (controlsDisabled())
        m_pendingStateChange = true;
    else
        emit stateChanged();
}

void ResultSet::setLocalOrder(const QList<SortKey> &keys)
{
    checkActive();
    std::vector<LocalOrder::Key> sortKeys;
    for (const SortKey &k : keys) {
        const Field *field = fieldByName(k.fieldName);
        sortKeys.push_back({ field->index(), field->dataType(), k.descending });
    }

    const RowId current = m_current >= 0 ? m_rows[size_t(m_current)] : noRow;
    const RowId insertBefore = m_state == State::Insert && m_insertPosition < int(m_rows.size())
        ? m_rows[size_t(m_insertPosition)]
        : noRow;
    m_rows = m_delivered;
    LocalOrder::sort(m_rows, m_store, sortKeys, m_sortKeys);
    m_order = keys;

    auto indexOf = [&](RowId row, int otherwise) {
        const auto it = row == noRow ? m_rows.end() : std::find(m_rows.begin(), m_rows.end(), row);
        return it != m_rows.end() ? int(it - m_rows.begin()) : otherwise;
    };
    m_current = indexOf(current, m_current);
    if (m_state == State::Insert) {
        m_insertPosition = indexOf(insertBefore, int(m_rows.size()));
        m_currentBeforeInsert = m_current;
    }
    notifyRows(RowChange::Reordered);
}

void ResultSet::setSort(const QString &sortText)
{
    QList<SortKey> keys;
    for (const auto &pair : LocalOrder::parseSortText(sortText))
        keys.append({ pair.first, pair.second });
    setLocalOrder(keys);
}

int ResultSet::positionCount() const
{
    return int(m_rows.size()) + (m_state == State::Insert ? 1 : 0);
}

int ResultSet::currentPosition() const
{
    return m_state == State::Insert ? m_insertPosition : m_current;
}

int ResultSet::recNoAt(int position) const
{
    if (m_state == State::Insert || position < 0 || position >= int(m_rows.size()))
        return -1;
    return position + 1;
}

ResultSet::RowId ResultSet::rowAt(int position) const
{
    if (m_state == State::Insert && position > m_insertPosition)
        --position;
    if (position < 0 || position >= int(m_rows.size()))
        return noRow;
    return m_rows[size_t(position)];
}

bool ResultSet::cellIsNull(int position, int column) const
{
    if (position == Field::CurrentRecord)
        position = currentPosition();
    if (isEditing() && position == currentPosition())
        return !m_editValues[size_t(column)].has_value();
    const RowId row = rowAt(position);
    return row == noRow || m_store.isNull(row, column);
}

QByteArray ResultSet::cellValue(int position, int column) const
{
    if (position == Field::CurrentRecord)
        position = currentPosition();
    if (isEditing() && position == currentPosition()) {
        const DbValue &v = m_editValues[size_t(column)];
        return v ? *v : QByteArray();
    }
    const RowId row = rowAt(position);
    return row == noRow ? QByteArray() : m_store.text(row, column);
}

void ResultSet::assignCurrent(Field &field, DbValue value)
{
    if (!isEditing())
        fail(Messages::notEditing());
    if (field.isReadOnly())
        throw DataError(Messages::fieldReadOnly(field.fieldName()));
    m_editValues[size_t(field.index())] = std::move(value);
    m_assigned[size_t(field.index())] = true;
    m_modified = true;
    if (controlsDisabled())
        notifyRows(RowChange::Record);
    else
        emit fieldChanged(&field);
}

void ResultSet::attach(DataSource *source)
{
    if (!m_sources.contains(source))
        m_sources.append(source);
}

void ResultSet::detach(DataSource *source)
{
    m_sources.removeAll(source);
}
