#include "tabulontest.h"
#include "unit1.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Tabulon;

// This test runs from installed/bin in the build tree, with the sample table
// built into installed/share/tabulon and none next to the executable: the
// layout of an installed program.

class tst_GridWindowInstalled : public QObject
{
    Q_OBJECT
private slots:
    void tableIsFoundInTheSharedDataFolder();
};

void tst_GridWindowInstalled::tableIsFoundInTheSharedDataFolder()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString shared = QDir::cleanPath(programDir + QStringLiteral("/../share/tabulon"));
    QVERIFY(QFile::exists(shared + QStringLiteral("/biolife.db")));
    QVERIFY(!QFile::exists(programDir + QStringLiteral("/biolife.db")));
    // From a current directory that holds no table.
    QTemporaryDir elsewhere;
    const QString startDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    BoxRecorder boxes;
    TForm1 *form = Application::instance()->createForm<TForm1>();
    QDir::setCurrent(startDir);
    QCOMPARE(boxes.all, QStringList());
    QVERIFY(form->Table1->active());
    QCOMPARE(QDir(form->Table1->databaseName()).canonicalPath(), QDir(shared).canonicalPath());
    QCOMPARE(form->Table1->tableName(), QStringLiteral("biolife.db"));
    QCOMPARE(form->DBGrid1->model()->rowCount(), 28);
    // Nothing was made next to the executable.
    QVERIFY(!QFile::exists(programDir + QStringLiteral("/biolife.db")));
    delete form;
}

TABULON_TEST_MAIN(tst_GridWindowInstalled)
#include "tst_gridwindow_installed.moc"
