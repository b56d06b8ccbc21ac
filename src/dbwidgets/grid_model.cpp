/*
 * Answers the view's questions about the lines on screen by reading the grid's result set, current
 * line and cell parameters at the moment of asking. Only the column list and the number of lines
 * are stored here, so a change of position or value needs just a signal, after which the view asks
 * again. Cell reads end in multiData, which works out a cell once for all its roles. Row numbers
 * are screen lines, turned into result set positions by adding the grid's top position.
 */
#include "grid_model.h"

#include "columneh.h"
#include "data/datasource.h"
#include "data/field.h"
#include "data/resultset.h"
#include "dbgrideh.h"
#include "grid_cellparams.h"
#include "gridmessages.h"

#include <QTableView>
#include <optional>

namespace {

// Grayed leaves the switch and becomes the partial state, as would a value outside the
// enumeration.
Qt::CheckState checkStateOf(CheckboxState state)
{
    switch (state) {
    case CheckboxState::Checked:
        return Qt::Checked;
    case CheckboxState::Unchecked:
        return Qt::Unchecked;
    case CheckboxState::Grayed:
        break;
    }
    return Qt::PartiallyChecked;
}

// The colours a cell is painted with: the view's palette in the group that its
// enabled cells are drawn in.
QPalette cellPalette(const QWidget *view)
{
    QPalette palette = view->palette();
    // A view in an inactive window would otherwise give its Inactive colours. A disabled view
    // keeps its own group.
    if (view->isEnabled())
        palette.setCurrentColorGroup(QPalette::Active);
    return palette;
}

} // namespace

GridModel::GridModel(const DBGridEh &grid, QObject *parent)
    : QAbstractTableModel(parent)
    , m_grid(grid)
{
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells in a table have no children.
    return parent.isValid() ? 0 : m_lines;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    // A single role becomes a span of one, so both ways of asking give the same answer.
    QModelRoleData roleData(role);
    multiData(index, roleData);
    return roleData.data();
}

void GridModel::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const
{
    // Clearing comes before the early return below, so a caller that reuses its span finds invalid
    // values, not old ones. The delegate takes an invalid background as the sign to paint nothing.
    for (QModelRoleData &roleData : roleDataSpan)
        roleData.clearData();
    ColumnEh *c = column(index.column());
    const ResultSet *rs = m_grid.resultSet();
    if (!c || index.row() < 0 || index.row() >= m_lines || !rs)
        return;

    // With the top position at 40, row 2 shows position 42.
    const int position = m_grid.topPosition() + index.row();
    const bool highlighted = index.row() == m_grid.currentLine() && m_grid.hasFocus();
    const QPalette palette = cellPalette(m_grid.view());
    // None for the blank row of an empty result set: it shows no value.
    std::optional<ColCellParamsEh> params;
    const Field *field = nullptr;
    // field is only set together with params, so a non-null field below also means that params
    // holds a value. The reverse does not hold: a column may have no field.
    if (position < rs->positionCount()) {
        params = m_grid.cellParams(position, c);
        field = m_grid.fieldOf(c);
    }

    for (QModelRoleData &roleData : roleDataSpan) {
        switch (roleData.role()) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            if (field)
                roleData.setData(params->text);
            break;
        case Qt::CheckStateRole:
            if (field && field->dataType() == FieldType::Boolean)
                roleData.setData(checkStateOf(params->checkboxState));
            break;
        case Qt::BackgroundRole:
            if (highlighted)
                roleData.setData(palette.color(QPalette::Highlight));
            else
                roleData.setData(params ? params->background : palette.color(QPalette::Button));
            break;
        case Qt::ForegroundRole:
            if (highlighted)
                roleData.setData(palette.color(QPalette::HighlightedText));
            else
                roleData.setData(
                    c->fontColor.isValid() ? c->fontColor : palette.color(QPalette::Text));
            break;
        case Qt::FontRole:
            if (params)
                roleData.setData(params->font);
            break;
        case Qt::TextAlignmentRole:
            roleData.setData(QVariant::fromValue(params ? params->alignment : c->alignment));
            break;
        case WordWrapRole:
            roleData.setData(c->wordWrap);
            break;
        default:
            break;
        }
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const ColumnEh *c = orientation == Qt::Horizontal ? column(section) : nullptr;
    if (!c)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return c->title;
    // Screen readers hear what the triangle shows.
    if (role == Qt::AccessibleDescriptionRole && c->sortMarker != SortMarker::None)
        return c->sortMarker == SortMarker::Down ? GridMessages::sortedAscending()
                                                 : GridMessages::sortedDescending();
    return QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Neither selectable nor editable: the current line's highlight comes from the colour roles
    // above, not from a selection.
    return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void GridModel::appendColumn(ColumnEh *column)
{
    // The old count is the new column's index: with three columns present, the next one is 3.
    const int logical = int(m_columns.size());
    beginInsertColumns(QModelIndex(), logical, logical);
    m_columns.append(column);
    endInsertColumns();
}

void GridModel::setLineCount(int lines)
{
    // Going from 5 lines to 8 inserts rows 5 to 7, and going back removes the same rows. The count
    // changes between the begin and end calls, as attached views require, and an equal count
    // signals nothing.
    if (lines > m_lines) {
        beginInsertRows(QModelIndex(), m_lines, lines - 1);
        m_lines = lines;
        endInsertRows();
    } else if (lines < m_lines) {
        beginRemoveRows(QModelIndex(), lines, m_lines - 1);
        m_lines = lines;
        endRemoveRows();
    }
}

void GridModel::titlesChanged()
{
    // Without columns the last section would be -1, which is no valid range.
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

void GridModel::linesChanged()
{
    if (m_lines > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_lines - 1, int(m_columns.size()) - 1));
}

void GridModel::lineChanged(int line)
{
    // A line that is not on screen is ignored, so callers need not check the range first.
    if (line >= 0 && line < m_lines && !m_columns.isEmpty())
        emit dataChanged(index(line, 0), index(line, int(m_columns.size()) - 1));
}

void GridModel::columnChanged(int logical, int line)
{
    if (line >= 0 && line < m_lines && logical >= 0 && logical < m_columns.size())
        emit dataChanged(index(line, logical), index(line, logical));
}
