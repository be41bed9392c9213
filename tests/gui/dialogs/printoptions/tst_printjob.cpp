// The print job from the print-grid button to the end of the options dialog:
// the settings it carries, its forms' lives, Page SetUp, and a print that runs
// on after the dialog has closed.

#include "composerfixture.h"
#include "modalhelper.h"
#include "printjob.h"
#include "printqueue.h"
#include "tabulontest.h"
#include <tabulon/printbutton.h>

#include <QFile>
#include <QJsonDocument>
#include <QPointer>

using namespace Tabulon;

namespace {

// Truncate drops whatever an earlier call left at path, so the file holds just this text. The
// QFile goes out of scope on return, which flushes and closes it before a job reads it. A failed
// open marks the test as failed but returns from this helper alone.
void writeSettings(const QString &path, const QString &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

/** What a job's options dialog held when it came up. */
struct Seen
{
    // The starting values are ones that no expected row holds: -1 is neither a margin, a paper
    // size nor a number of decimals used here. If look() never ran, the comparisons fail instead
    // of passing by accident.
    bool shown = false;
    double left = -1, right = -1, top = -1, bottom = -1, width = -1, length = -1;
    Orientation orientation = Orientation::Portrait;
    int decimals = -1;
    bool separator = false;
    QStringList titles;
    // QPointer turns null when its object is destroyed. That is how a test tells, after the job,
    // which of the three forms are gone and which live on.
    QPointer<Tprintoptions> options;
    QPointer<Tprintform> form;
    QPointer<Tsetup> setup;
};

// Must run while the options dialog is up, because it takes the report form and the page setup
// dialog from the application's current ones. The report form is used without a null check.
// Numbers are copied out, so they stay readable after the dialog is destroyed.
Seen look(Tprintoptions *options)
{
    Seen s;
    s.shown = true;
    s.options = options;
    s.form = Application::instance()->current<Tprintform>();
    s.setup = Application::instance()->current<Tsetup>();
    const ReportPage &page = s.form->QuickRep1->page();
    s.left = page.leftMargin();
    s.right = page.rightMargin();
    s.top = page.topMargin();
    s.bottom = page.bottomMargin();
    s.width = page.width();
    s.length = page.length();
    s.orientation = page.orientation();
    s.decimals = options->decimals;
    s.separator = options->useseparator;
    // The titles are kept in the order of the dialog's grid columns, so twoJobsInARow can compare
    // them as a plain list.
    for (int i = 0; i < options->gridcolumns->count(); ++i)
        s.titles << options->gridcolumns->items(i)->title();
    return s;
}

} // namespace

class tst_PrintJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settingsReachTheJob_data();
    void settingsReachTheJob();
    void failingConversion_data();
    void failingConversion();
    void twoJobsInARow();
    void pageSetupOkAndCancel();
    void pageSetupLeavesARunningProductionAlone();
    void exitWhileAPrintRuns();

private:
    // The print system is found once per process: the queue is there from the start.
    std::unique_ptr<PrintQueue> m_queue;
    // Carries the reason a queue could not be set up from initTestCase to the QSKIP text of
    // exitWhileAPrintRuns.
    QString m_noQueue;
};

void tst_PrintJob::initTestCase()
{
    // A failure here does not fail the suite. The queue is reset, and the one test that prints for
    // real skips itself when it finds the pointer null. The second step is not tried when the
    // first has failed, so m_noQueue keeps the first message.
    m_queue = std::make_unique<PrintQueue>(QStringLiteral("printjob-cups"));
    if (!m_queue->start(&m_noQueue)
        || !m_queue->addPdfQueue(QStringLiteral("tabulon-test"), QStringLiteral("A4"), true, &m_noQueue))
        m_queue.reset();
}

