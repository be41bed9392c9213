/*
 * Produces reports from generated tables of fish records and checks what ends up on the pages, in
 * the PDF text, in the preview and in error boxes. A test opens a table, creates a form through
 * the application, fills its bands with compose() or composeWithHeader(), and starts production
 * with prepare() or preview(). The pages are made on a worker thread, so a test waits for the
 * printer object before it reads the whole result. The tables are written once at the start and
 * shared by the tests, one folder per row count. Each test removes its form before its table goes
 * out of scope.
 */
#include "page.h"
#include "printqueue.h"
#include "printunit.h"
#include "reportbuilder.h"
#include "reportfixture.h"
#include "systemprinter.h"
#include "tabulontest.h"
#include <tabulon/tabulonerror.h>

#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

using namespace Tabulon;

// Lets Orientation be a column type of the test data for tallTitleLosesNoRecord. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Orientation)

namespace {

QFont arial(int points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

ReportElement *label(Band *band, const QString &name, const QString &caption, int top = 2)
{
    ReportElement *e = band->addElement(ElementKind::Label);
    // An empty name leaves the element with whatever name the band gave it.
    if (!name.isEmpty())
        e->setName(name);
    e->setFont(arial(12, true));
    e->setTop(top);
    e->setCaption(caption);
    return e;
}

/** Fills the form's bands the way a composition does, with a marker text per band. */
void compose(Tprintform *form, DataSet *table)
{
    // Each band gets a text that occurs nowhere else, so bandsPerPage can tell from a page's texts
    // which bands were printed on it.
    form->QuickRep1->setDataSet(table);
    label(form->TitleBand1, u"titlemark"_qs, u"TITLE BAND"_qs);
    label(form->PageHeaderBand1, u"headermark"_qs, u"PAGE HEADER"_qs);
    label(form->ColumnHeaderBand1, u"columnmark"_qs, u"COLUMN HEADER"_qs);
    label(form->SummaryBand1, u"summarymark"_qs, u"SUMMARY"_qs);
    ReportElement *cell = form->DetailBand1->addElement(ElementKind::DBText);
    cell->setName(u"fielddata2"_qs);
    // A fixed box of 200 by 28 keeps the rows equally high whatever the name in the record, which
    // makes the page counts in the data table predictable.
    cell->setAutoSize(false);
    cell->setWidth(200);
    cell->setHeight(28);
    cell->setDataField(u"Common_Name"_qs);
    ReportElement *qrpage = label(form->PageFooterBand1, u"qrpage"_qs, u"F.B. Page(1)"_qs, 7);
    qrpage->setPrintHandler([form](ReportElement *e, QString &v) { form->QRLabelPrint(e, v); });
    ReportElement *number = label(form->PageHeaderBand1, u"qrpageheader"_qs, QString());
    number->setAlignment(TextAlignment::Right);
    // Right alignment to the band, not to the label's own left edge, is what puts the page number
    // at the right margin. bandsPerPage checks the exact position.
    number->setAlignToBand(true);
    number->setPrintHandler([form](ReportElement *e, QString &v) { form->QRLabelPrint1(e, v); });
}

/** A text box of the table, not auto-sized. */
ReportElement *cell(Band *band, ElementKind kind, int left, int top, int width, const QString &caption = QString())
{
    ReportElement *e = fixture::addText(band, kind, left, top, width, 28, arial(10));
    e->setCaption(caption);
    return e;
}

/**
 * Fills the form as a composition with report header lines does: a table of
 * row number and name, the first page's headings at the bottom of the title
 * band, and above them one centred line per header line, 25 pixels apart.
 */
void composeWithHeader(Tprintform *form, DataSet *table, int headerLines)
{
    // The column header, page header and footer heights are derived from the detail band's height
    // H, so the headings are as high as a row. The title band grows with the header lines: 40
    // pixels for none, 90 for two, 1540 for sixty.
    form->QuickRep1->setDataSet(table);
    const int H = form->DetailBand1->height();
    form->TitleBand1->setHeight(40 + 25 * headerLines);
    const int T = form->TitleBand1->height();
    form->ColumnHeaderBand1->setHeight(H);
    form->PageHeaderBand1->setHeight(H + 10);
    form->PageFooterBand1->setHeight(H + 10);

    ReportElement *number = cell(form->DetailBand1, ElementKind::SysData, 6, 1, 40);
    number->setName(u"fielddata_1"_qs);
    ReportElement *name = cell(form->DetailBand1, ElementKind::DBText, 52, 1, 200);
    name->setName(u"fielddata2"_qs);
    name->setDataField(u"Common_Name"_qs);
    for (Band *band : {form->DetailBand1, form->TitleBand1, form->ColumnHeaderBand1}) {
        // In the title band the headings sit at the bottom, below the header lines. With H at 32
        // and two header lines T is 90, so they start at 58. In the other two bands they start at
        // the top.
        const int top = band == form->TitleBand1 ? T - H : 0;
        for (int x : {0, 49, 255})
            fixture::addRule(band, ShapeKind::VertLine, x, top, 1, H);
        // The detail band takes just the vertical rules here, since its two cells were added above
        // and its bottom rule follows after the loop.
        if (band != form->DetailBand1) {
            cell(band, ElementKind::Label, 6, top + 2, 40, u"No."_qs);
            cell(band, ElementKind::Label, 52, top + 2, 200, u"Name"_qs);
            fixture::addRule(band, ShapeKind::Rectangle, 0, top, 256, 3);
            fixture::addRule(band, ShapeKind::Rectangle, 0, top + H - 4, 256, 3);
        }
    }
    fixture::addRule(form->DetailBand1, ShapeKind::HorzLine, 0, H - 2, 256, 2);
    for (int m = 0; m < headerLines; ++m) {
        ReportElement *line = form->TitleBand1->addElement(ElementKind::Label);
        line->setName(u"qrtitle%1"_qs.arg(m));
        // Line m starts at 2 + 25 * m. The title band was made 25 pixels taller for each line, so
        // the last one still ends above the headings.
        line->setTop(2 + 25 * m);
        line->setFont(arial(14, true));
        line->setCaption(u"Header line %1"_qs.arg(m));
        line->setAlignment(TextAlignment::Center);
        line->setAlignToBand(true);
    }
    ReportElement *qrpage = label(form->PageFooterBand1, u"qrpage"_qs, u"F.B. Page(1)"_qs, 7);
    qrpage->setPrintHandler([form](ReportElement *e, QString &v) { form->QRLabelPrint(e, v); });
    fixture::addRule(form->PageFooterBand1, ShapeKind::Rectangle, 0, 5, 259, 2);
    ReportElement *pageNumber = label(form->PageHeaderBand1, u"qrpageheader"_qs, QString());
    pageNumber->setAlignment(TextAlignment::Right);
    pageNumber->setAlignToBand(true);
    pageNumber->setPrintHandler([form](ReportElement *e, QString &v) { form->QRLabelPrint1(e, v); });
}

/** How often each match of pattern's first group occurs in text. */
QHash<QString, int> occurrences(const QString &text, const QString &pattern)
{
    // The pattern needs one capturing group, as the text of that group is the key. A text that
    // never occurs has no entry, and value() gives 0 for it.
    QHash<QString, int> count;
    auto it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        ++count[it.next().captured(1)];
    return count;
}

} // namespace

class tst_Printform : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void designedReport();
    void bandsPerPage_data();
    void bandsPerPage();
    void noPrinterPrintsNothing();
    void previewThroughTheOpener();
    void plainPreviewWindow();
    void errorOnTheWorkerIsShown();
    void formDestroyedWhileProducing();
    void tallTitleLosesNoRecord_data();
    void tallTitleLosesNoRecord();

private:
    QTemporaryDir m_dir;
};

