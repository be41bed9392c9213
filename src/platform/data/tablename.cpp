/*
 * Turns the text that names a table into a TableName and back. parseTableName() chooses the engine
 * by scheme: a postgresql or postgres URL goes to parsePostgres(), other text is taken as a file
 * path with an optional ?table= part. Both end in fail() on bad input, which hands back a default
 * TableName and a message. displayName() writes a PostgreSQL name so that the parser reads it
 * back, while connectOptions() and qualifiedSqlName() give the same fields in the forms the driver
 * and SQL need.
 */
#include "tablename.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Shared by parseTableName(), which finds it in any letter case, and displayName(), which writes
// it, so that both agree on the separator.
const QLatin1String kTableItem("?table=");

/** libpq's connection keywords a table's URL may set besides host, port, user and database. */
bool isConnectionOption(const QString &key)
{
    // Keys are compared exactly, so SSLMODE in capitals is not on the list and parsePostgres()
    // refuses it as unknown.
    static const QStringList allowed{
        QStringLiteral("application_name"),
        QStringLiteral("fallback_application_name"),
        QStringLiteral("connect_timeout"),
        QStringLiteral("options"),
        QStringLiteral("keepalives"),
        QStringLiteral("keepalives_idle"),
        QStringLiteral("keepalives_interval"),
        QStringLiteral("keepalives_count"),
        QStringLiteral("tcp_user_timeout"),
        QStringLiteral("sslmode"),
        QStringLiteral("sslcert"),
        QStringLiteral("sslkey"),
        QStringLiteral("sslrootcert"),
        QStringLiteral("sslcrl"),
        QStringLiteral("sslcrldir"),
        QStringLiteral("sslsni"),
        QStringLiteral("sslcompression"),
        QStringLiteral("ssl_min_protocol_version"),
        QStringLiteral("ssl_max_protocol_version"),
        QStringLiteral("requirepeer"),
        QStringLiteral("gssencmode"),
        QStringLiteral("krbsrvname"),
        QStringLiteral("gsslib"),
        QStringLiteral("channel_binding"),
        QStringLiteral("target_session_attrs"),
        QStringLiteral("passfile"),
        QStringLiteral("service"),
    };
    return allowed.contains(key);
}

/** A secret that must not be written in a table's name. */
bool isSecretOption(const QString &key)
{
    // parsePostgres() asks this before it looks at the other keys, so a password gets its own
    // message and not the one for unknown options.
    return key == QLatin1String("password") || key == QLatin1String("sslpassword");
}

/**
 * Splits "schema.table" into its parts; a part in double quotes may hold dots,
 * with "" for a quote. Returns false on a malformed name.
 */
bool splitQualifiedName(const QString &text, QString &schema, QString &table)
{
    QStringList parts;
    int i = 0;
    const int n = int(text.size());
    // Each pass reads one part, then ends with the text or steps over one dot. The text
    // public."a.b" gives the parts public and a.b.
    for (;;) {
        QString part;
        if (i < n && text.at(i) == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text.at(i) == u'"') {
                    // Two quotes in a row stand for one in the name and do not close it: "a""b"
                    // reads as a"b.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        part += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                part += text.at(i++);
            }
            if (!closed)
                return false;
        } else {
            while (i < n && text.at(i) != u'.') {
                if (text.at(i) == u'"')
                    return false; // a quote inside an unquoted name
                part += text.at(i++);
            }
        }
        // Catches an empty text, a leading dot, two dots in a row and a trailing dot: after "a."
        // the loop comes round once more with i == n and reads nothing.
        if (part.isEmpty())
            return false;
        parts.append(part);
        if (i == n)
            break;
        // Only a quoted part can stop at another character, as in "a"b; an unquoted one runs up to
        // a dot or the end.
        if (text.at(i) != u'.')
            return false;
        ++i;
    }
    // The outputs are set only after this check, so a refused name such as a.b.c leaves the
    // caller's strings as they were.
    if (parts.size() > 2)
        return false;
    schema = parts.size() == 2 ? parts.at(0) : QString();
    table = parts.constLast();
    return true;
}

