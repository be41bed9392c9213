/*
 * Stores column values compactly in chunks and passes the chunks from a producing thread to
 * waiting readers. The producer fills columns, may pack them, and appends the chunk to the store.
 * From then on it is shared as const, so readers need the mutex only to fetch the pointer, not to
 * read values. A cursor walks the chunks by index, blocks for one not yet stored, and unpacks just
 * the columns it was asked for into copies of its own.
 */
#include "rowstore.h"

#include <algorithm>
#include <cstring>

namespace Tabulon {

void RowStore::Column::reserve(qsizetype rows)
{
    switch (m_kind) {
    case Integers: m_integers.reserve(size_t(rows)); break;
    case Doubles: m_doubles.reserve(size_t(rows)); break;
    case Texts: m_ends.reserve(size_t(rows)); break;
    case Variants: m_variants.reserve(size_t(rows)); break;
    }
}

// Every append adds one entry to the kind's main vector, even for a value kept aside, so that a
// row number indexes that vector directly. The 0 stored for such a number is a placeholder that
// value() does not reach.
void RowStore::Column::append(const QVariant &value)
{
    const qsizetype row = m_rows++;
    bool kept = false;
    switch (m_kind) {
    case Integers:
        kept = value.typeId() == QMetaType::LongLong;
        m_integers.push_back(kept ? value.toLongLong() : 0);
        break;
    case Doubles:
        kept = value.typeId() == QMetaType::Double;
        m_doubles.push_back(kept ? value.toDouble() : 0);
        break;
    case Texts:
        // A null adds no bytes and repeats the previous end: "ab", null, "c" gives the ends 2, 2,
        // 3. An empty text that is not null would look the same, so it goes aside.
        if (value.isNull()) {
            kept = true;
        } else if (value.typeId() == QMetaType::QString) {
            // A text that UTF-8 cannot carry as it is (a lone surrogate) is kept aside.
            const QString text = value.toString();
            if (!text.isEmpty() && QStringView(text).isValidUtf16()) {
                const QByteArray utf8 = text.toUtf8();
                m_utf8.insert(m_utf8.end(), utf8.constBegin(), utf8.constEnd());
                kept = true;
            }
        }
        m_ends.push_back(quint32(m_utf8.size()));
        break;
    case Variants:
        m_variants.push_back(value);
        kept = true;
        break;
    }
    if (!kept)
        m_aside.emplace_back(row, value);
}

namespace {

// Swapping with an empty vector releases the memory at once, which clear() would not do.
template<typename T>
void appendBytes(QByteArray &bytes, std::vector<T> &values)
{
    bytes.append(reinterpret_cast<const char *>(values.data()), qsizetype(values.size() * sizeof(T)));
    std::vector<T>().swap(values);
}

template<typename T>
const char *takeBytes(const char *at, std::vector<T> &values, size_t count)
{
    values.resize(count);
    std::memcpy(values.data(), at, count * sizeof(T));
    return at + count * sizeof(T);
}

} // namespace

void RowStore::Column::pack()
{
    m_aside.shrink_to_fit();
    m_variants.shrink_to_fit();
    // Variants have no flat bytes to compress and stay readable in place, so isPacked() remains
    // false for them.
    if (m_packed || m_kind == Variants)
        return;
    QByteArray bytes;
    // At most one kind's vectors hold anything; the others add no bytes. The ends go before the
    // texts because unpacked() needs the last end to know how many text bytes follow.
    appendBytes(bytes, m_integers);
    appendBytes(bytes, m_doubles);
    appendBytes(bytes, m_ends);
    appendBytes(bytes, m_utf8);
    // zlib's fastest level: a chunk is packed between two events on the user-interface thread.
    m_compressed = qCompress(bytes, 1);
    m_compressed.squeeze(); // it was made as large as the uncompressed bytes could need
    m_packed = true;
}

RowStore::Column RowStore::Column::unpacked() const
{
    if (!m_packed)
        return *this;
    // The new column starts unpacked, and the packed one is left as it is, so several readers can
    // unpack the same stored column at once.
    Column column(m_kind);
    column.m_rows = m_rows;
    column.m_aside = m_aside;
    const QByteArray bytes = qUncompress(m_compressed);
    const char *at = bytes.constData();
    const size_t rows = size_t(m_rows);
    switch (m_kind) {
    case Integers: takeBytes(at, column.m_integers, rows); break;
    case Doubles: takeBytes(at, column.m_doubles, rows); break;
    case Texts: {
        // For the ends 2, 2, 3 this takes 12 bytes of ends, then 3 bytes of text.
        at = takeBytes(at, column.m_ends, rows);
        takeBytes(at, column.m_utf8, rows > 0 ? size_t(column.m_ends.back()) : 0);
        break;
    }
    case Variants: break;
    }
    return column;
}

const QVariant *RowStore::Column::aside(qsizetype row) const
{
    if (m_aside.empty())
        return nullptr;
    // append() adds rows in ascending order, so the list is sorted and can be searched by halves.
    const auto it = std::lower_bound(m_aside.begin(), m_aside.end(), row,
                                     [](const std::pair<qsizetype, QVariant> &a, qsizetype r) { return a.first < r; });
    return it != m_aside.end() && it->first == row ? &it->second : nullptr;
}

QVariant RowStore::Column::value(qsizetype row) const
{
    // The list kept aside is asked first, since the main vector holds only a placeholder for such
    // a row.
    if (const QVariant *v = aside(row))
        return *v;
    switch (m_kind) {
    case Integers: return QVariant(qlonglong(m_integers[size_t(row)]));
    case Doubles: return QVariant(m_doubles[size_t(row)]);
    case Texts: {
        const quint32 begin = row > 0 ? m_ends[size_t(row) - 1] : 0;
        const quint32 end = m_ends[size_t(row)];
        if (begin == end)
            return QVariant();
        return QVariant(QString::fromUtf8(m_utf8.data() + begin, qsizetype(end - begin)));
    }
    case Variants: return m_variants[size_t(row)];
    }
    return QVariant();
}

bool RowStore::Column::isNull(qsizetype row) const
{
    if (const QVariant *v = aside(row))
        return v->isNull();
    switch (m_kind) {
    case Integers:
    case Doubles: return false;
    // Equal ends mean null, as in value(), but without decoding the text.
    case Texts: return (row > 0 ? m_ends[size_t(row) - 1] : 0) == m_ends[size_t(row)];
    case Variants: return m_variants[size_t(row)].isNull();
    }
    return true;
}

void RowStore::append(std::shared_ptr<const Chunk> chunk)
{
    // Empty chunks are refused, so a cursor can rely on row 0 existing in each chunk it gets.
    if (!chunk || chunk->rows <= 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_complete || m_failed)
            return;
        // The rows are added before the chunk is moved from, as the pointer is null afterwards.
        m_rows += chunk->rows;
        m_chunks.push_back(std::move(chunk));
    }
    m_changed.notify_all();
}

