// tabulon-report on tables of the user's own that the sample does not show:
// values that do not fit their column's type, a field whose name is empty,
// texts in scripts that no installed font has, wrapped texts of any script.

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

#include <algorithm>

using namespace Qt::StringLiterals;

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
Run report(const QString &dir, const QStringList &args,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    const clirun::Run made = clirun::run(args + QStringList{QStringLiteral("--pdf"), QStringLiteral("report.pdf")}, dir,
                                         env);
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
    // pdftotext marks the direction of lines on a page with right-to-left text.
    static const QRegularExpression directionMarks(u"[\u200E\u200F\u202A-\u202E]"_s);
    r.text.remove(directionMarks);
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

/**
 * A fontconfig set-up in dir that knows one font only, Liberation Sans (a copy
 * of the installed file): the environment that points the program at it, or
 * an empty one when the font is not installed.
 */
QProcessEnvironment oneFontOnly(const QString &dir)
{
    QProcess match;
    match.start(QStandardPaths::findExecutable(QStringLiteral("fc-match")),
                {QStringLiteral("-f"), QStringLiteral("%{file}"), QStringLiteral("Liberation Sans:style=Regular")});
    match.waitForFinished(30000);
    const QString file = QString::fromUtf8(match.readAllStandardOutput());
    if (!file.endsWith(QLatin1String("LiberationSans-Regular.ttf")))
        return {};
    QDir(dir).mkpath(QStringLiteral("fonts"));
    QDir(dir).mkpath(QStringLiteral("fontcache"));
    if (!QFile::copy(file, QDir(dir).filePath(QStringLiteral("fonts/LiberationSans-Regular.ttf"))))
        return {};
    QFile config(QDir(dir).filePath(QStringLiteral("fonts.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return {};
    config.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                "<fontconfig>\n  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n</fontconfig>\n")
                     .arg(QDir(dir).filePath(QStringLiteral("fonts")), QDir(dir).filePath(QStringLiteral("fontcache")))
                     .toUtf8());
    config.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), config.fileName());
    return env;
}

/** Whether an installed font has every character of text but blanks and joiners (asked of fontconfig). */
bool someFontHas(const QString &text)
{
    QStringList codes;
    for (uint c : text.toUcs4())
        if (c != u' ' && c != 0x200D)
            codes << QString::number(c, 16);
    QProcess list;
    list.start(QStandardPaths::findExecutable(QStringLiteral("fc-list")),
               {u":charset=%1"_s.arg(codes.join(u' ')), QStringLiteral("family")});
    list.waitForFinished(30000);
    return !list.readAllStandardOutput().trimmed().isEmpty();
}

/** Texts beyond Latin-1, one a script, and the characters of each that Liberation Sans does not have. */
struct ScriptSample
{
    const char *name;
    QString text;
    QString lacking;
};

const QList<ScriptSample> &scriptSamples()
{
    static const QList<ScriptSample> samples = {
        {"Devanagari", u"नमस्ते दुनिया"_s, u"नमस्तेदुनिया"_s},
        {"Tamil", u"வணக்கம் உலகம்"_s, u"வணக்கம்உலகம்"_s},
        {"Bengali", u"নমস্কার বিশ্ব"_s, u"নমস্কারবিশ্ব"_s},
        {"Thai", u"สวัสดีชาวโลก"_s, u"สวัสดีชาวโลก"_s},
        {"Hebrew", u"שלום עולם"_s, u"שלוםעולם"_s},
        {"Arabic", u"مرحبا بالعالم"_s, u"مرحبابالعالم"_s},
        {"CJK", u"你好世界 こんにちは 안녕"_s, u"你好世界こんにちは안녕"_s},
        // A joiner between two emoji leaves no mark and is no missing character.
        {"emoji", u"🌍🙂 👩\u200D💻"_s, u"🌍🙂👩💻"_s},
        {"combining marks", u"q\u0303 x\u0308 n\u0360g"_s, u"\u0303\u0308\u0360"_s},
    };
    return samples;
}

/**
 * The report of a table whose one row holds "plain" and text, with text in
 * all four places a report prints a text: the title, a heading, a data cell,
 * a header line.
 */
Run reportOfText(const QString &dir, const QString &text,
                 const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    Run failed;
    failed.err = makeTable(QDir(dir).filePath(u"words.db"_s),
                           {u"CREATE TABLE words (\"Name\" TEXT, \"%1\" TEXT)"_s.arg(text),
                            u"INSERT INTO words VALUES ('plain', '%1')"_s.arg(text)});
    QFile settings(QDir(dir).filePath(u"header.ini"_s));
    if (failed.err.isEmpty()
        && (!settings.open(QIODevice::WriteOnly) || settings.write(u"[reportheader]\n0=%1\n"_s.arg(text).toUtf8()) < 0))
        failed.err = settings.errorString();
    if (!failed.err.isEmpty())
        return failed;
    settings.close();
    return report(dir, {u"words.db"_s, u"-s"_s, u"header.ini"_s, u"-c"_s, u"Name"_s, u"-c"_s, text, u"-t"_s, text},
                  env);
}