/** The name written back in the form splitQualifiedName() reads. */
QString writtenName(const QString &name)
{
    // Only dots and quotes have a meaning to splitQualifiedName(), so a name with blanks can stay
    // bare.
    if (name.contains(u'.') || name.contains(u'"'))
        return sqlIdentifier(name);
    return name;
}

// Lets a parser report and return in one statement. The caller may pass null when it does not want
// the message.
TableName fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return {};
}

TableName parsePostgres(const QString &text, QString *error)
{
    const QUrl url(text, QUrl::TolerantMode); // blanks and quotes as typed on a command line
    // The text may hold a password: no message quotes it.
    if (!url.isValid())
        return fail(error, QStringLiteral("The server's address is not a valid URL: %1").arg(url.errorString()));
    // The encoded form keeps a colon that belongs to the user name as %3A, so a plain one here can
    // only be the separator before a password.
    if (url.userInfo(QUrl::FullyEncoded).contains(u':'))
        return fail(error, QStringLiteral("A table's name must not hold a password. Give it in the PGPASSWORD "
                                          "environment variable or in the password file (~/.pgpass)."));
    if (!url.fragment().isEmpty())
        return fail(error, QStringLiteral("A server's table name has no fragment (#...)."));

    TableName name;
    name.engine = TableName::Engine::PostgreSQL;
    name.host = url.host(QUrl::FullyDecoded);
    // -1 stands for a URL without a port; displayName() writes a port only when it is above 0.
    name.port = url.port(-1);
    name.user = url.userName(QUrl::FullyDecoded);
    QString path = url.path(QUrl::FullyDecoded);
    // The first slash belongs to the URL and not to the database: /sales gives sales. Another
    // slash after it is an error.
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.contains(u'/'))
        return fail(error, QStringLiteral("The server's URL names more than a database: /%1").arg(path));
    name.database = path;

    QString tableText;
    bool haveTable = false;
    const QUrlQuery query(url);
    // Items are taken in the order written and replace what the URL's own host, port, user and
    // path gave. A repeated key such as host lets the last one stand; only table refuses a second
    // mention.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (isSecretOption(key))
            return fail(error, QStringLiteral("A table's name must not hold a password. Give it in the PGPASSWORD "
                                              "environment variable or in the password file (~/.pgpass)."));
        if (key == QLatin1String("table")) {
            if (haveTable)
                return fail(error, QStringLiteral("The server's URL names more than one table."));
            tableText = value;
            haveTable = true;
        } else if (key == QLatin1String("host") || key == QLatin1String("hostaddr")) {
            name.host = value;
        } else if (key == QLatin1String("port")) {
            bool ok = false;
            const int port = value.toInt(&ok);
            // toInt() also accepts numbers no port can have, so the range is checked too: 0 and
            // 65536 are refused, 65535 passes.
            if (!ok || port <= 0 || port > 65535)
                return fail(error, QStringLiteral("The server's port is not a number: %1").arg(value));
            name.port = port;
        } else if (key == QLatin1String("user")) {
            name.user = value;
        } else if (key == QLatin1String("dbname")) {
            name.database = value;
        } else if (isConnectionOption(key)) {
            // The driver joins its options with ';': a value holding one would
            // split into options of its own.
            if (value.contains(u';'))
                return fail(error, QStringLiteral("The connection option %1 must not hold a semicolon.").arg(key));
            name.options.append({key, value});
        } else {
            // An unknown key is an error, so a mistyped sslmode does not quietly leave the
            // connection without it.
            return fail(error, QStringLiteral("Unknown connection option in the server's URL: %1").arg(key));
        }
    }
    if (!haveTable || tableText.isEmpty())
        return fail(error, QStringLiteral("The server's URL names no table: add ?table=schema.table"));
    if (!splitQualifiedName(tableText, name.schema, name.table))
        return fail(error, QStringLiteral("Not a table's name: %1 (write schema.table; a name holding a dot "
                                          "or a quote goes in double quotes)")
                               .arg(tableText));
    return name;
}

} // namespace

// Doubling the quotes inside keeps them from ending the identifier: a"b becomes "a""b".
// writtenName() uses the same form, which splitQualifiedName() undoes.
QString sqlIdentifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(u'"', QLatin1String("\"\""));
    return u'"' + escaped + u'"';
}

