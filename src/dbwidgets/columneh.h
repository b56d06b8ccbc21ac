#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

struct ColumnEh;

enum class CheckboxState { Unchecked, Checked, Grayed }; // cbUnchecked, cbChecked, cbGrayed

// The title's sort marker: none, down (ascending), up (descending).
enum class SortMarker { None, Down, Up }; // smNoneEh, smDownEh, smUpEh

// Drawing state flags of a data cell (ColCellParamsEh::state).
namespace CellState {
enum Flag : int {
    Current = 0x1, // the cell is in the current row
    Focused = 0x2, // the grid has the keyboard focus
    NewRecord = 0x4, // the row is the record being inserted
};
} // namespace CellState

// What the grid is about to paint a data cell with; OnGetCellParams may change it.
struct ColCellParamsEh
{
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor background;
    CheckboxState checkboxState = CheckboxState::Grayed;
    QFont font;
    int imageIndex = -1;
    bool readOnly = true;
    int state = 0; // CellState flags
    QString text;
};

// One column of the data grid, bound to a field by name, owned by the grid. A
// plain record: nobody watches its members change. The grid reads them when it
// paints; fieldName counts from the next opening, width and visible when the
// grid is shown or DBGridEh::applyColumnLayout() is called, and the grid
// writes width back when the user drags a title boundary.
struct ColumnEh
{
    using GetCellParams
        = std::function<void(ColumnEh *column, bool editMode, ColCellParamsEh &params)>;

    QString fieldName;
    QString title;
    int width = 64;
    Qt::Alignment alignment = Qt::AlignLeft; // of the data
    QFont font; // attributes left unset come from the grid's font
    QColor fontColor; // invalid: the palette's text colour
    bool sortable = false;
    bool wordWrap = false;
    bool visible = true;
    SortMarker sortMarker = SortMarker::None;
    GetCellParams onGetCellParams; // OnGetCellParams
};
