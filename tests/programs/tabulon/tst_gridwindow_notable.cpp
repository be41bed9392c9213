#include "printbutton_p.h"
#include "tabulontest.h"
#include "unit1.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Tabulon;

// This test runs from a directory of its own in the build tree where, unlike
// next to the program, no sample table is built.

class tst_GridWindowNoTable : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QFile::remove(tablePath()); }
    void unreadableTableGivesOneErrorAndAnEmptyGrid_data();
    void unreadableTableGivesOneErrorAndAnEmptyGrid();

private:
    static QString tablePath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/biolife.db"); }
};

void tst_GridWindowNoTable::unreadableTableGivesOneErrorAndAnEmptyGrid_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << ""
                             << "Table does not exist";
    QTest::newRow("not a database") << "garbage"
                                    << "biolife.db";
    QTest::newRow("no biolife table in it") << "other"
                                            << "Table biolife not found";
}

void tst_GridWindowNoTable::unreadableTableGivesOneErrorAndAnEmptyGrid()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFile::remove(tablePath());
    if (file == QLatin1String("garbage")) {
        QFile f(tablePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, '#'));
    } else if (file == QLatin1String("other")) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
            db.setDatabaseName(tablePath());
            QVERIFY(db.open());
            QSqlQuery(db).exec(QStringLiteral("CREATE TABLE fish (a INTEGER)"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("make"));
    }

    BoxRecorder boxes;
    TForm1 *form = Application::instance()->createForm<TForm1>();
    QCOMPARE(boxes.errors.size(), 1);
    QVERIFY2(boxes.errors.at(0).contains(message), qPrintable(boxes.errors.at(0)));
    QCOMPARE(boxes.messages, QStringList());
    QCOMPARE(form->Table1->state(), DataSet::State::Closed);

    // The window still opens, with an empty grid under its columns' titles.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(boxes.errors.size(), 1);
    QCOMPARE(form->DBGrid1->model()->rowCount(), 0);
    QCOMPARE(form->DBGrid1->columns()->count(), 8);
    QCOMPARE(form->DBGrid1->columns()->items(6)->title(), QStringLiteral("Notes"));

    // The print-grid button answers with its inactive-table message and starts nothing.
    int jobs = 0;
    setPrintJobStarter([&](DBGridColumns *, DataSource *) { ++jobs; });
    QTest::mouseClick(form->TabulonButton1, Qt::LeftButton);
    setPrintJobStarter({});
    QCOMPARE(boxes.messages, QStringList{QStringLiteral("The table of the data set must be active!")});
    QCOMPARE(jobs, 0);
    delete form;
}

TABULON_TEST_MAIN(tst_GridWindowNoTable)
#include "tst_gridwindow_notable.moc"
