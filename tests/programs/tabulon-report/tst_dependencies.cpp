// The layers as the loader sees them: the batch program and the composer
// load no Qt Widgets and no Qt Print Support; the printers are reached
// through the printing module only, which holds none of the engine's code,
// and the program reports without it.

#include "coretest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

/** The libraries ldd lists for a binary, by their file names; empty with the reason in error. */
QStringList loadedLibraries(const QString &binary, QString *error)
{
    QProcess ldd;
    ldd.start(u"ldd"_s, {binary});
    if (!ldd.waitForFinished(30000) || ldd.exitStatus() != QProcess::NormalExit || ldd.exitCode() != 0) {
        *error = u"ldd %1: %2"_s.arg(binary, QString::fromLocal8Bit(ldd.readAllStandardError()));
        return {};
    }
    QStringList names;
    static const QRegularExpression line(u"^\\s*(\\S+)"_s);
    for (const QString &l : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            names << m.captured(1);
    }
    return names;
}

/** The symbols nm lists for a binary or an archive (mangled), of the given nm types; empty with the reason in error. */
QSet<QString> definedSymbols(const QString &binary, const QStringList &nmArgs, const QString &types, QString *error)
{
    QProcess nm;
    nm.start(u"nm"_s, nmArgs + QStringList{u"--defined-only"_s, binary});
    if (!nm.waitForFinished(30000) || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0) {
        *error = u"nm %1: %2"_s.arg(binary, QString::fromLocal8Bit(nm.readAllStandardError()));
        return {};
    }
    QSet<QString> names;
    for (const QString &l : QString::fromLocal8Bit(nm.readAllStandardOutput()).split(u'\n')) {
        const QStringList f = l.split(u' ', Qt::SkipEmptyParts);
        if (f.size() == 3 && f[1].size() == 1 && types.contains(f[1]))
            names << f[2];
    }
    return names;
}

bool loads(const QStringList &libraries, const QString &qtModule)
{
    return std::any_of(libraries.cbegin(), libraries.cend(),
                       [&](const QString &l) { return l.startsWith(u"libQt6"_s + qtModule + u".so"_s); });
}

} // namespace

class tst_Dependencies : public QObject
{
    Q_OBJECT
private slots:
    void qtModulesLoaded_data();
    void qtModulesLoaded();
    void printingModuleHoldsNoEngineCode();
    void reportsWithoutThePrintingModule();
};

void tst_Dependencies::qtModulesLoaded_data()
{
    QTest::addColumn<QString>("binary");
    QTest::addColumn<bool>("printing");

    QTest::newRow("tabulon-report") << QStringLiteral(TABULON_REPORT) << false;
    // A program of the composer alone, linked with all of the composer's libraries.
    QTest::newRow("composer") << QStringLiteral(COMPOSER_PROBE) << false;
    // The module does bring print support, and with it widgets: the check sees them.
    QTest::newRow("printing module") << QStringLiteral(PRINTING_MODULE) << true;
}

void tst_Dependencies::qtModulesLoaded()
{
    QFETCH(QString, binary);
    QFETCH(bool, printing);
    QString error;
    const QStringList libraries = loadedLibraries(binary, &error);
    QVERIFY2(!libraries.isEmpty(), qPrintable(error));
    QVERIFY2(loads(libraries, u"Gui"_s), qPrintable(libraries.join(u' ')));
    QCOMPARE(loads(libraries, u"PrintSupport"_s), printing);
    QCOMPARE(loads(libraries, u"Widgets"_s), printing);
}

void tst_Dependencies::printingModuleHoldsNoEngineCode()
{
    const QString module = QStringLiteral(PRINTING_MODULE);
    QString error;
    // It exports its C functions, nothing else.
    QSet<QString> exported = definedSymbols(module, {u"-D"_s}, u"TtDdBbRrWwVv"_s, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *linkerMark : {"__bss_start", "_edata", "_end", "_init", "_fini"})
        exported.remove(QLatin1String(linkerMark));
    QCOMPARE(exported,
             (QSet<QString>{u"tabulonPrintersInstalled"_s, u"tabulonDefaultPageSize"_s, u"tabulonCreatePrintJob"_s,
                            u"tabulonAbortPrintJob"_s, u"tabulonDeletePrintJob"_s}));

    // No function or object of the engine's libraries is in it, not even hidden.
    const QSet<QString> inModule = definedSymbols(module, {}, u"TtDdBbRrWwVv"_s, &error);
    QVERIFY2(!inModule.isEmpty(), qPrintable(error));
    for (const QString &archive : QStringLiteral(ENGINE_LIBRARIES).split(u':')) {
        const QSet<QString> engine = definedSymbols(archive, {}, u"TDBR"_s, &error);
        QVERIFY2(!engine.isEmpty(), qPrintable(archive + u": "_s + error));
        const QSet<QString> both = QSet<QString>(inModule).intersect(engine);
        QVERIFY2(both.isEmpty(), qPrintable(archive + u": "_s + QStringList(both.cbegin(), both.cend()).join(u' ')));
    }
}

void tst_Dependencies::reportsWithoutThePrintingModule()
{
    // A copy of the program where no module is beside it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(u"bin"_s));
    const QString program = dir.filePath(u"bin/tabulon-report"_s);
    QVERIFY(QFile::copy(QStringLiteral(TABULON_REPORT), program));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"deps"_s);
        db.setDatabaseName(dir.filePath(u"boats.db"_s));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE boats (\"Name\" VARCHAR(20), \"Length\" INTEGER)"_s));
        QVERIFY2(q.exec(u"INSERT INTO boats VALUES ('Skiff', 4), ('Ketch', 12)"_s), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"deps"_s);

    const auto run = [&](const QStringList &args) {
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.setWorkingDirectory(dir.path());
        p.start();
        p.waitForFinished(120000);
        return std::tuple{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                          QString::fromUtf8(p.readAllStandardError())};
    };
    const auto [layoutCode, layout, layoutErr] = run({u"boats.db"_s, u"-c"_s, u"Name"_s, u"--layout"_s, u"-"_s});
    QVERIFY2(layoutCode == 0, qPrintable(layoutErr));
    const QJsonObject page = QJsonDocument::fromJson(layout.toUtf8()).object().value(u"page"_s).toObject();
    QCOMPARE(page.value(u"width"_s).toDouble(), 210.0); // A4
    QCOMPARE(page.value(u"length"_s).toDouble(), 297.0);

    const auto [printCode, printOut, printErr] = run({u"boats.db"_s, u"-c"_s, u"Name"_s, u"--print"_s});
    QCOMPARE(printCode, 1);
    QVERIFY2(printErr.contains(u"Printing is not available: "_s), qPrintable(printErr));
}

TABULON_CORE_TEST_MAIN(tst_Dependencies)
#include "tst_dependencies.moc"
