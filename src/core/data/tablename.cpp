#include <tabulon/tablename.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace Tabulon {

namespace {

const QLatin1String kTableItem("?table=");

/** libpq's connection keywords a table's URL may set besides host, port, user and database. */
bool isConnectionOption(const QString &key)
{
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
    for (;;) {
        QString part;
        if (i < n && text.at(i) == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text.at(i) == u'"') {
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
        if (part.isEmpty())
            return false;
        parts.append(part);
        if (i == n)
            break;
        if (text.at(i) != u'.')
            return false;
        ++i;
    }
    if (parts.size() > 2)
        return false;
    schema = parts.size() == 2 ? parts.at(0) : QString();
    table = parts.constLast();
    return true;
}

/** The name written back in the form splitQualifiedName() reads. */
QString writtenName(const QString &name)
{
    if (name.contains(u'.') || name.contains(u'"'))
        return sqlIdentifier(name);
    return name;
}

TableName fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return {};
}

QString passwordRefusal()
{
    return QStringLiteral("A table's name must not hold a password. Give it in the PGPASSWORD "
                          "environment variable or in the password file (~/.pgpass).");
}

/**
 * Whether the text after a URL's "scheme:" may carry a password, read from the
 * text itself so that it holds however malformed the rest is: a "user:secret@"
 * before the query, or a password item in the query. A database name holding
 * both ':' and '@' reads as a password too; percent-encoding its '@' names it.
 */
bool mayHoldPassword(const QString &afterScheme)
{
    const qsizetype queryAt = afterScheme.indexOf(u'?');
    const QString beforeQuery = afterScheme.left(queryAt < 0 ? afterScheme.size() : queryAt).section(u'#', 0, 0);
    const qsizetype at = beforeQuery.lastIndexOf(u'@');
    if (at >= 0 && beforeQuery.left(at).contains(u':'))
        return true;
    if (queryAt < 0)
        return false;
    const QString query = afterScheme.mid(queryAt + 1);
    for (const QString &item : query.split(u'&')) {
        const QString key = QUrl::fromPercentEncoding(item.section(u'=', 0, 0).toUtf8()).trimmed().toLower();
        if (isSecretOption(key))
            return true;
    }
    return false;
}

/**
 * Why a URL does not parse, in the URL parser's words, without the part of
 * the text it quotes (the text may hold a secret).
 */
QString urlProblem(const QUrl &url)
{
    QString reason = url.errorString().section(u';', 0, 0).trimmed();
    static const QRegularExpression quotedCharacter(QStringLiteral("\\s*\\(character '.*' not permitted\\)"));
    reason.remove(quotedCharacter);
    return reason.isEmpty() ? QStringLiteral("it does not parse") : reason;
}

/** The refusal of a NUL character (%00), which would cut the name short where it is passed on. */
QString nulRefusal(const QString &what)
{
    return what + QStringLiteral(" cannot hold a NUL character (%00).");
}

TableName parsePostgres(const QString &text, QString *error)
{
    // The refusal of a password comes before anything that could quote the text.
    if (mayHoldPassword(text.section(u':', 1)))
        return fail(error, passwordRefusal());
    const QUrl url(text, QUrl::TolerantMode); // blanks and quotes as typed on a command line
    if (!url.isValid())
        return fail(error, QStringLiteral("The server's address is not a valid URL: %1. Write "
                                          "postgresql://user@host:port/database?table=schema.table.")
                               .arg(urlProblem(url)));
    if (url.userInfo(QUrl::FullyEncoded).contains(u':'))
        return fail(error, passwordRefusal());
    if (!url.fragment().isEmpty())
        return fail(error, QStringLiteral("A server's table name has no fragment (#...)."));

    TableName name;
    name.engine = TableName::Engine::PostgreSQL;
    name.host = url.host(QUrl::FullyDecoded);
    name.port = url.port(-1);
    name.user = url.userName(QUrl::FullyDecoded);
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.contains(u'/'))
        return fail(error, QStringLiteral("The server's URL names more than a database: /%1").arg(path));
    name.database = path;

    if (name.host.contains(QChar::Null) || name.user.contains(QChar::Null) || name.database.contains(QChar::Null))
        return fail(error, nulRefusal(QStringLiteral("A server's host, user or database")));

    QString tableText;
    bool haveTable = false;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (isSecretOption(key))
            return fail(error, passwordRefusal());
        if (key.isEmpty())
            return fail(error, QStringLiteral("An option in the server's URL has no name: write name=value "
                                              "between the '&'s, with no '&' left over."));
        if (key.contains(QChar::Null) || value.contains(QChar::Null))
            return fail(error, nulRefusal(key == QLatin1String("table") ? QStringLiteral("A table's name")
                                                                        : QStringLiteral("A connection option")));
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

QString sqlIdentifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(u'"', QLatin1String("\"\""));
    return u'"' + escaped + u'"';
}

TableName parseTableName(const QString &text, QString *error)
{
    if (error)
        error->clear();
    if (text.trimmed().isEmpty())
        return fail(error, QStringLiteral("No table named."));

    // A URL's scheme, blanks before it skipped: a server's name typed with a
    // blank or a misspelt scheme is still read as a URL, never as a file's
    // name that a message would quote with its password.
    static const QRegularExpression schemePattern(QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9+.-]+):(//)?"));
    if (const QRegularExpressionMatch m = schemePattern.match(text); m.hasMatch()) {
        const QString scheme = m.captured(1).toLower();
        if (scheme == QLatin1String("postgresql") || scheme == QLatin1String("postgres"))
            return parsePostgres(text.trimmed(), error);
        if (!m.captured(2).isEmpty()) {
            if (mayHoldPassword(text.mid(m.capturedEnd(1) + 1)))
                return fail(error, passwordRefusal());
            return fail(error, QStringLiteral("Not a table's name: a URL names a server's table only as "
                                              "postgresql://... or postgres://..., not %1://.")
                                   .arg(m.captured(1)));
        }
    }

    TableName name;
    name.engine = TableName::Engine::SQLite;
    // Any file may name a table in it: a SQLite file need not end in ".db".
    const int item = int(text.indexOf(kTableItem, 0, Qt::CaseInsensitive));
    if (item > 0) {
        name.filePath = text.left(item);
        name.table = text.mid(item + kTableItem.size());
        name.explicitTable = true;
        if (name.table.isEmpty())
            return fail(error, QStringLiteral("No table named after ?table= in %1").arg(text));
        if (name.table.contains(QChar::Null))
            return fail(error, nulRefusal(QStringLiteral("A table's name")));
    } else {
        name.filePath = text;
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
    item.replace(u'%', QLatin1String("%25")).replace(u'&', QLatin1String("%26")).replace(u'#', QLatin1String("%23"));
    return shown + QStringLiteral("table=") + item;
}

QString TableName::connectOptions() const
{
    QStringList parts;
    for (const auto &[key, value] : options) {
        QString v = value;
        v.replace(u'\\', QLatin1String("\\\\"));
        v.replace(u'\'', QLatin1String("\\'"));
        parts.append(key + QStringLiteral("='") + v + u'\'');
    }
    return parts.join(u';');
}

QString TableName::qualifiedSqlName() const
{
    if (schema.isEmpty())
        return sqlIdentifier(table);
    return sqlIdentifier(schema) + u'.' + sqlIdentifier(table);
}

} // namespace Tabulon
