#include "servertable.h"

#include "serverconnection.h"
#include <tabulon/tabulonerror.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstdio>

namespace Tabulon {

bool isPostgresDriver(const QString &driverName)
{
    return driverName.startsWith(QLatin1String("QPSQL"));
}

void configureServerConnection(QSqlDatabase &db, const TableName &name)
{
    db.setHostName(name.host);
    db.setPort(name.port);
    db.setUserName(name.user);
    db.setDatabaseName(name.database);
    QString options = name.connectOptions();
    // A server that does not answer must not hold the window for the
    // system's TCP timeout (minutes): libpq waits 10 s unless told otherwise.
    const bool timeoutGiven = std::any_of(name.options.cbegin(), name.options.cend(), [](const auto &option) {
        return option.first == QLatin1String("connect_timeout");
    });
    if (!timeoutGiven && qEnvironmentVariableIsEmpty("PGCONNECT_TIMEOUT"))
        options += QLatin1String(options.isEmpty() ? "connect_timeout=10" : ";connect_timeout=10");
    db.setConnectOptions(options);
    // Exact numerics arrive as the server's digits, never through a double.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

namespace {

/** libpq's cancel functions, from the libpq the driver has loaded. */
struct LibpqCancel
{
    using GetCancel = void *(*)(void *connection);
    using Cancel = int (*)(void *request, char *error, int errorSize);
    using FreeCancel = void (*)(void *request);
    GetCancel get = reinterpret_cast<GetCancel>(libpqFunction("PQgetCancel"));
    Cancel cancel = reinterpret_cast<Cancel>(libpqFunction("PQcancel"));
    FreeCancel release = reinterpret_cast<FreeCancel>(libpqFunction("PQfreeCancel"));

    bool usable() const { return get && cancel && release; }
};

} // namespace

namespace {

/** The program's name and a colon, as its own messages begin. */
const QByteArray &programPrefix()
{
    static const QByteArray prefix = [] {
        const QString name = QCoreApplication::instance()
                                 ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                 : QString();
        return name.isEmpty() ? QByteArray() : (name + QStringLiteral(": ")).toLocal8Bit();
    }();
    return prefix;
}

void printServerNotice(void *, const char *message)
{
    // One write a line, so that the notices of two threads never mix.
    QByteArray line = programPrefix() + QByteArray(message);
    if (!line.endsWith('\n'))
        line += '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

void forwardServerNotices(const QSqlDatabase &db)
{
    using NoticeProcessor = void (*)(void *arg, const char *message);
    using SetNoticeProcessor = NoticeProcessor (*)(void *connection, NoticeProcessor processor, void *arg);
    static const auto setProcessor = reinterpret_cast<SetNoticeProcessor>(libpqFunction("PQsetNoticeProcessor"));
    programPrefix(); // made once, on the thread that opens the first connection
    if (void *connection = libpqConnection(db); connection && setProcessor)
        setProcessor(connection, &printServerNotice, nullptr);
}

bool cancelRunningStatement(const QSqlDatabase &db)
{
    void *connection = libpqConnection(db);
    static const LibpqCancel libpq;
    if (!connection || !libpq.usable())
        return false;
    void *request = libpq.get(connection);
    if (!request)
        return false;
    char error[256] = {};
    const bool sent = libpq.cancel(request, error, int(sizeof error)) == 1;
    libpq.release(request);
    return sent;
}

QString ServerTable::qualifiedSqlName() const
{
    return sqlIdentifier(schema) + u'.' + sqlIdentifier(table);
}

FieldType fieldTypeFromServerType(const QString &typeName, const QString &domainName, bool autoIncrement)
{
    const QString t = typeName.toLower();
    const QString domain = domainName.toLower();
    const bool text = t == QLatin1String("text") || t == QLatin1String("varchar") || t == QLatin1String("bpchar")
                      || t == QLatin1String("name") || t == QLatin1String("char");
    if (text)
        return domain == QLatin1String("memo") ? FieldType::Memo : FieldType::String;
    if (t == QLatin1String("bytea"))
        return domain == QLatin1String("graphic") ? FieldType::Graphic : FieldType::Blob;
    if (t == QLatin1String("int2"))
        return FieldType::SmallInt;
    if (t == QLatin1String("int4"))
        return autoIncrement ? FieldType::AutoInc : FieldType::Integer;
    if (t == QLatin1String("int8"))
        return FieldType::LargeInt;
    if (t == QLatin1String("float4") || t == QLatin1String("float8"))
        return FieldType::Float;
    if (t == QLatin1String("numeric"))
        return FieldType::Bcd;
    if (t == QLatin1String("bool"))
        return FieldType::Boolean;
    if (t == QLatin1String("date"))
        return FieldType::Date;
    if (t == QLatin1String("time") || t == QLatin1String("timetz"))
        return FieldType::Time;
    if (t == QLatin1String("timestamp") || t == QLatin1String("timestamptz"))
        return FieldType::DateTime;
    // Anything else (uuid, json, interval, arrays ...) is shown as the server writes it.
    return FieldType::String;
}

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw Error(message);
}

} // namespace

ServerTable readServerTable(const QSqlDatabase &db, const TableName &name)
{
    ServerTable result;
    QSqlQuery query(db);
    query.setForwardOnly(true);

    // The server resolves the quoted name as it would in a statement (the
    // search path finds a table named without its schema); the name travels
    // as a value, never as part of the statement.
    query.prepare(QStringLiteral("SELECT c.oid::int8, n.nspname, c.relname, c.relkind::text, "
                                 "c.reltuples::float8, c.relpages::float8, pg_catalog.pg_relation_size(c.oid)::float8 "
                                 "/ pg_catalog.current_setting('block_size')::float8 "
                                 "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                 "WHERE c.oid = pg_catalog.to_regclass(?) AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"));
    query.addBindValue(name.qualifiedSqlName());
    if (!query.exec())
        fail(QStringLiteral("Cannot read table %1:\n%2").arg(name.displayName(), query.lastError().text()));
    if (!query.next())
        fail(QStringLiteral("Table %1 not found in %2")
                 .arg(name.schema.isEmpty() ? name.table : name.schema + u'.' + name.table, name.displayName()));
    const qlonglong oid = query.value(0).toLongLong();
    result.schema = query.value(1).toString();
    result.table = query.value(2).toString();
    result.relationKind = query.value(3).toString();
    // The planner's own estimate: the rows per page at the last analysis
    // times the pages the table has now.
    const double tuples = query.value(4).toDouble(), pages = query.value(5).toDouble();
    if ((result.relationKind == QLatin1String("r") || result.relationKind == QLatin1String("m")) && tuples >= 0
        && pages > 0)
        result.rowEstimate = qint64(tuples / pages * query.value(6).toDouble() + 0.5);
    query.finish();

    // Columns in table order: the type's own name, the domain declared if the
    // column's type is one, and whether the server numbers the column.
    query.prepare(QStringLiteral(
        "SELECT a.attname, "
        "       CASE WHEN t.typtype = 'd' THEN bt.typname ELSE t.typname END, "
        "       CASE WHEN t.typtype = 'd' THEN t.typname ELSE '' END, "
        "       a.attidentity <> '' OR COALESCE(pg_catalog.pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false), "
        "       pg_catalog.format_type(a.atttypid, a.atttypmod) "
        "FROM pg_catalog.pg_attribute a "
        "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
        "LEFT JOIN pg_catalog.pg_type bt ON bt.oid = t.typbasetype "
        "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
        "WHERE a.attrelid = ? AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"));
    query.addBindValue(oid);
    if (!query.exec())
        fail(QStringLiteral("Cannot read table %1:\n%2").arg(name.displayName(), query.lastError().text()));
    while (query.next()) {
        const QString column = query.value(0).toString();
        const QString type = query.value(1).toString();
        if (type == QLatin1String("money"))
            fail(QStringLiteral("Field '%1' of %2 is of type money, which is not read exactly: change its type to "
                                "numeric to show or print it.")
                     .arg(column, name.displayName()));
        result.fieldNames.append(column);
        result.fieldTypes.push_back(fieldTypeFromServerType(type, query.value(2).toString(), query.value(3).toBool()));
        result.declaredTypes.append(query.value(4).toString());
    }
    query.finish();

    query.prepare(QStringLiteral("SELECT a.attname FROM pg_catalog.pg_index i "
                                 "CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, ord) "
                                 "JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
                                 "WHERE i.indrelid = ? AND i.indisprimary ORDER BY k.ord"));
    query.addBindValue(oid);
    if (!query.exec())
        fail(QStringLiteral("Cannot read table %1:\n%2").arg(name.displayName(), query.lastError().text()));
    while (query.next())
        result.keyColumns.append(query.value(0).toString());
    return result;
}

} // namespace Tabulon