void tst_Printform::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // No scheduler answers here: the machine has no printer for this test.
    PrintQueue::useNoScheduler(m_dir.path());
    // The folder name is the row count, which is how the tests find their table again. 3000
    // records serve the tests that need a production to be still running; the others use small,
    // exactly counted tables.
    for (int rows : {10, 68, 292, 3000}) {
        const QString folder = m_dir.filePath(QString::number(rows));
        QDir().mkpath(folder);
        fixture::writeTable(folder, rows);
    }
}

void tst_Printform::designedReport()
{
    // Looks at a form as it comes from the application, before anything is composed, so the
    // numbers below are the starting point on which a composition builds.
    auto *form = Application::instance()->createForm<Tprintform>();
    QCOMPARE(form->objectName(), u"printform"_qs);
    // Components in their order.
    QStringList names;
    for (QObject *child : form->children())
        if (!child->objectName().isEmpty())
            names.append(child->objectName());
    QCOMPARE(names.first(), u"QuickRep1"_qs);
    QStringList bands;
    for (Band *b : form->QuickRep1->bands())
        bands.append(b->objectName());
    // The bands are expected in the order in which they belong to the report, which is not their
    // order on a page: the title band comes third here.
    QCOMPARE(bands, (QStringList{u"PageHeaderBand1"_qs, u"DetailBand1"_qs, u"TitleBand1"_qs, u"ColumnHeaderBand1"_qs,
                                 u"SummaryBand1"_qs, u"PageFooterBand1"_qs}));
    // With no printer installed the page stays A4 portrait.
    const ReportPage &page = form->QuickRep1->page();
    QCOMPARE(page.paperSize(), PaperSize::A4);
    QCOMPARE(page.orientation(), Orientation::Portrait);
    // The page counts in tenths of a millimetre, so 2970 by 2100 is 297 by 210 mm and a margin of
    // 100 is 10 mm.
    QCOMPARE(page.lengthTenths(), 2970);
    QCOMPARE(page.widthTenths(), 2100);
    for (int m : {page.leftMarginTenths(), page.rightMarginTenths(), page.topMarginTenths(), page.bottomMarginTenths()})
        QCOMPARE(m, 100);
    QCOMPARE(page.columns(), 1);
    QCOMPARE(page.columnSpaceTenths(), 0);
    QCOMPARE(page.paperPixels(), QSize(794, 1123));
    QVERIFY(form->QuickRep1->compression());
    QVERIFY(!form->QuickRep1->firstPageHeader());
    QVERIFY(!form->QuickRep1->lastPageFooter());
    QVERIFY(form->QuickRep1->printIfEmpty());
    QCOMPARE(form->QuickRep1->font().family(), u"Arial"_qs);
    QCOMPARE(form->QuickRep1->font().pixelSize(), 13);
    QCOMPARE(form->QuickRep1->environmentValue(u"PAGENUMBER"_qs).toInt(), 0);
    QVERIFY(form->QuickRep1->environmentNames().contains(u"QRSTRINGSBAND1"_qs));
    QCOMPARE(form->QuickRep1->pageNumber(), 0);
    QCOMPARE(form->QuickRep1->printerStatus(), PrinterStatus::None);
    for (Band *b : form->QuickRep1->bands()) {
        // The paper is 794 pixels wide, and a margin of 10 mm is 38 pixels at 96 dots per inch,
        // which leaves 794 - 2 * 38 = 718 for each band.
        QCOMPARE(b->width(), 718);
        QCOMPARE(b->elementCount(), 0);
        QCOMPARE(b->height(), b == form->DetailBand1 ? 32 : 40);
    }
    QCOMPARE(form->DetailBand1->font().family(), u"Traditional Arabic"_qs);
    QCOMPARE(form->DetailBand1->font().pixelSize(), 16);
    QCOMPARE(form->TitleBand1->font().pixelSize(), 13);
    QVERIFY(!form->isVisible());
    delete form;
}

