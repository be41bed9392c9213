// tabulon-report on the same rows in a SQLite file and on the tests'
// PostgreSQL server: the same report byte for byte, and the server's failures
// told plainly with nothing written.

#include "clirun.h"
#include "pgtest.h"
#include "sqlfixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <map>

namespace {

const QString kSqlite = QStringLiteral("sqlite");
const QString kPostgres = QStringLiteral("postgresql");

/** One column of the table, declared for either engine. */
struct Column
{
    const char *name, *sqlite, *postgres;
};

// Every field type the report prints, under the same names on both engines.
const Column kColumns[] = {
    {"No", "INTEGER PRIMARY KEY", "integer PRIMARY KEY"},
    {"Count", "INTEGER", "integer"},
    {"Small", "SMALLINT", "smallint"},
    {"Big", "BIGINT", "bigint"},
    {"Ratio", "REAL", "real"},
    {"Weight", "DOUBLE", "double precision"},
    {"Price", "NUMERIC(12,2)", "numeric(12,2)"},
    {"Name", "VARCHAR(20)", "varchar(20)"},
    {"Text", "TEXT", "text"},
    {"Note", "MEMO", "memo"},
    {"Day", "DATE", "date"},
    {"At", "TIME", "time"},
    {"Stamp", "TIMESTAMP", "timestamp"},
    {"Flag", "BOOLEAN", "boolean"},
};

/** The rows, stored out of key order; values a 4-byte real holds exactly. */
QList<QVariantList> rows()
{
    const QVariant null;
    return {
        {4, 7, 3, QVariant(qlonglong(9007199254740993)), 1.5, 0.1, QStringLiteral("1234567890.12"),
         QStringLiteral("pike"), QStringLiteral("Grüße, \"quoted\""), QStringLiteral("a long note\nits second line"),
         QDate(2024, 2, 29), QTime(13, 45, 10), QDateTime(QDate(2001, 12, 31), QTime(23, 59, 58)), true},
        {1, -2, -1, QVariant(qlonglong(-5)), -0.25, 2.675, QStringLiteral("0.05"), QStringLiteral("roach"),
         QStringLiteral("x"), QStringLiteral("n"), QDate(2000, 1, 1), QTime(0, 0, 0),
         QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)), false},
        {3, null, null, null, null, null, null, null, null, null, null, null, null, null},
        {2, 100000, 0, QVariant(qlonglong(1)), 3.75, 1e6, QStringLiteral("-99.99"), QStringLiteral("perch"),
         QStringLiteral(""), QStringLiteral(""), QDate(1999, 12, 31), QTime(23, 59, 59),
         QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), true},
        {6, 0, 32767, QVariant(qlonglong(0)), 0.0, -0.5, QStringLiteral("0.00"), QStringLiteral("a,b; c"),
         QStringLiteral("tab\there"), QStringLiteral("memo"), QDate(2100, 12, 31), QTime(12, 0, 1),
         QDateTime(QDate(2100, 12, 31), QTime(12, 0, 1)), false},
    };
}

/** What one report made: the layout and the PDF's text. */
struct Output
{
    QByteArray layout;
    QByteArray text;
};

/** The first line where two outputs part, for a failure's message. */
QString firstDifference(const QByteArray &a, const QByteArray &b)
{
    const QList<QByteArray> la = a.split('\n'), lb = b.split('\n');
    for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i) {
        const QByteArray x = la.value(i), y = lb.value(i);
        if (x != y)
            return QStringLiteral("line %1:\n  sqlite:     %2\n  postgresql: %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(x), QString::fromUtf8(y));
    }
    return {};
}

/** The folder's entries, hidden ones included. */
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class tst_CliBackends : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameReportFromEitherEngine_data();
    void sameReportFromEitherEngine();
    void serverFailuresAreToldAndWriteNothing_data();
    void serverFailuresAreToldAndWriteNothing();
    void droppedConnectionEndsTheReportWithNothingWritten();
    void exactValuesPrintExactly_data();
    void exactValuesPrintExactly();
    void datesAndTimesPrintWhole_data();
    void datesAndTimesPrintWhole();
    void serverWarningsCarryTheProgramsName();

private:
    /** Makes the table of every type on the back end, once; false on an error. */
    bool fillTable(const QString &backend);
    bool execOnServer(const QStringList &statements, const QVariantList &binds = {});
    /** The name tabulon-report is given for the table on the back end. */
    QString tableName(const QString &backend, const QString &table = QStringLiteral("Catch")) const;

    QTemporaryDir m_dir;
    pgtest::Database m_pg;
    QSqlDatabase m_admin;
    QStringList m_filled;
    std::map<QString, Output> m_sqliteOutputs; // by case, made by the SQLite rows
};

