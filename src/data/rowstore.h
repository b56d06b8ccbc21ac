#pragma once

#include "cell.h"
#include "dbvalue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>
#include <memory>
#include <vector>

namespace odbc {
class Rowset;
}

// The rows of one result in memory: every row's text in a few large blocks
// rather than one allocation per row, and each typed column (integers, dates,
// booleans) in an array of its own, one fixed-size value per row, so that a
// pass over one column (a sort) reads that column only. A row in a block is a
// header of one end offset per column (16 bits when the row is small, else
// 32), whose top bit says NULL, followed by the text cells' bytes. A changed
// row's text is written anew and its old bytes are left until the store is
// cleared, so that text in use never changes under its reader.
class RowStore
{
public:
    using RowId = quint32;

    // One cell as kept: a typed cell holds its column's fixed-size value
    // (eight bytes of integer, a date in four, a boolean in one).
    struct Cell
    {
        bool null = true;
        bool typed = false;
        QByteArrayView bytes;
    };

    RowStore() = default;
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // Drops every row; the columns are kept as kinds says. The rows' blocks
    // are kept for the rows appended next, so that a reopening writes into
    // memory already mapped rather than into fresh pages the system must clear.
    void reset(std::vector<CellKind> kinds);
    // Frees the blocks that reset kept and the rows since have not taken.
    void releaseSpareBlocks();
    int columnCount() const { return int(m_kinds.size()); }
    CellKind kind(int column) const { return m_kinds[size_t(column)]; }

    RowId append(const odbc::Rowset &rowset, int row);
    // Values in the driver's text form; a typed column keeps a value typed
    // only when its text comes back the same, else as text.
    RowId append(const std::vector<DbValue> &values);
    void replace(RowId id, const std::vector<DbValue> &values);
    void remove(RowId id);
    bool contains(RowId id) const { return id < m_rows.size() && m_rows[id]; }
    // Rows appended since the last reset, removed ones too: the next id.
    RowId size() const { return RowId(m_rows.size()); }
    // Changes with every reset, append, replace and remove: what is derived
    // from the rows (a sort's keys) holds while it stays the same.
    quint64 generation() const { return m_generation; }

    Cell cell(RowId id, int column) const
    {
        const TypedColumn &typed = m_typed[size_t(column)];
        if (typed.width > 0) {
            const quint8 state = typed.states[id];
            if (state == TypedColumn::Null)
                return Cell();
            if (state == TypedColumn::Typed)
                return { false, true,
                    QByteArrayView(
                        typed.values.data() + size_t(id) * size_t(typed.width), typed.width) };
        }
        return textCell(m_rows[id], column);
    }
    // Ask the processor to fetch a row's header, or a cell, ahead of a pass over many rows.
    void prefetch(RowId id) const { __builtin_prefetch(m_rows[id]); }
    void prefetch(RowId id, int column) const;
    bool isNull(RowId id, int column) const { return cell(id, column).null; }
    // The driver's text of a value: for text it shares the stored bytes and
    // is valid while the row is; empty for NULL.
    QByteArray text(RowId id, int column) const;
    DbValue value(RowId id, int column) const;
    std::vector<DbValue> values(RowId id) const;

    // Inline: a sort reads one per row.
    static qint64 integerOf(QByteArrayView bytes)
    {
        return qFromLittleEndian<qint64>(bytes.data());
    }
    static CellDate dateOf(QByteArrayView bytes)
    {
        return { qFromLittleEndian<qint16>(bytes.data()), quint8(bytes[2]), quint8(bytes[3]) };
    }
    static bool booleanOf(QByteArrayView bytes) { return !bytes.isEmpty() && bytes.front() != 0; }

private:
    // A typed column: per row its state and its value.
    struct TypedColumn
    {
        enum State : quint8 { Typed, Null, AsText };
        int width = 0;
        std::vector<quint8> states;
        std::vector<char> values;
    };

    template<typename Source>
    void write(const Source &source, RowId id);
    Cell textCell(const char *row, int column) const;
    char *allocate(size_t size);

    std::vector<CellKind> m_kinds;
    std::vector<TypedColumn> m_typed; // by column; width 0 for text columns
    std::vector<const char *> m_rows; // by RowId; nullptr once removed
    struct FreeBlock
    {
        void operator()(char *block) const;
    };
    using Block = std::unique_ptr<char[], FreeBlock>;
    // The blocks of the regular sizes, in the order they were taken; a row
    // too large for them has a block of its own among m_ownBlocks.
    std::vector<Block> m_blocks;
    std::vector<size_t> m_blockSizes;
    std::vector<Block> m_ownBlocks;
    // Blocks of the rows before the last reset, by size, for the next rows.
    std::vector<std::pair<size_t, Block>> m_spare;
    char *m_free = nullptr;
    size_t m_freeSize = 0;
    size_t m_nextBlockSize = 0;
    quint64 m_generation = 0;
};
