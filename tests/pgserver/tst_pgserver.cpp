/*
 * Runs Qt Test cases against the pgtest fixture: how a session authenticates, how long a fixture's
 * database exists, and whether quoted identifiers reach the catalogue unchanged. The cases share
 * one fixture member, and each passes PGTEST_REQUIRE before it asks that fixture for a connection
 * or URL. The round-trip case runs once for each data row in the same database, so it ends by
 * dropping what it created.
 */
#include "pgtest.h"

#include <QSqlDriver>
#include <QSqlRecord>
#include <QTest>

// The tests' own PostgreSQL server, reached through the test fixture: Qt's
// driver talks to it, the password on the loopback port is checked, each
// program gets a database of its own, and names that need quoting survive a
// round trip.
class tst_PgServer : public QObject
{
    Q_OBJECT
private slots:
    void connectsByQtsDriverWithThePasswordFile();
    void aWrongPasswordIsRefused();
    void eachFixtureHasItsOwnDatabaseDroppedAfterwards();
    void namesThatNeedQuotingRoundTrip_data();
    void namesThatNeedQuotingRoundTrip();

private:
    pgtest::Database m_pg;
};

void tst_PgServer::connectsByQtsDriverWithThePasswordFile()
{
    PGTEST_REQUIRE(m_pg);
    QSqlDatabase db = m_pg.connection();
    QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    QCOMPARE(db.driverName(), QStringLiteral("QPSQL"));
    QVERIFY(db.driver()->hasFeature(QSqlDriver::Transactions));
    QSqlQuery query(db);
    // inet_server_addr() is NULL on a Unix socket, so the address also tells which kind of
    // connection was made. Casting an inet to text keeps the mask, hence the /32 in the comparison
    // below.
    QVERIFY2(query.exec(QStringLiteral("SELECT current_database(), inet_server_addr()::text, "
                                       "current_setting('server_version_num')::int")),
             qPrintable(query.lastError().text()));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), m_pg.name());
    // Over the loopback port, where the server asks for the password: the
    // password file did its work.
    QCOMPARE(query.value(1).toString(), QStringLiteral("127.0.0.1/32"));
    // The number is the major version times 10000 plus the minor one: 150004 / 10000 gives 15, so
    // any minor release of 15 passes.
    QCOMPARE(query.value(2).toInt() / 10000, 15);
}

void tst_PgServer::aWrongPasswordIsRefused()
{
    PGTEST_REQUIRE(m_pg);
    const QUrl url = m_pg.url();
    const QString name = QStringLiteral("wrong password");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        db.setPort(url.port());
        db.setUserName(url.userName());
        db.setDatabaseName(m_pg.name());
        // libpq turns to the password file only when no password is given, so this one is what the
        // server gets to check.
        db.setPassword(QStringLiteral("not the password"));
        QVERIFY(!db.open());
        // open() fails for an unreachable server too; the text pins the failure to the password.
        QVERIFY2(db.lastError().text().contains(QStringLiteral("password authentication failed")),
                 qPrintable(db.lastError().text()));
    }
    // The block above has destroyed db by now: Qt warns when a connection is removed while a
    // QSqlDatabase still refers to it.
    QSqlDatabase::removeDatabase(name);
}

void tst_PgServer::eachFixtureHasItsOwnDatabaseDroppedAfterwards()
{
    PGTEST_REQUIRE(m_pg);
    QSqlDatabase db = m_pg.connection();
    QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    // pg_database is shared by the whole server, so a session in one database sees the others. A
    // failed query also yields false, which is why the name is first seen to exist, and m_pg's own
    // is looked up again after the drop.
    auto exists = [&db](const QString &name) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"));
        query.addBindValue(name);
        return query.exec() && query.next() && query.value(0).toInt() == 1;
    };
    QString other;
    {
        pgtest::Database second(QStringLiteral("second"));
        QVERIFY2(second.ready(), qPrintable(second.reason()));
        other = second.name();
        QVERIFY(other != m_pg.name());
        QVERIFY(exists(other));
        // A session still open on it does not keep it from being dropped.
        QSqlDatabase left = second.connection();
        QVERIFY2(left.isOpen(), qPrintable(left.lastError().text()));
    }
    QVERIFY(!exists(other));
    QVERIFY(exists(m_pg.name()));
}

