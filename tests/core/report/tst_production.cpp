/*
 * Produces reports from tables of fish in SQLite files and checks the pages, by two routes:
 * directly on the test's thread, and through a ReportPrinter that works on a thread of its own.
 * The direct route makes a plan, feeds it records and collects the pages, which then serve as
 * reference for the worker's. Expected totals are asked of the database in SQL. initTestCase
 * writes the tables once; the tests then open one of them and build a fresh report on it. The
 * threaded tests cover order, status, event handlers, early ends and changes made during a run.
 */
#include "enginetest.h"
#include "producer.h"
#include "recordreader.h"
#include "reportbuilder.h"
#include "reportfixture.h"
#include <tabulon/report.h>
#include <tabulon/tabulonerror.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

using namespace Tabulon;

namespace {

// Lets the producer pull records from a RecordReader: next() moves on, read() copies the current
// values out, and error() hands on the reader's message.
class ReaderSource : public producer::RecordSource
{
public:
    ReaderSource(const DataSetSnapshot &s, const QStringList &fields)
        : m_reader(s, fields),
          m_n(int(fields.size()))
    {
    }
    bool next() override { return m_reader.next(); }
    void read(Expression::Record &r) override
    {
        // Value i goes to slot i, so the order of the field list given to the constructor decides
        // where a value lands. The record is not resized here and must already have room for that
        // many values.
        for (int i = 0; i < m_n; ++i)
            r[size_t(i)] = m_reader.value(i);
    }
    QString error() const override { return m_reader.errorString(); }

private:
    RecordReader m_reader;
    int m_n;
};

/** Produces report on this thread, without the worker. */
std::vector<Page> produceHere(const Report &report, producer::Result *result = nullptr)
{
    auto plan = producer::makePlan(report);
    std::unique_ptr<ReaderSource> source;
    // A report without a data set gets no source, and produce() is then handed a null pointer.
    if (plan->hasDataSet)
        source = std::make_unique<ReaderSource>(plan->snapshot, plan->readFields);
    std::vector<Page> pages;
    // Pages are appended in the order they are delivered. A default stop_token can never ask for a
    // stop, so this run goes on until the report is done or fails.
    const auto r = producer::produce(
        *plan, source.get(), [&](Page p) { pages.push_back(p); }, std::stop_token());
    // Callers that leave result out see the pages alone, not whether the production was complete.
    if (result)
        *result = r;
    return pages;
}

// Gives the first match, or a null string if there is none. The prefix must stand at the start, so
// looking for "S=" does not find the grand total "GS=0.000".
QString findText(const Page &page, const QString &prefix)
{
    for (const QString &t : page.textStrings())
        if (t.startsWith(prefix))
            return t;
    return QString();
}

/** The detail numbers printed on a page. */
QList<int> detailNumbers(const Page &page)
{
    QList<int> numbers;
    for (const PageText &t : page.texts()) {
        bool ok = false;
        const int n = t.text.toInt(&ok);
        // Being a whole number is not enough, as other cells may print one too; the box width of
        // 40 singles out the number column of the detail band.
        if (ok && t.box.width() == 40)
            numbers.append(n);
    }
    return numbers;
}

/** Sum and average of Length (cm) over the first n rows, computed by the database. */
QPair<double, QVariant> totalsThrough(const QString &dbPath, int n)
{
    // The average stays a QVariant because AVG gives NULL when there is no length to average,
    // while TOTAL gives 0.0 where SUM would give NULL. Both pass over empty lengths.
    QPair<double, QVariant> result;
    {
        // The inner block ends the query and the connection object before removeDatabase(), which
        // warns about a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(dbPath);
        db.open();
        QSqlQuery q(db);
        // Limiting by rowid works because the rows are printed in that order, numbered from 1: n =
        // 28 covers the records 1 to 28.
        q.exec(
            QStringLiteral("SELECT TOTAL(\"Length (cm)\"), AVG(\"Length (cm)\") FROM fish WHERE rowid <= %1").arg(n));
        q.next();
        result = {q.value(0).toDouble(), q.value(1)};
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return result;
}

QString fmt(double v, int decimals = 3)
{
    QLocale c = QLocale::c();
    // The C locale leaves out group separators by default; resetting the options brings them back,
    // so 1234.5 becomes "1,234.500".
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(v, 'f', decimals);
}

} // namespace

// The tests share the temporary folder and the tables in it; reports, printers and handlers belong
// to the single test.
class tst_Production : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void runningAndGrandTotals_data();
    void runningAndGrandTotals();
    void dataTextDisplay();
    void errorsAtStart_data();
    void errorsAtStart();
    void emptyTable_data();
    void emptyTable();
    void workerMatchesPlainProduction();
    void eventsRunOnTheWorkerInPageOrder();
    void statusReadFromAnotherThread();
    void firstPageBeforeTheLast();
    void runningProductionIgnoresLaterChanges();
    void endingEarly_data();
    void endingEarly();
    void previewRequested_data();
    void previewRequested();
    void compressionKeepsTheList();
    void detailTallerThanThePage();
    void noRoomBelowTheRepeatingBands();

private:
    QTemporaryDir m_dir;
    QString m_small; // 67 rows with empty lengths
    QString m_large; // 20,000 rows
};

