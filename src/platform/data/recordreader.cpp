#include "recordreader.h"

#include "servertable.h"

#include <QAtomicInteger>
#include <QSqlError>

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

RecordReader::RecordReader(const DataSetSnapshot &snapshot, const QStringList &fieldNames)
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
    if (!db.open()) {
        m_error = db.lastError().text();
        return;
    }

    QStringList columns;
    for (const QString &name : m_fieldNames)
        columns.append(quotedIdentifier(db, name));
    if (columns.isEmpty())
        columns.append(QStringLiteral("1"));
    // In the grid's order (its key), whatever index the engine would rather scan.
    QStringList keys;
    for (const QString &k : snapshot.keyColumns)
        keys.append(quotedIdentifier(db, k));
    const QString order = keys.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + keys.join(QLatin1String(", "));
    m_query = QSqlQuery(db);
    m_query.setForwardOnly(true);
    if (isPostgresDriver(snapshot.driverName)) {
        QString from = quotedIdentifier(db, snapshot.tableName);
        if (!snapshot.schemaName.isEmpty())
            from = quotedIdentifier(db, snapshot.schemaName) + u'.' + from;
        // Without a key the rows come in their stored order, as the grid
        // shows them: a scan that joins another one mid-table would not.
        if (!m_query.exec(QStringLiteral("BEGIN TRANSACTION READ ONLY"))
            || (keys.isEmpty() && !m_query.exec(QStringLiteral("SET LOCAL synchronize_seqscans = off")))
            || !m_query.exec(QStringLiteral("DECLARE tabulon_rows NO SCROLL CURSOR FOR SELECT %1 FROM %2%3")
                                 .arg(columns.join(QLatin1String(", ")), from, order))) {
            m_error = m_query.lastError().text();
            return;
        }
        // A batch comes as one result: in the driver's forward-only mode each
        // row would be a result of its own, at a cost per row.
        m_query.setForwardOnly(false);
        m_cursor = true;
        if (!fetch())
            return;
    } else {
        const QString sql = QStringLiteral("SELECT %1 FROM %2%3").arg(columns.join(QLatin1String(", ")),
                                                                      quotedIdentifier(db, snapshot.tableName), order);
        if (!m_query.exec(sql)) {
            m_error = m_query.lastError().text();
            return;
        }
    }
    m_open = true;
}

RecordReader::~RecordReader()
{
    m_query = QSqlQuery();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool RecordReader::fetch()
{
    m_batchRows = 0;
    if (!m_query.exec(QStringLiteral("FETCH FORWARD %1 FROM tabulon_rows").arg(kFetchRows))) {
        m_error = m_query.lastError().text();
        m_open = false;
        return false;
    }
    return true;
}

bool RecordReader::next()
{
    if (!m_open)
        return false;
    if (m_query.next()) {
        ++m_batchRows;
        return true;
    }
    if (m_query.lastError().isValid()) {
        m_error = m_query.lastError().text();
        return false;
    }
    // A full batch may have more behind it; a short one was the last.
    if (m_cursor && m_batchRows == kFetchRows && fetch() && m_query.next()) {
        m_batchRows = 1;
        return true;
    }
    if (m_query.lastError().isValid() && m_error.isEmpty())
        m_error = m_query.lastError().text();
    return false;
}
