// tabulon-report run as a user runs it: a separate process on the sample table.

#include "clirun.h"
#include "printqueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

using clirun::Run;
using clirun::run;

QString sampleTable()
{
    return QStringLiteral(SAMPLE_TABLE);
}

/** The sample report: row number, name and length with its sum. */
QStringList sampleChoice()
{
    return {u"-c"_qs,          u"No."_qs,   u"-c"_qs,          u"Common_Name"_qs, u"-c"_qs,
            u"Length (cm)"_qs, u"--sum"_qs, u"Length (cm)"_qs, u"-t"_qs,          u"Fish list"_qs};
}

QJsonObject elementNamed(const QJsonObject &layout, const QString &name)
{
    for (const QJsonValue band : layout.value(u"bands"_qs).toArray())
        for (const QJsonValue e : band.toObject().value(u"elements"_qs).toArray())
            if (e.toObject().value(u"name"_qs).toString() == name)
                return e.toObject();
    return {};
}

QJsonObject bandNamed(const QJsonObject &layout, const QString &name)
{
    for (const QJsonValue band : layout.value(u"bands"_qs).toArray())
        if (band.toObject().value(u"name"_qs).toString() == name)
            return band.toObject();
    return {};
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class tst_Cli : public QObject
{
    Q_OBJECT

private slots:
    void badInput_data();
    void badInput();
    void layoutOfTheSampleReport();
    void settingsFileIsOnlyRead();
    void columnsListedSortedAndFiltered();
    void fitWidthsWidenToTheValues();
    void outputThroughALink();
    void leftOutColumnsAreTold();
    void pdfOfTheSampleReport();
    void outputOntoDevicesAndPipes();
    void printOnTheDefaultPrinter();
    void paperOfTheDefaultPrinter_data();
    void paperOfTheDefaultPrinter();
};

void tst_Cli::badInput_data()
{
    QTest::addColumn<QStringList>("args"); // @T the sample table, @D a fresh folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QStringList pdf{u"--pdf"_qs, u"@D/out.pdf"_qs};
    const QStringList name{u"-c"_qs, u"Common_Name"_qs};
    QTest::newRow("no output") << QStringList{u"@T"_qs} + name << 2 << "exactly one output";
    QTest::newRow("two outputs") << QStringList{u"@T"_qs, u"--print"_qs} + name + pdf << 2 << "exactly one output";
    QTest::newRow("pdf twice") << QStringList{u"@T"_qs, u"--pdf"_qs, u"@D/a.pdf"_qs} + name + pdf << 2
                               << "Give --pdf only once.";
    QTest::newRow("layout twice") << QStringList{u"@T"_qs, u"--layout"_qs, u"-"_qs, u"--layout"_qs, u"@D/a.json"_qs}
                                         + name
                                  << 2 << "Give --layout only once.";
    QTest::newRow("title twice") << QStringList{u"@T"_qs, u"-t"_qs, u"A"_qs, u"--title"_qs, u"B"_qs} + name + pdf << 2
                                 << "Give --title only once.";
    QTest::newRow("no column") << QStringList{u"@T"_qs} + pdf << 2 << "at least one --column";
    QTest::newRow("missing table") << QStringList{u"@D/none.db"_qs} + name + pdf << 1 << "does not exist";
    QTest::newRow("table that is no database") << QStringList{u"@D/text.db"_qs} + name + pdf << 1 << "text";
    QTest::newRow("table named in a missing file")
        << QStringList{u"@D/none.db?table=biolife"_qs} + name + pdf << 1 << "none.db does not exist";
    QTest::newRow("table missing from its file")
        << QStringList{u"@D/copy.db?table=trout"_qs} + name + pdf << 1 << "Table trout not found";
    QTest::newRow("name without a table")
        << QStringList{u"@D/copy.db?table="_qs} + name + pdf << 1 << "No table named after ?table=";
    QTest::newRow("password in a server's name")
        << QStringList{u"postgresql://ann:pw-in-url@127.0.0.1:1/x?table=t"_qs} + name + pdf << 1
        << "must not hold a password";
    QTest::newRow("table that is a folder")
        << QStringList{u"@D/folder.db"_qs} + name + pdf << 1 << "Cannot read the table file";
    QTest::newRow("unknown column") << QStringList{u"@T"_qs, u"-c"_qs, u"Length"_qs} + pdf << 1
                                    << "no column titled \"Length\"";
    QTest::newRow("total on a text column")
        << QStringList{u"@T"_qs, u"--sum"_qs, u"Common_Name"_qs} + name + pdf << 1
        << "\"Common_Name\" is of type VARCHAR(30) (text), which carries no sum or average: only integer columns";
    QTest::newRow("total on the row number")
        << QStringList{u"@T"_qs, u"-c"_qs, u"No."_qs, u"--average"_qs, u"No."_qs} + pdf << 1
        << "\"No.\" can have no sum or average";
    QTest::newRow("total on a column not printed")
        << QStringList{u"@T"_qs, u"--sum"_qs, u"Length (cm)"_qs} + name + pdf << 1 << "not among the columns";
    QTest::newRow("missing settings file")
        << QStringList{u"@T"_qs, u"-s"_qs, u"@D/none.ini"_qs} + name + pdf << 1 << "does not exist";
    QTest::newRow("settings file that is a folder")
        << QStringList{u"@T"_qs, u"-s"_qs, u"@D/folder.db"_qs} + name + pdf << 1 << "is not a file";
    QTest::newRow("settings that are no whole number")
        << QStringList{u"@T"_qs, u"-s"_qs, u"@D/bad.ini"_qs} + name + pdf << 1 << "'' is not a valid integer value";
    QTest::newRow("output in a missing folder")
        << QStringList{u"@T"_qs, u"--pdf"_qs, u"@D/none/out.pdf"_qs} + name << 1 << "Cannot write";
    QTest::newRow("output is a folder") << QStringList{u"@T"_qs, u"--layout"_qs, u"@D/folder.db"_qs} + name << 1
                                        << "Cannot write";
    QTest::newRow("output over the table")
        << QStringList{u"@D/copy.db"_qs, u"--pdf"_qs, u"@D/copy.db"_qs} + name << 1 << "overwrite an input";
    QTest::newRow("output over the file of a table named in it")
        << QStringList{u"@D/copy.db?table=biolife"_qs, u"--pdf"_qs, u"@D/copy.db"_qs} + name << 1
        << "overwrite an input";
    // Links are followed: the file at their end is the one a write replaces.
    // @D/data/biolife.db is a copy of the sample table, @D/linked a link to @D/data.
    const QString table = u"@D/data/biolife.db"_qs;
    QTest::newRow("output is a link to the table")
        << QStringList{table, u"--pdf"_qs, u"@D/to-table.pdf"_qs} + name << 1 << "overwrite an input";
    QTest::newRow("layout through a link to the settings")
        << QStringList{table, u"-s"_qs, u"@D/good.ini"_qs, u"--layout"_qs, u"@D/to-settings.json"_qs} + name << 1
        << "overwrite an input";
    QTest::newRow("output is a link to the table's journal")
        << QStringList{table, u"--pdf"_qs, u"@D/to-journal.pdf"_qs} + name << 1 << "overwrite an input";
    QTest::newRow("output in a linked folder onto the table")
        << QStringList{table, u"--pdf"_qs, u"@D/linked/biolife.db"_qs} + name << 1 << "overwrite an input";
    QTest::newRow("table in a linked folder, output onto it")
        << QStringList{u"@D/linked/biolife.db"_qs, u"--layout"_qs, table} + name << 1 << "overwrite an input";
    QTest::newRow("links in a circle") << QStringList{u"@T"_qs, u"--pdf"_qs, u"@D/circle-a.pdf"_qs} + name << 1
                                       << "round in a circle";
    QTest::newRow("margins wider than the page")
        << QStringList{u"@T"_qs, u"-s"_qs, u"@D/wide.ini"_qs} + name + pdf << 1 << "leave no printable width";
    QTest::newRow("layout with margins wider than the page")
        << QStringList{u"@T"_qs, u"-s"_qs, u"@D/wide.ini"_qs, u"--layout"_qs, u"-"_qs} + name << 1
        << "leave no printable width";
    QTest::newRow("margins that leave no room for a row")
        << QStringList{u"@T"_qs, u"-s"_qs, u"@D/short.ini"_qs} + name + pdf << 1 << "leave too little printable height";
    const QString range = u" cannot be used: a margin is a whole number of millimetres from 0 to 1000."_qs;
    QTest::newRow("negative right margin") << QStringList{u"@T"_qs, u"-s"_qs, u"@D/right.ini"_qs} + name + pdf << 1
                                           << u"The page settings' rightmargin=-1000"_qs + range;
    QTest::newRow("negative left margin")
        << QStringList{u"@T"_qs, u"-s"_qs, u"@D/left.ini"_qs, u"--layout"_qs, u"-"_qs} + name << 1
        << u"The page settings' leftmargin=-50"_qs + range;
    QTest::newRow("lowest bottom margin") << QStringList{u"@T"_qs, u"-s"_qs, u"@D/bottom.ini"_qs} + name + pdf << 1
                                          << u"The page settings' bottommargin=-2147483648"_qs + range;
    QTest::newRow("password in a URL that does not parse")
        << QStringList{u"postgresql://tabulon:sekret@[::1:5432/postgres?table=fish"_qs} + name + pdf << 1
        << "A table's name must not hold a password.";
    QTest::newRow("password in a URL with a bad port")
        << QStringList{u"postgresql://tabulon:sekret@h:99999/postgres?table=fish"_qs} + name + pdf << 1
        << "A table's name must not hold a password.";
    QTest::newRow("NUL in a server's table") << QStringList{u"postgresql://h/d?table=fish%00"_qs} + name + pdf << 1
                                             << "A table's name cannot hold a NUL character";
    QTest::newRow("option without a name") << QStringList{u"postgresql://h/d?table=fish&&"_qs} + name + pdf << 1
                                           << "An option in the server's URL has no name";
    QTest::newRow("no printer") << QStringList{u"@T"_qs, u"--print"_qs} + name << 1 << "No printer is installed.";
    // Sorts, filters and page options that do not fit: wrong usage, told what is wrong.
    QTest::newRow("sort by no column") << QStringList{u"@T"_qs, u"--sort"_qs, u"Length:desc"_qs} + name + pdf << 2
                                       << "--sort: the table has no column titled \"Length\".";
    QTest::newRow("sort by pictures") << QStringList{u"@T"_qs, u"--sort"_qs, u"Graphic"_qs} + name + pdf << 2
                                      << "--sort: the column \"Graphic\" holds bytes or pictures";
    QTest::newRow("sort twice by one column")
        << QStringList{u"@T"_qs, u"--sort"_qs, u"Category"_qs, u"--sort"_qs, u"Category:desc"_qs} + name + pdf << 2
        << "is given more than once";
    QTest::newRow("filter on no column") << QStringList{u"@T"_qs, u"--filter"_qs, u"Colour = red"_qs} + name + pdf << 2
                                         << "--filter: Filter \"Colour = red\": no field 'Colour'";
    QTest::newRow("filter without an operator")
        << QStringList{u"@T"_qs, u"--filter"_qs, u"Category ~ Shark"_qs} + name + pdf << 2
        << "no operator after field 'Category' (one of contains, starts, =, <>";
    QTest::newRow("filter operator not for numbers")
        << QStringList{u"@T"_qs, u"--filter"_qs, u"Length (cm) contains 5"_qs} + name + pdf << 2
        << "field 'Length (cm)' of type ftFloat takes no 'contains'";
    QTest::newRow("filter value not a number")
        << QStringList{u"@T"_qs, u"--filter"_qs, u"Length (cm) > long"_qs} + name + pdf << 2
        << "'long' is not a number for field 'Length (cm)'";
    QTest::newRow("filter value not a whole number")
        << QStringList{u"@T"_qs, u"--filter"_qs, u"Species No between 1 and 2.5"_qs} + name + pdf << 2
        << "'2.5' is not a whole number for field 'Species No'";
    QTest::newRow("group by no column") << QStringList{u"@T"_qs, u"--group"_qs, u"Kind"_qs} + name + pdf << 2
                                        << "--group: the table has no column titled \"Kind\".";
    QTest::newRow("group by notes") << QStringList{u"@T"_qs, u"--group"_qs, u"Notes"_qs} + name + pdf << 2
                                    << "--group: the column \"Notes\" holds long texts";
    QTest::newRow("new page without a group")
        << QStringList{u"@T"_qs, u"--group-new-page"_qs} + name + pdf << 2 << "--group-new-page needs a --group.";
    QTest::newRow("three margins") << QStringList{u"@T"_qs, u"--margins"_qs, u"10,10,10"_qs} + name + pdf << 2
                                   << "--margins takes four whole numbers";
    QTest::newRow("decimals not a number")
        << QStringList{u"@T"_qs, u"--decimals"_qs, u"two"_qs} + name + pdf << 2 << "--decimals takes a whole number";
    QTest::newRow("separator neither on nor off")
        << QStringList{u"@T"_qs, u"--separator"_qs, u"yes"_qs} + name + pdf << 2 << "--separator takes on or off";
    QTest::newRow("landscape and portrait")
        << QStringList{u"@T"_qs, u"--landscape"_qs, u"--portrait"_qs} + name + pdf << 2 << "not both";
    QTest::newRow("columns and all columns")
        << QStringList{u"@T"_qs, u"--all-columns"_qs} + name + pdf << 2 << "--column or --all-columns, not both";
    QTest::newRow("settings and no settings")
        << QStringList{u"@T"_qs, u"-s"_qs, u"@D/good.ini"_qs, u"--no-settings"_qs} + name + pdf << 2 << "not both";
}

void tst_Cli::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"folder.db"_qs));
    write(dir.filePath(u"text.db"_qs), "This is text, not a table.\n");
    write(dir.filePath(u"bad.ini"_qs), "[0]\nleftmargin=\n");
    write(dir.filePath(u"good.ini"_qs), "[0]\nleftmargin=12\n");
    write(dir.filePath(u"wide.ini"_qs), "[0]\nleftmargin=999\n");
    write(dir.filePath(u"short.ini"_qs), "[0]\nop0=0\ntopmargin=99\nbottommargin=99\n");
    write(dir.filePath(u"right.ini"_qs), "[0]\nrightmargin=-1000\n");
    write(dir.filePath(u"left.ini"_qs), "[0]\nleftmargin=-50\n");
    write(dir.filePath(u"bottom.ini"_qs), "[0]\nbottommargin=-2147483648\n");
    QVERIFY(QFile::copy(sampleTable(), dir.filePath(u"copy.db"_qs)));
    QVERIFY(QDir(dir.path()).mkdir(u"data"_qs));
    const QString table = dir.filePath(u"data/biolife.db"_qs);
    QVERIFY(QFile::copy(sampleTable(), table));
    QVERIFY(QFile::link(table, dir.filePath(u"to-table.pdf"_qs)));
    QVERIFY(QFile::link(u"good.ini"_qs, dir.filePath(u"to-settings.json"_qs)));
    QVERIFY(QFile::link(table + u"-journal"_qs, dir.filePath(u"to-journal.pdf"_qs)));
    QVERIFY(QFile::link(dir.filePath(u"data"_qs), dir.filePath(u"linked"_qs)));
    QVERIFY(QFile::link(dir.filePath(u"circle-b.pdf"_qs), dir.filePath(u"circle-a.pdf"_qs)));
    QVERIFY(QFile::link(dir.filePath(u"circle-a.pdf"_qs), dir.filePath(u"circle-b.pdf"_qs)));
    const QDateTime copyTime = QFileInfo(dir.filePath(u"copy.db"_qs)).lastModified();
    const QByteArray tableBytes = [&table] {
        QFile f(table);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QByteArray settingsBytes = "[0]\nleftmargin=12\n";
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (QString &a : args)
        a.replace(u"@T"_qs, sampleTable()).replace(u"@D"_qs, dir.path());

    // A scheduler socket where none listens: no printer at all.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"CUPS_SERVER"_qs, dir.filePath(u"no-scheduler.sock"_qs));
    const Run r = run(args, dir.path(), env);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.startsWith(u"tabulon-report: "_qs), qPrintable(r.err));
    QVERIFY2(!r.err.contains(u"sekret"_qs), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    // Nothing written, not even in part.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QCOMPARE(QFileInfo(dir.filePath(u"copy.db"_qs)).lastModified(), copyTime);
    QCOMPARE(QDir(dir.filePath(u"data"_qs)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{u"biolife.db"_qs});
    QFile tableFile(table);
    QVERIFY(tableFile.open(QIODevice::ReadOnly));
    QVERIFY(tableFile.readAll() == tableBytes);
    QFile settingsFile(dir.filePath(u"good.ini"_qs));
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    QVERIFY(settingsFile.readAll() == settingsBytes);
}

void tst_Cli::layoutOfTheSampleReport()
{
    QTemporaryDir dir;
    const Run r = run(QStringList{sampleTable(), u"--layout"_qs, dir.filePath(u"layout.json"_qs)} + sampleChoice(),
                      dir.path());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    QFile file(dir.filePath(u"layout.json"_qs));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QJsonObject layout = QJsonDocument::fromJson(bytes).object();

    QCOMPARE(layout.value(u"title"_qs).toString(), u"Fish list"_qs);
    QCOMPARE(layout.value(u"page"_qs).toObject().value(u"bandWidth"_qs).toInt(), 718);
    const QList<QPair<QString, int>> heights{{u"PageHeaderBand1"_qs, 42},   {u"TitleBand1"_qs, 65},
                                             {u"ColumnHeaderBand1"_qs, 32}, {u"DetailBand1"_qs, 32},
                                             {u"SummaryBand1"_qs, 32},      {u"PageFooterBand1"_qs, 74}};
    for (const auto &h : heights)
        QCOMPARE(bandNamed(layout, h.first).value(u"height"_qs).toInt(), h.second);

    // Grid columns 2 and 4 (Common_Name, Length (cm)) and the row number, in that order.
    const QJsonObject number = elementNamed(layout, u"fielddata_1"_qs);
    const QJsonObject name = elementNamed(layout, u"fielddata2"_qs);
    const QJsonObject length = elementNamed(layout, u"fielddata4"_qs);
    QCOMPARE(number.value(u"kind"_qs).toString(), u"systemData"_qs);
    QCOMPARE(name.value(u"kind"_qs).toString(), u"dataText"_qs);
    QVERIFY(number.value(u"left"_qs).toInt() < name.value(u"left"_qs).toInt());
    QVERIFY(name.value(u"left"_qs).toInt() < length.value(u"left"_qs).toInt());
    QCOMPARE(length.value(u"mask"_qs).toString(), u",#0.000"_qs);
    QCOMPARE(length.value(u"alignment"_qs).toString(), u"right"_qs);
    QCOMPARE(length.value(u"band"_qs).toString(), u"DetailBand1"_qs);
    QCOMPARE(length.value(u"top"_qs).toInt(), 1);
    QCOMPARE(length.value(u"height"_qs).toInt(), 28);
    const QJsonObject sum = elementNamed(layout, u"columnsummary4"_qs);
    QCOMPARE(sum.value(u"expression"_qs).toString(), u"sum(Length (cm))"_qs);
    QCOMPARE(sum.value(u"font"_qs).toObject().value(u"family"_qs).toString(), u"Arial"_qs);
    QCOMPARE(sum.value(u"font"_qs).toObject().value(u"points"_qs).toInt(), 12);
    QVERIFY(sum.value(u"font"_qs).toObject().value(u"bold"_qs).toBool());
    QCOMPARE(elementNamed(layout, u"qrtitle"_qs).value(u"caption"_qs).toString(), u"Fish list"_qs);

    // The same layout on standard output.
    const Run toStdout = run(QStringList{sampleTable(), u"--layout"_qs, u"-"_qs} + sampleChoice(), dir.path());
    QCOMPARE(toStdout.exitCode, 0);
    QCOMPARE(toStdout.out.toUtf8(), bytes);

    // The same table named in a file of another name, relative to the current folder.
    QVERIFY(QFile::copy(sampleTable(), dir.filePath(u"fish.db"_qs)));
    const Run named = run(QStringList{u"fish.db?table=biolife"_qs, u"--layout"_qs, u"-"_qs} + sampleChoice(),
                          dir.path());
    QCOMPARE(named.err, QString());
    QCOMPARE(named.exitCode, 0);
    QCOMPARE(named.out.toUtf8(), bytes);
}

void tst_Cli::settingsFileIsOnlyRead()
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString settings = elsewhere.filePath(u"landscape.ini"_qs);
    const QByteArray content = "[0]\nop0=0\nop1=1\nleftmargin=20\ndigitno=1\nfasela=0\n"
                               "[reportheader]\n0=Harbour report\n";
    write(settings, content);
    const QDateTime written = QFileInfo(settings).lastModified();

    const Run r = run(QStringList{sampleTable(), u"-s"_qs, settings, u"--layout"_qs, u"-"_qs} + sampleChoice(),
                      dir.path());
    QCOMPARE(r.exitCode, 0);
    const QJsonObject layout = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonObject page = layout.value(u"page"_qs).toObject();
    QCOMPARE(page.value(u"orientation"_qs).toString(), u"landscape"_qs);
    QCOMPARE(page.value(u"leftMargin"_qs).toDouble(), 20.0);
    QCOMPARE(page.value(u"bandWidth"_qs).toInt(), 1009); // 297 - 20 - 10 mm
    QCOMPARE(elementNamed(layout, u"fielddata4"_qs).value(u"mask"_qs).toString(), u"#0.0"_qs);
    QCOMPARE(elementNamed(layout, u"qrtitle0"_qs).value(u"caption"_qs).toString(), u"Harbour report"_qs);

    // Read, never written; and nothing left in the working folder.
    QFile f(settings);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
    QCOMPARE(QFileInfo(settings).lastModified(), written);
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"landscape.ini"_qs});
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    // Without -s the settings file of the working folder serves.
    QVERIFY(QFile::copy(settings, dir.filePath(u"prsetup.ini"_qs)));
    const Run local = run(QStringList{sampleTable(), u"--layout"_qs, u"-"_qs} + sampleChoice(), dir.path());
    QCOMPARE(local.exitCode, 0);
    QCOMPARE(local.out, r.out);
    QCOMPARE(local.err, u"tabulon-report: reading the page settings of ./prsetup.ini (--no-settings ignores it)\n"_qs);

    // --no-settings: the built-in settings, silently; the options give the file's settings without a file.
    const Run none = run(QStringList{sampleTable(), u"--no-settings"_qs, u"--layout"_qs, u"-"_qs} + sampleChoice(),
                         dir.path());
    QCOMPARE(none.exitCode, 0);
    QCOMPARE(none.err, QString());
    QVERIFY(none.out != r.out);
    const Run options = run(QStringList{sampleTable(), u"--no-settings"_qs, u"--landscape"_qs, u"--margins"_qs,
                                        u"20,10,10,10"_qs, u"--decimals"_qs, u"1"_qs, u"--separator"_qs, u"off"_qs,
                                        u"--header-line"_qs, u"Harbour report"_qs, u"--layout"_qs, u"-"_qs}
                                + sampleChoice(),
                            dir.path());
    QCOMPARE(options.exitCode, 0);
    QCOMPARE(options.out, r.out);
    // An option takes the place of the file's setting.
    const Run portrait = run(QStringList{sampleTable(), u"--portrait"_qs, u"--layout"_qs, u"-"_qs} + sampleChoice(),
                             dir.path());
    QCOMPARE(portrait.exitCode, 0);
    const QJsonObject portraitPage =
        QJsonDocument::fromJson(portrait.out.toUtf8()).object().value(u"page"_qs).toObject();
    QCOMPARE(portraitPage.value(u"orientation"_qs).toString(), u"portrait"_qs);
    QCOMPARE(portraitPage.value(u"leftMargin"_qs).toDouble(), 20.0);
}

