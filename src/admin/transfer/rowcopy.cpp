#include "rowcopy.h"

#include "cataloguecolumns.h"
#include "console.h"
#include "data/bulkinsert.h"
#include "data/sqlsession.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int pageRows = 10000;
constexpr int blockRows = 1000;
// Blocks read ahead of the writing: memory stays within a few thousand rows.
constexpr size_t blocksAhead = 4;
constexpr int columnCount = int(CatalogueColumns::all.size());

// Rows of values in one buffer, row by row, each value ending at its end.
struct Block
{
    QByteArray data;
    std::vector<qsizetype> ends;
    std::vector<bool> nulls;

    int rows() const { return int(ends.size()) / columnCount; }
    void clear()
    {
        data.clear();
        ends.clear();
        nulls.clear();
    }
};

// Reads every row a page at a time by Id, and hands each block of rows to
// take, which returns false to stop.
void readBlocks(odbc::Connection &from, const std::function<bool(Block &)> &take)
{
    const QString columns = CatalogueColumns::selectList();
    qint64 lastId = 0;
    bool first = true;
    Block block;
    for (bool more = true; more;) {
        // The Id is a number read from the table, never outside text.
        const QString after = first ? QString() : QStringLiteral("WHERE Id > %1 ").arg(lastId);
        SqlBlockCursor cursor(from,
            QStringLiteral("SELECT %1 FROM law_regulations %2ORDER BY Id LIMIT %3")
                .arg(columns, after)
                .arg(pageRows));
        int rows = 0;
        for (int fetched; (fetched = cursor.fetch()) > 0;) {
            for (int r = 0; r < fetched; ++r) {
                for (int column = 0; column < columnCount; ++column) {
                    const bool null = cursor.isNull(r, column);
                    block.nulls.push_back(null);
                    if (!null)
                        block.data += cursor.text(r, column);
                    block.ends.push_back(block.data.size());
                }
                if (block.rows() == blockRows) {
                    if (!take(block))
                        return;
                    block.clear();
                }
            }
            lastId = cursor.text(fetched - 1, 0).toLongLong();
            first = false;
            rows += fetched;
        }
        more = rows == pageRows;
    }
    if (block.rows() > 0)
        take(block);
}

// Reads the rows on a thread of its own while the caller writes the blocks
// read before: reading one database and writing another then overlap
// (measured a third faster on PostgreSQL). The connection is the reader's
// alone until it ends.
class Reader
{
public:
    explicit Reader(odbc::Connection &from)
        : m_thread([this, &from] { run(from); })
    {
    }

    ~Reader()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The next block; false after the last. Rethrows the reader's failure.
    bool next(Block &block)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_blocks.empty() || m_ended; });
        if (m_blocks.empty()) {
            if (m_failure)
                std::rethrow_exception(m_failure);
            return false;
        }
        block = std::move(m_blocks.front());
        m_blocks.pop_front();
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

private:
    void run(odbc::Connection &from)
    {
        try {
            readBlocks(from, [this](Block &block) { return hand(block); });
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            m_failure = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_changed.notify_all();
    }

    // false when the writing has stopped.
    bool hand(Block &block)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_blocks.size() < blocksAhead || m_cancelled; });
        if (m_cancelled)
            return false;
        m_blocks.push_back(std::move(block));
        lock.unlock();
        m_changed.notify_all();
        block = Block();
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_blocks;
    bool m_ended = false;
    bool m_cancelled = false;
    std::exception_ptr m_failure;
    std::thread m_thread; // last: it starts when the rest is ready
};

} // namespace

qint64 copyCatalogueRows(
    odbc::Connection &from, BulkInsert &batch, Progress &progress, Reading reading)
{
    qint64 copied = 0;
    const auto write = [&](const Block &block) {
        const int rows = block.rows();
        qsizetype start = 0;
        size_t i = 0;
        for (int r = 0; r < rows; ++r) {
            for (int column = 0; column < columnCount; ++column, ++i) {
                if (block.nulls[i])
                    batch.setNull(column);
                else
                    batch.setText(
                        column, QByteArrayView(block.data).sliced(start, block.ends[i] - start));
                start = block.ends[i];
            }
            batch.addRow();
        }
        copied += rows;
        progress.advance(rows);
    };
    if (reading == Reading::Apart) {
        Reader reader(from);
        for (Block block; reader.next(block);)
            write(block);
    } else {
        readBlocks(from, [&](const Block &block) {
            write(block);
            return true;
        });
    }
    batch.flush();
    return copied;
}