void tst_Printform::bandsPerPage_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::newRow("one page") << 10 << 1;
    QTest::newRow("three pages") << 68 << 3;
    QTest::newRow("eleven pages") << 292 << 11;
}

void tst_Printform::bandsPerPage()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    auto table = fixture::openTable(m_dir.filePath(QString::number(rows)));
    auto *form = Application::instance()->createForm<Tprintform>();
    compose(form, table.get());
    // prepare() starts the production and returns the printer object while the pages are still
    // being made. The page count is final once waitForFinished() has succeeded.
    ReportPrinter *printer = form->QuickRep1->prepare();
    QVERIFY(printer->waitForFinished(60000));
    QCOMPARE(printer->pageCount(), pages);
    QCOMPARE(form->QuickRep1->pageNumber(), pages);
    int printed = 0;
    for (int k = 1; k <= pages; ++k) {
        const QStringList texts = printer->page(k).textStrings();
        const bool last = k == pages;
        // The title band stands on page 1 in place of the page and column headers, which appear
        // from page 2 on. The summary closes the last page. With a single page, title and summary
        // share it and no header is printed.
        QCOMPARE(texts.contains(u"TITLE BAND"_qs), k == 1);
        QCOMPARE(texts.contains(u"PAGE HEADER"_qs), k >= 2);
        QCOMPARE(texts.contains(u"COLUMN HEADER"_qs), k >= 2);
        QCOMPARE(texts.contains(u"SUMMARY"_qs), last);
        // The footer announces the page to come, so page k shows k + 1. The last page has nothing
        // to announce and must carry no such text at all, which the count in the following check
        // confirms.
        const QString next = u"F.b.Page [ %1 ]"_qs.arg(k + 1);
        QCOMPARE(texts.contains(next), !last);
        QCOMPARE(texts.filter(u"F.b.Page"_qs).size(), last ? 0 : 1);
        QCOMPARE(texts.contains(u"[ %1 ]"_qs.arg(k)), k >= 2);
        // Adds up the record texts of all pages. The sum has to equal the number of rows, so a
        // record lost or printed twice at a page break would show.
        printed += int(texts.filter(u"Fish "_qs).size());
        // The page number ends at the band's right edge (the right margin, 756).
        for (const PageText &t : printer->page(k).texts())
            if (t.text.startsWith(QLatin1Char('[')))
                QCOMPARE(t.box.right() + 1, 38 + 718);
    }
    QCOMPARE(printed, rows);
    // Goes past nine pages on purpose, to see the step to two digits both in the header of page 10
    // and in the footer pointing to page 11.
    if (pages == 11) {
        QVERIFY(printer->page(10).textStrings().contains(u"[ 10 ]"_qs));
        QVERIFY(printer->page(10).textStrings().contains(u"F.b.Page [ 11 ]"_qs));
    }
    delete form;
}

