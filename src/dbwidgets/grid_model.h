#pragma once

#include <QAbstractTableModel>
#include <QList>

struct ColumnEh;
class DBGridEh;

// The grid's lines as an item model, so that item views and screen readers see
// cells: row r is the result set's position topPosition + r, column c the
// grid's c-th added column. Every role that painting needs comes from the
// grid's cell parameters (after the column's handler), read on demand: the
// delegate paints these roles and nothing else.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        // bool: the column wraps its text in a line tall enough for it.
        WordWrapRole = Qt::UserRole,
    };

    GridModel(const DBGridEh &grid, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // All the roles asked for from one computation of the cell parameters.
    void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    ColumnEh *column(int logical) const { return m_columns.value(logical); }
    const QList<ColumnEh *> &columnList() const { return m_columns; }

    void appendColumn(ColumnEh *column);
    void setLineCount(int lines);
    // The lines show other positions or other values.
    void linesChanged();
    // A title or its sort marker changed.
    void titlesChanged();
    void lineChanged(int line);
    void columnChanged(int logical, int line);

private:
    const DBGridEh &m_grid;
    QList<ColumnEh *> m_columns; // not owned; in the order added
    int m_lines = 0;
};
