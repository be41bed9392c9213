#pragma once

#include <tabulon/fieldtype.h>
#include <tabulon/tablename.h>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

namespace Tabulon {

/** Whether a QtSql driver name is PostgreSQL's. */
bool isPostgresDriver(const QString &driverName);

/**
 * Sets a QPSQL connection up for a table's server: host, port, user, database
 * and options; what is left empty libpq takes from the PG* variables. No
 * password is ever set here: libpq reads PGPASSWORD or its password file.
 */
void configureServerConnection(QSqlDatabase &db, const TableName &name);

/**
 * Asks the server to cancel the statement an open QPSQL connection is running,
 * by libpq's own cancel request (a few bytes to the server, no new session).
 * Safe on the connection's own thread between two reads. False when it could
 * not be sent (another driver, no libpq loaded): the caller falls back to
 * pg_cancel_backend.
 */
bool cancelRunningStatement(const QSqlDatabase &db);

/**
 * Sends the server's notices on an open QPSQL connection (libpq's
 * "WARNING:  ..." and "NOTICE:  ..." lines) to standard error as the
 * program's own messages go, after the program's name ("tabulon-report:
 * WARNING:  ..."), one whole line at a time. Does nothing for another driver.
 */
void forwardServerNotices(const QSqlDatabase &db);

/** A table on a server as its catalogue describes it. */
struct ServerTable
{
    QString schema; // the schema the table was found in
    QString table;
    QString relationKind; // pg_class.relkind: "r" table, "v" view, ...
    QStringList fieldNames;
    std::vector<FieldType> fieldTypes;
    QStringList declaredTypes; // as the server writes each column's type: "numeric(14,2)", "bigint"
    QStringList keyColumns;    // the primary key's columns in key order; empty: none
    qint64 rowEstimate = -1;   // rows by the server's statistics, not counted; -1: none (a view, never analysed)

    /** schema.table, each part quoted. */
    QString qualifiedSqlName() const;
};

/**
 * Reads a table's columns, types and primary key from the server's catalogue
 * over an open connection. Throws Error when the table is not there or
 * has a column no field type can hold exactly (money).
 */
ServerTable readServerTable(const QSqlDatabase &db, const TableName &name);

/**
 * The field type of a server column: the type's own name from the catalogue
 * (pg_type.typname: "int4", "numeric", "bytea" ...), the domain it was declared
 * with if any ("memo" and "graphic" are known), and whether the server gives
 * the value (an identity or a sequence default).
 */
FieldType fieldTypeFromServerType(const QString &typeName, const QString &domainName, bool autoIncrement);

} // namespace Tabulon
