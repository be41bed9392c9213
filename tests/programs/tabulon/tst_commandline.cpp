// The program's command line, run as a shell runs it: what it refuses before
// any window opens.

#include <QProcess>
#include <QTest>

// Runs the built program once per data row as a child process and checks its exit code and both
// output streams. Since the program is a separate process and the test's own main is guiless, the
// rows without a display also run on a machine that has none.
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
    QTest::addColumn<bool>("display"); // false: no display of any kind
    QTest::addColumn<int>("exitCode");
    // Both texts are looked for as substrings, but an empty err is stricter: it demands that
    // nothing at all is written to standard error.
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString usage = u"postgresql://user@host:port/database?table=schema.table"_qs;
    QTest::newRow("two tables") << QStringList{u"a.db"_qs, u"b.db"_qs} << true << 2 << ""
                                << "tabulon: give at most one table";
    QTest::newRow("unknown option") << QStringList{u"--frobnicate"_qs} << true << 2 << ""
                                    << "tabulon: Unknown option 'frobnicate'";
    QTest::newRow("help") << QStringList{u"--help"_qs} << true << 0 << usage << "";
    QTest::newRow("help without a display") << QStringList{u"--help"_qs} << false << 0 << usage << "";
    QTest::newRow("short help without a display") << QStringList{u"-h"_qs} << false << 0 << usage << "";
    QTest::newRow("version without a display")
        << QStringList{u"--version"_qs} << false << 0 << "tabulon " TABULON_VERSION << "";
    // The newline at the end is part of the expected text. With the limit of one newline per run,
    // it shows that no second full line follows the sentence.
    QTest::newRow("window without a display") << QStringList{} << false << 1 << ""
                                              << "tabulon: no display to show the window on: set DISPLAY or "
                                                 "WAYLAND_DISPLAY (tabulon-report makes reports without one).\n";
    QTest::newRow("table without a display") << QStringList{u"fish.db"_qs} << false << 1 << ""
                                             << "tabulon: no display to show the window on";
}

void tst_CommandLine::refusedOrAnsweredWithoutAWindow()
{
    QFETCH(QStringList, args);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcess p;
    if (!display) {
        // The toolkit left to find a display, with none to find.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM has to go as well: a value such as offscreen would let Qt start without
        // a display, and the refusal would not be seen.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
            env.remove(QString::fromLatin1(name));
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(TABULON), args);
    // Also false when the program could not be started. A run that stays open instead of refusing
    // fails here after 30 s.
    QVERIFY(p.waitForFinished(30000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString said = QString::fromUtf8(p.readAllStandardOutput());
    const QString complained = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), exitCode);
    QVERIFY2(said.contains(out), qPrintable(said));
    QVERIFY2(complained.contains(err), qPrintable(complained));
    if (err.isEmpty())
        QCOMPARE(complained, QString());
    // One sentence, not the toolkit's page of advice.
    QVERIFY2(complained.count(u'\n') <= 1, qPrintable(complained));
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
