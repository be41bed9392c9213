/*
 * Checks that a newly created Tprintform takes its page size from the system's default printer.
 * One private scheduler serves the whole run. Each data row adds a queue with its own paper and
 * makes it the default, then creates a form and reads the page back in tenths of a millimetre.
 */
#include "printqueue.h"
#include "printunit.h"
#include "systemprinter.h"
#include "tabulontest.h"

#include <QPrinterInfo>

using namespace Tabulon;

Q_DECLARE_METATYPE(PaperSize)

// The report form fits its paper to the default printer of a private print
// scheduler, set up with the paper each case asks for.
class tst_PrintformPaper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void paperOfTheDefaultPrinter_data();
    void paperOfTheDefaultPrinter();
    void cleanupTestCase();

private:
    std::unique_ptr<PrintQueue> m_queue;
    // Empty while the scheduler runs; otherwise the reason with which each row skips itself.
    QString m_skip;
};

void tst_PrintformPaper::initTestCase()
{
    m_queue = std::make_unique<PrintQueue>(u"cups-printformpaper"_qs);
    QString why;
    if (!m_queue->start(&why))
        m_skip = u"no print scheduler can be started here: "_qs + why;
}

void tst_PrintformPaper::paperOfTheDefaultPrinter_data()
{
    QTest::addColumn<QString>("ppdSize");
    QTest::addColumn<PaperSize>("paper");
    QTest::addColumn<int>("lengthTenths");
    QTest::addColumn<int>("widthTenths");
    QTest::newRow("Letter") << u"Letter"_qs << PaperSize::Letter << 2794 << 2159;
    QTest::newRow("A5") << u"A5"_qs << PaperSize::A5 << 2100 << 1480;
    // An unknown size reports PaperSize::Default with the measures of the A4 row, 2970 by 2100,
    // not those of 8x10.
    QTest::newRow("a paper the engine does not know") << u"8x10"_qs << PaperSize::Default << 2970 << 2100;
    QTest::newRow("A4") << u"A4"_qs << PaperSize::A4 << 2970 << 2100;
}

void tst_PrintformPaper::paperOfTheDefaultPrinter()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, ppdSize);
    QFETCH(PaperSize, paper);
    QFETCH(int, lengthTenths);
    QFETCH(int, widthTenths);
    // The x is dropped from a copy, so 8x10 gives the queue Paper810 while ppdSize still goes
    // whole to addPdfQueue.
    const QString queue = u"Paper"_qs + QString(ppdSize).remove(QLatin1Char('x'));
    QString why;
    QVERIFY2(m_queue->addPdfQueue(queue, ppdSize, true, &why), qPrintable(why));
    // Qt must already see the new queue as the default, since the form is created next.
    QCOMPARE(QPrinterInfo::defaultPrinterName(), queue);
    auto *form = Application::instance()->createForm<Tprintform>();
    const ReportPage &page = form->QuickRep1->page();
    QCOMPARE(page.paperSize(), paper);
    QCOMPARE(page.lengthTenths(), lengthTenths);
    QCOMPARE(page.widthTenths(), widthTenths);
    QCOMPARE(page.leftMarginTenths(), 100);
    // Landscape then turns a known paper; the margins are the job's to set.
    form->QuickRep1->page().setOrientation(Orientation::Landscape);
    // Turned to landscape, A5 goes from 1480 wide to its length, 2100.
    if (paper != PaperSize::Default)
        QCOMPARE(form->QuickRep1->page().widthTenths(), lengthTenths);
    delete form;
}

void tst_PrintformPaper::cleanupTestCase()
{
    if (m_queue) {
        // The scheduler is stopped before its folder is removed from under it.
        m_queue->stop();
        QDir(m_queue->folder()).removeRecursively();
    }
}

TABULON_TEST_MAIN(tst_PrintformPaper)
#include "tst_printformpaper.moc"