void tst_PgServer::namesThatNeedQuotingRoundTrip_data()
{
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    const QString pub = QStringLiteral("public");
    QTest::newRow("plain") << pub << QStringLiteral("fish") << QStringLiteral("name");
    // Unquoted, PostgreSQL would fold the capitals to lower case and end the name at the blank.
    QTest::newRow("mixed case and blanks") << pub << QStringLiteral("Fish Table") << QStringLiteral("Common Name");
    QTest::newRow("double quotes") << pub << QStringLiteral("say \"cheese\"") << QStringLiteral("a \"quoted\" one");
    // Unquoted, fish.v2 would mean table v2 in schema fish.
    QTest::newRow("dots") << pub << QStringLiteral("fish.v2") << QStringLiteral("Length.cm");
    QTest::newRow("another schema") << QStringLiteral("Other Schema") << QStringLiteral("Fish")
                                    << QStringLiteral("Species No");
    QTest::newRow("statement in a name") << pub << QStringLiteral("x\"; DROP TABLE fish; --")
                                         << QStringLiteral("y'); --");
}

void tst_PgServer::namesThatNeedQuotingRoundTrip()
{
    QFETCH(QString, schema);
    QFETCH(QString, table);
    QFETCH(QString, column);
    PGTEST_REQUIRE(m_pg);
    QSqlDatabase db = m_pg.connection();
    QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    QSqlQuery query(db);
    // Runs on the shared query, so each call discards the previous result and a SELECT's rows are
    // read from query afterwards. The query is active only if the statement succeeded.
    auto exec = [&query](const QString &sql) {
        if (!query.exec(sql))
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return query.isActive();
    };
    const QString name = pgtest::ident(schema, table);
    if (schema != QLatin1String("public"))
        QVERIFY(exec(QStringLiteral("CREATE SCHEMA ") + pgtest::ident(schema)));
    // The two-argument arg() fills both places in one pass, so a percent sign and digit inside a
    // name would not be taken for a placeholder.
    QVERIFY(exec(QStringLiteral("CREATE TABLE %1 (id integer PRIMARY KEY, %2 text)").arg(name, pgtest::ident(column))));

    const QStringList values = {QStringLiteral("Ångström's \"fish\""), QString()};
    QVERIFY(query.prepare(QStringLiteral("INSERT INTO %1 (id, %2) VALUES (?, ?)").arg(name, pgtest::ident(column))));
    for (int i = 0; i < values.size(); ++i) {
        // Positional binding starts over after each exec, so the statement prepared once inserts
        // (1, text) and then (2, NULL).
        query.addBindValue(i + 1);
        // A variant with the string type but no value is bound as SQL NULL, which is distinct from
        // an empty text.
        query.addBindValue(values[i].isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(values[i]));
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    }

    QVERIFY(exec(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(name)));
    QCOMPARE(query.record().count(), 2);
    QCOMPARE(query.record().fieldName(1), column);
    QStringList read;
    while (query.next())
        read.append(query.value(1).toString());
    QCOMPARE(read.size(), values.size());
    QCOMPARE(read[0], values[0]);
    // NULL comes back as a null QString; isEmpty() would not tell it from an empty text.
    QVERIFY(read[1].isNull());

    // The catalogue holds the names as they were given.
    query.prepare(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                 "WHERE table_schema = ? AND table_name = ? ORDER BY ordinal_position"));
    // Here the names are compared as data, so they are bound raw and not passed through ident().
    query.addBindValue(schema);
    query.addBindValue(table);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    QStringList columns;
    while (query.next())
        columns.append(query.value(0).toString());
    QCOMPARE(columns, (QStringList{QStringLiteral("id"), column}));

    // The table goes first, since DROP SCHEMA without CASCADE refuses a schema that still holds
    // objects.
    QVERIFY(exec(QStringLiteral("DROP TABLE ") + name));
    if (schema != QLatin1String("public"))
        QVERIFY(exec(QStringLiteral("DROP SCHEMA ") + pgtest::ident(schema)));
}

// Creates a QCoreApplication, so the program needs no display.
QTEST_GUILESS_MAIN(tst_PgServer)
#include "tst_pgserver.moc"