/** The code points a text is made of, each once, in order: U+0928 U+092E ... */
QStringList codePoints(const QString &text)
{
    QList<uint> codes = text.toUcs4();
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    QStringList names;
    for (uint c : codes)
        names << QStringLiteral("U+%1").arg(QString::number(c, 16).toUpper().rightJustified(4, u'0'));
    return names;
}

} // namespace

class tst_CliTables : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void valuesOfAnotherTypePrintAsStoredAndStayOutOfTotals();
    void fieldWithAnEmptyNamePrintsWithAnEmptyHeading();
    void scriptWithoutAFontPrintsAsBoxes_data();
    void scriptWithoutAFontPrintsAsBoxes();
    void scriptsPrintInTheInstalledFonts_data();
    void scriptsPrintInTheInstalledFonts();
    void wrappedTextKeepsTheLinesOfItsCell();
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

void tst_CliTables::scriptWithoutAFontPrintsAsBoxes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lacking");
    for (const ScriptSample &sample : scriptSamples())
        QTest::newRow(sample.name) << sample.text << sample.lacking;
}

void tst_CliTables::scriptWithoutAFontPrintsAsBoxes()
{
    QFETCH(QString, text);
    QFETCH(QString, lacking);
    QTemporaryDir dir;
    const QProcessEnvironment env = oneFontOnly(dir.path());
    if (env.isEmpty())
        QSKIP("Liberation Sans (fonts-liberation) or fc-match (fontconfig) is not installed");
    const Run r = reportOfText(dir.path(), text, env);
    // The report is made, and the one warning names each character without a font once.
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(!lineStartingWith(r.text, u"plain"_s).isEmpty(), qPrintable(r.text));
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(u"tabulon-report: warning: No installed font has the character"_s),
             qPrintable(lines.first()));
    static const QRegularExpression code(u"U\\+[0-9A-F]{4,6}"_s);
    QStringList named;
    for (const QRegularExpressionMatch &m : code.globalMatch(lines.first()))
        named << m.captured();
    QCOMPARE(named, codePoints(lacking));
}

void tst_CliTables::scriptsPrintInTheInstalledFonts_data()
{
    QTest::addColumn<QString>("text");
    // Emoji are left out: the set-up installs no font for them.
    for (const ScriptSample &sample : scriptSamples())
        if (qstrcmp(sample.name, "emoji") != 0)
            QTest::newRow(sample.name) << sample.text;
}

void tst_CliTables::scriptsPrintInTheInstalledFonts()
{
    QFETCH(QString, text);
    // The set-up installs fonts for these scripts (fonts-noto-core, fonts-noto-cjk).
    if (!someFontHas(text)) {
        if (qEnvironmentVariable("CI") == u"true"_s)
            QFAIL("No installed font has this script; the set-up installs fonts-noto-core and fonts-noto-cjk");
        QSKIP("No installed font has this script (fonts-noto-core, fonts-noto-cjk)");
    }
    QTemporaryDir dir;
    const Run r = reportOfText(dir.path(), text);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    QVERIFY2(!lineStartingWith(r.text, u"plain"_s).isEmpty(), qPrintable(r.text));
}

void tst_CliTables::wrappedTextKeepsTheLinesOfItsCell()
{
    // Rows of one line: a text cell keeps its first line, whether its text is
    // Latin-1 or needs full shaping (an en dash, a euro sign).
    QTemporaryDir dir;
    QCOMPARE(makeTable(dir.filePath(u"wrap.db"_s), {u"CREATE TABLE wrap (id integer primary key, txt text)"_s,
                                                    u"INSERT INTO wrap VALUES (1, 'Antigua and Barbuda')"_s,
                                                    u"INSERT INTO wrap VALUES (2, 'Antigua – and Barbuda')"_s,
                                                    u"INSERT INTO wrap VALUES (3, 'Bosnia and Herzegovina')"_s,
                                                    u"INSERT INTO wrap VALUES (4, 'Bosnia and Herzegovina€')"_s}),
             QString());
    const Run r = report(dir.path(), {u"wrap.db"_s, u"-c"_s, u"id"_s, u"-c"_s, u"txt"_s});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    QCOMPARE(lineStartingWith(r.text, u"1"_s), (QStringList{u"1"_s, u"Antigua"_s, u"and"_s}));
    QCOMPARE(lineStartingWith(r.text, u"2"_s), (QStringList{u"2"_s, u"Antigua"_s, u"–"_s, u"and"_s}));
    QCOMPARE(lineStartingWith(r.text, u"3"_s), (QStringList{u"3"_s, u"Bosnia"_s, u"and"_s}));
    QCOMPARE(lineStartingWith(r.text, u"4"_s), (QStringList{u"4"_s, u"Bosnia"_s, u"and"_s}));
    // The second lines are not kept, neither beside nor over the first ones.
    QVERIFY2(!r.text.contains(u"Barbuda"_s), qPrintable(r.text));
    QVERIFY2(!r.text.contains(u"Herzegovina"_s), qPrintable(r.text));
}

QTEST_GUILESS_MAIN(tst_CliTables)
#include "tst_cli_tables.moc"
