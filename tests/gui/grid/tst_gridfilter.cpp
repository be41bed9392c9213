/*
 * Drives a grid's filter row as a user would, through the operator menu, typing, Enter and the
 * clear control, and compares the rows shown, the table's row view and the recorded message boxes
 * with what is expected. The tests build a fresh FilterGrid per run, so a filter or sort does not
 * carry over, while the database files live in one shared temporary directory. plants.db has to be
 * written before the first test and is only read afterwards, because the expected ids rest on its
 * seven rows. The scroll bar test makes a larger file of its own.
 */
#include "gridfilterrow.h"
#include "sqlfixture.h"
#include "tabulontest.h"
#include <tabulon/dbgrid.h>

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Tabulon;

namespace {

using Op = FilterCondition::Op;

// Grid columns of the plants table.
enum { kId, kName, kHeight, kPlanted, kStock, kPhoto };

/** A garden's plants: text with NULL, empty, Greek and Cyrillic names, numbers, dates and a picture column. */
QString makePlants(const QDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("plants.db"));
    // The expected ids in the tests are worked out by hand from these rows, so a changed value or
    // an added row shifts several of them. Row 6 has a NULL name and row 7 an empty one, and both
    // must count as empty. Stock is NULL in row 2 but 0 in row 4, which keeps zero apart from no
    // value.
    const QString err =
        fixture::exec(path,
                      {
                          u"CREATE TABLE plants (id INTEGER PRIMARY KEY, name VARCHAR(40), height FLOAT, planted DATE, "
                          "stock INTEGER, photo GRAPHIC)"_qs,
                          u"INSERT INTO plants VALUES (1, 'Wild garlic', 30.5, '2024-03-02', 12, x'89504e47')"_qs,
                          u"INSERT INTO plants VALUES (2, 'Sweet violet', 10, '2024-03-15', NULL, NULL)"_qs,
                          u"INSERT INTO plants VALUES (3, 'Καλαμίνθη', 45, '2024-04-01', 7, NULL)"_qs,
                          u"INSERT INTO plants VALUES (4, 'Шалфей', 60, NULL, 0, x'89504e47')"_qs,
                          u"INSERT INTO plants VALUES (5, 'GARLIC chives', 25, '2024-05-20', 3, NULL)"_qs,
                          u"INSERT INTO plants VALUES (6, NULL, 80, '2024-05-21', 40, NULL)"_qs,
                          u"INSERT INTO plants VALUES (7, '', 15, '2024-06-30', 5, NULL)"_qs,
                      });
    // QVERIFY leaves the function with a plain return, which a function with a result cannot do,
    // so a failure here ends the whole run.
    if (!err.isEmpty())
        qFatal("fixture: %s", qPrintable(err));
    return path;
}

/** A window with a grid and its filter row over a table of a SQLite file of dir. */
struct FilterGrid
{
    FilterGrid(const QTemporaryDir &dir, const QString &tableName)
    {
        table = new Table(&window);
        // The directory acts as the database and the file as the table: the tests pass names such
        // as plants.db here, not the name of the SQL table inside the file.
        table->setDatabaseName(dir.path() + QLatin1Char('/'));
        table->setTableName(tableName);
        source = new DataSource(&window);
        source->setDataSet(table);
        grid = new DBGrid(&window);
        grid->setOptions(grid->options() | DBGrid::FilterRow);
        grid->resize(700, 300);
        window.resize(700, 300);
        grid->setDataSource(source);
        table->open();
        window.show();
        // Later checks ask isVisible() of cells and of the clear control, which is true only once
        // the window itself is shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    GridFilterRow *row() const { return grid->findChild<GridFilterRow *>(); }
    FilterCell *cell(int column) const { return row()->cell(column); }
    // A hidden column has no cell, and cell() then gives null, so this may be called only for a
    // column that is shown.
    QLineEdit *edit(int column) const { return cell(column)->edit(); }
    /** Chooses the operator on a column's button, as the menu does. */
    void choose(int column, Op op) const
    {
        // Compares only the end of the entry's text, so whatever stands before the words in the
        // menu does not matter. The action is triggered directly and the menu never opens.
        for (QAction *a : cell(column)->opButton()->menu()->actions())
            if (a->text().endsWith(filterRowOpWords(op)))
                return a->trigger();
        QFAIL("no such operator in the menu");
    }
    /** Types text under a column and presses Enter. */
    void enter(int column, const QString &text) const
    {
        // With an empty text nothing is typed after this, and Enter on the emptied field is how a
        // test takes a column's condition away.
        edit(column)->clear();
        // QTest types Latin-1 only; other text comes in as an input method gives it.
        if (QString::fromLatin1(text.toLatin1()) == text)
            QTest::keyClicks(edit(column), text);
        else
            edit(column)->insert(text);
        // Enter applies the value at once, so callers can compare rows on the next line without
        // waiting for the pause in typing.
        QTest::keyClick(edit(column), Qt::Key_Return);
    }
    /** The first column of every row the grid shows. */
    QStringList ids() const
    {
        // Read through the grid's model and in its row order, so the result shows sorting as well
        // as filtering.
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, 0).data().toString();
        return out;
    }

