#pragma once

#include <tabulon/dataset.h>

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace Tabulon {

/**
 * Counts a server table's rows on a thread and a database connection of its
 * own, so that a large table opens without waiting for its count. The count
 * arrives as counted() on the thread that made the counter (a queued call).
 *
 * Each request() is a generation: a count asked for while one runs (the table
 * was written meanwhile) is taken again once the running one ends, and only
 * the newest generation's count is handed over. Destroying the counter stops
 * a running count at once: the server's query is cancelled through the
 * caller's own connection (the cancel function gets the counting session's
 * process id), then the thread is joined.
 */
class RowCounter : public QObject
{
    Q_OBJECT
public:
    /** where: the connection's settings (no password); from: the table as SQL, quoted. */
    RowCounter(const DataSetSnapshot &where, const QString &from, std::function<void(qint64)> cancel,
               QObject *parent = nullptr);
    ~RowCounter() override;
    RowCounter(const RowCounter &) = delete;
    RowCounter &operator=(const RowCounter &) = delete;

    /** Asks for a count of the table as it is from now on; returns its generation. */
    quint64 request();
    /** Waits for the newest generation's count; -1 when it could not be taken. */
    qint64 wait();

signals:
    /** The rows counted for a generation; rows is -1 when the count failed. */
    void counted(qint64 rows, quint64 generation);

private:
    void run();

    DataSetSnapshot m_where;
    QString m_from;
    std::function<void(qint64)> m_cancel;
    std::unique_ptr<QThread> m_thread;

    // Shared with the counting thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    quint64 m_requested = 0; // the newest generation asked for
    quint64 m_done = 0;      // the generation m_result belongs to
    qint64 m_result = -1;
    qint64 m_backendPid = 0; // the counting session, once connected
    bool m_running = false;
    bool m_stopping = false;
};

} // namespace Tabulon
