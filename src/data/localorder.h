#pragma once

#include "fieldtype.h"
#include "rowstore.h"

#include <QList>
#include <QString>
#include <vector>

// Sorting the rows in memory: stable (equal keys keep their order), NULLs
// together before every value when ascending and after every value when
// descending, numbers, dates and booleans by value, text by the Chinese
// collation (pinyin), which orders Latin text as usual too. Each key is
// turned into one integer per row first, so that sorting compares integers
// only; a column of few distinct texts is collated once per distinct text.
namespace LocalOrder {

struct Key
{
    int column;
    FieldType type; // of the column's field: how its values compare
    bool descending;
};

// One column's keys by row id, as a sort makes them from the stored rows:
// 0 for NULL, 1 for what sorts before every value, 2 and up to top for the
// values in their order; values spanning 32 bits or more keep a class and a
// 64-bit order each instead.
struct ColumnKeys
{
    quint64 generation = 0; // the store's when made
    FieldType type = FieldType::Unknown;
    std::vector<quint32> folded;
    quint32 top = 0;
    std::vector<quint8> classes;
    std::vector<quint64> values;
};

// The keys of the columns sorted by, kept for the next sort until the store
// changes: a repeated sort only orders them. Keys made anew reuse the memory
// of the stale ones.
class KeyCache
{
public:
    const ColumnKeys &keysOf(const RowStore &store, int column, FieldType type);

private:
    std::vector<ColumnKeys> m_columns;
};

// Re-orders rows, ids of store, by keys: the first key decides, ties go to the next.
void sort(std::vector<RowStore::RowId> &rows, const RowStore &store, const std::vector<Key> &keys,
    KeyCache &cache);
// The same, keeping no keys.
void sort(std::vector<RowStore::RowId> &rows, const RowStore &store, const std::vector<Key> &keys);

// Parses "[title] DESC, [Id]" (brackets optional, ASC/DESC any case).
// Each pair is (name, descending). Empty text gives an empty list.
QList<QPair<QString, bool>> parseSortText(const QString &text);

// The date of a driver's text as ValueFormat::storedDate reads it, without
// building a QString for the common "yyyy-MM-dd": false when it is no date.
bool storedDateKey(QByteArrayView raw, CellDate &date);

} // namespace LocalOrder