void tst_Production::initTestCase()
{
    // Runs before the other tests. A failure in here keeps them from running, so they need not
    // check the folder again.
    QVERIFY(m_dir.isValid());
    // The database file has the same name for all three tables, fish.db, so they need a folder
    // apiece.
    QDir(m_dir.path()).mkdir(QStringLiteral("small"));
    QDir(m_dir.path()).mkdir(QStringLiteral("large"));
    QDir(m_dir.path()).mkdir(QStringLiteral("empty"));
    m_small = fixture::writeTable(m_dir.filePath(QStringLiteral("small")), 67, true);
    m_large = fixture::writeTable(m_dir.filePath(QStringLiteral("large")), 20000);
    fixture::writeTable(m_dir.filePath(QStringLiteral("empty")), 0);
}

void tst_Production::runningAndGrandTotals_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("rows");
    // The short table fills three pages and has gaps for the totals to pass over; the long one
    // carries the running values across more than 600 pages.
    QTest::newRow("67 rows with empty lengths") << u"small"_qs << 67;
    QTest::newRow("20000 rows") << u"large"_qs << 20000;
}

void tst_Production::runningAndGrandTotals()
{
    QFETCH(QString, folder);
    QFETCH(int, rows);
    auto table = fixture::openTable(m_dir.filePath(folder));
    const QString db = m_dir.filePath(folder + u"/fish.db"_qs);
    Report report;
    fixture::buildFishReport(report, table.get());
    producer::Result result;
    const std::vector<Page> pages = produceHere(report, &result);
    QVERIFY2(result.complete, qPrintable(result.error));
    QCOMPARE(result.records, qint64(rows));
    // With two pages or more, both branches below are taken: a page with a footer and the last
    // page with the summary.
    QVERIFY(pages.size() >= 2);

    int printed = 0;
    for (size_t k = 0; k < pages.size(); ++k) {
        const QList<int> numbers = detailNumbers(pages[k]);
        QVERIFY(!numbers.isEmpty());
        QCOMPARE(numbers.first(), printed + 1); // no record lost or repeated
        printed = numbers.last();
        // The totals are asked up to the last record printed so far. If a page ends with record
        // 28, its footer must cover the records 1 to 28, not the record that opens the next page.
        const auto [sum, avg] = totalsThrough(db, printed);
        if (k + 1 < pages.size()) {
            // The footer shows the running values up to the end of its page.
            QCOMPARE(findText(pages[k], u"S="_qs), u"S="_qs + fmt(sum));
            QCOMPARE(findText(pages[k], u"A="_qs), u"A="_qs + fmt(avg.toDouble()));
            // The grand totals belong to the summary, which must not appear before the last page.
            QVERIFY(findText(pages[k], u"GS="_qs).isEmpty());
        } else {
            QVERIFY(findText(pages[k], u"S="_qs).isEmpty()); // no footer on the last page
            QCOMPARE(findText(pages[k], u"GS="_qs), u"GS="_qs + fmt(sum));
            QCOMPARE(findText(pages[k], u"GA="_qs), u"GA="_qs + fmt(avg.toDouble()));
        }
    }
    // On the last page the last number has to be the row count, which makes the sum checked there
    // one over the whole table.
    QCOMPARE(printed, rows);
}

