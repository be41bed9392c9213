#pragma once

#include <tabulon/tabulon_export.h>

#include <QList>
#include <QPair>
#include <QString>

namespace Tabulon {

/**
 * Where a table lives, as both programs name it on their command lines:
 *
 * \verbatim
 *   fish.db                          the table "fish" in the SQLite file fish.db
 *   data/stock.db?table=Parts List   the table "Parts List" in the SQLite file data/stock.db
 *   postgresql://ann@db.example:5432/shop?table=sales.orders
 *                                    the table "orders" of the schema "sales" on a
 *                                    PostgreSQL server (libpq's URL form)
 *
 *   shop.sqlite?table=orders         the table "orders" in the SQLite file shop.sqlite
 * \endverbatim
 *
 * A SQLite file names its table after the file (less a ".db" suffix) unless
 * "?table=NAME" follows the file's name; the rest of the text after the first
 * "?table=" is the table's name as it stands. A file named without a table
 * that holds no table of the file's name but exactly one other opens that one
 * (a file handed over by the desktop's "Open with").
 *
 * On a server the table is "schema.table" or "table" (the server's search path
 * finds it); either part may be written in double quotes, with "" for a quote
 * inside, to hold a dot; names are taken as written, case included. Missing
 * parts of the URL (host, port, user, database) come from libpq's PG*
 * environment variables and defaults. Other query items are libpq connection
 * options (sslmode, connect_timeout, application_name, ...).
 *
 * A password is never part of a table's name: it comes from PGPASSWORD or
 * libpq's password file. A URL that carries one is refused, so that it cannot
 * reach a title bar, a message, a log or a stored setting.
 */
struct TABULON_EXPORT TableName
{
    /** Where the table lives: nowhere (an invalid name), a SQLite file or a PostgreSQL server. */
    enum class Engine { None, SQLite, PostgreSQL };

    /** The engine; None for a name that could not be read. */
    Engine engine = Engine::None;

    /** SQLite: the database file, as given. */
    QString filePath;
    /** SQLite: true when the table was named with "?table=". */
    bool explicitTable = false;

    /** PostgreSQL: the table's schema; empty when the search path finds the table. */
    QString schema;
    /** The table's own name, unquoted. */
    QString table;

    /** PostgreSQL: the host; empty for libpq's default (an empty part of the connection is left to libpq). */
    QString host;
    /** PostgreSQL: the port; -1 for libpq's default. */
    int port = -1;
    /** PostgreSQL: the user; empty for libpq's default. */
    QString user;
    /** PostgreSQL: the database; empty for libpq's default. */
    QString database;
    /** PostgreSQL: other libpq options, in the order given. */
    QList<QPair<QString, QString>> options;

    /** True when the name has an engine and a table. */
    bool isValid() const { return engine != Engine::None && !table.isEmpty(); }
    /** True for a table of a SQLite file. */
    bool isSqlite() const { return engine == Engine::SQLite; }
    /** True for a table on a PostgreSQL server. */
    bool isPostgres() const { return engine == Engine::PostgreSQL; }

    /**
     * The name for title bars and messages: the file (and table) for SQLite,
     * the URL without options for a server. Holds no password, as none is kept.
     */
    QString displayName() const;

    /** PostgreSQL: the options for QSqlDatabase::setConnectOptions ("key='value';..."). */
    QString connectOptions() const;

    /** PostgreSQL: schema and table, each quoted as an SQL identifier ("s"."t" or "t"). */
    QString qualifiedSqlName() const;

    /** True when every part is equal. */
    bool operator==(const TableName &other) const = default;
};

/**
 * Reads a table's name in one of the forms above. On a malformed name (a
 * password in the URL, an unknown option, no table) the result is invalid
 * and error, when given, says why.
 */
TABULON_EXPORT TableName parseTableName(const QString &text, QString *error = nullptr);

/** Quotes a name as a standard SQL identifier: in double quotes, inner quotes doubled. */
TABULON_EXPORT QString sqlIdentifier(const QString &name);

} // namespace Tabulon
