/*
 * Checks that a report's pages come through a PDF export, the painter, the page store's temporary
 * file and a print queue as they were produced. The table is written once before the tests, and
 * those that need data build their report on it. PDFs are read back with the poppler tools and
 * reduced to sorted words per page, which are compared with the words of the printer's own pages,
 * so the order of words on a page does not count. The print queue is started by the first case
 * that needs it, kept for the next one and stopped after the last test.
 */
#include "page.h"
#include "pagepainter.h"
#include "pagestore.h"
#include "pdfexport.h"
#include "printqueue.h"
#include "reportbuilder.h"
#include "reportfixture.h"
#include "tabulontest.h"
#include <tabulon/report.h>

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

using namespace Tabulon;

namespace {

// Returns an empty string when the program cannot be started or runs longer than a minute. The
// exit code is not looked at, so callers judge by the output.
QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives -1 when pdfinfo reports no page count, which equals no expected count, so a missing tool
// or an unreadable file fails the comparison.
int pdfPageCount(const QString &file)
{
    const QString info = runTool(u"pdfinfo"_qs, {file});
    const auto m = QRegularExpression(u"Pages:\\s+(\\d+)"_qs).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

/** The words each page of the PDF shows, as pdftotext reads them. */
// pdftotext joins the narrow blanks inside "[ 2 ]"; both sides are compared without them.
QString joinBrackets(QString text)
{
    // Done before the text is split at blanks, so "[2]" counts as one word and not as three.
    return text.replace(u"[ "_qs, u"["_qs).replace(u" ]"_qs, u"]"_qs);
}

QList<QStringList> pdfWords(const QString &file)
{
    QList<QStringList> pages;
    const QString text = joinBrackets(runTool(u"pdftotext"_qs, {file, u"-"_qs}));
    // pdftotext ends each page with a form feed, so three pages split into four chunks, the last
    // of them blank. Only that one is dropped; an empty page in between keeps its place, and the
    // index still matches the page number.
    QStringList chunks = text.split(QLatin1Char('\f'));
    if (!chunks.isEmpty() && chunks.last().trimmed().isEmpty())
        chunks.removeLast();
    for (const QString &chunk : chunks) {
        QStringList words = chunk.split(QRegularExpression(u"\\s+"_qs), Qt::SkipEmptyParts);
        words.sort();
        pages.append(words);
    }
    return pages;
}

/** The words a produced page shows: the lines drawn of every text. */
QStringList pageWords(const Page &page)
{
    QStringList words;
    for (const PageText &t : page.texts())
        for (const QString &line : t.lines)
            words += joinBrackets(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    words.sort();
    return words;
}

/** Empty when both lists hold the same words; else what each has that the other lacks. */
QString wordDifference(QStringList pdf, QStringList page)
{
    // Goes backwards so that removing an entry does not shift those still to be visited. Each
    // match removes one occurrence on both sides, so repeated words count: "a a b" against "a b"
    // leaves one "a" only in the PDF.
    for (qsizetype i = pdf.size() - 1; i >= 0; --i) {
        const qsizetype at = page.indexOf(pdf.at(i));
        if (at >= 0) {
            page.removeAt(at);
            pdf.removeAt(i);
        }
    }
    if (pdf.isEmpty() && page.isEmpty())
        return QString();
    return u"only in the PDF: %1; only on the page: %2"_qs.arg(pdf.join(u' '), page.join(u' '));
}

} // namespace

class tst_ReportPrinter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pdfExportMatchesPages();
    void painterScalesOnce_data();
    void painterScalesOnce();
    void pageStoreKeepsPagesInFile();
    void pdfWrittenWhilePagesCome();
    void exportErrors();
    void printToQueue_data();
    void printToQueue();
    void cleanupTestCase();

private:
    // Declared before the table, so the folder is removed only after the table in it has been
    // destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<Table> m_table;
    // Null until printToQueue() has set up a queue, and null again when that failed.
    std::unique_ptr<PrintQueue> m_queue;
    // PDFs the queue wrote, deleted in cleanupTestCase().
    QStringList m_outputs;
};

// Runs once before all tests; they share the table opened here.
void tst_ReportPrinter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    fixture::writeTable(m_dir.path(), 67);
    m_table = fixture::openTable(m_dir.path());
}

