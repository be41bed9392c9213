#include "rowstore.h"

namespace Tabulon {

void RowStore::append(std::shared_ptr<const Chunk> chunk)
{
    if (!chunk || chunk->rows <= 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_complete || m_failed)
            return;
        m_rows += chunk->rows;
        m_chunks.push_back(std::move(chunk));
    }
    m_changed.notify_all();
}

void RowStore::finish()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_failed)
            return;
        m_complete = true;
    }
    m_changed.notify_all();
}

void RowStore::fail(const QString &message)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_complete || m_failed)
            return;
        m_failed = true;
        m_error = message;
    }
    m_changed.notify_all();
}

bool RowStore::isComplete() const
{
    std::lock_guard lock(m_mutex);
    return m_complete;
}

bool RowStore::hasEnded() const
{
    std::lock_guard lock(m_mutex);
    return m_complete || m_failed;
}

QString RowStore::errorString() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

qsizetype RowStore::rowCount() const
{
    std::lock_guard lock(m_mutex);
    return m_rows;
}

std::shared_ptr<const RowStore::Chunk> RowStore::chunk(size_t index, const std::stop_token &stop) const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, stop, [&] { return index < m_chunks.size() || m_complete || m_failed; });
    if (index < m_chunks.size())
        return m_chunks[index];
    return nullptr;
}

RowStoreCursor::RowStoreCursor(std::shared_ptr<const RowStore> store, std::vector<int> columns, std::stop_token stop)
    : m_store(std::move(store)),
      m_columns(std::move(columns)),
      m_stop(std::move(stop))
{
}

bool RowStoreCursor::next()
{
    if (m_atEnd)
        return false;
    if (m_chunk && ++m_row < m_chunk->rows)
        return true;
    m_chunk = m_store->chunk(m_nextChunk++, m_stop);
    m_row = 0;
    if (m_chunk)
        return true;
    m_atEnd = true;
    if (!m_stop.stop_requested())
        m_error = m_store->errorString();
    return false;
}

} // namespace Tabulon