void tst_Production::dataTextDisplay()
{
    auto table = fixture::openTable(m_dir.filePath(u"small"_qs));
    Report report;
    fixture::ReportBands b = fixture::buildFishReport(report, table.get());
    // The cells all lie at the same place, since this test reads the texts and not where they are.
    // They are 200 wide, so detailNumbers() does not take them for the number column.
    auto add = [&](const QString &field, const QString &mask) {
        ReportElement *e = fixture::addText(b.detail, ElementKind::DBText, 0, 0, 200, 28, fixture::arial(10));
        e->setDataField(field);
        e->setMask(mask);
    };
    add(u"Graphic"_qs, QString());
    add(u"Count"_qs, u",#0.00"_qs);    // an integer field with a mask
    add(u"Category"_qs, u",#0.00"_qs); // a mask on text is not used
    add(u"Length_In"_qs, QString());   // no mask: the field's display text
    const std::vector<Page> pages = produceHere(report);
    const QStringList texts = pages.at(0).textStrings();
    // Row 1: Species No 90001, Length (cm) 14.625, Length_In 5.76, Count 1.
    QVERIFY(texts.contains(u"90,001.000"_qs));
    QVERIFY(texts.contains(u"14.625"_qs));
    QVERIFY(texts.contains(u"Note on fish 1.\nSecond line of the note."_qs)); // a memo prints its text
    QVERIFY(texts.contains(u"(Graphic)"_qs));                                 // a graphic a marker
    QVERIFY(texts.contains(u"1.00"_qs));
    QVERIFY(texts.contains(u"Shore"_qs));
    QVERIFY(texts.contains(u"5.76"_qs));
    // A PNG file carries these letters in its signature, so picture data printed as text would be
    // caught here.
    for (const QString &t : texts)
        QVERIFY2(!t.contains(u"PNG"_qs), qPrintable(t));
    // Row 7 has no length: its cell prints nothing, and the row is still there.
    QVERIFY(detailNumbers(pages.at(0)).contains(7));
}

void tst_Production::errorsAtStart_data()
{
    // A row fills either expression or field; the empty one tells the test which kind of element
    // to add.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    // The table has Length (cm) and Length_In but no plain Length. Messages start with the name of
    // the element, here total.
    QTest::newRow("unknown field in a sum")
        << u"sum(Length)"_qs << QString() << u"total: Expression 'sum(Length)': unknown field 'Length'"_qs;
    // The field name itself holds a space and brackets and has to be read as one name; the error
    // is the plus sign with nothing after it.
    QTest::newRow("syntax") << u"sum(Length (cm)) +"_qs << QString()
                            << u"total: Expression 'sum(Length (cm)) +': value missing at the end"_qs;
    QTest::newRow("unknown data field") << QString() << u"Weight"_qs << u"cell: Field 'Weight' not found"_qs;
}

void tst_Production::errorsAtStart()
{
    QFETCH(QString, expression);
    QFETCH(QString, field);
    QFETCH(QString, message);
    auto table = fixture::openTable(m_dir.filePath(u"small"_qs));
    Report report;
    fixture::ReportBands b = fixture::buildFishReport(report, table.get());
    if (!expression.isEmpty()) {
        ReportElement *e = b.summary->addElement(ElementKind::Expr);
        e->setName(u"total"_qs);
        e->setExpression(expression);
    } else {
        ReportElement *e = b.detail->addElement(ElementKind::DBText);
        e->setName(u"cell"_qs);
        e->setDataField(field);
    }
    // The mistake must surface as an exception from prepare() itself, in the calling thread, and
    // not later as a status of the printer.
    try {
        report.prepare();
        QFAIL("production started");
    } catch (const Error &e) {
        QCOMPARE(e.message(), message);
    }
    // A failed start leaves nothing behind: no printer, and the status of a report that was never
    // prepared.
    QCOMPARE(report.printer(), nullptr);
    QCOMPARE(report.printerStatus(), PrinterStatus::None);
}

void tst_Production::emptyTable_data()
{
    QTest::addColumn<bool>("printIfEmpty");
    QTest::newRow("print if empty") << true;
    QTest::newRow("not when empty") << false;
}

