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
    /**
     * The values of one column of a chunk, kept by their kind: integers and
     * doubles as numbers, texts in one buffer of UTF-8 (an empty text is a
     * null value), any other kind as QVariants. A null number, or a value that
     * is not of the column's kind, is kept aside as it is; value() gives back
     * what append() took. Once its rows are all there, pack() compresses the
     * numbers and texts (a tenth to a third of their size on typical tables);
     * a packed column is read through unpacked().
     */
    class Column
    {
    public:
        enum Kind { Integers, Doubles, Texts, Variants };

        explicit Column(Kind kind = Variants)
            : m_kind(kind)
        {
        }
        Kind kind() const { return m_kind; }
        void reserve(qsizetype rows);
        void append(const QVariant &value);
        /** Compresses the numbers and texts once every row is appended. */
        void pack();
        bool isPacked() const { return m_packed; }
        /** The column as it was before pack(). */
        Column unpacked() const;
        /** The row's value; the column must not be packed. */
        QVariant value(qsizetype row) const;
        bool isNull(qsizetype row) const;

    private:
        const QVariant *aside(qsizetype row) const;

        Kind m_kind;
        bool m_packed = false;
        QByteArray m_compressed; // the numbers, or the text ends and the texts, once packed
        qsizetype m_rows = 0;
        std::vector<qint64> m_integers;
        std::vector<double> m_doubles;
        std::vector<char> m_utf8;
        std::vector<quint32> m_ends; // where each row's text ends in m_utf8
        std::vector<QVariant> m_variants;
        // Rows whose value is not of the column's kind (a null number among them), in row order.
        std::vector<std::pair<qsizetype, QVariant>> m_aside;
    };

    /** A run of consecutive rows: one column of values for each of the store's columns. */
    struct Chunk
    {
        std::vector<Column> columns;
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
    QVariant value(int column) const { return columnOf(column).value(m_row); }
    bool isNull(int column) const { return columnOf(column).isNull(m_row); }
    QString errorString() const { return m_error; }

private:
    const RowStore::Column &columnOf(int column) const { return *m_read[size_t(column)]; }
    void unpackChunk();

    std::shared_ptr<const RowStore> m_store;
    std::vector<int> m_columns;
    std::stop_token m_stop;
    std::shared_ptr<const RowStore::Chunk> m_chunk;
    // The current chunk's columns as read: packed ones unpacked here, the others the chunk's own.
    std::vector<RowStore::Column> m_unpacked;
    std::vector<const RowStore::Column *> m_read;
    size_t m_nextChunk = 0;
    qsizetype m_row = -1;
    bool m_atEnd = false;
    QString m_error;
};

} // namespace Tabulon