void tst_PrintJob::settingsReachTheJob_data()
{
    // An empty text means that no file is written at all, which is a different case from a file
    // that lacks some keys.
    QTest::addColumn<QString>("ini");           // empty: no settings file
    QTest::addColumn<QList<double>>("margins"); // left, right, top, bottom
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("separator");

    // The expected values of this row are the defaults: 10 mm on each side, portrait, 3 decimals
    // and the separator on. The other rows repeat them for each key their file leaves out.
    QTest::newRow("no settings file") << QString() << QList<double>{10, 10, 10, 10} << true << 3 << true;
    // With op0=0 and op1=0 the expected orientation is landscape, so a cleared op0 is enough to
    // leave portrait and op1 need not be 1.
    QTest::newRow("both orientation flags off")
        << u"[0]\nop0=0\nop1=0\n"_qs << QList<double>{10, 10, 10, 10} << false << 3 << true;
    // Zero is a real margin and must not be mistaken for a missing one. The file gives left 0 and
    // top 25, while right and bottom keep their default of 10.
    QTest::newRow("margin 0") << u"[0]\nleftmargin=0\ntopmargin=25\n"_qs << QList<double>{0, 10, 25, 10} << true << 3
                              << true;
    // Each key given here differs from its default, so a key that was read but not passed on would
    // show: right 7, bottom 99, digitno=5 for the decimals and fasela=0 for the separator.
    QTest::newRow("landscape, 5 decimals, no separator")
        << u"[0]\nop0=0\nop1=1\ndigitno=5\nfasela=0\nrightmargin=7\nbottommargin=99\n"_qs
        << QList<double>{10, 7, 10, 99} << false << 5 << false;
}

void tst_PrintJob::settingsReachTheJob()
{
    QFETCH(QString, ini);
    QFETCH(QList<double>, margins);
    QFETCH(bool, portrait);
    QFETCH(int, decimals);
    QFETCH(bool, separator);

    // A fresh fixture for each row. The settings must be written before startPrintJob, since the
    // dialog already shows them when it comes up.
    ComposerFixture f;
    f.addColumn(QStringLiteral("Qty"));
    if (!ini.isEmpty())
        writeSettings(f.path(QStringLiteral("prsetup.ini")), ini);

    Seen seen;
    // The handler is set up before the job starts, because startPrintJob comes back after the
    // dialog has closed. Clicking Exit from inside the handler is what ends the dialog and lets
    // the test go on.
    whenModalOf<Tprintoptions>([&](Tprintoptions *o) {
        seen = look(o);
        o->Exit->click();
    });
    BoxRecorder boxes;
    startPrintJob(f.grid->columns(), f.source.get());

    QVERIFY(seen.shown);
    // Valid settings must raise no message box, including the odd ones such as a margin of 0 or
    // both flags off.
    QVERIFY(boxes.all.isEmpty());
    QCOMPARE((QList<double>{seen.left, seen.right, seen.top, seen.bottom}), margins);
    QCOMPARE(seen.orientation, portrait ? Orientation::Portrait : Orientation::Landscape);
    // A4 in the orientation: width and length follow it.
    QCOMPARE(seen.width, portrait ? 210.0 : 297.0);
    QCOMPARE(seen.length, portrait ? 297.0 : 210.0);
    QCOMPARE(seen.decimals, decimals);
    QCOMPARE(seen.separator, separator);
    // The job's end: the options dialog and the page setup dialog are gone,
    // the report form stays with the application.
    QVERIFY(!seen.options);
    QVERIFY(!seen.setup);
    // A null QPointer says that this job's setup dialog is gone; the second check says that the
    // application does not hold another one in its place.
    QVERIFY(!Application::instance()->current<Tsetup>());
    QVERIFY(seen.form);
    // The job leaves the report form alive, so the test removes it to keep it out of the next row.
    delete seen.form.data();
}

void tst_PrintJob::failingConversion_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("left"); // the margins copied before the failing one
    QTest::addColumn<double>("right");

    // The end of the message that the out-of-range rows share. Each row puts its own key and value
    // in front, so the test also proves that the right key is blamed.
    const QString range = u" cannot be used: a margin is a whole number of millimetres from 0 to 1000."_qs;
    // The top margin comes as an empty value: the left and right margins are copied before it.
    QTest::newRow("empty value") << u"[0]\nleftmargin=15\nrightmargin=20\ntopmargin=\n"_qs
                                 << u"'' is not a valid integer value"_qs << 15.0 << 20.0;
    // Negative or absurd margins: refused by their key, never blank pages.
    QTest::newRow("negative right margin") << u"[0]\nleftmargin=15\nrightmargin=-1000\n"_qs
                                           << u"The page settings' rightmargin=-1000"_qs + range << 15.0 << 10.0;
    // The very first margin fails, so nothing has been copied and both columns expect the
    // untouched 10.
    QTest::newRow("negative left margin")
        << u"[0]\nleftmargin=-50\n"_qs << u"The page settings' leftmargin=-50"_qs + range << 10.0 << 10.0;
    // This is the lowest 32-bit integer. It converts without an error, so it is the range check
    // that has to refuse it. The bottom margin comes last, hence 15 and 20 are already in place.
    QTest::newRow("lowest bottom margin") << u"[0]\nleftmargin=15\nrightmargin=20\nbottommargin=-2147483648\n"_qs
                                          << u"The page settings' bottommargin=-2147483648"_qs + range << 15.0 << 20.0;
    // 5000 is a valid integer but lies above the limit of 1000. Left and right are copied before
    // it, and the top margin keeps its 10.
    QTest::newRow("top margin past any paper") << u"[0]\nleftmargin=15\nrightmargin=20\ntopmargin=5000\n"_qs
                                               << u"The page settings' topmargin=5000"_qs + range << 15.0 << 20.0;
}

