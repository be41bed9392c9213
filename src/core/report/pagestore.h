#pragma once

// Internal: the pages of one production, shared by its printer object and
// whoever draws them on other threads (the PDF writers), so that a reader
// never outlives the pages it reads.

#include "page.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace Tabulon {

/**
 * The pages produced so far, in order, in bounded memory: the latest pages
 * stay in memory up to a budget of bytes, the older ones are written to a
 * temporary file without a name (gone when the store goes, however the
 * program ends) and read back when asked for. Thread-safe: pages are added by
 * the production and read by any thread. A production opens the store
 * (dropping every page) and closes it when it ends; readers can wait for a
 * page that is not there yet until the store is closed.
 */
class PageStore
{
public:
    /** Encoded bytes of pages kept in memory before older pages go to the file. */
    static constexpr qint64 defaultMemoryBudget = 16 << 20;

    explicit PageStore(qint64 memoryBudget = defaultMemoryBudget);
    ~PageStore();
    PageStore(const PageStore &) = delete;
    PageStore &operator=(const PageStore &) = delete;

    /** Drops every page and opens the store for a new production. */
    void open();
    /** No more pages come until the next open(); wakes every waiting reader. */
    void close();
    /** Adds the next page; returns the number of pages now. */
    int add(const Page &page);

    /** Pages so far. */
    int count() const;
    /** Page n (1-based); a null page outside 1 to count(), or when it cannot be read back. */
    Page page(int n) const;
    /**
     * Waits until page n is there, the store is closed or stop is requested;
     * returns the number of pages then (at least n when page n is there).
     */
    int waitFor(int n, std::stop_token stop) const;

    /** Encoded bytes of the pages held in memory now; the rest is in the file. */
    qint64 memoryBytes() const;
    /** Pages written to the file so far. */
    int spilledCount() const;

private:
    struct Entry
    {
        qint64 offset = -1; // in the file; -1 while the page is in memory
        qint32 length = 0;
        quint16 tables = 0; // index into m_tables
        bool compressed = false;
        QSize size;
    };
    void spillLocked();

    const qint64 m_budget;
    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_changed;
    std::deque<Entry> m_entries;
    std::deque<Page> m_memory; // the pages from m_firstInMemory on
    int m_firstInMemory = 0;   // 0-based index of m_memory's front
    qint64 m_memoryBytes = 0;
    std::vector<std::pair<std::shared_ptr<const FontTable>, std::shared_ptr<const StampTable>>> m_tables;
    int m_fd = -1;
    qint64 m_fileSize = 0;
    bool m_fileFailed = false;
    bool m_open = false;
};

} // namespace Tabulon