void tst_Cli::columnsListedSortedAndFiltered()
{
    QTemporaryDir dir;
    const Run list = run({sampleTable(), u"--list-columns"_qs}, dir.path());
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.err, QString());
    QCOMPARE(list.out, u"title\tfield\ttype\ttotal\n"
                       "No.\t\trow number\tno\n"
                       "Species No\tSpecies No\tftInteger\tyes\n"
                       "Category\tCategory\tftString\tno\n"
                       "Common_Name\tCommon_Name\tftString\tno\n"
                       "Species Name\tSpecies Name\tftString\tno\n"
                       "Length (cm)\tLength (cm)\tftFloat\tyes\n"
                       "Length_In\tLength_In\tftFloat\tyes\n"
                       "Notes\tNotes\tftMemo\tno\n"
                       "Graphic\tGraphic\tftGraphic\tno\n"_qs);

    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_qs);
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // The salmonids, longest first: SELECT "Common_Name" FROM biolife WHERE "Category" LIKE 'salmonid'
    // ORDER BY "Length (cm)" DESC, rowid. The sum is theirs only.
    const Run r = run({sampleTable(), u"-c"_qs, u"Common_Name"_qs, u"-c"_qs, u"Length (cm)"_qs, u"--sum"_qs,
                       u"Length (cm)"_qs, u"--sort"_qs, u"Length (cm):desc"_qs, u"--filter"_qs,
                       u"Category = salmonid"_qs, u"--pdf"_qs, u"fish.pdf"_qs},
                      dir.path());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    QProcess p;
    p.start(pdftotext, {u"-layout"_qs, dir.filePath(u"fish.pdf"_qs), u"-"_qs});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    qsizetype at = 0;
    for (const QString &name : {u"Atlantic Salmon"_qs, u"Arctic Char"_qs, u"Rainbow Trout"_qs, u"Brown Trout"_qs}) {
        const qsizetype found = text.indexOf(name, at);
        QVERIFY2(found > at || (at == 0 && found >= 0), qPrintable(name + u" out of order:\n"_qs + text));
        at = found;
    }
    QVERIFY(!text.contains(u"Northern Pike"_qs));
    QVERIFY2(text.contains(u"250.000"_qs), qPrintable(text));

    // Grouped by category (sorted by it, descending): a heading per category, the sums of each group.
    const Run grouped = run({sampleTable(), u"-c"_qs, u"Common_Name"_qs, u"-c"_qs, u"Length (cm)"_qs, u"--sum"_qs,
                             u"Length (cm)"_qs, u"--group"_qs, u"Category"_qs, u"--sort"_qs, u"Category:desc"_qs,
                             u"--filter"_qs, u"Category starts s"_qs, u"--pdf"_qs, u"grouped.pdf"_qs},
                            dir.path());
    QCOMPARE(grouped.exitCode, 0);
    QCOMPARE(grouped.err, QString());
    p.start(pdftotext, {u"-layout"_qs, dir.filePath(u"grouped.pdf"_qs), u"-"_qs});
    QVERIFY(p.waitForFinished(30000));
    const QString groups = QString::fromUtf8(p.readAllStandardOutput());
    // SELECT "Category", SUM("Length (cm)") FROM biolife WHERE "Category" LIKE 's%' GROUP BY 1 ORDER BY 1 DESC
    at = -1;
    for (const QString &expected :
         {u"Category: Sunfish"_qs, u"180.000"_qs, u"Category: Sturgeon"_qs, u"300.000"_qs, u"Category: Seahorse"_qs,
          u"15.000"_qs, u"Category: Salmonid"_qs, u"250.000"_qs, u"745.000"_qs}) {
        const qsizetype found = groups.indexOf(expected, at + 1);
        QVERIFY2(found > at, qPrintable(expected + u" out of order:\n"_qs + groups));
        at = found;
    }
}