void tst_CliBackends::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

bool tst_CliBackends::execOnServer(const QStringList &statements, const QVariantList &binds)
{
    if (!m_admin.isOpen()) {
        m_admin = m_pg.connection();
        QSqlQuery(m_admin).exec(QStringLiteral("SET client_min_messages = warning"));
    }
    return pgtest::execAll(m_admin, statements, binds);
}

bool tst_CliBackends::fillTable(const QString &backend)
{
    if (m_filled.contains(backend))
        return true;
    const bool pg = backend == kPostgres;
    QStringList declarations, marks;
    for (const Column &c : kColumns) {
        declarations
            << QStringLiteral("\"%1\" %2").arg(QLatin1String(c.name), QLatin1String(pg ? c.postgres : c.sqlite));
        marks << QStringLiteral("?");
    }
    QStringList setup;
    if (pg)
        setup << QStringLiteral("CREATE DOMAIN memo AS text");
    setup << QStringLiteral("CREATE TABLE \"Catch\" (%1)").arg(declarations.join(QLatin1String(", ")));
    if (pg ? !execOnServer(setup) : !fixture::exec(m_dir.filePath(QStringLiteral("catch.db")), setup).isEmpty())
        return false;
    const QString insert = QStringLiteral("INSERT INTO \"Catch\" VALUES (%1)").arg(marks.join(QLatin1String(", ")));
    for (const QVariantList &row : rows()) {
        if (pg ? !execOnServer({insert}, row)
               : !fixture::exec(m_dir.filePath(QStringLiteral("catch.db")), {insert}, row).isEmpty())
            return false;
    }
    m_filled << backend;
    return true;
}

QString tst_CliBackends::tableName(const QString &backend, const QString &table) const
{
    if (backend == kSqlite)
        return m_dir.filePath(QStringLiteral("catch.db")) + QStringLiteral("?table=") + table;
    return m_pg.url().toString() + QStringLiteral("?table=") + table;
}

void tst_CliBackends::sameReportFromEitherEngine_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("reportCase");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("settings");

    const auto words = [](const char *text) { return QString::fromLatin1(text).split(u' '); };
    // The totals the options dialog offers: a sum or an average of an integer or floating column.
    const QStringList numbers = words("-c No. -c No -c Count -c Small -c Big -c Ratio -c Weight -c Price -c Flag "
                                      "--sum Count --average Ratio --sum Weight -t Numbers");
    const QStringList numbers2 = words("-c Weight -c Price -c Big -c Count -c Ratio -c No. "
                                       "--average Count --sum Ratio --average Weight -t Numbers");
    const QStringList texts = words("-c Name -c Text -c Note -c Day -c At -c Stamp -c Count --average Count -t Texts");
    const struct
    {
        const char *name;
        QStringList args;
        QByteArray settings;
    } cases[] = {
        {"numbers, 3 decimals", numbers, "[0]\nop0=0\nop1=1\nleftmargin=5\nrightmargin=5\n"},
        {"numbers, 5 decimals without separator", numbers2, "[0]\ndigitno=5\nfasela=0\nop0=0\nop1=1\n"},
        {"texts and times, 0 decimals", texts, "[0]\ndigitno=0\nop0=0\nop1=1\n"},
    };
    // The SQLite row of a case comes first: the server's row is held to it.
    for (const auto &c : cases)
        for (const QString &backend : {kSqlite, kPostgres})
            QTest::addRow("%s/%s", c.name, qPrintable(backend))
                << backend << QString::fromLatin1(c.name) << c.args << c.settings;
}