void RowStore::finish()
{
    {
        std::lock_guard lock(m_mutex);
        // The first ending wins: finish() after fail() changes nothing, nor does fail() after
        // finish().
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
    // The wait also ends on a stop. A chunk already stored is still returned then, or after a
    // failure; null comes only for an index past the stored ones.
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

// The row starts at -1 with no chunk, so the first call fetches chunk 0 and stands on its row 0.
// value() and isNull() may be called only after this returned true.
bool RowStoreCursor::next()
{
    if (m_atEnd)
        return false;
    if (m_chunk && ++m_row < m_chunk->rows)
        return true;
    m_chunk = m_store->chunk(m_nextChunk++, m_stop);
    m_row = 0;
    if (m_chunk) {
        unpackChunk();
        return true;
    }
    m_atEnd = true;
    // A stop is not an error, so the message stays empty then; it is also empty when the store
    // finished normally.
    if (!m_stop.stop_requested())
        m_error = m_store->errorString();
    return false;
}

void RowStoreCursor::unpackChunk()
{
    m_unpacked.clear();
    // The reserve is needed for correctness: m_read points into m_unpacked, and a reallocation
    // while it grows would leave those pointers dangling. Unpacked columns are read in place, kept
    // alive by m_chunk.
    m_unpacked.reserve(m_columns.size());
    m_read.clear();
    for (const int c : m_columns) {
        const RowStore::Column &column = m_chunk->columns[size_t(c)];
        if (column.isPacked()) {
            m_unpacked.push_back(column.unpacked());
            m_read.push_back(&m_unpacked.back());
        } else {
            m_read.push_back(&column);
        }
    }
}

} // namespace Tabulon