void tst_Cli::fitWidthsWidenToTheValues()
{
    QTemporaryDir dir;
    const QStringList choice{u"-c"_qs, u"Category"_qs,     u"-c"_qs,       u"Common_Name"_qs,
                             u"-c"_qs, u"Species Name"_qs, u"--layout"_qs, u"-"_qs};
    const Run plain = run(QStringList{sampleTable()} + choice, dir.path());
    const Run fitted = run(QStringList{sampleTable(), u"--fit-widths"_qs} + choice, dir.path());
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(fitted.exitCode, 0);
    const QJsonObject before = QJsonDocument::fromJson(plain.out.toUtf8()).object();
    const QJsonObject after = QJsonDocument::fromJson(fitted.out.toUtf8()).object();
    int total = 0;
    for (const char *name : {"fielddata1", "fielddata2", "fielddata3"}) {
        const int was = elementNamed(before, QLatin1String(name)).value(u"width"_qs).toInt();
        const int is = elementNamed(after, QLatin1String(name)).value(u"width"_qs).toInt();
        QVERIFY2(is >= was, name); // never narrower than the grid's width
        total += is + 6;
    }
    // The long species names take more room than the grid gives them, and all of it stays on the page.
    QVERIFY(elementNamed(after, u"fielddata3"_qs).value(u"width"_qs).toInt()
            > elementNamed(before, u"fielddata3"_qs).value(u"width"_qs).toInt());
    QVERIFY(total <= after.value(u"page"_qs).toObject().value(u"bandWidth"_qs).toInt());
}