// Exports a report of three pages and compares every page's words with the page held by the
// printer, then the title and the paper size in the file's information.
void tst_ReportPrinter::pdfExportMatchesPages()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_qs).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Report report;
    fixture::buildFishReport(report, m_table.get());
    report.setReportTitle(u"Fish list"_qs);
    ReportPrinter *printer = report.prepare();
    // With KEEP_PDF set the file goes outside m_dir and so is still there after the run.
    const QString file = qEnvironmentVariableIsSet("KEEP_PDF") ? u"/tmp/fish.pdf"_qs : m_dir.filePath(u"fish.pdf"_qs);
    QVERIFY2(printer->exportPdf(file), qPrintable(printer->errorString())); // waits for production
    QCOMPARE(printer->pageCount(), 3);
    QCOMPARE(pdfPageCount(file), 3);
    const QList<QStringList> words = pdfWords(file);
    QCOMPARE(words.size(), 3);
    for (int n = 1; n <= 3; ++n) {
        const QString diff = wordDifference(words.at(n - 1), pageWords(printer->page(n)));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
    const QString info = runTool(u"pdfinfo"_qs, {file});
    QVERIFY2(info.contains(u"Fish list"_qs), qPrintable(info));
    // A4 is 210 mm wide, which is about 595.28 points; both spellings pdfinfo may print are
    // accepted.
    QVERIFY2(info.contains(u"595.") || info.contains(u"595 x"_qs), qPrintable(info)); // A4 in points
}

void tst_ReportPrinter::painterScalesOnce_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("zoom");
    QTest::newRow("screen, 100 %") << 96 << 1.0;
    QTest::newRow("screen, 50 %") << 96 << 0.5;
    QTest::newRow("300 dpi") << 300 << 1.0;
}

// Paints a page with one box on an image of the given resolution and looks for the outline where a
// single scaling puts it. Applying resolution or zoom twice would move the box away from there.
void tst_ReportPrinter::painterScalesOnce()
{
    QFETCH(int, dpi);
    QFETCH(double, zoom);
    // One page with a rectangle at (100, 200), 50 x 20 report pixels.
    PageBuilder builder(QSize(794, 1123));
    builder.addRect(QRect(100, 200, 50, 20), QPen(Qt::black, 1), QBrush(Qt::NoBrush));
    const Page page = builder.take(true);
    // Image pixels per report pixel, a report pixel being 1/96 inch. At 300 dpi s is 3.125, so the
    // left edge at 100 lands at 312.5; on the screen at 50 % it lands at 50.
    const double s = zoom * dpi / 96.0;
    QImage image(int(800 * s), int(1130 * s), QImage::Format_RGB32);
    // An inch is 0.0254 m, so 96 dpi become 3780 dots per metre.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter p(&image);
        PagePainter::paint(p, page, zoom);
    }
    // The outline's corners land where the page's scale puts them.
    // Black somewhere within a pixel of (x, y): thin rules may round either way.
    auto black = [&](double x, double y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (qGray(image.pixel(int(x) + dx, int(y) + dy)) < 128)
                    return true;
        return false;
    };
    // Half a report pixel inside two opposite corners, the middle of the line one pixel wide.
    QVERIFY(black(100 * s + 0.5 * s, 200 * s + 0.5 * s));
    QVERIFY(black(150 * s - 0.5 * s, 220 * s - 0.5 * s));
    QVERIFY(!black(125 * s, 210 * s));     // no fill
    // Two image pixels outside the edge, because black() itself looks one pixel around the point.
    QVERIFY(!black(100 * s - 2, 210 * s)); // nothing left of the box
    QVERIFY(!black(150 * s + 2, 210 * s));
}

