#pragma once

// Internal: the pages of one production, shared by its printer object and
// whoever draws them on other threads (the PDF writers), so that a reader
// never outlives the pages it reads.

#include "page.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>

/**
 * The pages produced so far, in order. Thread-safe: pages are added by the
 * production and read by any thread. A production opens the store (dropping
 * every page) and closes it when it ends; readers can wait for a page that
 * is not there yet until the store is closed.
 */
class PageStore
{
public:
    /** Drops every page and opens the store for a new production. */
    void open();
    /** No more pages come until the next open(); wakes every waiting reader. */
    void close();
    /** Adds the next page; returns the number of pages now. */
    int add(const Page &page);

    /** Pages so far. */
    int count() const;
    /** Page n (1-based); a null page outside 1 to count(). */
    Page page(int n) const;
    /**
     * Waits until page n is there, the store is closed or stop is requested;
     * returns the number of pages then (at least n when page n is there).
     */
    int waitFor(int n, std::stop_token stop) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_changed;
    std::deque<Page> m_pages;
    bool m_open = false;
};
