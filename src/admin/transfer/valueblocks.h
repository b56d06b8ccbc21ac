#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class BulkInsert;

// Rows of values in one buffer, row by row, each value ending at its end.
struct ValueBlock
{
    explicit ValueBlock(int columnCount = 1)
        : columns(columnCount)
    {
    }

    int columns;
    QByteArray data;
    std::vector<qsizetype> ends;
    std::vector<bool> nulls;

    int rows() const { return int(ends.size()) / columns; }
    void append(std::optional<QByteArrayView> value)
    {
        nulls.push_back(!value);
        if (value)
            data += *value;
        ends.push_back(data.size());
    }
    void clear()
    {
        data.clear();
        ends.clear();
        nulls.clear();
    }
    // Adds every row to insert, whose columns are the block's.
    void writeTo(BulkInsert &insert) const;
};

// Takes a full block; false asks the producer to stop.
using BlockSink = std::function<bool(ValueBlock &)>;

// Runs a producer of blocks on a thread of its own while the caller writes
// the blocks made before: reading or converting and writing then overlap. A
// few blocks wait at most, so memory stays flat.
class BlockProducer
{
public:
    explicit BlockProducer(std::function<void(const BlockSink &)> produce);
    ~BlockProducer();
    BlockProducer(const BlockProducer &) = delete;
    BlockProducer &operator=(const BlockProducer &) = delete;

    // The next block; false after the last. Rethrows the producer's failure.
    bool next(ValueBlock &block);

private:
    bool hand(ValueBlock &block);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ValueBlock> m_blocks;
    bool m_ended = false;
    bool m_cancelled = false;
    std::exception_ptr m_failure;
    std::thread m_thread; // last: it starts when the rest is ready
};
