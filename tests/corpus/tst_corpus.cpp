// The output corpus: every composition listed in cases.txt is made by
// tabulon-report, and its layout, the text of its PDF and the PDF's facts must
// equal the recorded files in expected/ byte for byte. A change that is meant
// to alter output records them anew with TABULON_CORPUS_UPDATE=1
// (regenerate.sh), which runs every case twice and refuses output that is not
// the same both times.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString CorpusDir = QStringLiteral(CORPUS_DIR);

struct Case
{
    QString name;
    QString table;
    QStringList args;
    int line = 0;
};

/** The recorded files of one case: suffix and content. */
using Outputs = QList<QPair<QString, QByteArray>>;

// "stderr" holds the warnings of the layout run and is recorded only when there are any.
const QStringList Suffixes{QStringLiteral("json"), QStringLiteral("txt"), QStringLiteral("pdfinfo"),
                           QStringLiteral("stderr")};

bool updating()
{
    return qEnvironmentVariableIntValue("TABULON_CORPUS_UPDATE") == 1;
}

QByteArray readFile(const QString &path, bool *ok = nullptr)
{
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

/** Reads cases.txt; the reason in *error when a line is not a case. */
QList<Case> readCases(QString *error)
{
    bool ok = false;
    const QStringList lines =
        QString::fromUtf8(readFile(CorpusDir + QStringLiteral("/cases.txt"), &ok)).split(QLatin1Char('\n'));
    if (!ok) {
        *error = QStringLiteral("cannot read %1/cases.txt").arg(CorpusDir);
        return {};
    }
    static const QRegularExpression caseName(QStringLiteral("^[a-z0-9][a-z0-9-]*$"));
    QList<Case> cases;
    QSet<QString> names;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = QProcess::splitCommand(line);
        const QString where = QStringLiteral("cases.txt:%1: ").arg(i + 1);
        if (words.size() < 3) {
            *error = where + QStringLiteral("a case needs a name, a table and arguments");
            return {};
        }
        if (!caseName.match(words.at(0)).hasMatch() || names.contains(words.at(0))) {
            *error = where + QStringLiteral("\"%1\" is no new case name (a-z, 0-9 and -)").arg(words.at(0));
            return {};
        }
        names.insert(words.at(0));
        cases.append({words.at(0), words.at(1), words.mid(2), i + 1});
    }
    return cases;
}

/** Executes a script of statements that end at a semicolon (the scripts keep none in texts). */
QString executeScript(const QString &sqlPath, const QString &dbPath)
{
    const QString connection = QStringLiteral("corpus-") + QFileInfo(dbPath).baseName();
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dbPath);
        if (!db.open())
            return db.lastError().text();
        QString script;
        for (const QString &line : QString::fromUtf8(readFile(sqlPath)).split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                script += line + QLatin1Char('\n');
        for (const QString &statement : script.split(QLatin1Char(';'))) {
            if (statement.trimmed().isEmpty())
                continue;
            QSqlQuery query(db);
            if (!query.exec(statement)) {
                why = QStringLiteral("%1: %2").arg(QFileInfo(sqlPath).fileName(), query.lastError().text());
                break;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return why;
}

/** Where two texts part: a few lines before as context, then the next lines of each. */
QString firstDifference(const QByteArray &expected, const QByteArray &actual)
{
    const QList<QByteArray> e = expected.split('\n');
    const QList<QByteArray> a = actual.split('\n');
    qsizetype i = 0;
    while (i < e.size() && i < a.size() && e.at(i) == a.at(i))
        ++i;
    QString out = QStringLiteral("first difference at line %1 (expected %2 lines, got %3)\n")
                      .arg(i + 1)
                      .arg(e.size())
                      .arg(a.size());
    const auto show = [&out](const QList<QByteArray> &lines, qsizetype from, qsizetype to, QChar mark) {
        for (qsizetype k = from; k < std::min(lines.size(), to); ++k)
            out += QStringLiteral("    %1 %2\n")
                       .arg(mark)
                       .arg(QString::fromUtf8(lines.at(k)).replace(QLatin1Char('\f'), QStringLiteral("<page break>")));
    };
    show(e, std::max<qsizetype>(0, i - 3), i, QLatin1Char(' '));
    show(e, i, i + 4, QLatin1Char('-'));
    show(a, i, i + 4, QLatin1Char('+'));
    return out;
}

} // namespace

class tst_Corpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outputs_data();
    void outputs();
    void noRecordWithoutACase();

private:
    /** Makes the outputs of one case; the reason in *error when it fails. */
    Outputs make(const Case &c, QString *error);
    void start(QProcess *p, const QString &program, const QStringList &args);
    /**
     * Waits for p; the reason when it failed, or when it said anything on
     * standard error and err is null (otherwise what it said goes to *err).
     */
    QString finish(QProcess *p, QByteArray *out, QByteArray *err = nullptr);
    QString run(const QString &program, const QStringList &args, QByteArray *out);

    QTemporaryDir m_dir;    // tables and settings, the working folder of every run
    QTemporaryDir m_outDir; // the PDFs and layouts being made
    QString m_pdftotext;
    QString m_pdfinfo;
    QList<Case> m_cases;
    QProcessEnvironment m_env;
};