    BoxRecorder boxes; // no test may hang on a box
    // Declared after boxes and so destroyed before it: the recorder is still in place while the
    // table and the grid are torn down with the window.
    QWidget window;
    // The window is the QObject parent of these three and deletes them.
    Table *table;
    DataSource *source;
    DBGrid *grid;
};

} // namespace

class tst_GridFilter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_plants = makePlants(QDir(m_dir.path()));
    }
    void conditionByTypeShowsItsRows_data();
    void conditionByTypeShowsItsRows();
    void columnsCombineAndTheClearControlRemovesThem();
    void valueThatDoesNotFitSaysSoAndChangesNothing_data();
    void valueThatDoesNotFitSaysSoAndChangesNothing();
    void countLastRowAndScrollBarFollowTheFilter();
    void rowFollowsTheColumns();

private:
    // Lives as long as the test object, so a file written once serves the later tests; the
    // directory is removed at the end.
    QTemporaryDir m_dir;
    // Full path of plants.db, for querying the file without going through the grid.
    QString m_plants;
};

void tst_GridFilter::conditionByTypeShowsItsRows_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("op"); // -1: the operator the column starts with
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("ids");

    // The lists are compared in order, so the ids must be written in the order the unsorted table
    // gives them, lowest first.
    const auto ids = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *id : list)
            out << QString::fromLatin1(id);
        return out;
    };
    QTest::newRow("text contains, in any case") << int(kName) << -1 << u"garlic"_qs << ids({"1", "5"});
    // SQLite's own LIKE folds only ASCII letters, so this row and the next need case folding
    // beyond it. The typed part stops before the accented letter of the name, so case is the only
    // difference.
    QTest::newRow("Greek in another case") << int(kName) << -1 << u"ΚΑΛΑΜ"_qs << ids({"3"});
    QTest::newRow("Cyrillic in another case") << int(kName) << -1 << u"шал"_qs << ids({"4"});
    QTest::newRow("text starts with") << int(kName) << int(Op::StartsWith) << u"sweet"_qs << ids({"2"});
    // Row 5 has this word inside its name, so a condition that fell back to "contains" would show
    // up here.
    QTest::newRow("text starts with, not inside") << int(kName) << int(Op::StartsWith) << u"chives"_qs << ids({});
    QTest::newRow("text equals without regard to case")
        << int(kName) << int(Op::Equals) << u"wild GARLIC"_qs << ids({"1"});
    QTest::newRow("text '=' typed in front") << int(kName) << -1 << u"= garlic chives"_qs << ids({"5"});
    QTest::newRow("text empty: NULL and no text") << int(kName) << int(Op::IsEmpty) << QString() << ids({"6", "7"});
    QTest::newRow("text not empty") << int(kName) << int(Op::IsNotEmpty) << QString() << ids({"1", "2", "3", "4", "5"});
    QTest::newRow("quotes and SQL are only text") << int(kName) << -1 << u"'); DROP TABLE plants; --"_qs << ids({});
    // Taken as a wildcard, the sign would match the rows that have a name; as plain text it
    // matches none.
    QTest::newRow("wildcards are only text") << int(kName) << -1 << u"%"_qs << ids({});
    QTest::newRow("number equals") << int(kHeight) << -1 << u"45"_qs << ids({"3"});
    QTest::newRow("number '<' typed in front") << int(kHeight) << -1 << u"<20"_qs << ids({"2", "7"});
    QTest::newRow("number greater") << int(kHeight) << int(Op::Greater) << u"50"_qs << ids({"4", "6"});
    // The heights 25 and 45 of rows 5 and 3 are the bounds themselves, and 30.5 of row 1 lies
    // between them.
    QTest::newRow("number between, bounds in")
        << int(kHeight) << int(Op::Between) << u"25 and 45"_qs << ids({"1", "3", "5"});
    QTest::newRow("number between written with dots")
        << int(kHeight) << int(Op::Between) << u"10 .. 15"_qs << ids({"2", "7"});
    // Stock 0 and 3 pass. Row 7 has exactly 5 and stays out, as does row 2 with NULL.
    QTest::newRow("whole number, NULL left out") << int(kStock) << int(Op::Less) << u"5"_qs << ids({"4", "5"});
    QTest::newRow("whole number empty") << int(kStock) << int(Op::IsEmpty) << QString() << ids({"2"});
    // Row 3 was planted on the very day typed and is left out, and row 4 has no date.
    QTest::newRow("date before, NULL left out") << int(kPlanted) << -1 << u"< 2024-04-01"_qs << ids({"1", "2"});
    QTest::newRow("date between") << int(kPlanted) << int(Op::Between) << u"2024-05-01 and 2024-06-30"_qs
                                  << ids({"5", "6", "7"});
    QTest::newRow("date empty") << int(kPlanted) << int(Op::IsEmpty) << QString() << ids({"4"});
    QTest::newRow("picture not empty") << int(kPhoto) << int(Op::IsNotEmpty) << QString() << ids({"1", "4"});
}