void tst_CliBackends::sameReportFromEitherEngine()
{
    QFETCH(QString, backend);
    QFETCH(QString, reportCase);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, settings);
    if (backend == kPostgres)
        PGTEST_REQUIRE(m_pg);
    QVERIFY(fillTable(backend));

    QTemporaryDir out;
    QFile settingsFile(out.filePath(u"prsetup.ini"_qs));
    QVERIFY(settingsFile.open(QIODevice::WriteOnly));
    settingsFile.write(settings);
    settingsFile.close();
    const QStringList common = QStringList{tableName(backend)} + args;

    // The settings file of the working folder is read, and the program says so in one line.
    const QString notice =
        u"tabulon-report: reading the page settings of ./prsetup.ini (--no-settings ignores it)\n"_qs;
    const clirun::Run layout = clirun::run(common + QStringList{u"--layout"_qs, u"-"_qs}, out.path());
    QVERIFY2(layout.exitCode == 0, qPrintable(layout.err));
    QCOMPARE(layout.err, notice);
    const clirun::Run pdf = clirun::run(common + QStringList{u"--pdf"_qs, u"report.pdf"_qs}, out.path());
    QVERIFY2(pdf.exitCode == 0, qPrintable(pdf.err));
    QCOMPARE(pdf.err, notice);
    QProcess toText;
    toText.start(QStandardPaths::findExecutable(u"pdftotext"_qs),
                 {u"-layout"_qs, out.filePath(u"report.pdf"_qs), u"-"_qs});
    QVERIFY(toText.waitForFinished(30000));
    const Output made{layout.out.toUtf8(), toText.readAllStandardOutput()};

    if (backend == kSqlite) {
        // A report of every row, in key order, and no empty output taken for a match.
        QVERIFY(made.layout.contains("\"Count\""));
        if (args.contains(u"Name"_qs)) {
            const QString text = QString::fromUtf8(made.text);
            qsizetype at = -1;
            for (const char *name : {"roach", "perch", "pike", "a,b; c"}) {
                const qsizetype next = text.indexOf(QLatin1String(name));
                QVERIFY2(next > at, qPrintable(text));
                at = next;
            }
        }
        m_sqliteOutputs[reportCase] = made;
        return;
    }
    const auto reference = m_sqliteOutputs.find(reportCase);
    if (reference == m_sqliteOutputs.end())
        QFAIL("the SQLite row of this case made no report to compare with");
    QVERIFY2(made.layout == reference->second.layout,
             qPrintable(u"layout: "_qs + firstDifference(reference->second.layout, made.layout)));
    QVERIFY2(made.text == reference->second.text,
             qPrintable(u"PDF text: "_qs + firstDifference(reference->second.text, made.text)));
}

void tst_CliBackends::serverFailuresAreToldAndWriteNothing_data()
{
    QTest::addColumn<QString>("name");     // {} stands for the test database's URL
    QTest::addColumn<QString>("password"); // PGPASSWORD for the run, with no password file, when not empty
    QTest::addColumn<QString>("message");  // a part of the message

    QTest::newRow("wrong password") << "{}?table=Catch"
                                    << "s3cret-wrong-17"
                                    << "password authentication failed";
    QTest::newRow("unknown host") << "postgresql://no-such-host.invalid/x?table=t&connect_timeout=5"
                                  << ""
                                  << "no-such-host.invalid";
    QTest::newRow("nobody listening") << "postgresql://127.0.0.1:1/x?table=t&connect_timeout=5"
                                      << ""
                                      << "Cannot open table postgresql://127.0.0.1:1/x?table=t";
    QTest::newRow("unknown table") << "{}?table=nosuch"
                                   << ""
                                   << "Table nosuch not found";
    QTest::newRow("password in the name") << "postgresql://ann:pw-in-url-55@127.0.0.1:1/x?table=t"
                                          << ""
                                          << "must not hold a password";
}

void tst_CliBackends::serverFailuresAreToldAndWriteNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    PGTEST_REQUIRE(m_pg);
    QVERIFY(fillTable(kPostgres));
    name.replace(u"{}"_qs, m_pg.url().toString());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty()) {
        env.insert(u"PGPASSWORD"_qs, password);
        env.insert(u"PGPASSFILE"_qs, u"/nonexistent/pgpass"_qs);
    }
    for (const QString &output : {u"--pdf"_qs, u"--layout"_qs}) {
        QTemporaryDir out;
        const clirun::Run r = clirun::run({name, u"-c"_qs, u"Name"_qs, output, u"report.out"_qs}, out.path(), env);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(u"tabulon-report: "_qs), qPrintable(r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        for (const QString &secret : {password, u"pw-in-url-55"_qs})
            if (!secret.isEmpty())
                QVERIFY2(!r.err.contains(secret), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(entries(out.path()), QStringList());
    }
}

void tst_CliBackends::serverWarningsCarryTheProgramsName()
{
    // A view whose every row makes the server send a warning.
    PGTEST_REQUIRE(m_pg);
    QVERIFY(
        execOnServer({u"CREATE FUNCTION noisy(n integer) RETURNS integer LANGUAGE plpgsql AS "
                      u"$$ BEGIN RAISE WARNING 'row % read with care', n; RETURN n; END $$"_qs,
                      u"CREATE VIEW \"Noisy\" AS SELECT noisy(g) AS \"Number\" FROM generate_series(1, 3) AS g"_qs}));
    QTemporaryDir out;
    const clirun::Run r = clirun::run({tableName(kPostgres, u"Noisy"_qs), u"-c"_qs, u"Number"_qs, u"--pdf"_qs,
                                       u"report.pdf"_qs},
                                      out.path());
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains(u"WARNING:  row 3 read with care"_qs), qPrintable(r.err));
    for (const QString &line : r.err.split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(u"tabulon-report: "_qs), qPrintable(line));
}