void tst_Corpus::initTestCase()
{
    QVERIFY(m_dir.isValid() && m_outDir.isValid());
    m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    m_pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    QVERIFY2(!m_pdftotext.isEmpty() && !m_pdfinfo.isEmpty(), "pdftotext and pdfinfo (poppler-utils) are needed");

    QString error;
    m_cases = readCases(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // The working folder: the sample table, the tables of tables/, the settings of settings/.
    const QDir work(m_dir.path());
    QVERIFY(QFile::copy(QStringLiteral(SAMPLE_TABLE), work.filePath(QStringLiteral("biolife.db"))));
    const QDir tables(CorpusDir + QStringLiteral("/tables"));
    for (const QString &sql : tables.entryList({QStringLiteral("*.sql")}, QDir::Files)) {
        const QString why = executeScript(tables.filePath(sql),
                                          work.filePath(QFileInfo(sql).completeBaseName() + QStringLiteral(".db")));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    const QDir settings(CorpusDir + QStringLiteral("/settings"));
    for (const QString &ini : settings.entryList({QStringLiteral("*.ini")}, QDir::Files))
        QVERIFY(QFile::copy(settings.filePath(ini), work.filePath(ini)));

    // Everything that could reach the output is pinned: the locale, the time
    // zone, the platform, and no printer (so the paper stays A4 whatever the
    // machine's default printer is).
    m_env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANG", "LANGUAGE", "LC_NUMERIC", "LC_TIME", "LC_MONETARY", "QT_SCALE_FACTOR",
                             "QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS"})
        m_env.remove(QString::fromLatin1(name));
    m_env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    m_env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.insert(QStringLiteral("CUPS_SERVER"), work.filePath(QStringLiteral("no-scheduler.sock")));
}

void tst_Corpus::start(QProcess *p, const QString &program, const QStringList &args)
{
    p->setProcessEnvironment(m_env);
    p->setWorkingDirectory(m_dir.path());
    p->start(program, args);
}

QString tst_Corpus::finish(QProcess *p, QByteArray *out, QByteArray *warnings)
{
    const QString program = QFileInfo(p->program()).fileName();
    if (!p->waitForFinished(120000)) {
        p->kill();
        p->waitForFinished();
        return QStringLiteral("%1 did not finish").arg(program);
    }
    const QByteArray err = p->readAllStandardError();
    if (out)
        *out = p->readAllStandardOutput();
    if (warnings)
        *warnings = err;
    if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0 || (!warnings && !err.isEmpty()))
        return QStringLiteral("%1 %2 ended with %3: %4")
            .arg(program, p->arguments().join(QLatin1Char(' ')))
            .arg(p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1)
            .arg(QString::fromUtf8(err));
    return QString();
}

QString tst_Corpus::run(const QString &program, const QStringList &args, QByteArray *out)
{
    QProcess p;
    start(&p, program, args);
    return finish(&p, out);
}

Outputs tst_Corpus::make(const Case &c, QString *error)
{
    const QDir out(m_outDir.path());
    const QString json = out.filePath(c.name + QStringLiteral(".json"));
    const QString pdf = out.filePath(c.name + QStringLiteral(".pdf"));
    QFile::remove(json);
    QFile::remove(pdf);

    // The layout and the PDF are made by two runs at once.
    const QString program = QStringLiteral(TABULON_REPORT);
    QProcess layoutRun;
    QProcess pdfRun;
    start(&layoutRun, program, QStringList{c.table} + c.args + QStringList{QStringLiteral("--layout"), json});
    start(&pdfRun, program, QStringList{c.table} + c.args + QStringList{QStringLiteral("--pdf"), pdf});
    QByteArray layoutWarnings;
    QByteArray pdfWarnings;
    const QString layoutWhy = finish(&layoutRun, nullptr, &layoutWarnings);
    const QString pdfWhy = finish(&pdfRun, nullptr, &pdfWarnings);
    if (!layoutWhy.isEmpty() || !pdfWhy.isEmpty()) {
        *error = layoutWhy.isEmpty() ? pdfWhy : layoutWhy;
        return {};
    }
    if (layoutWarnings != pdfWarnings) {
        *error = QStringLiteral("the layout and the PDF runs warn differently:\n%1\n%2")
                     .arg(QString::fromUtf8(layoutWarnings), QString::fromUtf8(pdfWarnings));
        return {};
    }

    Outputs outputs;
    outputs.append({QStringLiteral("json"), readFile(json)});
    QByteArray text;
    if (const QString why = run(m_pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text);
        !why.isEmpty()) {
        *error = why;
        return {};
    }
    outputs.append({QStringLiteral("txt"), text});
    // The PDF's own facts, without the creation date and the toolkit's version.
    QByteArray info;
    if (const QString why = run(m_pdfinfo, {pdf}, &info); !why.isEmpty()) {
        *error = why;
        return {};
    }
    QByteArray facts;
    for (const QByteArray &line : info.split('\n'))
        if (line.startsWith("Title:") || line.startsWith("Creator:") || line.startsWith("Pages:")
            || line.startsWith("Page size:"))
            facts += line + '\n';
    outputs.append({QStringLiteral("pdfinfo"), facts});
    outputs.append({QStringLiteral("stderr"), layoutWarnings});
    return outputs;
}

