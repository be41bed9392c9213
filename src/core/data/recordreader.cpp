#include "recordreader.h"

#include "rowviewsql.h"
#include "serverconnection.h"
#include "servertable.h"
#include <tabulon/tabulonerror.h>

#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlRecord>

namespace Tabulon {

namespace {

/** How many rows a server's first statement reads (a few pages) before the statement for the rest. */
constexpr int kFirstRows = 1000;

} // namespace

struct RecordReader::Rest
{
    std::unique_ptr<RowViewSql> view;
    QString select;               // SELECT ... FROM ..., the anchor's columns last, for both statements
    QString order;                // " ORDER BY ..."
    int anchorAt = 0;             // where the anchor's columns start in a row: they are the last
    int read = 0;                 // rows of the first statement so far
    std::vector<QVariant> anchor; // the sort's values and the key of its last row
};

QString quotedIdentifier(const QSqlDatabase &db, const QString &name)
{
    // Always quote, and double the quote character inside: no name can end the
    // identifier early. The drivers' own escaping passes already-quoted names
    // through and splits on dots, so it is not used.
    QChar quote = QLatin1Char('"');
    if (db.driverName().startsWith(QLatin1String("QMYSQL")))
        quote = QLatin1Char('`');
    QString escaped = name;
    escaped.replace(quote, QString(quote) + quote);
    return quote + escaped + quote;
}

RecordReader::RecordReader(const DataSetSnapshot &snapshot, const QStringList &fieldNames, std::stop_token stop)
{
    static QAtomicInteger<quint64> counter;
    m_connection = QStringLiteral("tabulon-reader-%1").arg(counter.fetchAndAddRelaxed(1));

    m_fieldNames = fieldNames.isEmpty() ? snapshot.fieldNames : fieldNames;
    for (const QString &name : m_fieldNames) {
        const int i = snapshot.indexOf(name);
        if (i < 0) {
            m_error = QStringLiteral("Field '%1' not found").arg(name);
            return;
        }
        m_types.push_back(snapshot.fieldTypes.at(i));
    }
    if (snapshot.rows) {
        std::vector<int> columns;
        for (const QString &name : m_fieldNames)
            columns.push_back(snapshot.indexOf(name));
        m_rows = std::make_unique<RowStoreCursor>(snapshot.rows, std::move(columns), std::move(stop));
        m_open = true;
        return;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(snapshot.driverName, m_connection);
    db.setDatabaseName(snapshot.databaseName);
    db.setHostName(snapshot.hostName);
    db.setPort(snapshot.port);
    db.setUserName(snapshot.userName);
    db.setPassword(snapshot.password);
    if (snapshot.driverName.startsWith(QLatin1String("QSQLITE")))
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    else
        db.setConnectOptions(snapshot.connectOptions);
    // Exact numerics arrive as the server's digits, never through a double.
    if (isPostgresDriver(snapshot.driverName))
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        m_error = db.lastError().text();
        return;
    }
    forwardServerNotices(db);

    QStringList columns;
    for (const QString &name : m_fieldNames)
        columns.append(quotedIdentifier(db, name));
    if (columns.isEmpty())
        columns.append(QStringLiteral("1"));
    // The grid's rows in the grid's order (its sort, then its key), whatever index the engine would rather scan.
    QString where, order;
    std::vector<QVariant> binds;
    std::unique_ptr<RowViewSql> view;
    bool total = false; // the order has a tie-breaker: no two rows are equal in it
    try {
        // Without a key, a sort's ties go by the stored order, as the grid breaks them; unsorted
        // rows come in their stored order without a sort of the whole table.
        const bool byRowOrder = snapshot.keyColumns.isEmpty() && !snapshot.rowOrder.isEmpty()
                                && !snapshot.view.sort.empty();
        view = std::make_unique<RowViewSql>(db, snapshot.view, snapshot.fieldNames, snapshot.fieldTypes,
                                            byRowOrder ? QStringList{snapshot.rowOrder} : snapshot.keyColumns,
                                            byRowOrder);
        where = view->where(binds);
        order = view->orderBy(false);
        total = !snapshot.keyColumns.isEmpty() || byRowOrder;
    } catch (const Error &e) {
        m_error = e.message();
        return;
    }
    const bool keyed = !snapshot.keyColumns.isEmpty();
    m_query = std::make_unique<QSqlQuery>(db);
    m_query->setForwardOnly(true);
    if (isPostgresDriver(snapshot.driverName)) {
        QString from = quotedIdentifier(db, snapshot.tableName);
        if (!snapshot.schemaName.isEmpty())
            from = quotedIdentifier(db, snapshot.schemaName) + u'.' + from;
        const QString select =
            QStringLiteral("SELECT %1 FROM %2%3%4").arg(columns.join(QLatin1String(", ")), from, where, order);
        // A server plans a statement for all of its rows: to sort them all
        // first may be the cheaper way to read them all, and yet it keeps
        // the first page waiting for the whole sort when an index would give
        // the first rows at once. So the first rows come by a statement of
        // their own, limited (planned for them: the index where there is
        // one, else a sort of the first rows only), and the rest by a second
        // one that reads past the last of them (keyset), in a transaction
        // that makes both see the same rows. Only where the order is total:
        // past a row of a view sorted without a key, the rows tied with it
        // would be lost. A statement with parameters runs as PREPARE and
        // EXECUTE through the driver, and the server computes an EXECUTE's
        // whole result before it sends its first row; the rows of a table in
        // its key's order alone, with no parameter, stream as the key's index
        // gives them, so they stay one statement.
        const bool inTwo = !order.isEmpty() && total && (!binds.empty() || !snapshot.view.sort.empty());
        QString first = select;
        if (inTwo) {
            m_rest = std::make_unique<Rest>();
            m_rest->anchorAt = int(columns.size());
            m_rest->select = QStringLiteral("SELECT %1 FROM %2")
                                 .arg((columns + view->anchorColumns()).join(QLatin1String(", ")), from);
            m_rest->order = order;
            m_rest->view = std::move(view);
            first = m_rest->select + where + order + QStringLiteral(" LIMIT %1").arg(kFirstRows);
        }
        // From here on a stop ends any wait for the server at once.
        m_wait = std::make_unique<ServerWait>(db, QStringLiteral("reading the rows (%1)").arg(select));
        m_stopWaiting.emplace(stop, [wait = m_wait.get()] { wait->abort(); });
        QSqlQuery setup(db);
        // The session's number lets a stop cancel its query; without a key the
        // rows come in their stored order, as the grid shows them (a scan that
        // joins another one mid-table would not).
        if (!setup.exec(QStringLiteral("SET application_name = 'tabulon-reader'"))
            || (!keyed && !setup.exec(QStringLiteral("SET synchronize_seqscans = off")))
            || (inTwo && !setup.exec(QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")))
            || !setup.exec(QStringLiteral("SELECT pg_backend_pid()")) || !setup.next()) {
            m_error = failure(setup.lastError());
            return;
        }
        m_backendPid = setup.value(0).toLongLong();
        setup.finish();
        // Forward only, the driver streams the rows one by one as the server
        // sends them: nothing is buffered on this side.
        if (!run(first, binds))
            return;
        m_wait->setWaiting(false); // the first row is there: now only next() waits
        m_cancel = snapshot;
    } else {
        const QString sql = QStringLiteral("SELECT %1 FROM %2%3%4")
                                .arg(columns.join(QLatin1String(", ")), quotedIdentifier(db, snapshot.tableName), where,
                                     order);
        if (!run(sql, binds))
            return;
    }
    m_open = true;
}

RecordReader::~RecordReader()
{
    if (m_rows)
        return;
    // No stop may reach the socket once the connection closes.
    m_stopWaiting.reset();
    const bool ended = m_wait && m_wait->aborted();
    m_wait.reset();
    // Stopped before the end: the server stops sending now, or the driver
    // would read the rest of the result before letting the connection go. A
    // wait ended by a stop has let go of the session already: the server ends
    // the query as it next sends.
    if (m_open && !m_atEnd && !ended && m_backendPid > 0
        && !cancelRunningStatement(QSqlDatabase::database(m_connection, false)))
        cancelServerQuery();
    m_query.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool RecordReader::run(const QString &sql, const std::vector<QVariant> &binds)
{
    bool ok;
    if (binds.empty()) {
        ok = m_query->exec(sql);
    } else {
        ok = m_query->prepare(sql);
        for (const QVariant &v : binds)
            m_query->addBindValue(v);
        ok = ok && m_query->exec();
    }
    if (!ok)
        m_error = failure(m_query->lastError());
    return ok;
}

void RecordReader::cancelServerQuery()
{
    const QString name = m_connection + QStringLiteral("-cancel");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_cancel.driverName, name);
        db.setDatabaseName(m_cancel.databaseName);
        db.setHostName(m_cancel.hostName);
        db.setPort(m_cancel.port);
        db.setUserName(m_cancel.userName);
        db.setConnectOptions(m_cancel.connectOptions);
        if (db.open()) {
            QSqlQuery cancel(db);
            cancel.prepare(QStringLiteral("SELECT pg_cancel_backend(?)"));
            cancel.addBindValue(m_backendPid);
            cancel.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool RecordReader::next()
{
    if (!m_open || m_atEnd)
        return false;
    if (m_rows) {
        if (m_rows->next())
            return true;
        m_atEnd = true;
        m_error = m_rows->errorString();
        return false;
    }
    if (!m_query)
        return false;
    // Only the time spent waiting for the server's rows counts against a limit.
    if (m_wait)
        m_wait->setWaiting(true);
    bool more = m_query->next();
    if (m_rest) {
        if (more && ++m_rest->read == kFirstRows) {
            // The last row of the first statement: where the rest starts.
            for (int i = m_rest->anchorAt; i < m_query->record().count(); ++i)
                m_rest->anchor.push_back(m_query->value(i));
        } else if (!more && !m_query->lastError().isValid()) {
            // Fewer than asked for: those were all; else the rest now.
            const bool rest = m_rest->read == kFirstRows;
            std::unique_ptr<Rest> done = std::move(m_rest);
            if (rest) {
                std::vector<QVariant> binds;
                const QString where = done->view->wherePast(done->anchor, true, binds);
                more = run(done->select + where + done->order, binds) && m_query->next();
            }
        }
    }
    if (m_wait)
        m_wait->setWaiting(false);
    if (more)
        return true;
    m_atEnd = true;
    if (m_error.isEmpty() && m_query->lastError().isValid())
        m_error = failure(m_query->lastError());
    return false;
}

QString RecordReader::failure(const QSqlError &error) const
{
    if (m_wait && m_wait->aborted()) {
        const QString timeout = m_wait->timeoutMessage();
        return timeout.isEmpty() ? QStringLiteral("The report was stopped.") : timeout;
    }
    if (serverConnectionLost(QSqlDatabase::database(m_connection, false), error))
        return lostConnectionMessage(error, QStringLiteral("make the report again once the server can be reached"));
    return error.text();
}

} // namespace Tabulon
