// The batch report job in this process, on an application that can make no
// widget: a report made without a screen makes no window of any kind.

#include "reportjob.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace Tabulon;

using namespace Qt::StringLiterals;

// Turns each data row into a ReportRequest on the sample table and has runReportJob write the
// result to a memory buffer. One test expects success and reads the bytes back as a PDF or as
// layout JSON; the other expects failure, a matching reason and an empty buffer. Both then ask
// QGuiApplication for windows, so main creates that application before Qt Test runs the slots.
class tst_ReportJob : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test pairs a data function with its test by name alone, so the two must be renamed
    // together.
    void makesNoWindow_data();
    void makesNoWindow();
    void failsWithTheReasonAndWritesNothing_data();
    void failsWithTheReasonAndWritesNothing();
};

void tst_ReportJob::initTestCase()
{
    // A widget would abort the run: there is no QApplication to own it.
    QVERIFY(!QCoreApplication::instance()->inherits("QApplication"));
}

void tst_ReportJob::makesNoWindow_data()
{
    // The enum travels as an int and is cast back in the test; QFETCH there must name the same
    // type as the column.
    QTest::addColumn<int>("output");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("sums");
    QTest::addColumn<QStringList>("averages");
    QTest::addColumn<QStringList>("header");

    QTest::newRow("layout with totals and header")
        << int(ReportRequest::Output::Layout) << QStringList{u"No."_s, u"Common_Name"_s, u"Length (cm)"_s}
        << QStringList{u"Length (cm)"_s} << QStringList{} << QStringList{u"Sales"_s, u"Year end"_s};
    QTest::newRow("pdf with an average") << int(ReportRequest::Output::Pdf)
                                         << QStringList{u"Category"_s, u"Length_In"_s} << QStringList{}
                                         << QStringList{u"Length_In"_s} << QStringList{};
    // Eight columns: the one row that passes the size check at the end of the test and so must
    // bring a warning.
    QTest::newRow("every column, some left out")
        << int(ReportRequest::Output::Layout)
        << QStringList{u"Species No"_s,  u"Category"_s,  u"Common_Name"_s, u"Species Name"_s,
                       u"Length (cm)"_s, u"Length_In"_s, u"Notes"_s,       u"Graphic"_s}
        << QStringList{} << QStringList{} << QStringList{};
}

void tst_ReportJob::makesNoWindow()
{
    QFETCH(int, output);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, sums);
    QFETCH(QStringList, averages);
    QFETCH(QStringList, header);

    ReportRequest request;
    request.table = parseTableName(QStringLiteral(SAMPLE_TABLE));
    request.columns = columns;
    request.sums = sums;
    request.averages = averages;
    // The blanks around the title are deliberate input: the layout must give them back untrimmed.
    request.title = u"  Fish list "_s;
    request.settings.reportheader = header;
    request.output = ReportRequest::Output(output);

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString error;
    QStringList warnings;
    QVERIFY2(runReportJob(request, &out, &error, &warnings), qPrintable(error));
    QVERIFY(QGuiApplication::topLevelWindows().isEmpty());
    // allWindows also counts child windows, which the top-level list leaves out.
    QVERIFY(QGuiApplication::allWindows().isEmpty());

    if (request.output == ReportRequest::Output::Pdf) {
        QVERIFY(out.data().startsWith("%PDF-"));
        return;
    }
    const QJsonObject layout = QJsonDocument::fromJson(out.data()).object();
    QCOMPARE(layout.value(u"title"_s).toString(), request.title);
    const QString dump = QString::fromUtf8(out.data());
    // This is a search in the raw text, so it also depends on the single blank the writer puts
    // after the colon.
    for (const QString &line : header)
        QVERIFY2(dump.contains(u"\"caption\": \""_s + line + u'"'), qPrintable(line));
    if (columns.size() > 5)
        QVERIFY2(!warnings.isEmpty(), "a page that cannot hold every column says which are left out");
}

void tst_ReportJob::failsWithTheReasonAndWritesNothing_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("sums");
    QTest::addColumn<QString>("leftmargin");
    QTest::addColumn<QString>("reason");

    // The margin is valid here, so the sum on Category is what must stop the job.
    QTest::newRow("total on a text column")
        << QStringList{u"Category"_s} << QStringList{u"Category"_s} << u"10"_s << u"which carries no sum or average"_s;
    QTest::newRow("margin that is no whole number")
        << QStringList{u"Category"_s} << QStringList{} << u"1x"_s << u"'1x' is not a valid integer value"_s;
    // 999 parses as a whole number, unlike 1x, so this row gets past that check and fails on the
    // width left over.
    QTest::newRow("margins wider than the page")
        << QStringList{u"Category"_s} << QStringList{} << u"999"_s << u"no printable width"_s;
}

void tst_ReportJob::failsWithTheReasonAndWritesNothing()
{
    QFETCH(QStringList, columns);
    QFETCH(QStringList, sums);
    QFETCH(QString, leftmargin);
    QFETCH(QString, reason);

    ReportRequest request;
    request.table = parseTableName(QStringLiteral(SAMPLE_TABLE));
    request.columns = columns;
    request.sums = sums;
    request.settings.leftmargin = leftmargin;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString error;
    QVERIFY(!runReportJob(request, &out, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // Holds only while the job finds these errors before it writes its first byte.
    QVERIFY(out.data().isEmpty());
    QVERIFY(QGuiApplication::allWindows().isEmpty());
}

int main(int argc, char **argv)
{
    // The platform plugin is chosen when the application is constructed, so this must come first.
    // A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Makes Qt assume 96 DPI whatever the screen reports; it too must be set before the
    // application exists.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QGuiApplication app(argc, argv);
    tst_ReportJob test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportjob.moc"