void tst_PrintJob::failingConversion()
{
    QFETCH(QString, settings);
    QFETCH(QString, error);
    QFETCH(double, left);
    QFETCH(double, right);
    ComposerFixture f;
    f.addColumn(QStringLiteral("Qty"));
    writeSettings(f.path(QStringLiteral("prsetup.ini")), settings);

    bool shown = false;
    // This handler is not expected to run. It is there so that a dialog that does come up is
    // closed and reported through shown, instead of holding the test in its modal loop.
    whenModalOf<Tprintoptions>(
        [&](Tprintoptions *o) {
            shown = true;
            o->close();
        },
        1000);
    BoxRecorder boxes;
    PrintButton button;
    // This job starts from the button and not through startPrintJob, so the test covers the way
    // from the click to the error box as well.
    button.setGrid(f.grid.get());
    button.click();

    QCOMPARE(boxes.errors, QStringList{error});
    QVERIFY(!shown);
    Application *app = Application::instance();
    // The failed job must not leave a hidden options dialog among the application's forms, which
    // is why the whole list is searched and not just the current one.
    for (QWidget *w : app->forms())
        QVERIFY2(!qobject_cast<Tprintoptions *>(w), "the options dialog outlived its job");
    Tprintform *form = app->current<Tprintform>();
    QVERIFY(form);
    QCOMPARE(form->QuickRep1->page().leftMargin(), left);
    QCOMPARE(form->QuickRep1->page().rightMargin(), right);
    // The top margin is 10 in every row: it is refused itself, comes after the refused one, or, in
    // the row with the bad bottom margin, is not in the file.
    QCOMPARE(form->QuickRep1->page().topMargin(), 10.0);
    // The job's page setup dialog stays with the application until the next job.
    QVERIFY(app->current<Tsetup>());
    // With no options dialog to finish the job, both forms are still there and have to be removed
    // by hand before the next row.
    delete app->current<Tsetup>();
    delete form;
}

void tst_PrintJob::twoJobsInARow()
{
    ComposerFixture f;
    // Both columns carry the title A on purpose. The job has to tell them apart, and the second
    // one is expected as "A." in the dialog.
    f.addColumn(QStringLiteral("Name"), QStringLiteral("A"));
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("A"));
    writeSettings(f.path(QStringLiteral("prsetup.ini")), u"[0]\nleftmargin=12\n"_qs);

    // First job: Page SetUp, left margin 25, Ok (not saved).
    Seen first;
    double afterOk = -1;
    whenModalOf<Tprintoptions>([&](Tprintoptions *o) {
        first = look(o);
        // The inner handler must be in place before pagesetup is clicked, because that click
        // returns after the setup dialog has been closed.
        whenModalOf<Tsetup>([](Tsetup *s) {
            s->leftmargin->setText(QStringLiteral("25"));
            s->Ok->click();
        });
        o->pagesetup->click();
        // Read between Ok and Exit, while the first job still runs, to show that Ok reaches the
        // report page at once: 12 becomes 25.
        afterOk = first.form->QuickRep1->page().leftMargin();
        o->Exit->click();
    });
    startPrintJob(f.grid->columns(), f.source.get());
    QCOMPARE(first.left, 12.0);
    QCOMPARE(afterOk, 25.0);
    QCOMPARE(first.titles, (QStringList{u"A"_qs, u"A."_qs}));

    Seen second;
    whenModalOf<Tprintoptions>([&](Tprintoptions *o) {
        second = look(o);
        o->Exit->click();
    });
    startPrintJob(f.grid->columns(), f.source.get());
    QVERIFY(second.shown);
    // The first form is still alive at this point, so its address cannot have been reused and
    // different pointers do mean different forms.
    QVERIFY(second.form != first.form);
    QVERIFY(first.form); // the first job's report form lives on
    // The second job is back at the 12 of the settings file. The 25 accepted in the first job's
    // Page SetUp belonged to that job alone.
    QCOMPARE(second.left, 12.0);
    // The same titles as before show that the "A." was not written back to the grid; otherwise the
    // second job would have started from changed titles.
    QCOMPARE(second.titles, (QStringList{u"A"_qs, u"A."_qs}));
    delete first.form.data();
    delete second.form.data();
}