void tst_CliBackends::droppedConnectionEndsTheReportWithNothingWritten()
{
    PGTEST_REQUIRE(m_pg);
    QVERIFY(execOnServer({u"DROP TABLE IF EXISTS long"_qs,
                          u"CREATE TABLE long (k integer PRIMARY KEY, name text, n integer)"_qs,
                          // Thousands of pages: the report is still reading when its session ends.
                          u"INSERT INTO long SELECT x, 'row ' || x, x % 97 FROM generate_series(1, 300000) AS x"_qs}));
    QTemporaryDir out;
    QProcess report;
    report.setProgram(QStringLiteral(TABULON_REPORT));
    report.setArguments({tableName(kPostgres, u"long"_qs), u"-c"_qs, u"k"_qs, u"-c"_qs, u"name"_qs, u"-c"_qs, u"n"_qs,
                         u"--sum"_qs, u"n"_qs, u"--pdf"_qs, u"long.pdf"_qs});
    report.setWorkingDirectory(out.path());
    report.start();
    QVERIFY(report.waitForStarted());

    // The server ends the reader's session once it reads, as an administrator or a restart would.
    QSqlQuery kill(m_admin);
    bool killed = false;
    for (QDeadlineTimer deadline(60000); !killed && !deadline.hasExpired();) {
        QVERIFY(kill.exec(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                          "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                          "AND application_name = 'tabulon-reader' AND state = 'active'"_qs));
        killed = kill.next() && kill.value(0).toBool();
        if (!killed) {
            QVERIFY2(report.state() == QProcess::Running, "the report ended before its session could be ended");
            QThread::msleep(5);
        }
    }
    QVERIFY(killed);
    QVERIFY(report.waitForFinished(60000));
    const QString err = QString::fromUtf8(report.readAllStandardError());
    QCOMPARE(report.exitStatus(), QProcess::NormalExit);
    QCOMPARE(report.exitCode(), 1);
    QVERIFY2(err.startsWith(u"tabulon-report: "_qs), qPrintable(err));
    QVERIFY2(err.contains(u"The connection to the server was lost (the server said: terminating connection due to "
                          "administrator command); make the report again once the server can be reached."_qs),
             qPrintable(err));
    QVERIFY2(!err.contains(u"QPSQL"_qs), qPrintable(err));
    QCOMPARE(entries(out.path()), QStringList());
}

void tst_CliBackends::exactValuesPrintExactly_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("setup");    // makes the table "Exact"
    QTest::addColumn<QStringList>("args");     // after the table's name
    QTest::addColumn<QByteArray>("settings");  // prsetup.ini
    QTest::addColumn<QStringList>("expected"); // lines of the PDF's text, blanks squeezed
    QTest::addColumn<QString>("message");      // a failure's message, else empty

    const QByteArray grouped = "[0]\nop0=0\nop1=1\n";
    const QByteArray plain = "[0]\nop0=0\nop1=1\nfasela=0\n";
    const QStringList decimals{
        u"CREATE TABLE \"Exact\" (id integer PRIMARY KEY, a numeric(20,2), b numeric(38,10), c numeric(14,2))"_qs,
        u"INSERT INTO \"Exact\" VALUES (1, 12345678901234567.89, 9999999999999999999999999999.9999999999, 0.10), "
        "(2, -0.10, -0.0000000001, 1), (3, 0, 1234567890123456789, 1234.5)"_qs};
    const QStringList columns{u"-c"_qs, u"No."_qs, u"-c"_qs, u"a"_qs, u"-c"_qs, u"b"_qs, u"-c"_qs, u"c"_qs};
    QTest::newRow("numeric(20,2) and numeric(38,10), grouped")
        << kPostgres << decimals << columns << grouped
        << QStringList{u"1 12,345,678,901,234,567.89 9,999,999,999,999,999,999,999,999,999.9999999999 0.10"_qs,
                       u"2 -0.10 -0.0000000001 1.00"_qs, u"3 0.00 1,234,567,890,123,456,789.0000000000 1,234.50"_qs}
        << QString();
    QTest::newRow("numeric(20,2) and numeric(38,10), not grouped")
        << kPostgres << decimals << columns << plain
        << QStringList{u"1 12345678901234567.89 9999999999999999999999999999.9999999999 0.10"_qs,
                       u"3 0.00 1234567890123456789.0000000000 1234.50"_qs}
        << QString();
    QTest::newRow("no total on numeric(14,2)")
        << kPostgres << decimals << QStringList{u"-c"_qs, u"c"_qs, u"--sum"_qs, u"c"_qs} << grouped << QStringList()
        << u"The column \"c\" is of type numeric(14,2) (exact decimal), which carries no sum or average: only "
           "integer columns (INTEGER, INT; not SMALLINT, BIGINT or a key the database numbers), floating-point "
           "columns (REAL, FLOAT, DOUBLE PRECISION) and currency columns carry one."_qs;
    const QStringList bigint{u"CREATE TABLE \"Exact\" (id integer PRIMARY KEY, amount bigint)"_qs,
                             u"INSERT INTO \"Exact\" VALUES (1, 5)"_qs};
    QTest::newRow("no total on bigint")
        << kPostgres << bigint << QStringList{u"-c"_qs, u"amount"_qs, u"--average"_qs, u"amount"_qs} << grouped
        << QStringList() << u"The column \"amount\" is of type bigint (64-bit integer), which carries no sum"_qs;
    // SQLite keeps a decimal column's values as 64-bit integers or doubles:
    // they print at the declared scale, never in exponent form.
    QTest::newRow("DECIMAL(20,2) and NUMERIC(38,10)")
        << kSqlite
        << QStringList{u"CREATE TABLE \"Exact\" (id INTEGER PRIMARY KEY, a DECIMAL(20,2), b NUMERIC(38,10), "
                       "c NUMERIC(14,2))"_qs,
                       u"INSERT INTO \"Exact\" VALUES (1, 0.1, 1e27, 1e-10), (2, 1234.5, -1e-10, 12), "
                       "(3, 1234567890123456789, 1234567890123456789, -0.005)"_qs}
        << columns << grouped
        << QStringList{u"1 0.10 1,000,000,000,000,000,000,000,000,000.0000000000 0.00"_qs,
                       u"2 1,234.50 -0.0000000001 12.00"_qs,
                       u"3 1,234,567,890,123,456,789.00 1,234,567,890,123,456,789.0000000000 -0.01"_qs}
        << QString();
    const QStringList sums{u"CREATE TABLE \"Exact\" (id INTEGER PRIMARY KEY, n INTEGER)"_qs,
                           u"INSERT INTO \"Exact\" VALUES (1, 9007199254740992), (2, 1), (3, 1), "
                           "(4, -9007199254740992)"_qs};
    const QStringList wide{u"-c"_qs, u"No."_qs, u"-c"_qs, u"n"_qs};
    QTest::newRow("sum of 2^53, 1, 1, -2^53")
        << kSqlite << sums << wide + QStringList{u"--sum"_qs, u"n"_qs} << grouped << QStringList{u"2"_qs} << QString();
    QTest::newRow("average of 2^53, 1, 1, -2^53") << kSqlite << sums << wide + QStringList{u"--average"_qs, u"n"_qs}
                                                  << grouped << QStringList{u"0.500"_qs} << QString();
    QTest::newRow("sum of 2^63-1, 2, -(2^63-1)")
        << kSqlite
        << QStringList{u"CREATE TABLE \"Exact\" (id INTEGER PRIMARY KEY, n INTEGER)"_qs,
                       u"INSERT INTO \"Exact\" VALUES (1, 9223372036854775807), (2, 2), (3, -9223372036854775807)"_qs}
        << wide + QStringList{u"--sum"_qs, u"n"_qs} << grouped << QStringList{u"2"_qs} << QString();
}

void tst_CliBackends::exactValuesPrintExactly()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, setup);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    const bool pg = backend == kPostgres;
    if (pg)
        PGTEST_REQUIRE(m_pg);
    QTemporaryDir out;
    const QString file = out.filePath(u"exact.db"_qs);
    if (pg)
        QVERIFY(execOnServer(QStringList{u"DROP TABLE IF EXISTS \"Exact\""_qs} + setup));
    else
        QCOMPARE(fixture::exec(file, setup), QString());
    QFile settingsFile(out.filePath(u"prsetup.ini"_qs));
    QVERIFY(settingsFile.open(QIODevice::WriteOnly));
    settingsFile.write(settings);
    settingsFile.close();
    const QString name = (pg ? m_pg.url().toString() : file) + u"?table=Exact"_qs;

    const clirun::Run r = clirun::run(QStringList{name} + args + QStringList{u"--pdf"_qs, u"report.pdf"_qs},
                                      out.path());
    if (!message.isEmpty()) {
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        return;
    }
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QProcess toText;
    toText.start(QStandardPaths::findExecutable(u"pdftotext"_qs),
                 {u"-layout"_qs, out.filePath(u"report.pdf"_qs), u"-"_qs});
    QVERIFY(toText.waitForFinished(30000));
    QStringList lines;
    for (const QString &line : QString::fromUtf8(toText.readAllStandardOutput()).split(u'\n'))
        lines << line.simplified();
    for (const QString &line : expected)
        QVERIFY2(lines.contains(line), qPrintable(u"no line \""_qs + line + u"\" in:\n"_qs + lines.join(u'\n')));
}

