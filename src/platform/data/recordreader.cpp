#include "recordreader.h"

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
    m_query = QSqlQuery(db);
    m_query.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1String(", ")),
                                                                quotedIdentifier(db, snapshot.tableName));
    if (!m_query.exec(sql)) {
        m_error = m_query.lastError().text();
        return;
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

bool RecordReader::next()
{
    if (!m_open)
        return false;
    if (m_query.next())
        return true;
    if (m_query.lastError().isValid())
        m_error = m_query.lastError().text();
    return false;
}
