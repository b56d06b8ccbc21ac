#include "valueblocks.h"

#include "data/bulkinsert.h"

namespace {

constexpr size_t blocksAhead = 4;

} // namespace

void ValueBlock::writeTo(BulkInsert &insert) const
{
    const int count = rows();
    qsizetype start = 0;
    size_t i = 0;
    for (int r = 0; r < count; ++r) {
        for (int column = 0; column < columns; ++column, ++i) {
            if (nulls[i])
                insert.setNull(column);
            else
                insert.setText(column, QByteArrayView(data).sliced(start, ends[i] - start));
            start = ends[i];
        }
        insert.addRow();
    }
}

BlockProducer::BlockProducer(std::function<void(const BlockSink &)> produce)
    : m_thread([this, produce = std::move(produce)] {
        try {
            produce([this](ValueBlock &block) { return hand(block); });
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            m_failure = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_changed.notify_all();
    })
{
}

BlockProducer::~BlockProducer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool BlockProducer::next(ValueBlock &block)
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

bool BlockProducer::hand(ValueBlock &block)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_blocks.size() < blocksAhead || m_cancelled; });
    if (m_cancelled)
        return false;
    const int columns = block.columns;
    m_blocks.push_back(std::move(block));
    lock.unlock();
    m_changed.notify_all();
    block = ValueBlock(columns);
    return true;
}