void tst_PrintJob::pageSetupOkAndCancel()
{
    ComposerFixture f;
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), 80);

    QList<double> lefts;
    QStringList errors;
    int decimalsAfterOk = -1;
    QString headerAfterCancel;
    BoxRecorder boxes;
    whenModalOf<Tprintoptions>([&](Tprintoptions *o) {
        Tprintform *form = Application::instance()->current<Tprintform>();
        // Opens Page SetUp, lets edit fill it in and close it, then notes the left margin the
        // report page has afterwards. Each call adds one entry, so lefts follows the three visits
        // in order.
        const auto setUp = [&](const std::function<void(Tsetup *)> &edit) {
            whenModalOf<Tsetup>(edit);
            o->pagesetup->click();
            lefts << form->QuickRep1->page().leftMargin();
        };
        setUp([](Tsetup *s) {
            s->leftmargin->setText(QStringLiteral("25"));
            // The leading blank is deliberate: " 2" must still be taken as 2 decimals.
            s->digitno->setText(QStringLiteral(" 2"));
            s->Ok->click();
        });
        decimalsAfterOk = o->decimals;
        // Cancel must leave the page alone, so the 30 typed here never shows up and lefts gets 25
        // again. The header line is different: it is kept, and the preview below has to carry it.
        setUp([](Tsetup *s) {
            s->leftmargin->setText(QStringLiteral("30"));
            s->reportheader->setLines({QStringLiteral("Kept after Cancel")});
            s->cancel->click();
        });
        // A box left empty: the margins before it are copied, then the error shows.
        setUp([](Tsetup *s) {
            s->leftmargin->setText(QStringLiteral("18"));
            s->rightmargin->setText(QString());
            s->Ok->click();
        });
        // Copied before the preview, so that the list compared at the end holds just what the
        // three setup visits raised.
        errors = boxes.errors;
        // The dialog is still usable: a preview carries the header line typed before Cancel.
        o->ScrollBox1->findControl<TCheckBox>(QStringLiteral("mycheckbox001"))->click();
        o->Preview->click();
        // The first header line is looked up by its element name in the title band. If it is
        // missing, headerAfterCancel stays empty and the comparison at the end fails.
        for (const ReportElement *e : ComposerFixture::elements(form->TitleBand1))
            if (e->name() == QLatin1String("qrtitle0"))
                headerAfterCancel = e->caption();
        o->Exit->click();
    });
    startPrintJob(f.grid->columns(), f.source.get());

    // Ok sets 25, Cancel keeps 25, and the failed Ok still leaves 18, because the left margin is
    // copied before the empty right one stops the conversion.
    QCOMPARE(lefts, (QList<double>{25, 25, 18}));
    QCOMPARE(decimalsAfterOk, 2);
    QCOMPARE(errors, QStringList{u"'' is not a valid integer value"_qs});
    QCOMPARE(f.previews, 1);
    QCOMPARE(headerAfterCancel, QStringLiteral("Kept after Cancel"));
    delete Application::instance()->current<Tprintform>();
}

void tst_PrintJob::pageSetupLeavesARunningProductionAlone()
{
    // 20000 records make the production long enough to be still running when Page SetUp is
    // accepted below.
    ComposerFixture f(20000);
    f.addColumn(QStringLiteral("Name"), QStringLiteral("Name"), 100);
    Tprintoptions *o = f.open();
    f.select(1);
    f.preview();
    // A snapshot of the composed bands, taken before anything changes, to compare with at the end.
    const QJsonValue before = f.layout().value(u"bands"_qs);

    // A production started from the composed report is still running when
    // Page SetUp returns OK with other margins.
    Report *report = f.form->QuickRep1;
    ReportPrinter *printer = report->prepare();
    // Guards the test itself: if production had already ended, the rest would pass without proving
    // anything.
    QCOMPARE(report->printerStatus(), PrinterStatus::Busy);
    whenModalOf<Tsetup>([](Tsetup *s) {
        s->leftmargin->setText(QStringLiteral("40"));
        s->po1->setChecked(true);
        s->Ok->click();
    });
    // The slot is called directly and returns after the setup handler has pressed Ok. The report's
    // page then shows the new values at once, although the running production must go on with the
    // old ones.
    o->pagesetupClick(o->pagesetup);
    QCOMPARE(report->page().leftMargin(), 40.0);
    QCOMPARE(report->page().orientation(), Orientation::Landscape);

    QVERIFY(printer->waitForFinished(60000));
    QCOMPARE(printer->status(), PrinterStatus::Finished);
    const Page first = printer->page(1);
    const Page last = printer->page(printer->pageCount());
    QCOMPARE(last.size(), first.size());
    // A4 portrait at 96 dots per inch: 210 mm is 794 pixels and 297 mm is 1123. A production that
    // had picked up the landscape setting would give the two numbers swapped.
    QCOMPARE(first.size(), QSize(794, 1123));
    // The record cells keep their place on every page.
    const auto cellLeft = [](const Page &page) {
        for (const PageText &t : page.texts())
            if (t.text.startsWith(QLatin1String("Fish ")))
                return t.box.left();
        return -1;
    };
    QCOMPARE(cellLeft(last), cellLeft(first));
    QVERIFY(cellLeft(first) > 0);
    // The composition itself was not touched.
    QVERIFY(f.layout().value(u"bands"_qs) == before);
}