void tst_Printform::noPrinterPrintsNothing()
{
    // The test means nothing on a machine where a printer is found, so this is made sure of first.
    // It relies on initTestCase having turned the scheduler off.
    QVERIFY(!SystemPrinter::printersInstalled());
    auto table = fixture::openTable(m_dir.filePath(u"10"_qs));
    auto *form = Application::instance()->createForm<Tprintform>();
    compose(form, table.get());
    form->QuickRep1->print();
    // print() gives up before it creates a printer object, so the report is still in the state of
    // one that was never started.
    QCOMPARE(form->QuickRep1->printer(), nullptr);
    QCOMPARE(form->QuickRep1->printerStatus(), PrinterStatus::None);
    // The printer object of a preview cannot print either, and says why.
    ReportPrinter *printer = form->QuickRep1->prepare();
    QVERIFY(!printer->print());
    QCOMPARE(printer->errorString(), u"No printer is installed."_qs);
    delete form;
}

void tst_Printform::previewThroughTheOpener()
{
    auto table = fixture::openTable(m_dir.filePath(u"68"_qs));
    auto *form = Application::instance()->createForm<Tprintform>();
    compose(form, table.get());
    form->QuickRep1->setReportTitle(u"Fish"_qs);
    QThread *openerThread = nullptr;
    int pagesSeen = 0;
    // The opener is set for the class and not for this form, and it refers to local variables of
    // this test. It therefore has to be taken out again as soon as the preview is over.
    Tprintform::setPreviewOpener([&](Tprintform *f, ReportPrinter *printer) {
        QCOMPARE(f, form);
        openerThread = QThread::currentThread();
        QCOMPARE(printer, form->QuickRep1->printer());
        QCOMPARE(printer->title(), u"Fish"_qs);
        // The first pages may have been announced before the spy exists, so the number of signals
        // says nothing. What counts is that the last signal names the final page. QTRY_VERIFY
        // keeps the event loop running until it has arrived.
        QSignalSpy available(printer, &ReportPrinter::pageAvailable);
        QVERIFY(printer->waitForFinished(30000));
        QTRY_VERIFY(!available.isEmpty() && available.last().at(0).toInt() == printer->pageCount());
        pagesSeen = printer->pageCount();
    });
    form->QuickRep1->preview();
    Tprintform::setPreviewOpener({});
    // The opener must be called on the thread that asked for the preview, since it may create
    // windows there. The worker must not call it.
    QCOMPARE(openerThread, QThread::currentThread());
    QCOMPARE(pagesSeen, 3);
    QCOMPARE(form->QuickRep1->printerStatus(), PrinterStatus::Finished);
    delete form;
}