void tst_Production::emptyTable()
{
    QFETCH(bool, printIfEmpty);
    auto table = fixture::openTable(m_dir.filePath(u"empty"_qs));
    Report report;
    fixture::buildFishReport(report, table.get());
    report.setPrintIfEmpty(printIfEmpty);
    ReportPrinter *printer = report.prepare();
    QVERIFY(printer->waitForFinished(30000));
    QCOMPARE(printer->status(), PrinterStatus::Finished);
    if (!printIfEmpty) {
        // No pages is a regular outcome: the status above is Finished here too.
        QCOMPARE(printer->pageCount(), 0);
        return;
    }
    QCOMPARE(printer->pageCount(), 1);
    const Page page = printer->page(1);
    QVERIFY(page.textStrings().contains(u"Category"_qs)); // title band
    QCOMPARE(findText(page, u"GS="_qs), u"GS=0.000"_qs);  // a sum over nothing is 0
    QVERIFY(findText(page, u"GA="_qs).isEmpty());         // an average over nothing is blank
}

void tst_Production::workerMatchesPlainProduction()
{
    auto table = fixture::openTable(m_dir.filePath(u"small"_qs));
    Report report;
    fixture::buildFishReport(report, table.get());
    // The reference is made on this thread from the same report, before the worker starts.
    const std::vector<Page> plain = produceHere(report);
    ReportPrinter *printer = report.prepare();
    // Attached after prepare(), the spy must still hear of page 1. QTRY_COMPARE further down runs
    // the event loop until the notifications have come in.
    QSignalSpy available(printer, &ReportPrinter::pageAvailable);
    QVERIFY(printer->waitForFinished(30000));
    QCOMPARE(printer->pageCount(), int(plain.size()));
    // The printer counts pages from 1, the vector from 0.
    for (int n = 1; n <= printer->pageCount(); ++n) {
        QCOMPARE(printer->page(n).texts().size(), plain[size_t(n - 1)].texts().size());
        QCOMPARE(printer->page(n).textStrings(), plain[size_t(n - 1)].textStrings());
        QCOMPARE(printer->page(n).size(), QSize(794, 1123));
    }
    // Numbers outside 1 to pageCount() give a null page rather than an error.
    QVERIFY(printer->page(0).isNull());
    QVERIFY(printer->page(printer->pageCount() + 1).isNull());
    // One notification per page, in order, and one more at the end.
    QTRY_COMPARE(available.size(), printer->pageCount() + 1);
    // The signal's argument is the page number, so entry 0 must carry 1.
    for (int i = 0; i < printer->pageCount(); ++i)
        QCOMPARE(available.at(i).at(0).toInt(), i + 1);
}

void tst_Production::eventsRunOnTheWorkerInPageOrder()
{
    auto table = fixture::openTable(m_dir.filePath(u"small"_qs));
    Report report;
    fixture::ReportBands b = fixture::buildFishReport(report, table.get());
    // One entry for a run of a handler: the thread it ran on and the page number the report gave
    // at that moment.
    struct Call
    {
        QThread *thread;
        int page;
        QString what;
    };
    std::vector<Call> calls; // written by the worker only, read after it ended
    // The handler is given the report's own band, so pointers can be compared, and print comes in
    // as true.
    b.footer->setBeforePrintHandler([&](Band *band, bool &print) {
        QCOMPARE(band, b.footer);
        QVERIFY(print);
        calls.push_back({QThread::currentThread(), report.pageNumber(), u"footer"_qs});
    });
    // The last element of the footer, the label that names the page.
    ReportElement *label = b.footer->element(b.footer->elementCount() - 1);
    label->setPrintHandler([&](ReportElement *e, QString &text) {
        QCOMPARE(e, label);
        QCOMPARE(text, u"F.B. Page(1)"_qs);
        // The text arrives finished and is passed by reference, so what is assigned here is
        // printed: "next 2" on page 1.
        text = u"next %1"_qs.arg(report.pageNumber() + 1);
        calls.push_back({QThread::currentThread(), report.pageNumber(), u"label"_qs});
    });
    QCOMPARE(report.pageNumber(), 0);
    ReportPrinter *printer = report.prepare();
    QVERIFY(printer->waitForFinished(30000));
    QCOMPARE(printer->pageCount(), 3);
    QCOMPARE(report.pageNumber(), 3); // kept after the production
    QCOMPARE(int(calls.size()), 4);   // footer and label on pages 1 and 2
    for (size_t i = 0; i < calls.size(); ++i) {
        QVERIFY(calls[i].thread != QThread::currentThread());
        // Footer and label take turns, two calls to a page: the calls 0 and 1 belong to page 1,
        // the calls 2 and 3 to page 2.
        QCOMPARE(calls[i].page, int(i / 2) + 1);
    }
    QVERIFY(printer->page(1).textStrings().contains(u"next 2"_qs));
    QVERIFY(printer->page(2).textStrings().contains(u"next 3"_qs));
}

