/*
 * Runs SELECT COUNT(*) on a worker thread and hands the result over both as a signal and through
 * the blocking wait(). request() raises m_requested and starts a thread only when none is running.
 * run() loops until m_done has caught up with m_requested, so one connection can serve several
 * requests before the thread leaves. m_mutex guards the generations, the flags and the session's
 * process id.
 */
#include "rowcounter.h"

#include "serverconnection.h"
#include "servertable.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <chrono>

namespace Tabulon {

RowCounter::RowCounter(const DataSetSnapshot &where, const QString &from, std::function<void(qint64)> cancel,
                       QObject *parent)
    : QObject(parent),
      m_where(where),
      m_from(from),
      m_cancel(std::move(cancel))
{
}

RowCounter::~RowCounter()
{
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    // The cancel may reach the session just before its query starts: it is
    // sent again until the thread has ended.
    while (m_running) {
        // The mutex is released around the cancel because run() needs it to see m_stopping and
        // clear m_running. The pid is 0 until the session has reported it, and no cancel is sent
        // then.
        const qint64 pid = m_backendPid;
        lock.unlock();
        if (pid > 0 && m_cancel)
            m_cancel(pid);
        lock.lock();
        m_changed.wait_for(lock, std::chrono::milliseconds(20), [this] { return !m_running; });
    }
    lock.unlock();
    if (m_thread)
        m_thread->wait();
}

quint64 RowCounter::request()
{
    std::lock_guard lock(m_mutex);
    const quint64 generation = ++m_requested;
    if (!m_running && !m_stopping) {
        // Joining with the mutex held cannot deadlock: run() clears m_running in its last locked
        // section.
        if (m_thread)
            m_thread->wait(); // it has handed over its last count and is leaving
        m_running = true;
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
    }
    return generation;
}

qint64 RowCounter::wait()
{
    std::unique_lock lock(m_mutex);
    // Before the first request both generations are 0, so the initial -1 is returned at once.
    m_changed.wait(lock, [this] { return m_done == m_requested || !m_running; });
    return m_done == m_requested ? m_result : -1;
}

void RowCounter::run()
{
    static QAtomicInteger<quint64> counter;
    const QString name = QStringLiteral("tabulon-count-%1").arg(counter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_where.driverName, name);
        db.setDatabaseName(m_where.databaseName);
        db.setHostName(m_where.hostName);
        db.setPort(m_where.port);
        db.setUserName(m_where.userName);
        db.setConnectOptions(m_where.connectOptions);
        bool ok = db.open();
        if (ok) {
            forwardServerNotices(db);
            QSqlQuery setup(db);
            ok = setup.exec(QStringLiteral("SET application_name = 'tabulon-count'"))
                 && setup.exec(QStringLiteral("SELECT pg_backend_pid()")) && setup.next();
            if (ok) {
                std::lock_guard lock(m_mutex);
                m_backendPid = setup.value(0).toLongLong();
            }
        }
        for (;;) {
            quint64 generation;
            {
                std::lock_guard lock(m_mutex);
                // Testing and clearing under one lock loses no request: an earlier one is seen
                // here, a later one finds m_running false and starts a new thread.
                if (m_stopping || m_done == m_requested) {
                    m_running = false;
                    m_backendPid = 0;
                    break;
                }
                generation = m_requested;
            }
            qint64 rows = -1;
            if (ok) {
                QSqlQuery count(db);
                count.setForwardOnly(true);
                const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_from);
                ServerWait wait(db, QStringLiteral("counting the rows (%1)").arg(sql));
                if (count.exec(sql) && count.next())
                    rows = count.value(0).toLongLong();
            }
            bool current;
            {
                // If generation 3 was counted while request() made 4, the result is dropped and
                // the loop counts again for 4.
                std::lock_guard lock(m_mutex);
                // A write meanwhile asked for a newer count: this one is stale.
                current = !m_stopping && m_requested == generation;
                if (current) {
                    m_done = generation;
                    m_result = rows;
                }
            }
            if (current) {
                m_changed.notify_all();
                emit counted(rows, generation);
            }
        }
        m_changed.notify_all();
        db.close();
    }
    // Qt requires that no database object or query still uses a connection being removed, hence
    // the block above.
    QSqlDatabase::removeDatabase(name);
}

} // namespace Tabulon
