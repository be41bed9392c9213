// The table's record count, which the composer asks for on every composition,
// is kept between calls; it must follow every change all the same.

#include "coretest.h"
#include <tabulon/dataset.h>

#include "tablemodel.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Tabulon;

namespace {

void exec(const QString &path, const QString &sql)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(sql));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

} // namespace

class tst_RecordCount : public QObject
{
    Q_OBJECT

private slots:
    void followsChanges();
};

void tst_RecordCount::followsChanges()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fish.db"));
    exec(path, QStringLiteral("CREATE TABLE fish (\"Name\" VARCHAR(20), \"Qty\" INTEGER)"));
    exec(path, QStringLiteral("INSERT INTO fish VALUES ('Cod', 1), ('Eel', 2)"));

    Table table;
    table.setDatabaseName(dir.path());
    table.setTableName(QStringLiteral("fish.db"));
    table.open();
    QCOMPARE(table.recordCount(), 2);
    QCOMPARE(table.recordCount(), 2);

    // Another connection writes: the count follows.
    exec(path, QStringLiteral("INSERT INTO fish VALUES ('Ray', 3)"));
    QCOMPARE(table.recordCount(), 3);
    exec(path, QStringLiteral("DELETE FROM fish WHERE \"Qty\" < 3"));
    QCOMPARE(table.recordCount(), 1);

    // The table's own connection writes: the count follows too.
    QVERIFY(table.model()->insertRow(0));
    table.model()->setData(table.model()->index(0, 0), QStringLiteral("Pike"));
    QVERIFY(table.model()->submitAll());
    QCOMPARE(table.recordCount(), 2);

    // Closed and opened again: counted anew.
    table.close();
    QCOMPARE(table.recordCount(), 0);
    exec(path, QStringLiteral("DELETE FROM fish"));
    table.open();
    QCOMPARE(table.recordCount(), 0);
}

TABULON_CORE_TEST_MAIN(tst_RecordCount)
#include "tst_recordcount.moc"
