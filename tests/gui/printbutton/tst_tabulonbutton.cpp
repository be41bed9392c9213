/*
 * Tests what a click on the print button does at each stage of its binding to a grid, a data
 * source and a data set. A fixture replaces the message boxes and the print job with recorders
 * that write to one log, so a test can compare the exact order of host handler, check and job.
 * Both recorders are installed through global setters, so the fixture removes them when it goes.
 * The tests bind the chain step by step, click, and then compare the log, the senders and the
 * jobs.
 */
#include "printbutton_p.h"
#include "sqlfixture.h"
#include "tabulontest.h"
#include <tabulon/dbgrid.h>
#include <tabulon/printbutton.h>
#include <tabulon/tabulonerror.h>

#include <QTemporaryDir>

using namespace Tabulon;

namespace {

/** A data set whose opening can be watched from inside: the click happens while it opens. */
class SlowDataSet : public DataSet
{
public:
    // Called from doOpen, thus while open() is still running. Left empty, opening does nothing
    // more.
    std::function<void()> whileOpening;
    int recordCount() const override { return 0; }
    DataSetSnapshot snapshot() const override { return {}; }

protected:
    void doOpen() override
    {
        if (whileOpening)
            whileOpening();
    }
    void doClose() override {}
};

/** Passes on the sender of the signal it receives. */
class ClickRecorder : public QObject
{
    Q_OBJECT
public:
    // sender() is valid only while a slot runs through a signal connection, so it is read here and
    // passed on as an argument.
    void record() { emit recorded(sender()); }
signals:
    void recorded(QObject *sender);
};

/** A button on a host with a click handler, and a log of what happened, in order. */
struct ButtonFixture
{
    ButtonFixture()
    {
        // The button, the grid and the data source are children of the host, which deletes them;
        // the fixture holds plain pointers.
        button = new PrintButton(&host);
        grid = new DBGrid(&host);
        source = new DataSource(&host);
        // The prefix tells in the log whether a text came as an error or as a message.
        ui::setBoxObserver([this](ui::BoxKind kind, const QString &text) {
            log << (kind == ui::BoxKind::Error ? QStringLiteral("error: ") : QStringLiteral("message: ")) + text;
        });
        QObject::connect(button, &SpeedButton::activated, &recorder, &ClickRecorder::record);
        QObject::connect(&recorder, &ClickRecorder::recorded, &host, [this](QObject *sender) {
            log << QStringLiteral("host");
            senders << sender;
        });
        // Takes the place of the real print job: nothing is printed, and the arguments are kept
        // for comparison.
        setPrintJobStarter([this](DBGridColumns *columns, DataSource *src) {
            log << QStringLiteral("job");
            jobs << qMakePair(columns, src);
        });
        host.show();
    }
    // Both callbacks capture this fixture, so they must be taken out before its log and lists are
    // destroyed; otherwise a later box or job would write to dead memory.
    ~ButtonFixture()
    {
        setPrintJobStarter({});
        ui::setBoxObserver({});
    }
    void click() { QTest::mouseClick(button, Qt::LeftButton); }

    QWidget host;
    ClickRecorder recorder;
    PrintButton *button;
    DBGrid *grid;
    DataSource *source;
    QStringList log;
    QList<QObject *> senders;
    QList<QPair<DBGridColumns *, DataSource *>> jobs;
};

} // namespace

class tst_TabulonButton : public QObject
{
    Q_OBJECT
private slots:
    void newButtonDefaults();
    void checksStopTheClickWithTheirMessage_data();
    void checksStopTheClickWithTheirMessage();
    void tableOpeningIsNotActive();
    void activeTableStartsOneJobPerClick();
    void destroyedGridIsNoGrid();
};

void tst_TabulonButton::newButtonDefaults()
{
    PrintButton button;
    QVERIFY(button.flat());
    // Made in code, it shows its caption whole.
    QCOMPARE(button.caption(), QStringLiteral("Tabulon"));
    QVERIFY(button.width() >= 120);
    QVERIFY(button.width() >= button.fontMetrics().horizontalAdvance(button.caption()));
    QVERIFY(button.height() >= button.fontMetrics().height());
    QVERIFY(button.sizeHint().width() >= button.fontMetrics().horizontalAdvance(button.caption()));
    // Taken before the grid is set, to show below that setGrid leaves the size alone.
    const int width = button.width();
    QCOMPARE(button.grid(), nullptr);
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    // Setting the grid does nothing else.
    DBGrid grid;
    button.setGrid(&grid);
    QCOMPARE(button.grid(), &grid);
    QCOMPARE(button.width(), width);
    QVERIFY(button.flat());
}

// Each binding goes a step further than the one before: no grid, a grid alone, a grid with a
// source, then a source whose table is closed or failed to open. The test compares these names to
// decide how far to build the chain.
void tst_TabulonButton::checksStopTheClickWithTheirMessage_data()
{
    QTest::addColumn<QString>("binding");
    QTest::addColumn<QString>("message");

    QTest::newRow("no grid") << "none"
                             << "You must set The property DBGrid to a valid Dbgrid first...!!";
    QTest::newRow("grid without data source") << "grid"
                                              << "You must set a Db Grid with a Data source...first!!";
    QTest::newRow("data source without data set") << "source"
                                                  << "The data source of the grid has no data set!";
    QTest::newRow("closed table") << "closed"
                                  << "The table of the data set must be active!";
    QTest::newRow("table that failed to open") << "failed"
                                               << "The table of the data set must be active!";
}