void tst_Corpus::outputs_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_cases.size(); ++i)
        QTest::newRow(qPrintable(m_cases.at(i).name)) << i;
}

void tst_Corpus::outputs()
{
    QFETCH(int, index);
    const Case &c = m_cases.at(index);
    const QString where = QStringLiteral("case %1 (cases.txt:%2)").arg(c.name).arg(c.line);
    const QDir expected(CorpusDir + QStringLiteral("/expected"));

    QString error;
    const Outputs made = make(c, &error);
    QVERIFY2(error.isEmpty(), qPrintable(where + QStringLiteral(": ") + error));

    if (updating()) {
        const Outputs again = make(c, &error);
        QVERIFY2(error.isEmpty(), qPrintable(where + QStringLiteral(": ") + error));
        for (int i = 0; i < made.size(); ++i)
            QVERIFY2(made.at(i).second == again.at(i).second,
                     qPrintable(where
                                + QStringLiteral(": two runs give different %1 output, nothing recorded\n")
                                      .arg(made.at(i).first)
                                + firstDifference(made.at(i).second, again.at(i).second)));
        QVERIFY(expected.mkpath(QStringLiteral(".")));
        for (const auto &[suffix, bytes] : made) {
            const QString path = expected.filePath(c.name + QLatin1Char('.') + suffix);
            if (suffix == QLatin1String("stderr") && bytes.isEmpty()) {
                QFile::remove(path);
                continue;
            }
            if (readFile(path) != bytes || !QFileInfo::exists(path))
                QVERIFY2(writeFile(path, bytes), qPrintable(QStringLiteral("cannot write %1").arg(path)));
        }
        return;
    }

    // Every file that differs is named; what was made is kept for a closer look.
    QString report;
    const QDir actual(QCoreApplication::applicationDirPath() + QStringLiteral("/actual"));
    for (const auto &[suffix, bytes] : made) {
        const QString file = c.name + QLatin1Char('.') + suffix;
        bool ok = false;
        QByteArray recorded = readFile(expected.filePath(file), &ok);
        if (!ok && suffix == QLatin1String("stderr")) // no warnings recorded
            ok = true;
        if (ok && recorded == bytes) {
            QFile::remove(actual.filePath(file));
            continue;
        }
        actual.mkpath(QStringLiteral("."));
        writeFile(actual.filePath(file), bytes);
        report += ok ? QStringLiteral("\n  expected/%1 differs from %2: %3")
                           .arg(file, actual.filePath(file), firstDifference(recorded, bytes))
                     : QStringLiteral("\n  expected/%1 is missing (made: %2)\n").arg(file, actual.filePath(file));
    }
    if (!report.isEmpty())
        QFAIL(qPrintable(where + QStringLiteral(" gives other output than recorded:") + report
                         + QStringLiteral("  If the change is meant, record it anew: tests/corpus/regenerate.sh")));
}

void tst_Corpus::noRecordWithoutACase()
{
    QSet<QString> known;
    for (const Case &c : std::as_const(m_cases))
        for (const QString &suffix : Suffixes)
            known.insert(c.name + QLatin1Char('.') + suffix);
    QDir expected(CorpusDir + QStringLiteral("/expected"));
    QStringList stray;
    for (const QString &file : expected.entryList(QDir::Files))
        if (!known.contains(file))
            stray << file;
    if (updating()) {
        for (const QString &file : std::as_const(stray))
            QVERIFY(expected.remove(file));
        return;
    }
    QVERIFY2(stray.isEmpty(),
             qPrintable(
                 QStringLiteral("recorded files of no case in cases.txt: %1").arg(stray.join(QStringLiteral(", ")))));
}

QTEST_GUILESS_MAIN(tst_Corpus)
#include "tst_corpus.moc"