// Fills a store that can hold about one page in memory and checks that the pages read back from
// its file equal the originals.
void tst_ReportPrinter::pageStoreKeepsPagesInFile()
{
    Report report;
    fixture::buildFishReport(report, m_table.get());
    ReportPrinter *printer = report.prepare();
    QVERIFY(printer->waitForFinished(120000));
    const int pages = printer->pageCount();
    // The page numbers read back below (1, 2 and the one before the last) need a report of some
    // length.
    QVERIFY(pages >= 3);

    const QString temp = m_dir.filePath(u"store"_qs);
    QVERIFY(QDir().mkpath(temp));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // Set before the store is created, so that its temporary file goes to a folder that holds
    // nothing else.
    qputenv("TMPDIR", QFile::encodeName(temp));
    {
        // A budget of one page's bytes: all but the latest pages go to the file.
        PageStore store(printer->page(1).byteSize());
        for (int round = 0; round < 2; ++round) { // a second production reuses the file
            store.open();
            // add() returns the page's number, counted from 1. That it starts at 1 again in the
            // second round shows that open() has emptied the store.
            for (int n = 1; n <= pages; ++n)
                QCOMPARE(store.add(printer->page(n)), n);
            store.close();
            QVERIFY(store.spilledCount() >= pages - 2);
            qsizetype largest = 0;
            for (int n = 1; n <= pages; ++n)
                largest = std::max(largest, printer->page(n).byteSize());
            // Memory may go over the budget by one page at most, here allowed for with the largest
            // one.
            QVERIFY(store.memoryBytes() <= printer->page(1).byteSize() + largest);
            // The store is in use at this point, yet the folder lists nothing: its file has no
            // name there.
            QCOMPARE(QDir(temp).entryList(QDir::Files | QDir::Hidden), QStringList());
            for (int n : {pages, 1, 2, pages - 1}) { // any order
                const Page stored = store.page(n);
                const Page original = printer->page(n);
                QCOMPARE(stored.encoded(), original.encoded());
                QCOMPARE(stored.isCompressed(), original.isCompressed());
                QCOMPARE(stored.size(), original.size());
                QCOMPARE(stored.textStrings(), original.textStrings());
                QCOMPARE(stored.shapes().size(), original.shapes().size());
            }
            // Numbers outside 1 to pages give a null page.
            QVERIFY(store.page(0).isNull());
            QVERIFY(store.page(pages + 1).isNull());
        }
    }
    qputenv("TMPDIR", oldTemp);
}

// Feeds pages to a PdfExport from another thread, with pauses, and checks the finished file: page
// order, title, creator and fonts.
void tst_ReportPrinter::pdfWrittenWhilePagesCome()
{
    if (QStandardPaths::findExecutable(u"pdffonts"_qs).isEmpty())
        QSKIP("pdftotext, pdfinfo, pdffonts (poppler-utils) are not installed");
    Report report;
    fixture::buildFishReport(report, m_table.get());
    report.setReportTitle(u"Fish list"_qs);
    ReportPrinter *printer = report.prepare();
    QVERIFY(printer->waitForFinished(120000));
    const int pages = printer->pageCount();
    QCOMPARE(pages, 3);

    // The writer's file lives in the temporary folder, without a name from the start.
    const QString temp = m_dir.filePath(u"temp"_qs);
    QVERIFY(QDir().mkpath(temp));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    // Shared between this test, which adds the pages, and the writer, which takes them.
    auto store = std::make_shared<PageStore>();
    store->open();
    PdfExport writer(store, printer->title(), printer->pageLayout());
    // The pages come while the writer waits for them, as from a running production.
    std::thread producer([&] {
        for (int n = 1; n <= pages; ++n) {
            QThread::msleep(30);
            store->add(printer->page(n));
        }
        // Marks the end of the pages, since the writer is not told their number beforehand.
        store->close();
    });
    // The thread uses this function's variables by reference, so it must end before they do.
    producer.join();
    const QString path = m_dir.filePath(u"while-produced.pdf"_qs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QString error;
    // The result is only kept here; it is checked after TMPDIR is restored, because a failing
    // check leaves the function.
    const bool written = writer.finish(&file, &error);
    file.close();
    qputenv("TMPDIR", oldTemp);
    QVERIFY2(written, qPrintable(error));
    // The writer and the store still exist here, so a temporary file with a name would be listed.
    QCOMPARE(QDir(temp).entryList(QDir::Files | QDir::Hidden), QStringList());

    // Every page in its place, the document's title and creator, every font embedded.
    QCOMPARE(pdfPageCount(path), pages);
    const QList<QStringList> words = pdfWords(path);
    QCOMPARE(words.size(), pages);
    for (int n = 1; n <= pages; ++n) {
        const QString diff = wordDifference(words.at(n - 1), pageWords(printer->page(n)));
        QVERIFY2(diff.isEmpty(), qPrintable(u"page %1: "_qs.arg(n) + diff));
    }
    const QString info = runTool(u"pdfinfo"_qs, {path});
    QVERIFY2(info.contains(QRegularExpression(u"Title:\\s+Fish list"_qs)), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(u"Creator:\\s+Tabulon"_qs)), qPrintable(info));
    // The first two lines of pdffonts are the table's heading.
    const QStringList fonts = runTool(u"pdffonts"_qs, {path}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fonts.isEmpty());
    // Matched from the line's end, because font names and types may contain blanks. The first yes
    // or no is the "emb" column; a line that does not match captures nothing and fails as well.
    static const QRegularExpression embedded(u"\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"_qs);
    for (const QString &font : fonts)
        QVERIFY2(embedded.match(font).captured(1) == u"yes"_qs, qPrintable(font));
}