void tst_Printform::plainPreviewWindow()
{
    auto table = fixture::openTable(m_dir.filePath(u"3000"_qs));
    auto *form = Application::instance()->createForm<Tprintform>();
    compose(form, table.get());
    QString caption;
    int pages = 0;
    // Set up before preview(), which returns after the window has been closed. The 3000 records
    // give the production enough to do that it can still be busy when the window closes.
    whenModal([&](QWidget *w) {
        caption = w->windowTitle();
        pages = form->QuickRep1->printer()->pageCount();
        w->close();
    });
    form->QuickRep1->preview();
    QVERIFY(!caption.isEmpty());
    // Closing the window stopped the production it no longer needs.
    QVERIFY(form->QuickRep1->printerStatus() != PrinterStatus::Busy);
    Q_UNUSED(pages);
    delete form;
}

void tst_Printform::errorOnTheWorkerIsShown()
{
    BoxRecorder boxes;
    auto table = fixture::openTable(m_dir.filePath(u"68"_qs));
    auto *form = Application::instance()->createForm<Tprintform>();
    compose(form, table.get());
    // Element 0 is the summary label, the one element compose() puts into that band. The summary
    // comes on the last page, so the exception is thrown late, after whole pages have been made.
    form->SummaryBand1->element(0)->setPrintHandler(
        [](ReportElement *, QString &) { throw Error(u"The summary cannot print."_qs); });
    ReportPrinter *printer = form->QuickRep1->prepare();
    QVERIFY(printer->waitForFinished(30000));
    // A production that ended with an error goes back to Ready and never reports Finished, which
    // lets a caller tell the two apart after a successful wait.
    QCOMPARE(printer->status(), PrinterStatus::Ready);
    // 68 records make three pages, as bandsPerPage shows. The summary fails on the third, so two
    // remain.
    QCOMPARE(printer->pageCount(), 2); // the pages before the failing one are whole
    // The box is shown by the event loop of this thread, which may be later than the end of the
    // wait. QTRY_COMPARE lets events run until it has come.
    QTRY_COMPARE(boxes.errors, QStringList{u"The summary cannot print."_qs});
    delete form;
}

void tst_Printform::formDestroyedWhileProducing()
{
    auto table = fixture::openTable(m_dir.filePath(u"3000"_qs));
    QPointer<Tprintform> form = Application::instance()->createForm<Tprintform>();
    compose(form, table.get());
    // Atomic because the handler counts on the worker thread while the test reads the value on its
    // own.
    std::atomic<int> calls{0};
    form->PageHeaderBand1->setBeforePrintHandler([&calls, f = form.data()](Band *b, bool &print) {
        ++calls;
        // Slows each page down, so that the production of 3000 records is still far from its end
        // when the form is deleted.
        QThread::msleep(2);
        // The replaced handler still asks the form's own rule whether to print the band, so the
        // pages come out as usual. It also means that the worker uses the form, which is what
        // makes deleting it in mid-production worth testing.
        f->PageHeaderBand1BeforePrint(b, print);
    });
    QPointer<ReportPrinter> printer = form->QuickRep1->prepare();
    // Waits until the worker has really got going. Deleting the form before the first page would
    // not test a running production.
    QTRY_VERIFY(printer->pageCount() >= 2);
    delete form.data();
    // The printer object goes with its form. The deletion must also have stopped the worker,
    // because the handler reads the form and a counter on this test's stack.
    QVERIFY(printer.isNull());
    const int after = calls.load();
    QTest::qWait(50);
    QCOMPARE(calls.load(), after); // nothing runs for the destroyed form
}