void tst_GridFilter::conditionByTypeShowsItsRows()
{
    QFETCH(int, column);
    QFETCH(int, op);
    QFETCH(QString, typed);
    QFETCH(QStringList, ids);
    FilterGrid g(m_dir, u"plants.db"_qs);
    QCOMPARE(g.grid->model()->rowCount(), 7);
    if (op >= 0)
        g.choose(column, Op(op));
    // The operators for empty and not empty come with nothing typed, so choosing them must apply
    // the condition without Enter.
    if (!typed.isEmpty())
        g.enter(column, typed);
    QCOMPARE(g.boxes.all, QStringList());
    QCOMPARE(g.ids(), ids);
    QCOMPARE(g.table->recordCount(), int(ids.size()));
    QCOMPARE(g.table->rowView().filter.size(), size_t(1));
    QVERIFY(g.row()->clearControl()->isEnabled());
    // Nothing typed ever reaches the database as SQL.
    QCOMPARE(fixture::rows(m_plants, u"SELECT count(*) FROM plants"_qs), QStringList{u"7"_qs});
}

void tst_GridFilter::columnsCombineAndTheClearControlRemovesThem()
{
    FilterGrid g(m_dir, u"plants.db"_qs);
    QToolButton *clear = g.row()->clearControl();
    QVERIFY(clear->isVisible());
    QVERIFY(!clear->isEnabled());
    // The flag means descending. Among the garlic rows that puts height 30.5 (id 1) before 25 (id
    // 5).
    g.table->setRowView({{{u"height"_qs, true}}, {}}); // a sort, which the filter keeps

    g.enter(kName, u"garlic"_qs);
    QCOMPARE(g.ids(), (QStringList{u"1"_qs, u"5"_qs}));
    // 26 lies between the two garlic heights, so only id 1 with 30.5 is left. The "<30" further
    // down picks the other one, id 5 with 25.
    g.enter(kHeight, u">26"_qs);
    QCOMPARE(g.ids(), QStringList{u"1"_qs});
    // The operator typed in front goes onto the button.
    QCOMPARE(g.cell(kHeight)->op(), Op::Greater);
    QCOMPARE(g.edit(kHeight)->text(), u"26"_qs);
    g.enter(kHeight, QString()); // an emptied value drops its condition
    QCOMPARE(g.ids(), (QStringList{u"1"_qs, u"5"_qs}));
    g.enter(kHeight, u"<30"_qs);
    QCOMPARE(g.ids(), QStringList{u"5"_qs});

    // A reopened table keeps its filter, and the row shows it.
    g.table->close();
    g.table->open();
    QCOMPARE(g.ids(), QStringList{u"5"_qs});
    QCOMPARE(g.edit(kName)->text(), u"garlic"_qs);
    QCOMPARE(g.cell(kHeight)->op(), Op::Less);
    QCOMPARE(g.edit(kHeight)->text(), u"30"_qs);
    QVERIFY(clear->isEnabled());

    QTest::mouseClick(clear, Qt::LeftButton);
    // All seven rows again, still by falling height: 80, 60, 45, 30.5, 25, 15, 10.
    QCOMPARE(g.ids(), (QStringList{u"6"_qs, u"4"_qs, u"3"_qs, u"1"_qs, u"5"_qs, u"7"_qs, u"2"_qs}));
    QVERIFY(g.table->rowView().filter.empty());
    QCOMPARE(g.table->rowView().sort.size(), size_t(1));
    QCOMPARE(g.edit(kName)->text(), QString());
    // Clearing also puts the button back to the operator a number column starts with, not just the
    // text.
    QCOMPARE(g.cell(kHeight)->op(), Op::Equals);
    QVERIFY(!clear->isEnabled());
    QCOMPARE(g.boxes.all, QStringList());
}