void tst_Production::statusReadFromAnotherThread()
{
    auto table = fixture::openTable(m_dir.filePath(u"large"_qs));
    Report report;
    fixture::buildFishReport(report, table.get());
    QCOMPARE(report.printerStatus(), PrinterStatus::None);
    std::atomic<bool> done{false};
    std::atomic<bool> watching{false};
    std::vector<int> seen;
    int maxCount = 0;
    bool countNeverFell = true;
    std::thread watcher([&] {
        // Starts with a value unlike the first status, so that None is recorded as well. After
        // that seen grows only when the status changes.
        int last = -2;
        bool finalRead = false;
        while (!finalRead) {
            // The flag is read before the status. The other way round, the loop could end on a
            // status read before the production had finished.
            finalRead = done.load(); // one more read after the end was announced
            const int s = int(report.printerStatus());
            if (s != last)
                seen.push_back(last = s);
            watching = true;
        }
    });
    // Production must not start before the watcher has read the status once; otherwise seen might
    // begin with Busy instead of None.
    while (!watching.load())
        QThread::yieldCurrentThread();
    ReportPrinter *printer = report.prepare();
    std::thread counter([&] {
        int last = 0;
        // If the production is over before this thread gets going, the loop is skipped and the
        // final count is still taken.
        while (printer->status() == PrinterStatus::Busy) {
            const int n = printer->pageCount();
            if (n < last)
                countNeverFell = false;
            last = n;
            if (n > 0)
                printer->page(n).size(); // pages may be read while others are added
        }
        maxCount = printer->pageCount();
    });
    QVERIFY(printer->waitForFinished(120000));
    // countNeverFell, maxCount and seen are plain variables; joining their threads first is what
    // allows them to be read here.
    counter.join();
    done = true;
    watcher.join();
    QVERIFY(countNeverFell);
    QCOMPARE(maxCount, printer->pageCount());
    QCOMPARE(printer->status(), PrinterStatus::Finished);
    // From none through busy to finished, never back.
    QVERIFY(seen.size() >= 2);
    QCOMPARE(seen.back(), int(PrinterStatus::Finished));
    QVERIFY(std::find(seen.begin(), seen.end(), int(PrinterStatus::Busy)) != seen.end());
    QCOMPARE(seen.front(), int(PrinterStatus::None));

    // Stopped early, the printer is ready again with what it had.
    report.band(BandType::PageHeader)->setBeforePrintHandler([](Band *, bool &) { QThread::msleep(1); });
    // The handler spends a millisecond on a page header, and there are hundreds of pages, so the
    // report is still Busy on the next line.
    report.prepare();
    QCOMPARE(report.printerStatus(), PrinterStatus::Busy);
    // The status is checked without waiting: stop() has to come back with the worker already
    // ended.
    report.stop();
    QCOMPARE(report.printerStatus(), PrinterStatus::Ready);
    report.releasePrinter();
    QCOMPARE(report.printerStatus(), PrinterStatus::None);
}

void tst_Production::firstPageBeforeTheLast()
{
    auto table = fixture::openTable(m_dir.filePath(u"large"_qs));
    Report report;
    fixture::buildFishReport(report, table.get());
    ReportPrinter *printer = report.prepare();
    QSignalSpy available(printer, &ReportPrinter::pageAvailable);
    // Runs the event loop until the first notification arrives, or gives up after 30 seconds.
    QVERIFY(available.wait(30000));
    // Page 1 is there while the report is still being produced.
    QCOMPARE(available.at(0).at(0).toInt(), 1);
    QVERIFY(!printer->page(1).isNull());
    QVERIFY(printer->waitForFinished(120000));
    QVERIFY(printer->pageCount() > 600);
}

