// The program's command line, run as a shell runs it: what it refuses before
// any window opens.

#include <QProcess>
#include <QTest>

// Each data row runs the program as a child process and checks its exit code and both output
// streams.
class tst_CommandLine : public QObject
{
    Q_OBJECT
private slots:
    void refusedOrAnsweredWithoutAWindow_data();
    void refusedOrAnsweredWithoutAWindow();
};

void tst_CommandLine::refusedOrAnsweredWithoutAWindow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // Both names parse as positional arguments, so this refusal comes from main()'s own count, not
    // from the parser.
    QTest::newRow("two tables") << QStringList{u"a.db"_qs, u"b.db"_qs} << 2 << ""
                                << "tabulon: give at most one table";
    QTest::newRow("unknown option") << QStringList{u"--frobnicate"_qs} << 2 << ""
                                    << "tabulon: Unknown option 'frobnicate'";
    QTest::newRow("help") << QStringList{u"--help"_qs} << 0 << "postgresql://user@host:port/database?table=schema.table"
                          << "";
}

void tst_CommandLine::refusedOrAnsweredWithoutAWindow()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcess p;
    p.start(QStringLiteral(TABULON), args);
    // Also fails when the program could not start, or still runs after 30 seconds, as it would
    // with a window left open.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString said = QString::fromUtf8(p.readAllStandardOutput());
    const QString complained = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), exitCode);
    // Only a fragment has to match, and an empty one matches anything: rows without an expected
    // output leave this stream unchecked.
    QVERIFY2(said.contains(out), qPrintable(said));
    QVERIFY2(complained.contains(err), qPrintable(complained));
    // For the error stream an empty expectation means silence, which contains() cannot show.
    if (err.isEmpty())
        QCOMPARE(complained, QString());
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