void tst_GridFilter::valueThatDoesNotFitSaysSoAndChangesNothing_data()
{
    // For each row, typed must be refused with exactly message, both as tool tip and in the error
    // box, and mended must then be accepted under the same operator.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("mended");
    QTest::newRow("word for a number") << int(kHeight) << -1 << u"tall"_qs
                                       << u"'tall' is not a number for field 'height'"_qs << u"<=3000"_qs;
    QTest::newRow("fraction for a whole number")
        << int(kStock) << -1 << u"2.5"_qs << u"'2.5' is not a whole number for field 'stock'"_qs << u">2"_qs;
    QTest::newRow("date not in ISO form")
        << int(kPlanted) << -1 << u"31/12/2024"_qs << u"'31/12/2024' is not a date (YYYY-MM-DD) for field 'planted'"_qs
        << u"<2024-12-31"_qs;
    QTest::newRow("range of one value")
        << int(kHeight) << int(Op::Between) << u"10"_qs
        << u"'10' is no range for field 'height': write the lowest and the highest value with \"and\" between "
           "them (10 and 50)"_qs
        << u"10 and 50"_qs;
    // The message quotes only the bound that cannot be read, not the whole range.
    QTest::newRow("range with a bad bound")
        << int(kPlanted) << int(Op::Between) << u"2024-01-01 and soon"_qs
        << u"'soon' is not a date (YYYY-MM-DD) for field 'planted'"_qs << u"2024-01-01 and 2024-12-31"_qs;
}

void tst_GridFilter::valueThatDoesNotFitSaysSoAndChangesNothing()
{
    QFETCH(int, column);
    QFETCH(int, op);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, mended);
    FilterGrid g(m_dir, u"plants.db"_qs);
    // Leaves ids 1 and 5 and one condition in the row view, so both a lost filter and a wrongly
    // added one can be noticed.
    g.enter(kName, u"a"_qs); // a filter that stays as it is
    const QStringList before = g.ids();
    if (op >= 0) {
        g.choose(column, Op(op));
        QCOMPARE(g.boxes.all, QStringList()); // an operator without a value applies nothing
    }

    // A pause in typing marks the value and applies nothing, without a box.
    QTest::keyClicks(g.edit(column), typed);
    // The check of the value runs some time after the last key, so the tool tip is polled for up
    // to three seconds.
    QTRY_COMPARE_WITH_TIMEOUT(g.edit(column)->toolTip(), message, 3000);
    QCOMPARE(g.boxes.all, QStringList());
    QCOMPARE(g.ids(), before);

    // Enter says why, in an error box.
    QTest::keyClick(g.edit(column), Qt::Key_Return);
    // Exactly one error, which also shows that the pause before it raised none.
    QCOMPARE(g.boxes.errors, QStringList{message});
    QCOMPARE(g.ids(), before);
    QCOMPARE(g.table->rowView().filter.size(), size_t(1));

    // Mended, the value applies after the pause.
    g.boxes.clear();
    // The refused text is still in the field, and keyClicks would only add to it.
    g.edit(column)->clear();
    QTest::keyClicks(g.edit(column), mended);
    // Two conditions: the one on the name from the start and the mended one.
    QTRY_COMPARE_WITH_TIMEOUT(g.table->rowView().filter.size(), size_t(2), 3000);
    QCOMPARE(g.edit(column)->toolTip(), QString());
    QCOMPARE(g.boxes.all, QStringList());
}

