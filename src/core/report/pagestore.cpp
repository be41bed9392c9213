/*
 * Holds the pages of a production in order, the newest in memory and, once the budget is exceeded,
 * the older ones in an unnamed temporary file. open() empties the store for a new production,
 * add() appends and wakes waiting readers, and close() ends the waiting while the pages stay
 * readable. m_firstInMemory divides the entries: those before it are in the file, the rest in
 * m_memory, in the same order. One mutex guards this state.
 */
#include "pagestore.h"

#include "tempfile.h"

#include <unistd.h>

namespace Tabulon {

PageStore::PageStore(qint64 memoryBudget)
    : m_budget(memoryBudget)
{
}

PageStore::~PageStore()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PageStore::open()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_memory.clear();
    m_firstInMemory = 0;
    m_memoryBytes = 0;
    m_tables.clear();
    // The file is reused between productions; if it cannot be emptied it is dropped, and the next
    // spill opens another.
    if (m_fd >= 0 && ::ftruncate(m_fd, 0) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_fileSize = 0;
    m_fileFailed = false;
    m_open = true;
}

void PageStore::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    m_changed.notify_all();
}

int PageStore::add(const Page &page)
{
    int n;
    {
        std::lock_guard lock(m_mutex);
        Entry e;
        e.length = qint32(page.byteSize());
        e.compressed = page.isCompressed();
        e.size = page.size();
        // Consecutive pages with the same tables share one pair, which also keeps the tables alive
        // for pages whose bytes alone go to the file.
        if (m_tables.empty() || m_tables.back().first != page.fontTable()
            || m_tables.back().second != page.stampTable())
            m_tables.emplace_back(page.fontTable(), page.stampTable());
        // The index is read only for spilled pages, and spillLocked() stops spilling before an
        // index could exceed 16 bits.
        e.tables = quint16(m_tables.size() - 1);
        m_entries.push_back(e);
        m_memory.push_back(page);
        m_memoryBytes += e.length;
        if (m_memoryBytes > m_budget)
            spillLocked();
        n = int(m_entries.size());
    }
    m_changed.notify_all();
    return n;
}

// The caller holds m_mutex. On failure the entries and m_memory are unchanged, and no spill is
// tried again until open().
void PageStore::spillLocked()
{
    // The oldest pages go to the file until half the budget is free, in one write.
    if (m_fileFailed || m_tables.size() > 0xffff)
        return;
    if (m_fd < 0) {
        QString error;
        m_fd = openUnnamedTemporaryFile(&error);
        if (m_fd < 0) {
            m_fileFailed = true; // the pages stay in memory
            return;
        }
    }
    QByteArray chunk;
    size_t pages = 0;
    qint64 freed = 0;
    // The newest page always stays in memory. With a budget of 100 and eleven pages of 10, six are
    // moved, leaving 50.
    while (pages + 1 < m_memory.size() && m_memoryBytes - freed > m_budget / 2) {
        const Page &p = m_memory[pages];
        chunk.append(p.encoded());
        freed += p.byteSize();
        ++pages;
    }
    qint64 written = 0;
    // pwrite may take only part of the chunk. m_fileSize advances only after all of it is written,
    // so a partial write is never referred to.
    while (written < chunk.size()) {
        const ssize_t w = ::pwrite(m_fd, chunk.constData() + written, size_t(chunk.size() - written),
                                   off_t(m_fileSize + written));
        if (w <= 0) {
            m_fileFailed = true; // the pages stay in memory
            return;
        }
        written += w;
    }
    qint64 offset = m_fileSize;
    for (size_t i = 0; i < pages; ++i) {
        Entry &e = m_entries[size_t(m_firstInMemory) + i];
        e.offset = offset;
        offset += e.length;
    }
    m_fileSize = offset;
    m_memory.erase(m_memory.begin(), m_memory.begin() + std::ptrdiff_t(pages));
    m_firstInMemory += int(pages);
    m_memoryBytes -= freed;
}

int PageStore::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}

Page PageStore::page(int n) const
{
    Entry e;
    std::shared_ptr<const FontTable> fonts;
    std::shared_ptr<const StampTable> stamps;
    int fd;
    {
        std::lock_guard lock(m_mutex);
        if (n < 1 || n > int(m_entries.size()))
            return Page();
        // Pages count from 1: with six spilled, page 7 is m_memory[0].
        if (n - 1 >= m_firstInMemory)
            return m_memory[size_t(n - 1 - m_firstInMemory)];
        // Copied under the lock, as add() may reallocate the vectors during the read.
        e = m_entries[size_t(n - 1)];
        fonts = m_tables[e.tables].first;
        stamps = m_tables[e.tables].second;
        fd = m_fd;
    }
    // What is in the file never changes until the next production: read it unlocked.
    QByteArray data(e.length, Qt::Uninitialized);
    qint64 read = 0;
    while (read < e.length) {
        const ssize_t r = ::pread(fd, data.data() + read, size_t(e.length - read), off_t(e.offset + read));
        if (r <= 0)
            return Page();
        read += r;
    }
    Page p;
    p.m_data = std::move(data);
    p.m_compressed = e.compressed;
    p.m_size = e.size;
    p.m_fonts = std::move(fonts);
    p.m_stamps = std::move(stamps);
    return p;
}

int PageStore::waitFor(int n, std::stop_token stop) const
{
    std::unique_lock lock(m_mutex);
    // Also wakes on close() or a stop request, so the returned count can be below n and the caller
    // has to compare it.
    m_changed.wait(lock, stop, [&] { return int(m_entries.size()) >= n || !m_open; });
    return int(m_entries.size());
}

qint64 PageStore::memoryBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_memoryBytes;
}

int PageStore::spilledCount() const
{
    std::lock_guard lock(m_mutex);
    return m_firstInMemory;
}

} // namespace Tabulon