void tst_Production::runningProductionIgnoresLaterChanges()
{
    auto table = fixture::openTable(m_dir.filePath(u"small"_qs));
    Report report;
    fixture::ReportBands b = fixture::buildFishReport(report, table.get());
    // Made before the handler below is set: called in this run, it would wait on this thread for a
    // release given further down.
    const std::vector<Page> before = produceHere(report);
    std::atomic<bool> release{false};
    // Holds the worker at the title band until release is set, so the changes below are sure to
    // fall within the production.
    b.title->setBeforePrintHandler([&](Band *, bool &) {
        while (!release.load())
            QThread::msleep(1);
    });
    ReportPrinter *printer = report.prepare();
    // While the worker waits on page 1, the user interface changes everything it can.
    report.page().setLeftMargin(40);
    report.page().setOrientation(Orientation::Landscape);
    b.detail->setHeight(64);
    b.columnHeader->element(0)->setCaption(u"changed"_qs);
    // Index 0 is destroyed again and again, as the elements behind it move up.
    while (b.summary->elementCount() > 0)
        b.summary->destroyElement(0);
    // Has to come before the wait, which would otherwise run out its 30 seconds with the worker
    // held.
    release = true;
    QVERIFY(printer->waitForFinished(30000));
    QCOMPARE(printer->pageCount(), int(before.size()));
    for (int n = 1; n <= printer->pageCount(); ++n) {
        // Still the upright size, although the report was turned to landscape in the meantime.
        QCOMPARE(printer->page(n).size(), QSize(794, 1123));
        QCOMPARE(printer->page(n).texts().size(), before[size_t(n - 1)].texts().size());
        for (int i = 0; i < printer->page(n).texts().size(); ++i)
            QCOMPARE(printer->page(n).texts().at(i).box, before[size_t(n - 1)].texts().at(i).box);
    }
}

void tst_Production::endingEarly_data()
{
    // The number is the case label in the switch of the test.
    QTest::addColumn<int>("how");
    QTest::newRow("report destroyed") << 0;
    QTest::newRow("stopped") << 1;
    QTest::newRow("new production started") << 2;
    QTest::newRow("printer let go") << 3;
}

void tst_Production::endingEarly()
{
    QFETCH(int, how);
    auto table = fixture::openTable(m_dir.filePath(u"large"_qs));
    // Held by pointer so that one case can destroy the report in the middle of its production.
    auto report = std::make_unique<Report>();
    fixture::ReportBands bands = fixture::buildFishReport(*report, table.get());
    // A page takes a millisecond at least: the production is still running when it is ended.
    bands.pageHeader->setBeforePrintHandler([](Band *, bool &) { QThread::msleep(1); });
    // A QPointer turns null when the printer is deleted, which lets the cases watch for its end
    // without touching freed memory.
    QPointer<ReportPrinter> printer = report->prepare();
    QSignalSpy available(printer.data(), &ReportPrinter::pageAvailable);
    // With page 1 delivered, the cases below end a production that is under way, not one yet to
    // begin.
    QVERIFY(available.wait(30000));
    switch (how) {
    case 0:
        // Destroying the report must have ended the worker and deleted the printer by the time
        // this returns; the check does not wait.
        report.reset();
        QVERIFY(printer.isNull());
        return;
    case 1: {
        report->stop();
        QCOMPARE(printer->status(), PrinterStatus::Ready);
        const int n = printer->pageCount();
        QVERIFY(n >= 1);
        QVERIFY(n < 700);
        // Every page delivered is whole.
        for (int i = 1; i <= n; ++i)
            QVERIFY(detailNumbers(printer->page(i)).size() >= 28);
        // Gives late pages 50 milliseconds and a running event loop to turn up; the count has to
        // stay as it was.
        QTest::qWait(50);
        QCOMPARE(printer->pageCount(), n);
        return;
    }
    case 2: {
        ReportPrinter *second = report->prepare();
        QVERIFY(second != printer.data());
        // Here the deletion may come a little later, so the check is repeated while events are
        // processed.
        QTRY_VERIFY(printer.isNull()); // the first one is let go
        QVERIFY(second->waitForFinished(120000));
        QCOMPARE(second->status(), PrinterStatus::Finished);
        // The report now answers for the second printer, not for the one it let go.
        QCOMPARE(report->printerStatus(), PrinterStatus::Finished);
        QVERIFY(second->pageCount() > 600);
        return;
    }
    case 3:
        report->releasePrinter();
        QCOMPARE(report->printer(), nullptr);
        QCOMPARE(report->printerStatus(), PrinterStatus::None);
        QTRY_VERIFY(printer.isNull());
        return;
    }
}