void tst_TabulonButton::checksStopTheClickWithTheirMessage()
{
    QFETCH(QString, binding);
    QFETCH(QString, message);

    ButtonFixture f;
    // The directory is declared before the table, so the table is destroyed while its files still
    // exist.
    QTemporaryDir dir;
    Table table;
    if (binding != QLatin1String("none"))
        f.button->setGrid(f.grid);
    if (binding != QLatin1String("none") && binding != QLatin1String("grid"))
        f.grid->setDataSource(f.source);
    if (binding == QLatin1String("closed") || binding == QLatin1String("failed")) {
        fixture::makeFish(QDir(dir.path()));
        table.setDatabaseName(dir.path());
        table.setTableName(QStringLiteral("fish.db"));
        f.source->setDataSet(&table);
        // The table is pointed at a file that was not created, so open() throws. The state check
        // at the end shows that it falls back to Closed and does not stay in Opening.
        if (binding == QLatin1String("failed")) {
            table.setTableName(QStringLiteral("absent.db"));
            QVERIFY_THROWS_EXCEPTION(Error, table.open());
        }
    }

    // The host's handler runs first on every click, whatever the check finds.
    f.click();
    // The second click shows that the same check reports again and that the first one left nothing
    // behind.
    f.click();
    const QString shown = QStringLiteral("message: ") + message;
    QCOMPARE(f.log, (QStringList{QStringLiteral("host"), shown, QStringLiteral("host"), shown}));
    QCOMPARE(f.senders, (QList<QObject *>{f.button, f.button}));
    QVERIFY(f.jobs.isEmpty());
    // A failed check changes nothing.
    QCOMPARE(table.state(), DataSet::State::Closed);
    QCOMPARE(f.button->grid(), binding == QLatin1String("none") ? nullptr : f.grid);
}

void tst_TabulonButton::tableOpeningIsNotActive()
{
    ButtonFixture f;
    SlowDataSet dataSet;
    f.source->setDataSet(&dataSet);
    f.grid->setDataSource(f.source);
    f.button->setGrid(f.grid);
    // Starts as Closed, so the comparison with Opening fails if the callback never runs.
    DataSet::State seen = DataSet::State::Closed;
    dataSet.whileOpening = [&] {
        seen = dataSet.state();
        // The click happens inside open(): doOpen calls this function, which calls Click()
        // directly. A data set that is still opening must be refused just like a closed one.
        f.button->Click();
    };
    dataSet.open();
    QCOMPARE(seen, DataSet::State::Opening);
    QCOMPARE(f.log, (QStringList{QStringLiteral("host"),
                                 QStringLiteral("message: The table of the data set must be active!")}));
    QVERIFY(f.jobs.isEmpty());
}

void tst_TabulonButton::activeTableStartsOneJobPerClick()
{
    ButtonFixture f;
    QTemporaryDir dir;
    fixture::makeFish(QDir(dir.path()));
    Table table;
    table.setDatabaseName(dir.path());
    table.setTableName(QStringLiteral("fish.db"));
    table.open();
    f.source->setDataSet(&table);
    f.grid->setDataSource(f.source);
    f.button->setGrid(f.grid);

    f.click();
    f.click();
    QCOMPARE(f.log, (QStringList{QStringLiteral("host"), QStringLiteral("job"), QStringLiteral("host"),
                                 QStringLiteral("job")}));
    QCOMPARE(f.jobs.size(), 2);
    for (const auto &job : f.jobs) {
        // The job must receive the columns object of the grid itself and the source bound to it,
        // compared by address.
        QCOMPARE(job.first, f.grid->columns());
        QCOMPARE(job.second, f.source);
    }

    // An error raised by the job reaches the error box, and the next click works again.
    setPrintJobStarter([&](DBGridColumns *, DataSource *) {
        f.log << QStringLiteral("failing job");
        throw Error(QStringLiteral("printer on fire"));
    });
    f.log.clear();
    f.click();
    QCOMPARE(f.log, (QStringList{QStringLiteral("host"), QStringLiteral("failing job"),
                                 QStringLiteral("error: printer on fire")}));
    QVERIFY(f.button->isVisible());
}

void tst_TabulonButton::destroyedGridIsNoGrid()
{
    ButtonFixture f;
    f.button->setGrid(f.grid);
    // Deleting the grid takes it out of the host's children, so the host won't delete it again.
    // The pointer in the fixture dangles from here on and must not be used; the button has to
    // report null by itself.
    delete f.grid;
    QCOMPARE(f.button->grid(), nullptr);
    f.click();
    QCOMPARE(f.log,
             (QStringList{QStringLiteral("host"),
                          QStringLiteral("message: You must set The property DBGrid to a valid Dbgrid first...!!")}));
}

TABULON_TEST_MAIN(tst_TabulonButton)
#include "tst_tabulonbutton.moc"
