#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

// One row of a file to import: its number as the user sees it (the first row
// is 1) and its cells; an empty cell of a worksheet, or an unquoted empty CSV
// field, is no value at all.
struct SourceRow
{
    qint64 number = 0;
    std::vector<std::optional<QString>> cells;
};

// The rows of a CSV file or a worksheet, read from the first to the last,
// as often as asked. Failures throw AdminError with a message that names the file.
class TableSource
{
public:
    virtual ~TableSource() = default;
    // false after the last row.
    virtual bool next(SourceRow &row) = 0;
    // Back to the first row.
    virtual void rewind() = 0;
};

// The file's kind from its first bytes: an Excel 97-2003 workbook (read with
// FreeXL), a bare worksheet stream as the program exports it, or CSV text.
// encoding names the CSV text's encoding; empty means UTF-8 or, when the file
// is not valid UTF-8, GBK.
std::unique_ptr<TableSource> openTableSource(const QString &path, const QString &encoding);

std::unique_ptr<TableSource> openCsvSource(const QString &path, const QString &encoding);
std::unique_ptr<TableSource> openXlsSource(const QString &path);
std::unique_ptr<TableSource> openBiffStreamSource(const QString &path);