// Covers a printer that has no report and a target folder that does not exist; both must return
// false with a message.
void tst_ReportPrinter::exportErrors()
{
    ReportPrinter empty;
    QVERIFY(!empty.exportPdf(m_dir.filePath(u"none.pdf"_qs)));
    QCOMPARE(empty.errorString(), u"The report has no pages."_qs);
    Report report;
    fixture::buildFishReport(report, m_table.get());
    ReportPrinter *printer = report.prepare();
    QVERIFY(!printer->exportPdf(m_dir.filePath(u"no/such/folder/x.pdf"_qs)));
    QVERIFY(!printer->errorString().isEmpty());
}

void tst_ReportPrinter::printToQueue_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("reportPrint");
    QTest::newRow("report's print operation, one copy") << 1 << true;
    QTest::newRow("printer object, three copies") << 3 << false;
}

void tst_ReportPrinter::printToQueue()
{
    QFETCH(int, copies);
    QFETCH(bool, reportPrint);
    // Set up by the first row and reused by the next. After a failure m_queue is null again, so
    // the next row makes its own attempt.
    if (!m_queue) {
        m_queue = std::make_unique<PrintQueue>(u"cups-reportprinter"_qs);
        QString why;
        if (!m_queue->start(&why) || !m_queue->addPdfQueue(u"TabulonPDF"_qs, QString(), true, &why)) {
            m_queue.reset();
            QSKIP(qPrintable(u"no print queue can be set up here: "_qs + why));
        }
    }
    if (!m_queue->running())
        QSKIP("the print scheduler is not running");
    // Neither way of printing below names a printer, so the job goes to the default one, which has
    // to be the test's queue.
    QCOMPARE(QPrinterInfo::defaultPrinterName(), u"TabulonPDF"_qs);

    // Process number and copies make the title unique to this run and row, and waitForOutput()
    // finds the PDF by it.
    const QString token = u"tabulon%1x%2"_qs.arg(QCoreApplication::applicationPid()).arg(copies);
    Report report;
    fixture::buildFishReport(report, m_table.get());
    report.setReportTitle(token);
    ReportPrinter *printer = nullptr;
    if (reportPrint) {
        report.print();
        printer = report.printer();
        QVERIFY(printer);
        QVERIFY(printer->waitForFinished(60000)); // produced and sent to the printer
        QVERIFY2(printer->errorString().isEmpty(), qPrintable(printer->errorString()));
    } else {
        printer = report.prepare();
        printer->setCopies(copies);
        QVERIFY2(printer->print(), qPrintable(printer->errorString()));
    }
    const QString file = PrintQueue::waitForOutput(token, 60000);
    QVERIFY2(!file.isEmpty(), qPrintable(u"no PDF from the queue; scheduler log:\n"_qs + m_queue->errorLog()));
    // Noted before the checks, so that the file is deleted even when one of them fails.
    m_outputs.append(file);
    QCOMPARE(pdfPageCount(file), printer->pageCount() * copies);
    const QList<QStringList> words = pdfWords(file);
    QCOMPARE(words.size(), printer->pageCount() * copies);
    for (int c = 0; c < copies; ++c)
        for (int n = 1; n <= printer->pageCount(); ++n) {
            // Copies come one after the other as whole reports: with 3 pages, page 2 of the second
            // copy (c = 1) is at index 1 * 3 + 2 - 1 = 4.
            const QString diff = wordDifference(words.at(c * printer->pageCount() + n - 1),
                                                pageWords(printer->page(n)));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
}

// Runs after the last test, also when tests failed. The scheduler is stopped before its folder is
// removed, as it works in there.
void tst_ReportPrinter::cleanupTestCase()
{
    for (const QString &f : m_outputs)
        QFile::remove(f);
    if (m_queue) {
        m_queue->stop();
        QDir(m_queue->folder()).removeRecursively();
    }
}

TABULON_TEST_MAIN(tst_ReportPrinter)
#include "tst_reportprinter.moc"
