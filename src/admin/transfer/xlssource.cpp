// Excel 97-2003 workbooks (BIFF 5 and 8 in a compound document) read with
// FreeXL: the first worksheet.
#include "adminerror.h"
#include "tablesource.h"
#include "transfermessages.h"

#include <QFile>
#include <freexl.h>

namespace {

class XlsSource : public TableSource
{
public:
    explicit XlsSource(const QString &path);
    ~XlsSource() override { freexl_close(m_handle); }

    bool next(SourceRow &row) override;
    void rewind() override { m_row = 0; }

private:
    std::optional<QString> cell(unsigned int row, unsigned short column) const;
    void check(int rc) const
    {
        if (rc != FREEXL_OK)
            throw AdminError(TransferMessages::xlsUnreadable(m_path, rc));
    }

    QString m_path;
    const void *m_handle = nullptr;
    unsigned int m_rows = 0;
    unsigned short m_columns = 0;
    unsigned int m_row = 0;
};

XlsSource::XlsSource(const QString &path)
    : m_path(path)
{
    check(freexl_open(QFile::encodeName(path).constData(), &m_handle));
    unsigned int sheets = 0;
    check(freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets));
    if (sheets == 0)
        throw AdminError(TransferMessages::noHeader(path));
    check(freexl_select_active_worksheet(m_handle, 0));
    check(freexl_worksheet_dimensions(m_handle, &m_rows, &m_columns));
}

std::optional<QString> XlsSource::cell(unsigned int row, unsigned short column) const
{
    FreeXL_CellValue value;
    check(freexl_get_cell_value(m_handle, row, column, &value));
    switch (value.type) {
    case FREEXL_CELL_INT:
        return QString::number(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return QString::number(value.value.double_value, 'g', 15);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return QString::fromUtf8(value.value.text_value);
    default:
        return std::nullopt;
    }
}

bool XlsSource::next(SourceRow &row)
{
    if (m_row >= m_rows)
        return false;
    row.number = qint64(m_row) + 1;
    row.cells.clear();
    for (unsigned short column = 0; column < m_columns; ++column)
        row.cells.push_back(cell(m_row, column));
    ++m_row;
    return true;
}

} // namespace

std::unique_ptr<TableSource> openXlsSource(const QString &path)
{
    return std::make_unique<XlsSource>(path);
}