void tst_PrintJob::exitWhileAPrintRuns()
{
    if (!m_queue)
        QSKIP(qPrintable(m_noQueue));

    ComposerFixture f(3000);
    f.addColumn(QStringLiteral("Name"), QStringLiteral("Name"), 100);
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), 60);
    // The process id keeps the output of this run apart from files left by another one. The token
    // becomes the report title, and the printed files are later found by it.
    const QString token = QStringLiteral("ExitWhilePrinting%1").arg(QCoreApplication::applicationPid());

    bool disabledAtOnce = false;
    bool enabledAfterwards = false;
    QPointer<Tsetup> setup;
    QPointer<Tprintform> form;
    QPointer<Tprintoptions> options;
    whenModalOf<Tprintoptions>([&](Tprintoptions *o) {
        options = o;
        form = Application::instance()->current<Tprintform>();
        setup = Application::instance()->current<Tsetup>();
        o->ScrollBox1->findControl<TCheckBox>(QStringLiteral("mycheckbox001"))->click();
        o->ScrollBox1->findControl<TCheckBox>(QStringLiteral("mycheckbox002"))->click();
        o->reporttitle->setText(token);

        // A first print: Print and Preview are off from the press on, and
        // back within a tick of the end of production.
        o->Print->click();
        disabledAtOnce = !o->Print->isEnabled() && !o->Preview->isEnabled();
        form->QuickRep1->printer()->waitForFinished(120000);
        // qWaitFor runs the event loop while it waits, which gives the dialog the chance to switch
        // its buttons back on. A plain sleep would block that.
        enabledAfterwards = QTest::qWaitFor([o] { return o->Print->isEnabled() && o->Preview->isEnabled(); }, 1000);

        // A second print, and Exit while it runs.
        o->Print->click();
        // The second print has to be under way before Exit is clicked, or the test would not cover
        // a dialog that closes during a print.
        QVERIFY(form->QuickRep1->printerStatus() == PrinterStatus::Busy);
        o->Exit->click();
    });
    BoxRecorder boxes;
    startPrintJob(f.grid->columns(), f.source.get());

    QVERIFY(disabledAtOnce);
    QVERIFY(enabledAfterwards);
    // The dialogs are gone although the print may still run. The report form has to survive them,
    // because the printer that is asked next is reached through it.
    QVERIFY(!options);
    QVERIFY(!setup);
    QVERIFY(form);
    ReportPrinter *printer = form->QuickRep1->printer();
    QVERIFY(printer);
    QVERIFY(printer->waitForFinished(120000));
    QCOMPARE(printer->status(), PrinterStatus::Finished);
    QCOMPARE(printer->errorString(), QString());
    QVERIFY(boxes.errors.isEmpty());
    // A finished production does not mean that the file is there yet, so the output is waited for
    // separately. When none comes, the queue's error log is the failure text.
    const QString pdf = PrintQueue::waitForOutput(token, 60000);
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_queue->errorLog()));
    // Both prints used the same title, so the pattern around the token picks up the files of
    // either one.
    for (const QFileInfo &out : QDir(PrintQueue::outputFolder()).entryInfoList({u"*%1*"_qs.arg(token)}, QDir::Files))
        QFile::remove(out.absoluteFilePath());
    delete form.data();
}

TABULON_TEST_MAIN(tst_PrintJob)
#include "tst_printjob.moc"
