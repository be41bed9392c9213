#pragma once

#include "rowstore.h"
#include <tabulon/dataset.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <functional>

#include <limits>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Tabulon {

class ServerWait;

/**
 * A value as the data set hands it on: the same value type from every back
 * end (QPSQL gives a positive 64-bit integer as an unsigned one).
 */
inline QVariant normalizedValue(QVariant value)
{
    if (value.typeId() == QMetaType::ULongLong && value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
        return QVariant(value.toLongLong());
    return value;
}

/**
 * Reads a data set's records in data set order through a database connection of
 * its own, opened on the thread that creates the reader and closed when it is
 * destroyed. Made for a worker thread: it shares nothing with the GUI thread.
 *
 * On a server the rows come in the data set's order, streamed one by one
 * (the driver's forward-only mode): memory stays bounded whatever the table's
 * size. A sorted or filtered read takes two statements in one read-only
 * transaction: the first rows, limited, so that the server plans for them
 * alone (by an index where there is one) and sends them at once, then the
 * rest, past the last of them. A stop of the stop token ends a wait for the server at once, whatever
 * the server does (ServerWait: the connection's socket is shut down, and the
 * session with it). Destroying the reader before the end otherwise cancels the
 * server's query (libpq's cancel request; else pg_cancel_backend over a short
 * connection of its own) instead of reading the rest of the result. A lost
 * connection ends the read with one sentence that says so, with the server's
 * own reason when it gave one, in errorString().
 */
class RecordReader
{
public:
    /**
     * Opens a connection for the snapshot and selects the given fields (all
     * fields when empty). Unknown field names fail with the same error as a
     * data set's field lookup. isOpen() tells whether the connection worked.
     * A snapshot with a row store is read from the store, with no connection;
     * a wait for its rows ends at a stop of stop.
     */
    RecordReader(const DataSetSnapshot &snapshot, const QStringList &fieldNames = {}, std::stop_token stop = {});
    ~RecordReader();
    RecordReader(const RecordReader &) = delete;
    RecordReader &operator=(const RecordReader &) = delete;

    bool isOpen() const { return m_open; }
    /** The database's message when opening or reading failed. */
    QString errorString() const { return m_error; }

    /** The selected fields, in the order of the columns read. */
    const QStringList &fieldNames() const { return m_fieldNames; }
    FieldType fieldType(int column) const { return m_types.at(column); }

    /** Advances to the next record; false after the last one or on an error. */
    bool next();
    QVariant value(int column) const
    {
        return m_rows ? m_rows->value(column) : m_query ? normalizedValue(m_query->value(column)) : QVariant();
    }
    bool isNull(int column) const { return m_rows ? m_rows->isNull(column) : !m_query || m_query->isNull(column); }

private:
    void cancelServerQuery();
    /** The message of a failed statement: a lost connection or a wait ended says so. */
    QString failure(const QSqlError &error) const;
    /** Runs the query, its binds as parameters; false with the error kept. */
    bool run(const QString &sql, const std::vector<QVariant> &binds);

    struct Rest;
    std::unique_ptr<Rest> m_rest;           // a server's rows after the first statement's, until they are asked for
    std::unique_ptr<RowStoreCursor> m_rows; // reading a row store instead of a database
    QString m_connection;
    qint64 m_backendPid = 0;  // a server's session reading the rows
    DataSetSnapshot m_cancel; // where to reach the server to cancel the query
    bool m_atEnd = false;

    // Made only on the reader's own connection: a query made without one
    // would look up the process's default connection, maybe another thread's.
    std::unique_ptr<QSqlQuery> m_query;
    QStringList m_fieldNames;
    std::vector<FieldType> m_types;
    bool m_open = false;
    QString m_error;
    // A server's statement, and a stop that ends its wait (declared last: goes first).
    std::unique_ptr<ServerWait> m_wait;
    std::optional<std::stop_callback<std::function<void()>>> m_stopWaiting;
};

/** Quotes a table or field name as an SQL identifier for the given database. */
QString quotedIdentifier(const QSqlDatabase &db, const QString &name);

} // namespace Tabulon
