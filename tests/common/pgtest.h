#pragma once

// The tests' PostgreSQL server (scripts/pgserver.sh, started by scripts/test.sh)
// as seen from a QtTest program: whether one is configured, and a fresh
// database on it for this program, dropped when the program ends.
//
// The server is named by TABULON_TEST_PG, a URL postgresql://user@host:port/db;
// the password comes from libpq's password file (PGPASSFILE), never from here.
// Without a server the tests that need one skip and say why; under CI (CI=true)
// they fail instead.
//
// One table of cases over both back ends:
//
//     class tst_X : public QObject {
//         pgtest::Database m_pg;
//         void reads_data() {
//             QTest::addColumn<QString>("backend");
//             QTest::newRow("sqlite") << u"sqlite"_qs;
//             QTest::newRow("postgresql") << u"postgresql"_qs;
//         }
//         void reads() {
//             QFETCH(QString, backend);
//             if (backend == u"postgresql"_qs)
//                 PGTEST_REQUIRE(m_pg);   // skips (or fails) this row only
//             ...m_pg.connection()...
//         }
//     };

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariant>

#include <utility>

namespace pgtest {

/** True under CI, where a missing test server fails the tests instead of skipping them. */
inline bool required()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

/** A name quoted for SQL as it stands: blanks, dots, case and double quotes kept. */
inline QString ident(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

/** A schema and a table, each quoted. */
inline QString ident(const QString &schema, const QString &table)
{
    return ident(schema) + QLatin1Char('.') + ident(table);
}

/**
 * A database of its own on the test server for one test program: created on
 * the first ready(), dropped (with whatever sessions are left on it) by the
 * destructor. Connections made by connection() are closed and removed first.
 */
class Database
{
public:
    /** tag tells apart two databases of one program. */
    explicit Database(const QString &tag = {})
        : m_tag(tag)
    {
    }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    ~Database()
    {
        for (const QString &name : std::as_const(m_connections)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        if (!m_adminName.isEmpty()) {
            {
                QSqlDatabase admin = QSqlDatabase::database(m_adminName, false);
                if (m_created && admin.isOpen()) {
                    QSqlQuery drop(admin);
                    if (!drop.exec(QLatin1String("DROP DATABASE IF EXISTS ") + ident(m_name)
                                   + QLatin1String(" WITH (FORCE)")))
                        qWarning("pgtest: could not drop %s: %s", qPrintable(m_name),
                                 qPrintable(drop.lastError().text()));
                }
                admin.close();
            }
            QSqlDatabase::removeDatabase(m_adminName);
        }
    }

    /** Whether the server is there and the database made; sets it up on the first call. */
    bool ready()
    {
        if (!m_tried) {
            m_tried = true;
            m_ready = setUp();
        }
        return m_ready;
    }

    /** Why ready() is false. */
    QString reason() const { return m_reason; }

    /** The fresh database's name. */
    QString name() const { return m_name; }

    /** The server's URL naming the fresh database (no password in it). */
    QUrl url() const
    {
        QUrl url = m_server;
        url.setPath(QLatin1Char('/') + m_name);
        return url;
    }

    /**
     * A new connection by Qt's QPSQL driver to the fresh database, under a
     * connection name of its own; check isOpen() and lastError().
     */
    QSqlDatabase connection()
    {
        const QString name = QStringLiteral("pgtest-%1-%2").arg(m_name).arg(m_connections.size());
        m_connections.append(name);
        QSqlDatabase db = makeConnection(name, m_name);
        db.open();
        return db;
    }

private:
    QSqlDatabase makeConnection(const QString &connectionName, const QString &database) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(m_server.host());
        if (m_server.port() > 0)
            db.setPort(m_server.port());
        db.setUserName(m_server.userName());
        db.setDatabaseName(database);
        return db;
    }

    bool setUp()
    {
        const QString server = qEnvironmentVariable("TABULON_TEST_PG");
        if (server.isEmpty()) {
            m_reason = QStringLiteral("no PostgreSQL test server: TABULON_TEST_PG is not set "
                                      "(scripts/test.sh starts one; see the README)");
            return false;
        }
        m_server = QUrl(server);
        if (!m_server.isValid() || m_server.host().isEmpty()) {
            m_reason = QStringLiteral("TABULON_TEST_PG is not a server's URL: ") + server;
            return false;
        }
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
            m_reason = QStringLiteral("Qt's PostgreSQL driver QPSQL is not installed (Debian package libqt6sql6-psql)");
            return false;
        }

        QString base = QCoreApplication::applicationName().toLower();
        if (!m_tag.isEmpty())
            base += QLatin1Char('_') + m_tag.toLower();
        for (QChar &c : base) {
            if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
                c = u'_';
        }
        m_name = QStringLiteral("t_%1_%2").arg(base.left(40)).arg(QCoreApplication::applicationPid());

        m_adminName = QStringLiteral("pgtest-admin-") + m_name;
        QSqlDatabase admin = makeConnection(m_adminName, m_server.path().mid(1));
        if (!admin.open()) {
            m_reason = QStringLiteral("cannot reach the PostgreSQL test server at %1: %2")
                           .arg(server, admin.lastError().text());
            return false;
        }
        QSqlQuery query(admin);
        query.prepare(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"));
        query.addBindValue(m_name);
        const bool left = query.exec() && query.next() && query.value(0).toInt() > 0;
        // A database left by an earlier program of the same pid goes first.
        if ((left && !query.exec(QLatin1String("DROP DATABASE ") + ident(m_name) + QLatin1String(" WITH (FORCE)")))
            || !query.exec(QLatin1String("CREATE DATABASE ") + ident(m_name))) {
            m_reason = QStringLiteral("cannot create the test database %1: %2").arg(m_name, query.lastError().text());
            return false;
        }
        m_created = true;
        return true;
    }

    QString m_tag;
    QUrl m_server;
    QString m_name;
    QString m_adminName;
    QStringList m_connections;
    QString m_reason;
    bool m_tried = false;
    bool m_ready = false;
    bool m_created = false;
};

/**
 * Runs the statements in order on the connection; a statement holding "?"
 * is prepared and takes the bound values. Stops at the first failure, which it
 * prints with the statement.
 */
inline bool execAll(const QSqlDatabase &db, const QStringList &statements, const QVariantList &binds = {})
{
    for (const QString &s : statements) {
        QSqlQuery q(db);
        bool ok;
        if (s.contains(u'?')) {
            q.prepare(s);
            for (const QVariant &v : binds)
                q.addBindValue(v);
            ok = q.exec();
        } else {
            ok = q.exec(s);
        }
        if (!ok) {
            qWarning("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
            return false;
        }
    }
    return true;
}

} // namespace pgtest

/** Skips the current test (or data row) when there is no test server, saying why; fails under CI. */
#define PGTEST_REQUIRE(pg)                                                                                     \
    do {                                                                                                       \
        if (!(pg).ready()) {                                                                                   \
            if (pgtest::required())                                                                            \
                QFAIL(qPrintable(QStringLiteral("the PostgreSQL tests must run under CI: ") + (pg).reason())); \
            QSKIP(qPrintable((pg).reason()));                                                                  \
        }                                                                                                      \
    } while (false)