// The error text is cleared on entry and filled by each failure, so a caller that passed one can
// tell success by its being empty.
TableName parseTableName(const QString &text, QString *error)
{
    if (error)
        error->clear();
    if (text.trimmed().isEmpty())
        return fail(error, QStringLiteral("No table named."));

    const int colon = int(text.indexOf(u':'));
    // A colon at index 1 is a Windows drive letter, as in C:\data.db, and not a scheme.
    if (colon > 1) {
        const QString scheme = text.left(colon).toLower();
        if (scheme == QLatin1String("postgresql") || scheme == QLatin1String("postgres"))
            return parsePostgres(text, error);
    }

    TableName name;
    name.engine = TableName::Engine::SQLite;
    // Any file may name a table in it: a SQLite file need not end in ".db".
    const int item = int(text.indexOf(kTableItem, 0, Qt::CaseInsensitive));
    // A file must stand before the marker; at position 0 the whole text is taken as a path.
    if (item > 0) {
        name.filePath = text.left(item);
        name.table = text.mid(item + kTableItem.size());
        // Remembered so that displayName() repeats the table only when the text named it.
        name.explicitTable = true;
        if (name.table.isEmpty())
            return fail(error, QStringLiteral("No table named after ?table= in %1").arg(text));
    } else {
        name.filePath = text;
        // Without a marker the file's name is the table's: dir/orders.db gives orders. A file
        // called just ".db" leaves nothing and is refused.
        name.table = QFileInfo(text).fileName();
        if (name.table.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
            name.table.chop(3);
        if (name.table.isEmpty())
            return fail(error, QStringLiteral("Not a table's file: %1").arg(text));
    }
    return name;
}

QString TableName::displayName() const
{
    switch (engine) {
    case Engine::None: return {};
    case Engine::SQLite:
        return explicitTable ? QDir::toNativeSeparators(filePath) + kTableItem + table
                             : QDir::toNativeSeparators(filePath);
    case Engine::PostgreSQL: break;
    }
    auto encoded = [](const QString &part) { return QString::fromLatin1(QUrl::toPercentEncoding(part)); };
    QString shown = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        shown += encoded(user) + u'@';
    // libpq takes a host that starts with a slash as a socket directory. It cannot stand before
    // the path in a URL, so it is written as the host= item, which parsePostgres() reads.
    const bool socketHost = host.startsWith(u'/');
    if (!host.isEmpty() && !socketHost)
        shown += host.contains(u':') ? u'[' + host + u']' : encoded(host);
    if (port > 0)
        shown += u':' + QString::number(port);
    shown += u'/' + encoded(database) + u'?';
    if (socketHost)
        shown += QStringLiteral("host=") + QString::fromLatin1(QUrl::toPercentEncoding(host, "/")) + u'&';
    const QString written = schema.isEmpty() ? writtenName(table) : writtenName(schema) + u'.' + writtenName(table);
    // Written so that parseTableName() reads it back: only what ends a query item is encoded.
    QString item = written;
    // The percent sign goes first; later it would encode the others again, turning & into %2526 in
    // place of %26.
    item.replace(u'%', QLatin1String("%25")).replace(u'&', QLatin1String("%26")).replace(u'#', QLatin1String("%23"));
    return shown + QStringLiteral("table=") + item;
}

QString TableName::connectOptions() const
{
    QStringList parts;
    for (const auto &[key, value] : options) {
        QString v = value;
        // Backslashes are doubled before quotes are escaped, or the backslash added for a quote
        // would be doubled too. The value it's is written 'it\'s'.
        v.replace(u'\\', QLatin1String("\\\\"));
        v.replace(u'\'', QLatin1String("\\'"));
        parts.append(key + QStringLiteral("='") + v + u'\'');
    }
    // Joining with ';' relies on parsePostgres() having refused values that hold one.
    return parts.join(u';');
}

QString TableName::qualifiedSqlName() const
{
    if (schema.isEmpty())
        return sqlIdentifier(table);
    // Each part is quoted by itself; quoting the joined text would make the dot part of a single
    // name.
    return sqlIdentifier(schema) + u'.' + sqlIdentifier(table);
}
