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

// Re-orders rows, ids of store, by keys: the first key decides, ties go to the next.
void sort(std::vector<RowStore::RowId> &rows, const RowStore &store, const std::vector<Key> &keys);

// Parses "[title] DESC, [Id]" (brackets optional, ASC/DESC any case).
// Each pair is (name, descending). Empty text gives an empty list.
QList<QPair<QString, bool>> parseSortText(const QString &text);

// The date of a driver's text as ValueFormat::storedDate reads it, without
// building a QString for the common "yyyy-MM-dd": false when it is no date.
bool storedDateKey(QByteArrayView raw, CellDate &date);

} // namespace LocalOrder