void tst_CliBackends::datesAndTimesPrintWhole_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("portrait");
    for (const char *column : {"Day", "At", "Stamp"})
        for (const char *locale : {"en_US", "de_DE", "fr_FR", "ja_JP"})
            for (const bool portrait : {true, false})
                QTest::addRow("%s, %s, %s", column, locale, portrait ? "portrait" : "landscape")
                    << QString::fromLatin1(column) << QString::fromLatin1(locale) << portrait;
}

void tst_CliBackends::datesAndTimesPrintWhole()
{
    QFETCH(QString, column);
    QFETCH(QString, locale);
    QFETCH(bool, portrait);
    QTemporaryDir out;
    const QString file = out.filePath(u"times.db"_qs);
    // Long texts in every locale: two-digit days and months, afternoon hours, a Wednesday in September.
    const QList<QDateTime> values{QDateTime(QDate(2024, 2, 2), QTime(13, 45, 10)),
                                  QDateTime(QDate(2024, 12, 28), QTime(23, 59, 58)),
                                  QDateTime(QDate(1999, 9, 29), QTime(10, 8, 0)),
                                  QDateTime(QDate(2100, 11, 17), QTime(0, 0, 1))};
    QStringList setup{
        u"CREATE TABLE times (id INTEGER PRIMARY KEY, \"Day\" DATE, \"At\" TIME, \"Stamp\" TIMESTAMP)"_qs};
    for (const QDateTime &v : values)
        setup << u"INSERT INTO times (\"Day\", \"At\", \"Stamp\") VALUES ('%1', '%2', '%3')"_qs.arg(
            v.date().toString(Qt::ISODate), v.time().toString(Qt::ISODate), v.toString(Qt::ISODate));
    QCOMPARE(fixture::exec(file, setup), QString());
    QFile settingsFile(out.filePath(u"prsetup.ini"_qs));
    QVERIFY(settingsFile.open(QIODevice::WriteOnly));
    settingsFile.write(portrait ? "[0]\nop0=1\nop1=0\n" : "[0]\nop0=0\nop1=1\n");
    settingsFile.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_qs, locale + u".UTF-8"_qs);
    const clirun::Run r = clirun::run({file, u"-c"_qs, u"No."_qs, u"-c"_qs, column, u"--pdf"_qs, u"report.pdf"_qs},
                                      out.path(), env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QProcess toText;
    toText.start(QStandardPaths::findExecutable(u"pdftotext"_qs), {out.filePath(u"report.pdf"_qs), u"-"_qs});
    QVERIFY(toText.waitForFinished(30000));
    QString text = QString::fromUtf8(toText.readAllStandardOutput());
    text.removeIf([](QChar c) { return c.isSpace(); });
    const QLocale l(locale);
    for (const QDateTime &v : values) {
        QString shown = column == u"Day"_qs  ? l.toString(v.date(), QLocale::ShortFormat)
                        : column == u"At"_qs ? l.toString(v.time(), QLocale::ShortFormat)
                                             : l.toString(v, QLocale::ShortFormat);
        shown.removeIf([](QChar c) { return c.isSpace(); });
        QVERIFY2(text.contains(shown), qPrintable(u"\""_qs + shown + u"\" not whole in: "_qs + text));
    }
}

QTEST_GUILESS_MAIN(tst_CliBackends)
#include "tst_cli_backends.moc"
