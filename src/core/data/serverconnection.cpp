#include "serverconnection.h"

#include "servertable.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sys/socket.h>

namespace Tabulon {

void *libpqFunction(const char *name)
{
    // Looked up, not linked: the driver's plugin brings libpq, the build needs no headers.
    void *libpq = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
    if (!libpq)
        return nullptr;
    void *function = dlsym(libpq, name);
    dlclose(libpq); // loaded by the driver, it stays
    return function;
}

void *libpqConnection(const QSqlDatabase &db)
{
    if (!isPostgresDriver(db.driverName()) || !db.driver() || !db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // libpq's PGconn, named by its struct's name or by its typedef.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}

namespace {

struct LibpqState
{
    using Status = int (*)(const void *connection);
    using Socket = int (*)(const void *connection);
    Status status = reinterpret_cast<Status>(libpqFunction("PQstatus"));
    Socket socket = reinterpret_cast<Socket>(libpqFunction("PQsocket"));
};

const LibpqState &libpq()
{
    static const LibpqState functions;
    return functions;
}

constexpr int kConnectionBad = 1; // libpq's CONNECTION_BAD

/** libpq's own words about a connection it lost, which say nothing of the server's reason. */
bool isLibpqGeneralLine(const QString &line)
{
    static const char *const general[] = {
        "server closed the connection unexpectedly",
        "no connection to the server",
        "could not receive data from server",
        "could not send data to server",
        "connection to server was lost",
        "lost synchronization with server",
        "SSL SYSCALL error",
        "SSL connection has been closed unexpectedly",
    };
    for (const char *words : general)
        if (line.startsWith(QLatin1String(words)))
            return true;
    return false;
}

} // namespace

bool serverConnectionLost(const QSqlDatabase &db, const QSqlError &error)
{
    if (!isPostgresDriver(db.driverName()))
        return false;
    // The driver closes a connection whose session the server ended.
    void *connection = libpqConnection(db);
    if (!connection || (libpq().status && libpq().status(connection) == kConnectionBad))
        return true;
    // The server's last word before it closes the session: libpq notices the
    // closed socket only at the next read.
    const QString state = error.nativeErrorCode();
    static const QRegularExpression ended(QStringLiteral("^(08...|57P0[1-5])$"));
    return ended.match(state).hasMatch() || error.databaseText().startsWith(QLatin1String("FATAL:"));
}

QString serverReason(const QSqlError &error)
{
    QString text = error.databaseText();
    // The driver adds the statement's SQLSTATE in parentheses, empty when there was none.
    static const QRegularExpression state(QStringLiteral("\\s*\\([0-9A-Z]{0,5}\\)\\s*$"));
    text.remove(state);
    QStringList reasons;
    bool context = false; // in the lines of a message's CONTEXT or QUERY
    for (const QString &raw : text.split(u'\n')) {
        if (raw.isEmpty() || raw.front().isSpace())
            continue; // the continuation of libpq's own explanation
        if (raw.startsWith(QLatin1String("LINE ")))
            continue; // where in the statement it stood: the statement, not a reason
        QString line = raw.trimmed();
        // Where the server stood (the functions and statements it was in, one
        // a line, up to the next message): not a reason either.
        if (line.startsWith(QLatin1String("CONTEXT:")) || line.startsWith(QLatin1String("QUERY:"))) {
            context = true;
            continue;
        }
        bool message = isLibpqGeneralLine(line);
        for (const char *severity : {"FATAL:", "ERROR:", "PANIC:"})
            if (line.startsWith(QLatin1String(severity))) {
                line = line.mid(int(qstrlen(severity))).trimmed();
                message = true;
            }
        if (message)
            context = false;
        if (context)
            continue;
        if (!line.isEmpty() && !isLibpqGeneralLine(line) && !reasons.contains(line))
            reasons.append(line);
    }
    return reasons.join(QLatin1String("; "));
}

QString lostConnectionMessage(const QSqlError &error, const QString &whatToDo)
{
    const QString reason = serverReason(error);
    return reason.isEmpty() ? QStringLiteral("The connection to the server was lost; %1.").arg(whatToDo)
                            : QStringLiteral("The connection to the server was lost (the server said: %1); %2.")
                                  .arg(reason, whatToDo);
}

// ---------------------------------------------------------------------------

struct ServerWait::Entry
{
    std::mutex mutex; // guards socket, aborted, timeout
    int socket = -1;  // -1 once the wait is over: the socket may belong to someone else then
    bool aborted = false;
    QString statement;
    QString timeout;
    std::atomic<quint64> progress{0}; // answers so far
    std::atomic<bool> waiting{true};
    // The watchdog's own: the answers counted at its last look, and since when.
    quint64 seen = 0;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();

    void abort(const QString &why)
    {
        std::lock_guard lock(mutex);
        if (socket < 0 || aborted)
            return;
        aborted = true;
        timeout = why;
        // Wakes a thread blocked on the socket at once: its read ends as on a
        // closed connection. The socket stays open until its owner closes it;
        // that close then resets the connection. A plain close would leave a
        // server blocked sending into a full window to find out only when the
        // kernel gives up on the half-closed socket, a minute or more later,
        // its statement running and its locks held until then.
        const linger reset{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::shutdown(socket, SHUT_RDWR);
    }
};

namespace {

/** The statements waiting now, and the watchdog that ends those waiting too long. */
class Watchdog
{
public:
    static Watchdog &instance()
    {
        static Watchdog watchdog;
        return watchdog;
    }

    void add(const std::shared_ptr<ServerWait::Entry> &entry)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_entries, [](const auto &e) { return e.expired(); });
        m_entries.push_back(entry);
    }

    void setLimit(int seconds)
    {
        {
            std::lock_guard lock(m_mutex);
            m_limit = std::max(0, seconds);
            m_timedOut.clear();
            if (m_limit > 0 && !m_thread.joinable())
                m_thread = std::jthread([this](std::stop_token stop) { watch(stop); });
        }
        m_changed.notify_all();
    }

    QString timedOut()
    {
        std::lock_guard lock(m_mutex);
        return m_timedOut;
    }

private:
    void watch(std::stop_token stop)
    {
        using namespace std::chrono;
        std::unique_lock lock(m_mutex);
        while (!stop.stop_requested()) {
            m_changed.wait_for(lock, stop, milliseconds(100), [] { return false; });
            if (m_limit <= 0)
                continue;
            const auto now = steady_clock::now();
            for (const auto &weak : m_entries) {
                const auto entry = weak.lock();
                if (!entry)
                    continue;
                const quint64 progress = entry->progress.load(std::memory_order_relaxed);
                if (progress != entry->seen || !entry->waiting.load(std::memory_order_relaxed)) {
                    entry->seen = progress;
                    entry->since = now;
                } else if (now - entry->since >= seconds(m_limit)) {
                    const QString why = QStringLiteral("The server gave no answer for %1 s while %2.")
                                            .arg(m_limit)
                                            .arg(entry->statement);
                    entry->abort(why);
                    if (m_timedOut.isEmpty())
                        m_timedOut = why;
                }
            }
        }
    }

    std::mutex m_mutex; // guards everything below and the entries' watchdog fields
    std::condition_variable_any m_changed;
    std::vector<std::weak_ptr<ServerWait::Entry>> m_entries;
    int m_limit = 0;
    QString m_timedOut;
    std::jthread m_thread; // last: stops and joins first
};

} // namespace

ServerWait::ServerWait(const QSqlDatabase &db, const QString &statement)
{
    void *connection = libpqConnection(db);
    if (!connection || !libpq().socket)
        return;
    const int socket = libpq().socket(connection);
    if (socket < 0)
        return;
    m_entry = std::make_shared<Entry>();
    m_entry->socket = socket;
    m_entry->statement = statement;
    Watchdog::instance().add(m_entry);
}

ServerWait::~ServerWait()
{
    if (!m_entry)
        return;
    std::lock_guard lock(m_entry->mutex);
    m_entry->socket = -1;
}

void ServerWait::setWaiting(bool waiting) noexcept
{
    if (!m_entry)
        return;
    if (!waiting)
        m_entry->progress.fetch_add(1, std::memory_order_relaxed);
    m_entry->waiting.store(waiting, std::memory_order_relaxed);
}

void ServerWait::abort() noexcept
{
    if (m_entry)
        m_entry->abort(QString());
}

bool ServerWait::aborted() const noexcept
{
    if (!m_entry)
        return false;
    std::lock_guard lock(m_entry->mutex);
    return m_entry->aborted;
}

QString ServerWait::timeoutMessage() const
{
    if (!m_entry)
        return QString();
    std::lock_guard lock(m_entry->mutex);
    return m_entry->timeout;
}

void setServerWaitLimit(int seconds)
{
    Watchdog::instance().setLimit(seconds);
}

QString serverWaitTimeout()
{
    return Watchdog::instance().timedOut();
}

} // namespace Tabulon