void tst_Cli::outputThroughALink()
{
    // A link to a file that is no input: the file it leads to gets the
    // report, the link stays, and the program says so.
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"report.json"_qs);
    write(target, "old content");
    QVERIFY(QFile::link(target, dir.filePath(u"out.json"_qs)));

    const Run r = run(QStringList{sampleTable(), u"--layout"_qs, u"out.json"_qs} + sampleChoice(), dir.path());
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.startsWith(u"tabulon-report: warning: "_qs), qPrintable(r.err));
    QVERIFY2(r.err.contains(u"symbolic link"_qs) && r.err.contains(target), qPrintable(r.err));
    QVERIFY(QFileInfo(dir.filePath(u"out.json"_qs)).isSymLink());
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!QJsonDocument::fromJson(file.readAll()).object().isEmpty());
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{u"report.json"_qs});
}

void tst_Cli::leftOutColumnsAreTold()
{
    // Every field of the sample: in portrait the widest do not fit. The
    // report is still made, with the columns that fit, and the exit code
    // says so; standard error names the others.
    QTemporaryDir dir;
    const QStringList fields{u"Species No"_qs,  u"Category"_qs,  u"Common_Name"_qs, u"Species Name"_qs,
                             u"Length (cm)"_qs, u"Length_In"_qs, u"Notes"_qs,       u"Graphic"_qs};
    QStringList args{sampleTable(), u"--layout"_qs, u"-"_qs, u"-c"_qs, u"No."_qs};
    for (const QString &field : fields)
        args << u"-c"_qs << field;

    const Run portrait = run(args, dir.path());
    QCOMPARE(portrait.exitCode, 0);
    const QJsonObject layout = QJsonDocument::fromJson(portrait.out.toUtf8()).object();
    QStringList missing;
    for (int i = 0; i < fields.size(); ++i)
        if (elementNamed(layout, u"fielddata"_qs + QString::number(i)).isEmpty())
            missing << fields.at(i);
    QVERIFY(missing.contains(u"Notes"_qs));
    QString expected = u"tabulon-report: warning: The column"_qs + (missing.size() > 1 ? u"s "_qs : u" "_qs);
    QVERIFY2(portrait.err.startsWith(expected), qPrintable(portrait.err));
    for (const QString &title : missing)
        QVERIFY2(portrait.err.contains(u'"' + title + u'"'), qPrintable(title));
    for (const QString &title : fields)
        if (!missing.contains(title))
            QVERIFY2(!portrait.err.contains(u'"' + title + u'"'), qPrintable(title));
    QVERIFY2(portrait.err.contains(u"landscape or narrower margins"_qs), qPrintable(portrait.err));
    QCOMPARE(portrait.err.count(u'\n'), 1);

    // The columns that fit say nothing.
    const Run fitting = run({sampleTable(), u"--layout"_qs, u"-"_qs, u"-c"_qs, u"Common_Name"_qs}, dir.path());
    QCOMPARE(fitting.exitCode, 0);
    QCOMPARE(fitting.err, QString());
}