void tst_Production::previewRequested_data()
{
    QTest::addColumn<QString>("receiver");
    QTest::newRow("none: the production runs on") << u"none"_qs;
    QTest::newRow("returns: the production stops") << u"returns"_qs;
    QTest::newRow("throws: stopped, the error passed on") << u"throws"_qs;
}

void tst_Production::previewRequested()
{
    QFETCH(QString, receiver);
    auto table = fixture::openTable(m_dir.filePath(u"large"_qs));
    Report report;
    fixture::ReportBands bands = fixture::buildFishReport(report, table.get());
    // A page takes a millisecond at least: the production still runs when the receiver returns.
    bands.pageHeader->setBeforePrintHandler([](Band *, bool &) { QThread::msleep(1); });
    QList<ReportPrinter *> shown;
    QList<bool> onThisThread;
    // In the case "none" nothing is connected, and preview() then leaves the production running.
    if (receiver != u"none"_qs) {
        QObject::connect(&report, &Report::previewRequested, [&](ReportPrinter *printer) {
            shown << printer;
            // thread() is the thread of the test object: the receiver must be called directly in
            // it, inside preview().
            onThisThread << (QThread::currentThread() == thread());
            // Waiting for a page here makes sure that there is at least one to keep when the
            // production is stopped.
            QVERIFY(QSignalSpy(printer, &ReportPrinter::pageAvailable).wait(30000));
            if (receiver == u"throws"_qs)
                throw Error(u"preview failed"_qs);
        });
    }
    QString error;
    try {
        // Comes back after the receiver has returned or thrown; in the second case the receiver's
        // error comes out here.
        report.preview();
    } catch (const Error &e) {
        error = e.message();
    }
    ReportPrinter *printer = report.printer();
    // The report keeps its printer in all three cases, after an error too.
    QVERIFY(printer);
    if (receiver == u"none"_qs) {
        QVERIFY(shown.isEmpty());
        QCOMPARE(printer->status(), PrinterStatus::Busy);
        QVERIFY(printer->waitForFinished(120000));
        QCOMPARE(printer->status(), PrinterStatus::Finished);
        return;
    }
    // One call, with the very printer the report holds.
    QCOMPARE(shown, QList<ReportPrinter *>{printer});
    QCOMPARE(onThisThread, QList<bool>{true});
    QCOMPARE(error, receiver == u"throws"_qs ? u"preview failed"_qs : QString());
    // Stopped when the receiver returned: the pages so far stay, no more come.
    QCOMPARE(printer->status(), PrinterStatus::Ready);
    const int n = printer->pageCount();
    QVERIFY(n >= 1);
    QTest::qWait(50);
    QCOMPARE(printer->pageCount(), n);
}

void tst_Production::compressionKeepsTheList()
{
    auto table = fixture::openTable(m_dir.filePath(u"small"_qs));
    Report report;
    fixture::buildFishReport(report, table.get());
    report.setCompression(false);
    const std::vector<Page> plain = produceHere(report);
    // The same report is produced a second time with this one setting changed, so differences can
    // come from nothing else.
    report.setCompression(true);
    const std::vector<Page> packed = produceHere(report);
    QCOMPARE(plain.size(), packed.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        QVERIFY(!plain[i].isCompressed());
        QVERIFY(packed[i].isCompressed());
        QVERIFY(packed[i].byteSize() < plain[i].byteSize() / 2);
        QCOMPARE(packed[i].textStrings(), plain[i].textStrings());
        QCOMPARE(packed[i].shapes().size(), plain[i].shapes().size());
        // Unpacked again, the bytes must equal those of the plain page, which covers all that is
        // encoded and not just the texts and the number of shapes.
        QCOMPARE(packed[i].compressed(false).encoded(), plain[i].encoded());
    }
}

