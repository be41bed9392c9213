// tabulon-report on tables of the user's own that the sample does not show:
// values that do not fit their column's type, a field whose name is empty.

#include "clirun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

/** A run of the batch program and the text of the PDF it made. */
struct Run
{
    int exitCode = -1;
    QString err;
    QString text; // the PDF's text, when one was made
};

/** Runs the statements on a new SQLite file; returns the first error. */
QString makeTable(const QString &path, const QStringList &statements)
{
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(path);
        if (!db.open())
            return db.lastError().text();
        for (const QString &s : statements) {
            QSqlQuery q(db);
            if (!q.exec(s)) {
                error = q.lastError().text();
                break;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
    return error;
}

/** tabulon-report with args in dir, writing report.pdf, and the PDF's text. */
Run report(const QString &dir, const QStringList &args)
{
    const clirun::Run made = clirun::run(args + QStringList{QStringLiteral("--pdf"), QStringLiteral("report.pdf")},
                                         dir);
    Run r;
    r.exitCode = made.exitCode;
    r.err = made.err;
    if (r.exitCode != 0)
        return r;
    QProcess text;
    text.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
               {QStringLiteral("-layout"), QDir(dir).filePath(QStringLiteral("report.pdf")), QStringLiteral("-")});
    text.waitForFinished(30000);
    r.text = QString::fromUtf8(text.readAllStandardOutput());
    return r;
}

/** The words of the line of text that starts with first (blanks collapsed). */
QStringList lineStartingWith(const QString &text, const QString &first)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty() && words.first() == first)
            return words;
    }
    return {};
}

} // namespace

class tst_CliTables : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void valuesOfAnotherTypePrintAsStoredAndStayOutOfTotals();
    void fieldWithAnEmptyNamePrintsWithAnEmptyHeading();
};

void tst_CliTables::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

void tst_CliTables::valuesOfAnotherTypePrintAsStoredAndStayOutOfTotals()
{
    QTemporaryDir dir;
    QCOMPARE(makeTable(dir.filePath(QStringLiteral("odd.db")),
                       {QStringLiteral("CREATE TABLE odd (\"Name\" VARCHAR(10), \"N\" INTEGER, \"F\" FLOAT)"),
                        QStringLiteral("INSERT INTO odd VALUES ('alpha', 'abc', 1e400)"),
                        QStringLiteral("INSERT INTO odd VALUES ('beta', 5, 2.5)"),
                        QStringLiteral("INSERT INTO odd VALUES ('gamma', 7, 'x1')"),
                        QStringLiteral("INSERT INTO odd VALUES ('delta', NULL, 1.5)")}),
             QString());
    const Run r = report(dir.path(),
                         {QStringLiteral("odd.db"), QStringLiteral("-c"), QStringLiteral("Name"), QStringLiteral("-c"),
                          QStringLiteral("N"), QStringLiteral("-c"), QStringLiteral("F"), QStringLiteral("--sum"),
                          QStringLiteral("N"), QStringLiteral("--average"), QStringLiteral("F")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    // Each row as stored: what is no number of its column is printed as it is.
    QCOMPARE(lineStartingWith(r.text, QStringLiteral("alpha")),
             (QStringList{QStringLiteral("alpha"), QStringLiteral("abc"), QStringLiteral("Inf")}));
    QCOMPARE(lineStartingWith(r.text, QStringLiteral("beta")),
             (QStringList{QStringLiteral("beta"), QStringLiteral("5"), QStringLiteral("2.500")}));
    QCOMPARE(lineStartingWith(r.text, QStringLiteral("gamma")),
             (QStringList{QStringLiteral("gamma"), QStringLiteral("7"), QStringLiteral("x1")}));
    // Totals leave them out as they leave out empty values: 5 + 7, and (2.5 + 1.5) / 2.
    static const QRegularExpression totals(QStringLiteral("(^|\\s)12\\s[^\\n]*\\b2\\.000\\b"));
    QVERIFY2(totals.match(r.text).hasMatch(), qPrintable(r.text));
    QVERIFY2(!r.text.contains(QLatin1String("inf"), Qt::CaseSensitive), qPrintable(r.text));
}

void tst_CliTables::fieldWithAnEmptyNamePrintsWithAnEmptyHeading()
{
    QTemporaryDir dir;
    QCOMPARE(makeTable(dir.filePath(QStringLiteral("blank.db")),
                       {QStringLiteral("CREATE TABLE blank (\"Kind\" VARCHAR(10), \"\" TEXT, \"N\" INTEGER)"),
                        QStringLiteral("INSERT INTO blank VALUES ('first', 'unnamed one', 1)"),
                        QStringLiteral("INSERT INTO blank VALUES ('second', 'unnamed two', 2)")}),
             QString());
    const Run r = report(dir.path(), {QStringLiteral("blank.db"), QStringLiteral("-c"), QStringLiteral("Kind"),
                                      QStringLiteral("-c"), QString(), QStringLiteral("-c"), QStringLiteral("N")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    // The headings: the empty name prints nothing between its neighbours.
    QCOMPARE(lineStartingWith(r.text, QStringLiteral("Kind")),
             (QStringList{QStringLiteral("Kind"), QStringLiteral("N")}));
    QCOMPARE(lineStartingWith(r.text, QStringLiteral("first")),
             (QStringList{QStringLiteral("first"), QStringLiteral("unnamed"), QStringLiteral("one"),
                          QStringLiteral("1")}));
    QVERIFY(!lineStartingWith(r.text, QStringLiteral("second")).isEmpty());
}

QTEST_GUILESS_MAIN(tst_CliTables)
#include "tst_cli_tables.moc"
