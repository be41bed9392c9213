// The button placed in another program: a plain QApplication, not Tabulon's
// application object. A click must open Print Options all the same, and the
// forms it made go when the host's event loop ends.

#include "application.h"
#include "itemmodeldataset.h"
#include "printoptions.h"
#include "rowstore.h"
#include "sqlfixture.h"
#include <tabulon/dataset.h>
#include <tabulon/datasource.h>
#include <tabulon/dbgrid.h>
#include <tabulon/printbutton.h>

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QSqlDatabase>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace Tabulon;

namespace {

/** A model of the host's own that fails in one of the ways a model can. */
class FaultyModel : public QAbstractTableModel
{
public:
    enum Fault { None, NegativeRows, RowCountThrows, DataThrows, DataThrowsLater };
    FaultyModel(Fault fault, int rows)
        : m_fault(fault),
          m_rows(rows)
    {
    }
    /** From now on the fault shows; before, the model is sound (for the view's set-up). */
    void arm() { m_armed = true; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        if (m_armed && m_fault == NegativeRows)
            return -5;
        if (m_armed && m_fault == RowCountThrows)
            throw std::runtime_error("the row count failed");
        return m_rows;
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        if (m_armed && (m_fault == DataThrows || (m_fault == DataThrowsLater && index.row() >= m_rows / 2)))
            throw std::runtime_error("a cell failed");
        return index.column() == 0 ? QVariant(QStringLiteral("row %1").arg(index.row())) : QVariant(index.row() * 1.5);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return section == 0 ? QStringLiteral("Name") : QStringLiteral("Amount");
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    Fault m_fault;
    int m_rows;
    bool m_armed = false;
};

} // namespace

Q_DECLARE_METATYPE(FaultyModel::Fault)

class tst_HostButton : public QObject
{
    Q_OBJECT
private slots:
    void clickOpensPrintOptionsInAHostApplication();
    void faultyModelNeverThrowsIntoTheHost_data();
    void faultyModelNeverThrowsIntoTheHost();
    void modelThatFailsInTheEventLoopEndsItsReaders();
    void reportThreadLeavesTheHostsConnectionAlone();
    void boxesAreTitledWithTheHostsName();
};

void tst_HostButton::clickOpensPrintOptionsInAHostApplication()
{
    QVERIFY(!Application::instance());
    QStringList boxes;
    ui::setBoxObserver([&](ui::BoxKind, const QString &text) { boxes << text; });

    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Amount")});
    model.appendRow({new QStandardItem(QStringLiteral("first")), new QStandardItem(QStringLiteral("1.5"))});
    QWidget window;
    auto *view = new QTableView(&window);
    view->setModel(&model);
    auto *button = new PrintButton(&window);
    button->setTableView(view);
    window.show();

    QString opened;
    int columnsOffered = -1;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *options = qobject_cast<Tprintoptions *>(QApplication::activeModalWidget())) {
            poll.stop();
            opened = QString::fromLatin1(options->metaObject()->className());
            columnsOffered = options->gridcolumns ? options->gridcolumns->count() : -1;
            options->ExitClick(options->Exit);
        }
    });
    poll.start();
    QTimer::singleShot(10000, &poll, &QTimer::stop);
    QTest::mouseClick(button, Qt::LeftButton);

    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(u'\n')));
    QCOMPARE(opened, QStringLiteral("Tprintoptions"));
    QCOMPARE(columnsOffered, 2);

    // The report form stays for the preview; it goes with the event loop.
    FormRegistry &forms = ui::formRegistry();
    QVERIFY(!forms.forms().isEmpty());
    QPointer<QWidget> left = forms.forms().first();
    emit qApp->aboutToQuit({});
    QVERIFY(left.isNull());
    QVERIFY(forms.forms().isEmpty());
    ui::setBoxObserver({});
}

void tst_HostButton::faultyModelNeverThrowsIntoTheHost_data()
{
    QTest::addColumn<FaultyModel::Fault>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("negative row count") << FaultyModel::NegativeRows << "gives a negative number of rows (-5)";
    QTest::newRow("row count throws") << FaultyModel::RowCountThrows << "the row count failed";
    QTest::newRow("data throws") << FaultyModel::DataThrows << "a cell failed";
    QTest::newRow("data throws in the rows") << FaultyModel::DataThrowsLater << "a cell failed";
}