void tst_Production::detailTallerThanThePage()
{
    // A detail band of 1,500 pixels on a page with room for 1,007: each
    // record runs over two pages, the name on the first, the category and
    // the rest of the rule on the second.
    auto table = fixture::openTable(m_dir.filePath(u"small"_qs));
    Report report;
    // Built without the fixture's bands: with no header or title, the height is shared by the
    // detail and the footer alone.
    report.setDataSet(table.get());
    Band *detail = report.addBand(BandType::Detail);
    Band *footer = report.addBand(BandType::PageFooter);
    detail->setHeight(1500);
    footer->setHeight(40);
    ReportElement *name = fixture::addText(detail, ElementKind::DBText, 10, 10, 200, 28, fixture::arial(10));
    name->setDataField(u"Common_Name"_qs);
    ReportElement *category = fixture::addText(detail, ElementKind::DBText, 10, 1200, 200, 28, fixture::arial(10));
    category->setDataField(u"Category"_qs);
    // As tall as the band, so it has to be cut at the page end and carried on.
    fixture::addRule(detail, ShapeKind::VertLine, 300, 0, 1, 1500);
    fixture::addText(footer, ElementKind::Label, 10, 5, 200, 28, fixture::arial(10))->setCaption(u"FOOTER"_qs);

    producer::Result result;
    const std::vector<Page> pages = produceHere(report, &result);
    QVERIFY2(result.complete, qPrintable(result.error));
    QCOMPARE(result.records, 67);
    QCOMPARE(int(pages.size()), 2 * 67);
    const QRect area = report.page().printableRect();
    // QRect::bottom() is the last row inside, so 1 is added to get the edge below it: an area from
    // 0 with height 100 has bottom 99, and a footer of 40 starts at 60.
    const int footerTop = area.bottom() + 1 - 40;
    const QStringList categories{u"Reef"_qs, u"Deep"_qs, u"Shore"_qs, u"Open sea"_qs, u"River"_qs};
    for (size_t k = 0; k < pages.size(); ++k) {
        // Two pages to a record: the indexes 0 and 1 give record 1, the indexes 132 and 133 give
        // record 67.
        const int record = int(k / 2) + 1;
        const QStringList texts = pages[k].textStrings();
        // Each part of a record once, on its own page.
        if (k % 2 == 0)
            QCOMPARE(texts, (QStringList{u"Fish %1"_qs.arg(record), u"FOOTER"_qs}));
        else if (record < 67)
            QCOMPARE(texts, (QStringList{categories.at(record % 5), u"FOOTER"_qs}));
        else
            QCOMPARE(texts, QStringList{categories.at(record % 5)}); // the last page has no footer
        for (const PageText &t : pages[k].texts())
            if (t.text != u"FOOTER"_qs)
                QVERIFY2(t.box.bottom() < footerTop, qPrintable(t.text));
        int ruleLength = 0;
        for (const PageShape &shape : pages[k].shapes()) {
            QVERIFY(shape.rect.bottom() <= footerTop);
            // Adds up the pieces of the rule on this page; they must end above the footer just as
            // the texts do.
            ruleLength += shape.rect.height();
        }
        QVERIFY(ruleLength > 0); // the rule runs on both pages
    }
}

void tst_Production::noRoomBelowTheRepeatingBands()
{
    // A page header and footer that fill the page leave no place for a record:
    // the production says so rather than printing records over them.
    auto table = fixture::openTable(m_dir.filePath(u"small"_qs));
    Report report;
    fixture::ReportBands b = fixture::buildFishReport(report, table.get());
    // Puts the page header on the first page as well, so the lack of room shows from the start.
    report.setFirstPageHeader(true);
    // Of a page 1123 high this leaves 123 pixels for margins, column header and footer together.
    b.pageHeader->setHeight(1000);
    producer::Result result;
    // The pages are dropped. Unlike the mistakes found by prepare(), this one is reported in the
    // result and not thrown.
    produceHere(report, &result);
    QVERIFY(!result.complete);
    QCOMPARE(result.error, u"The page header, column header and page footer leave no room on the page for the "
                           "rest of the report."_qs);
}

TABULON_ENGINE_TEST_MAIN(tst_Production)
#include "tst_production.moc"