void tst_Cli::pdfOfTheSampleReport()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"fish.pdf"_qs);
    const Run r = run(QStringList{sampleTable(), u"--pdf"_qs, u"fish.pdf"_qs} + sampleChoice(), dir.path());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"fish.pdf"_qs});

    // The program compresses its streams at zlib's fastest level: each
    // deflated stream's header says so (FLEVEL 0), pages and fonts alike.
    int deflated = 0;
    for (qsizetype at = bytes.indexOf("/FlateDecode"); at >= 0; at = bytes.indexOf("/FlateDecode", at + 1)) {
        qsizetype start = bytes.indexOf("stream", at);
        QVERIFY(start > 0);
        start += 6;
        if (bytes.at(start) == '\r')
            ++start;
        QCOMPARE(bytes.at(start), '\n');
        const uchar cmf = uchar(bytes.at(start + 1)), flg = uchar(bytes.at(start + 2));
        QCOMPARE(cmf, uchar(0x78));
        QVERIFY2((flg >> 6) == 0, qPrintable(u"stream at %1: level bits %2"_qs.arg(start).arg(flg >> 6)));
        ++deflated;
    }
    QVERIFY(deflated >= 2); // the page and a font at least

    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_qs);
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QProcess p;
    p.start(pdftotext, {u"-layout"_qs, pdf, u"-"_qs});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *expected : {"Fish list", "Common_Name", "Atlantic Salmon", "F.b.Page [ 2 ]", "[ 2 ]",
                                 "Continue - Fish list", "2,577.000"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
}