void tst_HostButton::faultyModelNeverThrowsIntoTheHost()
{
    QFETCH(FaultyModel::Fault, fault);
    QFETCH(QString, message);
    // No application object of Tabulon's catches here: an exception leaving
    // exportPdf would end the test program.
    QTemporaryDir dir;
    FaultyModel model(fault, 400);
    QWidget window;
    auto *view = new QTableView(&window);
    view->setModel(&model);
    auto *button = new PrintButton(&window);
    button->setTableView(view);
    model.arm();

    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QVERIFY(!button->exportPdf(pdf));
    QVERIFY2(button->errorString().contains(message), qPrintable(button->errorString()));
    QVERIFY(!QFile::exists(pdf));
}

void tst_HostButton::modelThatFailsInTheEventLoopEndsItsReaders()
{
    // The rows are taken in slices from the host's event loop while a
    // production reads them: a model that throws there ends the readers
    // with a message, and the event loop goes on.
    FaultyModel model(FaultyModel::DataThrowsLater, 400000);
    ItemModelDataSet dataSet(&model, {0, 1});
    dataSet.open();
    model.arm();
    const DataSetSnapshot snapshot = dataSet.snapshot();
    QVERIFY(snapshot.rows);
    QVERIFY(!snapshot.rows->hasEnded()); // the rest comes from the event loop
    QTRY_VERIFY_WITH_TIMEOUT(snapshot.rows->hasEnded(), 60000);
    QVERIFY(!snapshot.rows->isComplete());
    QVERIFY2(snapshot.rows->errorString().contains(QStringLiteral("a cell failed")),
             qPrintable(snapshot.rows->errorString()));
    QTest::qWait(20);
}

namespace {
QMutex g_messagesLock;
QStringList g_messages;
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&g_messagesLock);
    g_messages << message;
}
} // namespace

void tst_HostButton::reportThreadLeavesTheHostsConnectionAlone()
{
    // A host with Qt's default connection, as Qt's own SQL examples have it.
    QTemporaryDir dir;
    const QString hostFile = dir.filePath(QStringLiteral("host.db"));
    const QString tableFile = dir.filePath(QStringLiteral("fish.db"));
    QCOMPARE(fixture::exec(tableFile, {QStringLiteral("CREATE TABLE fish (name TEXT, length REAL)"),
                                       QStringLiteral("INSERT INTO fish VALUES ('Trout', 40.5), ('Perch', 25)")}),
             QString());
    {
        QSqlDatabase host = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        host.setDatabaseName(hostFile);
        QVERIFY(host.open());

        Table table;
        table.setObjectName(QStringLiteral("Table1"));
        table.setDatabaseName(dir.path());
        table.setTableName(QStringLiteral("fish.db"));
        table.open();
        DataSource source;
        source.setDataSet(&table);
        QWidget window;
        auto *grid = new DBGrid(&window);
        grid->setDataSource(&source);
        auto *button = new PrintButton(&window);
        button->setGrid(grid);

        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
        const bool written = button->exportPdf(dir.filePath(QStringLiteral("fish.pdf")));
        qInstallMessageHandler(previous);
        QVERIFY2(written, qPrintable(button->errorString()));
        // Any notice of the database layer is a connection touched from the wrong thread.
        for (const QString &m : std::as_const(g_messages))
            QVERIFY2(!m.contains(QLatin1String("QSqlDatabase")) && !m.contains(QLatin1String("thread")), qPrintable(m));
        host.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

void tst_HostButton::boxesAreTitledWithTheHostsName()
{
    // A real box, not an observer: its title is what the user sees.
    QCoreApplication::setApplicationName(QStringLiteral("Harbour Stock"));
    QString title;
    QString text;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    ui::showError(QStringLiteral("Something failed."));
    QCOMPARE(text, QStringLiteral("Something failed."));
    QCOMPARE(title, QStringLiteral("Harbour Stock"));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_DontUseNativeDialogs, true);
    tst_HostButton tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_hostbutton.moc"
