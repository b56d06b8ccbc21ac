#pragma once

#include "textmatch.h"

struct ColumnEh;
class DBGridEh;

// One Find next over the rows of a grid's result set: a walk from the current
// record through one or all of the grid's visible columns that stops at the
// first cell that matches, with the views suspended and the hourglass shown.
// Without a hit the result set and the grid's lines are put back as they were.
namespace GridFind {

enum class Direction { Up, Down, All };

struct Request
{
    TextMatch match;
    Direction direction = Direction::All;
    ColumnEh *column = nullptr; // nullptr: every visible column, in the grid's order
    bool useFormat = true; // the grid's display text, else the value as text
};

// The column of the hit, whose entry is then the current record; nullptr
// without a hit or without an open result set.
ColumnEh *findNext(DBGridEh &grid, const Request &request);

} // namespace GridFind