void tst_Cli::outputOntoDevicesAndPipes()
{
    // Device nodes and a FIFO of the test's own: each is written to, and
    // stays what it was; only a regular file is ever replaced.
    QTemporaryDir dir;
    const auto nodeKind = [](const QString &path) {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : mode_t(0);
    };
    const QByteArray pdfMagic = "%PDF-";

    // Standard output, as "-" and as /dev/stdout.
    const auto bytesOf = [&](const QStringList &args, int *exitCode, QString *err) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(TABULON_REPORT), args);
        if (!p.waitForFinished(120000))
            p.kill();
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.readAllStandardOutput();
    };
    int code = -1;
    QString err;
    QByteArray out = bytesOf(QStringList{sampleTable(), u"--pdf"_qs, u"-"_qs} + sampleChoice(), &code, &err);
    QCOMPARE(code, 0);
    QCOMPARE(err, QString());
    QVERIFY(out.startsWith(pdfMagic));
    QVERIFY(out.trimmed().endsWith("%%EOF"));
    out = bytesOf(QStringList{sampleTable(), u"--layout"_qs, u"/dev/stdout"_qs} + sampleChoice(), &code, &err);
    QCOMPARE(code, 0);
    QVERIFY(!QJsonDocument::fromJson(out).object().isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    // A FIFO: its reader gets the whole report, and the FIFO stays.
    const QString fifo = dir.filePath(u"report.fifo"_qs);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess reader;
    reader.start(u"cat"_qs, {fifo});
    QVERIFY(reader.waitForStarted());
    const Run toFifo = run(QStringList{sampleTable(), u"--pdf"_qs, fifo} + sampleChoice(), dir.path());
    if (toFifo.exitCode != 0)
        reader.kill();
    QVERIFY(reader.waitForFinished(60000));
    QCOMPARE(toFifo.exitCode, 0);
    QCOMPARE(toFifo.err, QString());
    QVERIFY(reader.readAllStandardOutput().startsWith(pdfMagic));
    QCOMPARE(nodeKind(fifo), mode_t(S_IFIFO));

    // Device nodes as /dev/null (1, 3) and /dev/full (1, 7) are made.
    const QString null = dir.filePath(u"null"_qs);
    const QString full = dir.filePath(u"full"_qs);
    if (::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0
        || ::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        QSKIP("device nodes cannot be made here (not root)");
    for (const QString &output : {u"--pdf"_qs, u"--layout"_qs}) {
        const Run toNull = run(QStringList{sampleTable(), output, null} + sampleChoice(), dir.path());
        QCOMPARE(toNull.exitCode, 0);
        QCOMPARE(toNull.err, QString());
        QCOMPARE(nodeKind(null), mode_t(S_IFCHR));

        // A device that takes nothing: a clear write error naming it, exit 1.
        const Run toFull = run(QStringList{sampleTable(), output, full} + sampleChoice(), dir.path());
        QCOMPARE(toFull.exitCode, 1);
        QCOMPARE(toFull.err, u"tabulon-report: Cannot write "_qs + full + u": No space left on device\n"_qs);
        QCOMPARE(nodeKind(full), mode_t(S_IFCHR));
    }
    // Through a link the device is written to, never replaced.
    QVERIFY(QFile::link(null, dir.filePath(u"to-null.pdf"_qs)));
    const Run viaLink = run(QStringList{sampleTable(), u"--pdf"_qs, u"to-null.pdf"_qs} + sampleChoice(), dir.path());
    QCOMPARE(viaLink.exitCode, 0);
    QCOMPARE(nodeKind(null), mode_t(S_IFCHR));
    QCOMPARE(nodeKind(dir.filePath(u"to-null.pdf"_qs)), mode_t(S_IFLNK));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             (QStringList{u"full"_qs, u"null"_qs, u"report.fifo"_qs, u"to-null.pdf"_qs}));
}

