/*
 * Guards one list of pages with a mutex and wakes waiting readers after each added page and on
 * closing.
 */
#include "pagestore.h"

void PageStore::open()
{
    std::lock_guard lock(m_mutex);
    m_pages.clear();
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
        m_pages.push_back(page);
        n = int(m_pages.size());
    }
    m_changed.notify_all();
    return n;
}

int PageStore::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_pages.size());
}

Page PageStore::page(int n) const
{
    std::lock_guard lock(m_mutex);
    if (n < 1 || n > int(m_pages.size()))
        return Page();
    return m_pages[size_t(n - 1)];
}

int PageStore::waitFor(int n, std::stop_token stop) const
{
    std::unique_lock lock(m_mutex);
    // The condition is checked under the lock, so a page added just before is not missed; a stop
    // request can end the wait with fewer than n pages.
    m_changed.wait(lock, stop, [&] { return int(m_pages.size()) >= n || !m_open; });
    return int(m_pages.size());
}