void tst_Printform::tallTitleLosesNoRecord_data()
{
    QTest::addColumn<Orientation>("orientation");
    QTest::addColumn<int>("headerLines");
    // From no header to one taller than a page in either orientation: the
    // title band alone runs into the footer from 39 lines in portrait and 26
    // in landscape, and leaves no room for a record from 38 and 25.
    for (const Orientation orientation : {Orientation::Portrait, Orientation::Landscape})
        for (int lines = 0; lines <= 60; ++lines)
            QTest::addRow("%s, %d lines", orientation == Orientation::Portrait ? "portrait" : "landscape", lines)
                << orientation << lines;
}

void tst_Printform::tallTitleLosesNoRecord()
{
    QFETCH(Orientation, orientation);
    QFETCH(int, headerLines);
    if (QStandardPaths::findExecutable(u"pdftotext"_qs).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    auto table = fixture::openTable(m_dir.filePath(u"10"_qs));
    // Declared after the table, so it is destroyed first and the report never holds a table that
    // is already gone, even when a check ends the test early.
    std::unique_ptr<Tprintform> form(Application::instance()->createForm<Tprintform>());
    // The orientation has to be settled before prepare(), as a production keeps the page it was
    // started with.
    form->QuickRep1->page().setOrientation(orientation);
    composeWithHeader(form.get(), table.get(), headerLines);
    ReportPrinter *printer = form->QuickRep1->prepare();
    const QString pdf = m_dir.filePath(u"tall.pdf"_qs);
    QVERIFY2(printer->exportPdf(pdf), qPrintable(printer->errorString()));

    // Every record and every header line once in the PDF's text.
    QProcess pdftotext;
    // The "-" makes pdftotext write to its standard output, which is read once the process has
    // ended. Going through the PDF proves that the records are in the exported file and not just
    // in the pages held in memory.
    pdftotext.start(u"pdftotext"_qs, {pdf, u"-"_qs});
    QVERIFY(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // The digits are matched to their end, so "Fish 10" counts as itself and not as a second "Fish
    // 1".
    const QHash<QString, int> fish = occurrences(text, u"\\b(Fish \\d+)\\b"_qs);
    // Ten different names and, in the loop, one occurrence of each: together they exclude a record
    // that is missing, doubled or unexpected.
    QCOMPARE(fish.size(), 10);
    for (int i = 1; i <= 10; ++i)
        QVERIFY2(fish.value(u"Fish %1"_qs.arg(i)) == 1, qPrintable(u"Fish %1"_qs.arg(i)));
    const QHash<QString, int> header = occurrences(text, u"\\b(Header line \\d+)\\b"_qs);
    // With no header lines the table of matches must be empty, so the size is compared before the
    // single lines are looked up.
    QCOMPARE(header.size(), headerLines);
    for (int m = 0; m < headerLines; ++m)
        QCOMPARE(header.value(u"Header line %1"_qs.arg(m)), 1);

    // Nothing prints over anything else, and nothing leaves the printable area.
    const QRect area = form->QuickRep1->page().printableRect();
    for (int k = 1; k <= printer->pageCount(); ++k) {
        const QList<PageText> texts = printer->page(k).texts();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const PageText &a = texts.at(i);
            QVERIFY2(area.contains(a.box), qPrintable(u"page %1: %2 outside"_qs.arg(k).arg(a.text)));
            // Starting at i + 1 compares each pair of texts once and never a text with itself.
            // Boxes that merely touch do not intersect, so neighbouring rows are allowed to meet.
            for (qsizetype j = i + 1; j < texts.size(); ++j)
                QVERIFY2(!a.box.intersects(texts.at(j).box),
                         qPrintable(u"page %1: %2 over %3"_qs.arg(k).arg(a.text, texts.at(j).text)));
        }
    }
}

TABULON_TEST_MAIN(tst_Printform)
#include "tst_printform.moc"
