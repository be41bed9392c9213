#pragma once

#include <QString>
#include <QVariant>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace Tabulon {

/**
 * Rows taken from a source that only one thread may read (an item model on
 * the user-interface thread), handed to readers on other threads as they
 * arrive. The owning thread appends chunks of whole rows and at last
 * finishes or fails the store; readers wait for the next chunk without
 * polling. A stored chunk never changes: once finished, the store is an
 * immutable snapshot of its rows, whatever happens to its source.
 */
class RowStore
{
public:
    /** A run of consecutive rows: columnCount() values a row, row after row. */
    struct Chunk
    {
        std::vector<QVariant> values;
        qsizetype rows = 0;
    };

    explicit RowStore(int columnCount)
        : m_columns(columnCount)
    {
    }

    int columnCount() const { return m_columns; }

    /** Adds the chunk's rows after the stored ones; ignored once the store has ended. */
    void append(std::shared_ptr<const Chunk> chunk);
    /** Every row is stored. */
    void finish();
    /** The rows cannot be completed; readers past the stored rows end with message. */
    void fail(const QString &message);

    /** Whether finish() was called. */
    bool isComplete() const;
    /** Whether the store ended, finished or failed. */
    bool hasEnded() const;
    /** The message of fail(); empty otherwise. */
    QString errorString() const;
    /** Rows stored so far. */
    qsizetype rowCount() const;

    /**
     * The chunk at index (0 the first), waiting until it is stored; null when
     * the store ended before it (see errorString()) or stop was requested.
     */
    std::shared_ptr<const Chunk> chunk(size_t index, const std::stop_token &stop) const;

private:
    const int m_columns;
    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_changed;
    std::vector<std::shared_ptr<const Chunk>> m_chunks;
    qsizetype m_rows = 0;
    bool m_complete = false;
    bool m_failed = false;
    QString m_error;
};

/** Reads a row store's rows in order, some of its columns; for one thread. */
class RowStoreCursor
{
public:
    /** Reads the given store columns, in that order; waits are cut short by stop. */
    RowStoreCursor(std::shared_ptr<const RowStore> store, std::vector<int> columns, std::stop_token stop);

    /** Advances to the next row; false after the last one, on a failed store (errorString()) or a stop. */
    bool next();
    QVariant value(int column) const { return row()[size_t(m_columns[size_t(column)])]; }
    bool isNull(int column) const { return value(column).isNull(); }
    QString errorString() const { return m_error; }

private:
    const QVariant *row() const { return m_chunk->values.data() + size_t(m_row) * size_t(m_store->columnCount()); }

    std::shared_ptr<const RowStore> m_store;
    std::vector<int> m_columns;
    std::stop_token m_stop;
    std::shared_ptr<const RowStore::Chunk> m_chunk;
    size_t m_nextChunk = 0;
    qsizetype m_row = -1;
    bool m_atEnd = false;
    QString m_error;
};

} // namespace Tabulon