void tst_GridFilter::countLastRowAndScrollBarFollowTheFilter()
{
    // 7919 and 5000 have no common factor, so n takes each value from 0 to 4999 once, in an order
    // unlike that of id: x = 1 gives 2919, x = 2 gives 838. The counts and the lowest n checked
    // below follow from that.
    const QString error =
        fixture::exec(m_dir.filePath(u"many.db"_qs),
                      {u"CREATE TABLE many (id INTEGER PRIMARY KEY, n INTEGER)"_qs,
                       u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000) "
                       "INSERT INTO many SELECT x, (x * 7919) % 5000 FROM c"_qs});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    FilterGrid g(m_dir, u"many.db"_qs);
    QScrollBar *bar = g.grid->verticalScrollBar();
    // Taken before filtering, as the later check needs the difference between the two ranges.
    const int fullRange = bar->maximum();
    QCOMPARE(g.grid->model()->rowCount(), 5000);

    g.enter(1, u">= 4000"_qs); // n from 4000 to 4999: 1,000 rows
    QCOMPARE(g.grid->model()->rowCount(), 1000);
    QCOMPARE(g.table->recordCount(), 1000);
    // The bar moves by rows, so its range shrinks by the 4,000 rows filtered out. Comparing the
    // difference leaves out how many rows fit in the window.
    QCOMPARE(fullRange - bar->maximum(), 4000);

    // Sorted by n, descending: Ctrl+End reaches the row of the lowest n the filter leaves.
    g.table->setRowView({{{u"n"_qs, true}}, g.table->rowView().filter});
    g.grid->setFocus();
    // Starts on the first row, so that reaching the last one proves the key moved the current row.
    g.grid->setCurrentIndex(g.grid->model()->index(0, 0));
    QTest::keyClick(g.grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(g.grid->currentIndex().row(), 999);
    // Falling order puts the smallest n last, and ">=" lets 4000 itself through.
    QCOMPARE(g.grid->model()->index(999, 1).data().toInt(), 4000);
    QCOMPARE(g.boxes.all, QStringList());
}

void tst_GridFilter::rowFollowsTheColumns()
{
    FilterGrid g(m_dir, u"plants.db"_qs);
    QHeaderView *titles = g.grid->horizontalHeader();
    // Both the title's position and the cell's geometry are taken as they stand now, so the check
    // holds after resizing, moving and scrolling. The cell must start at least one pixel inside
    // its title and may not reach past its right edge.
    const auto under = [&](int column) {
        const QRect cell = g.cell(column)->geometry();
        return cell.left() > titles->sectionViewportPosition(column)
               && cell.right() < titles->sectionViewportPosition(column) + titles->sectionSize(column);
    };
    for (int c = kId; c <= kPhoto; ++c)
        QVERIFY2(under(c), qPrintable(QString::number(c)));
    // The titles keep their height above the row.
    QCOMPARE(titles->height(),
             QFontMetrics(g.grid->titleFont()).height() + 5 + QFontMetrics(g.grid->font()).height() + 8);

    g.grid->columns()->items(kName)->setWidth(300);
    // moveSection takes visual positions. No column has been moved yet, so kStock is still its own
    // position.
    titles->moveSection(kStock, 0);
    g.grid->horizontalScrollBar()->setValue(g.grid->horizontalScrollBar()->maximum());
    // After scrolling, a cell may be out of view and hidden, so only visible ones are measured.
    for (int c = kId; c <= kPhoto; ++c)
        QVERIFY2(!g.cell(c)->isVisible() || under(c), qPrintable(QString::number(c)));
    // Keeps the loop above from passing merely because the cells are hidden: the picture column is
    // still the last one and must be in view at the far end of the scroll range.
    QVERIFY(g.cell(kPhoto)->isVisible());

    // A hidden column has no cell; the row goes with the option.
    g.grid->columns()->items(kHeight)->setVisible(false);
    QVERIFY(!g.cell(kHeight));
    g.grid->setOptions(g.grid->options() & ~DBGrid::FilterRow);
    QVERIFY(!g.cell(kName));
    // The row object outlives the option, so row() still finds it; its cells are gone and its
    // clear control is hidden.
    QVERIFY(!g.row()->clearControl()->isVisible());
    // The header gives back the height of the row, the grid font's height plus 8, and keeps only
    // that of the titles.
    QCOMPARE(titles->height(), QFontMetrics(g.grid->titleFont()).height() + 5);
}

// The class has Q_OBJECT in a .cpp file, so the moc output is included here, after the class is
// complete.
TABULON_TEST_MAIN(tst_GridFilter)
#include "tst_gridfilter.moc"
