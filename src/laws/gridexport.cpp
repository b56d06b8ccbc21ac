#include "gridexport.h"

#include "data/datasource.h"
#include "data/resultset.h"
#include "dbwidgets/dbgrideh.h"
#include "export/exporterror.h"
#include "export/exportfile.h"
#include "export/exportmessages.h"
#include "export/xlsexport.h"

#include <QScopeGuard>
#include <algorithm>

namespace GridExport {

namespace {

// Where the grid stood: the record in the middle of its visible rows and the
// current record's distance from it. No middle without rows.
struct GridPosition
{
    int middle = -1;
    int offset = 0;
};

GridPosition rememberPosition(const ResultSet &resultSet, const DBGridEh &grid)
{
    const int rows = grid.visibleRowCount();
    const int count = resultSet.recordCount();
    if (rows == 0 || count == 0 || resultSet.currentPosition() < 0)
        return {};
    const int middle = std::clamp(grid.topPosition() + (rows - 1) / 2, 0, count - 1);
    return { middle, resultSet.currentPosition() - middle };
}

void restorePosition(ResultSet &resultSet, const GridPosition &position)
{
    if (position.middle < 0 || !resultSet.isActive())
        return;
    resultSet.setRecNo(position.middle + 1);
    resultSet.moveBy(position.offset);
}

QList<ExportColumn> exportColumns(const DBGridEh &grid)
{
    QList<ExportColumn> columns;
    for (const ColumnEh *column : grid.visibleColumns())
        columns.append({ column->title, grid.fieldOf(column) });
    return columns;
}

} // namespace

void toFile(DBGridEh &grid, const QString &path)
{
    ResultSet *resultSet = grid.dataSource() ? grid.dataSource()->resultSet() : nullptr;
    // Refused before the file is created: no empty file is left behind.
    if (!resultSet)
        throw ExportError(ExportMessages::noResultSet());
    ExportFile file(path);
    const QList<ExportColumn> columns = exportColumns(grid);
    // A pending edit ends first, as with every move. The views still follow it,
    // so that a refused post leaves them, and the typed values, as they were.
    resultSet->checkBrowseMode();
    {
        resultSet->disableControls();
        const auto resume = qScopeGuard([resultSet] { resultSet->enableControls(); });
        const GridPosition position = rememberPosition(*resultSet, grid);
        const auto restore
            = qScopeGuard([resultSet, &position] { restorePosition(*resultSet, position); });
        XlsExport::write(columns, *resultSet, file.device());
    }
    file.commit();
}

} // namespace GridExport
