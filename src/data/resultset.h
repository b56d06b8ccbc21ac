#pragma once

#include "datanotifier.h"
#include "dbvalue.h"
#include "field.h"
#include "localorder.h"
#include "rowstore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class DatabaseConnection;
class DataSource;
namespace odbc {
class Statement;
}

// The rows of one query with bound parameters, every row read into memory at
// open (in blocks, into one store), a current record, a state, and writes of
// one row at a time to its update table. Operations are named after the data set operations the
// views expect (First, Next, Edit, Post ...), each of which tells the views what it changed. Its
// own failures carry its object name.
class ResultSet : public DataNotifier
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };

    struct SortKey
    {
        QString fieldName;
        bool descending = false;
    };

    // Identifies a row for gotoBookmark; 0 is no bookmark.
    using Bookmark = quint32;

    // How often an opening tells how far it has read.
    static constexpr int progressInterval = 5000;

    explicit ResultSet(DatabaseConnection &connection, QObject *parent = nullptr);
    ~ResultSet() override;

    // The query that the next open runs; closes first when open. The
    // parameters are bound as text to the "?" marks in order and never
    // become part of the SQL text.
    void setSql(const QString &sql, const QStringList &parameters = {});
    const QString &sqlText() const { return m_sql; }
    const QStringList &parameters() const { return m_parameters; }
    // The table that posts and deletes write to; closes first when open.
    // Without one the result set cannot be modified.
    void setUpdateTable(const QString &table);
    const QString &updateTable() const { return m_updateTable; }

    void open();
    // Keeps the rows' memory for the next opening, which reads into it.
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    bool isEmpty() const;
    int recordCount() const;
    // From 1 in the current order; -1 while inserting or without a current record.
    int recNo() const;
    void setRecNo(int recNo);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }

    void first();
    void last();
    void next() { moveBy(1); }
    void prior() { moveBy(-1); }
    int moveBy(int distance);

    Bookmark bookmark() const;
    void gotoBookmark(Bookmark bookmark);
    bool bookmarkValid(Bookmark bookmark) const;

    int fieldCount() const { return int(m_fields.size()); }
    Field *field(int index) const { return m_fields.at(size_t(index)).get(); }
    Field *findField(const QString &name) const;
    Field *fieldByName(const QString &name) const; // throws "Field '%s' not found"

    bool canModify() const;
    void edit();
    void insert();
    void post();
    void cancel();
    void deleteRecord();
    // Asks every view that holds an unwritten value to write it.
    void updateRecord();
    // Ends a pending edit as a move does (posted when modified, cancelled
    // otherwise); throws when the result set is closed.
    void checkBrowseMode();
    // A field was assigned since editing or inserting began.
    bool isModified() const { return m_modified; }
    // A new record that nothing has been assigned to yet.
    bool isUntouchedInsert() const { return m_state == State::Insert && !m_modified; }
    // Drops an untouched new record; returns whether there was one.
    bool cancelUntouchedInsert();

    // Suspends the notifications; the last resume sends the state change and the
    // widest row notification held back (fields assigned meanwhile count as a
    // change of the record).
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Re-orders the rows in memory; an empty list restores the delivered order.
    void setLocalOrder(const QList<SortKey> &keys);
    // The same from a sort text: "[field]" or "[field] DESC", pairs separated by ",".
    void setSort(const QString &sortText);
    const QList<SortKey> &localOrder() const { return m_order; }

    // The rows as the views show them: the stored rows in the current order,
    // with the record being inserted at its place.
    int positionCount() const;
    int currentPosition() const; // -1 without a current record
    int recNoAt(int position) const;

signals:
    // While an opening reads, once past every progressInterval rows and once
    // at the end: the number of rows read so far. The views hear of the rows only
    // when all are read.
    void readingProgress(int rowsRead);

private:
    // A field reads and assigns the cells of its column; a data source joins
    // and leaves the sources that updateRecord() asks for unwritten values.
    friend class Field;
    friend class DataSource;

    // The value is the driver's text; for text it shares the stored bytes and
    // is valid while the row is.
    bool cellIsNull(int position, int column) const;
    QByteArray cellValue(int position, int column) const;
    void assignCurrent(Field &field, DbValue value);
    void attach(DataSource *source);
    void detach(DataSource *source);

    using RowId = RowStore::RowId;
    static constexpr RowId noRow = ~RowId(0);

    // The row notifications, narrowest first, so that the wider of two is the greater.
    enum class RowChange { None, Record, Current, Reordered, Rows, Reset };

    [[noreturn]] void fail(const QString &text) const;
    void checkActive() const;
    void settle();
    void setState(State state);
    void notifyRows(RowChange change, int previousPosition = -1);
    void emitRows(RowChange change, int previousPosition);
    void notifyStateChanged();
    void clearData();
    void readRows(odbc::Statement &statement, const std::vector<ColumnDescription> &columns);
    void beginEditBuffer(RowId row);
    RowId rowAt(int position) const;
    void postInsert();
    void postEdit();

    DatabaseConnection &m_connection;
    QString m_sql;
    QStringList m_parameters;
    QString m_updateTable;
    State m_state = State::Inactive;

    std::vector<std::unique_ptr<Field>> m_fields;
    RowStore m_store;
    std::vector<RowId> m_delivered; // in the order the query delivered them
    std::vector<RowId> m_rows; // the current order
    LocalOrder::KeyCache m_sortKeys; // the sorted columns' keys, kept until the rows change
    int m_current = -1; // index into m_rows
    bool m_bof = true;
    bool m_eof = true;
    // A row's bookmark is this plus its id: no opening reuses an earlier one's.
    Bookmark m_bookmarkBase = 1;
    QList<SortKey> m_order;
    std::vector<int> m_keyColumns;

    // The record being edited or inserted.
    std::vector<DbValue> m_editValues;
    std::vector<bool> m_assigned;
    bool m_modified = false;
    int m_insertPosition = -1; // where the new record shows while inserting
    int m_currentBeforeInsert = -1;

    int m_disableCount = 0;
    RowChange m_pendingRows = RowChange::None;
    int m_pendingPrevious = -1; // where the current record stood when the views last heard
    bool m_pendingStateChange = false;
    QList<DataSource *> m_sources;
};
