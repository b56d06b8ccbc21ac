#pragma once

#include "columneh.h"
#include "datasourcelink.h"

#include <QFrame>
#include <QList>
#include <memory>
#include <vector>

class DataSource;
class Field;
class GridModel;
class GridView;
class TDBGridEhFindDlg;
class QHeaderView;
class QScrollBar;
class QTableView;
class ResultSet;

// The catalogue grid: a read-only view of the data source's result set with
// columns bound to fields by name. It keeps no catalogue data of its own: its
// model maps the lines on screen to positions of the result set and reads the
// fields when a cell is painted or asked for.
//
// The lines form a window of positions [topPosition, topPosition + lines) that
// always holds the current record; the vertical scroll bar stands for the
// record numbers, not for pixels.
//
// The sortable columns' titles sort the rows through the result set's local
// order by the one column whose sort marker is set; the rows of every reopened
// result set are sorted again by it, so that they always have the order that
// the title shows. Ctrl+F opens the find dialog over the grid.
class DBGridEh : public QFrame, private DataView
{
    Q_OBJECT

public:
    explicit DBGridEh(QWidget *parent = nullptr);
    ~DBGridEh() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;

    ColumnEh *addColumn(); // appended at the right, owned by the grid
    QList<ColumnEh *> columns() const; // in the current (user-changed) order
    QList<ColumnEh *> visibleColumns() const;
    ColumnEh *currentColumn() const;
    // Makes column current and scrolls it into view.
    void setCurrentColumn(ColumnEh *column);
    // Takes the columns' width and visible members (done on show).
    void applyColumnLayout();

    // nullptr when the result set lacks it; looked up when the rows are reset.
    Field *fieldOf(const ColumnEh *column) const;

    // Lines that show a record (at least 1 while the result set is open and has
    // rows, 0 otherwise).
    int visibleRowCount() const;
    // Result-set position shown in the top data row.
    int topPosition() const { return m_top; }
    // Scrolls the lines so that position is on top as far as the current record
    // stays visible (to bring back a saved view).
    void setTopPosition(int position);
    // Line of the current record (or of the blank row), -1 when none.
    int currentLine() const;

    // Default height of a line with its grid line below: the font's height of
    // "Wg" plus 4, plus 1.
    int defaultLinePitch() const;
    int titleHeight() const;

    // The cell parameters that painting hands to the column's OnGetCellParams,
    // for a position of the result set; the handler, if any, has been called.
    ColCellParamsEh cellParams(int position, ColumnEh *column) const;

    // Hands the result set's local order the marked column's order ("[field]",
    // "[field] DESC", or none for the delivered order); throws the result
    // set's failure, e.g. when it is closed.
    void applySort();
    // A Ctrl+click changed a marker and its order waits for the release of
    // Ctrl or the loss of the focus.
    bool isSortPending() const { return m_sortPending; }
    // The one dialog that Ctrl+F opens, created by the first; nullptr before.
    TDBGridEhFindDlg *findDialog() const { return m_findDialog; }

    // The widgets inside, for tests and for the window's geometry.
    QTableView *view() const;
    QWidget *cellArea() const; // the data cells
    QHeaderView *titleRow() const;
    QHeaderView *indicatorColumn() const;
    QScrollBar *verticalBar() const { return m_vbar; }
    // A data cell's rectangle in cellArea() coordinates (grid line excluded).
    QRect cellRect(int line, const ColumnEh *column) const;

signals:
    void cellClick(ColumnEh *column); // OnCellClick

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class GridView;
    friend class GridModel;

    ResultSet *resultSet() const;
    bool hasRecords() const;
    int logicalIndexOf(const ColumnEh *column) const;
    ColumnEh *columnAtLogical(int logical) const;

    // Following the data source.
    void lookUpFields();
    void rowsReset() override;
    void rowsChanged() override;
    void rowsReordered() override;
    void currentChanged(int previousPosition) override;
    void recordChanged() override;
    void stateChanged() override;
    void fieldChanged(Field *field) override;

    // Lines and the window of positions.
    int lineCapacity() const;
    void relayoutLines();
    void resetLineHeights();
    void applyFont();
    void clampTop();
    void updateCurrentIndex();
    void syncScrollBar();
    void repaintRows();

    // Moving, always by the difference to the current position.
    void moveToPosition(int target);
    void moveBy(int distance);

    // Title sorting.
    ColumnEh *markedColumn() const;
    void titlePressed(int logical);
    void titleClicked(int logical, Qt::KeyboardModifiers modifiers);
    void sortReopenedRows();

    void openFindDialog();

    // Input from the view.
    void keyPressed(QKeyEvent *event);
    void keyReleased(QKeyEvent *event);
    void mousePressed(QMouseEvent *event);
    void mouseDoubleClicked(QMouseEvent *event);
    void mouseReleased(QMouseEvent *event);
    void wheelTurned(QWheelEvent *event);
    void focusLeft(QFocusEvent *event);
    bool isDataCell(const QPoint &pos, int *line = nullptr, int *logical = nullptr) const;

    // The vertical scroll bar.
    void scrollBarAction(int action);
    void scrollBarReleased();

    DataSourceLink m_link { *this };
    std::vector<std::unique_ptr<ColumnEh>> m_columns; // in the order added
    // Each column's field index in the open result set, -1 for none; taken
    // when the rows are reset, since the fields go and come with every opening.
    QList<int> m_fieldIndices;
    GridModel *m_model = nullptr;
    GridView *m_view = nullptr;
    QScrollBar *m_vbar = nullptr;
    QWidget *m_corner = nullptr;

    ColumnEh *m_currentColumn = nullptr;
    int m_top = 0;
    int m_lines = 0; // lines in the model: shown records or the blank row
    int m_wheelRemainder = 0;
    bool m_leftPressed = false; // a left press in the cell area awaits its release
    bool m_inLayout = false;
    bool m_sortPending = false;
    TDBGridEhFindDlg *m_findDialog = nullptr; // a child window
};
