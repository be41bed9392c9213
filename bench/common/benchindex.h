#pragma once

// An index made on a benchmark's table and dropped again, through a
// connection of its own that names the table as the data set does.

#include <tabulon/dataset.h>
#include <tabulon/tablename.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

using namespace Tabulon;

/**
 * Makes the index called index on the table's columns (on), or drops it;
 * analyses a server's table after making one. False when that fails.
 */
inline bool setBenchIndex(const TableName &name, const QString &index, const QStringList &columns, bool on)
{
    Table table;
    table.setSource(name);
    table.open();
    const DataSetSnapshot s = table.snapshot();
    const QString connection = QStringLiteral("bench-index");
    bool ok;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(s.driverName, connection);
        db.setDatabaseName(s.databaseName);
        db.setHostName(s.hostName);
        db.setPort(s.port);
        db.setUserName(s.userName);
        db.setConnectOptions(s.driverName.startsWith(QLatin1String("QSQLITE")) ? QString() : s.connectOptions);
        ok = db.open();
        QSqlQuery q(db);
        const QString from = s.schemaName.isEmpty() ? QStringLiteral("\"%1\"").arg(s.tableName)
                                                    : QStringLiteral("\"%1\".\"%2\"").arg(s.schemaName, s.tableName);
        QStringList quoted;
        for (const QString &c : columns)
            quoted << u'"' + c + u'"';
        ok = ok
             && q.exec(on ? QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                .arg(index, from, quoted.join(QLatin1String(", ")))
                          : QStringLiteral("DROP INDEX IF EXISTS %1").arg(index));
        if (ok && on && !s.schemaName.isEmpty())
            q.exec(QStringLiteral("ANALYZE %1").arg(from));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}