void tst_Cli::printOnTheDefaultPrinter()
{
    PrintQueue queue(QStringLiteral("cli-cups"));
    QString why;
    if (!queue.start(&why) || !queue.addPdfQueue(QStringLiteral("tabulon-cli"), QStringLiteral("A4"), true, &why))
        QSKIP(qPrintable(why));
    QTemporaryDir dir;
    const QString token = QStringLiteral("CliPrint%1").arg(QCoreApplication::applicationPid());
    // The queue's scheduler is this process's CUPS_SERVER, which the program inherits.
    const Run r = run({sampleTable(), u"--print"_qs, u"-c"_qs, u"Common_Name"_qs, u"-t"_qs, token}, dir.path());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    const QString pdf = PrintQueue::waitForOutput(token, 60000);
    QVERIFY2(!pdf.isEmpty(), qPrintable(queue.errorLog()));
    QFile::remove(pdf);
}

void tst_Cli::paperOfTheDefaultPrinter_data()
{
    QTest::addColumn<QString>("ppdSize");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("length");
    QTest::newRow("Letter") << u"Letter"_qs << 215.9 << 279.4;
    QTest::newRow("A5") << u"A5"_qs << 148.0 << 210.0;
    // The page keeps its measures: A4's.
    QTest::newRow("a paper the engine does not know") << u"8x10"_qs << 210.0 << 297.0;
}

void tst_Cli::paperOfTheDefaultPrinter()
{
    QFETCH(QString, ppdSize);
    QFETCH(double, width);
    QFETCH(double, length);
    PrintQueue queue(QStringLiteral("cli-paper"));
    QString why;
    if (!queue.start(&why)
        || !queue.addPdfQueue(u"Paper"_qs + QString(ppdSize).remove(QLatin1Char('x')), ppdSize, true, &why))
        QSKIP(qPrintable(why));
    QTemporaryDir dir;
    // The page of a report that is not printed still follows the printer's paper.
    const Run r = run({sampleTable(), u"-c"_qs, u"Common_Name"_qs, u"--layout"_qs, u"-"_qs}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QJsonObject page = QJsonDocument::fromJson(r.out.toUtf8()).object().value(u"page"_qs).toObject();
    QCOMPARE(page.value(u"width"_qs).toDouble(), width);
    QCOMPARE(page.value(u"length"_qs).toDouble(), length);
}

QTEST_GUILESS_MAIN(tst_Cli)
#include "tst_cli.moc"
