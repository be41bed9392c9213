#pragma once

// A server's connection as the user meets it: whether it was lost, what to
// tell then, and statements whose wait for the server can be ended at once.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <memory>

namespace Tabulon {

/**
 * libpq's connection (PGconn *) behind an open QPSQL connection; nullptr for
 * another driver or a closed connection. Call on the connection's own thread.
 */
void *libpqConnection(const QSqlDatabase &db);

/** libpq's function of this name from the libpq the QPSQL driver has loaded; nullptr when none is loaded. */
void *libpqFunction(const char *name);

/**
 * True when a QPSQL connection's session is gone after error: the server
 * ended it (an administrator, a restart, a crash: a FATAL error, SQLSTATE
 * 57P01 to 57P05 or class 08), the network dropped it, or a wait for the
 * server was ended (ServerWait), and the driver closed the connection for it.
 * Ask only after a statement failed on a connection that was open. False for
 * other drivers.
 */
bool serverConnectionLost(const QSqlDatabase &db, const QSqlError &error = {});

/**
 * The server's own reason in an error of a lost connection ("terminating
 * connection due to administrator command"), without libpq's general words
 * about a closed connection; empty when the server gave none.
 */
QString serverReason(const QSqlError &error);

/**
 * One sentence for a lost connection: "The connection to the server was lost
 * (the server said: REASON); WHAT TO DO." The reason only when the server
 * gave one.
 */
QString lostConnectionMessage(const QSqlError &error, const QString &whatToDo);

/**
 * A statement waiting for a server, known to the process while this object
 * lives. abort() ends the wait at once from any thread, whatever the server
 * does (even a server that no longer runs at all): the connection's socket is
 * shut down, so the statement fails as on a lost connection and the session
 * is gone. For another driver or a closed connection it does nothing.
 *
 * With a limit set (setServerWaitLimit), a watchdog ends every statement that
 * has waited that long for the server without an answer.
 */
class ServerWait
{
public:
    /** statement: what waits, as the user is told it ("counting the rows: SELECT COUNT(*) FROM ..."). */
    ServerWait(const QSqlDatabase &db, const QString &statement);
    ~ServerWait();
    ServerWait(const ServerWait &) = delete;
    ServerWait &operator=(const ServerWait &) = delete;

    /**
     * Whether the statement waits for the server now (true from the start):
     * time spent not waiting (the reader's consumer busy) never counts
     * against the limit. Cheap: relaxed atomics.
     */
    void setWaiting(bool waiting) noexcept;
    /** Ends the wait now; any thread. */
    void abort() noexcept;
    /** Whether the wait was ended by abort() or by the watchdog. */
    bool aborted() const noexcept;
    /** Why the watchdog ended it (a sentence naming the statement); empty after abort() or none. */
    QString timeoutMessage() const;

    struct Entry;

private:
    std::shared_ptr<Entry> m_entry;
};

/**
 * Ends every statement (ServerWait) that waits longer than seconds for the
 * server; 0 lifts the limit. The process keeps one watchdog thread while a
 * limit is set.
 */
void setServerWaitLimit(int seconds);

/** The message of the first statement the limit ended, or empty. */
QString serverWaitTimeout();

} // namespace Tabulon
