/*
 * Drives a DBGrid through its model, its editors and real key presses, then checks the outcome
 * both in the grid and in the database file on disk. Data runs from a Table through a DataSource
 * to the grid, and edits travel back the same way when a row is left. GridFixture builds that
 * chain in a temporary directory and leaves the table closed, so a test can set things up before
 * calling open(). Tests that send keys also show the window and give the grid focus first.
 * Messages are gathered by a BoxRecorder.
 */
#include "dbgrid.h"
#include "gridmodel.h"
#include "sqlfixture.h"
#include "tabulonerror.h"
#include "tabulontest.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

/** A window with a grid on fish.db: the grid's own columns, or one per field when bare. */
struct GridFixture
{
    // The columns are added before the data source is attached, so the grid already has its own
    // columns when it first meets the data set. With false it has none and makes them from the
    // fields on open.
    explicit GridFixture(bool persistentColumns = true)
    {
        path = fixture::makeFish(QDir(dir.path()));
        // The table, the source and the grid are children of the window, which deletes them; the
        // fixture's pointers own nothing.
        table = new Table(&window);
        table->setObjectName(QStringLiteral("Table1"));
        // The database name is the directory and the table name is a file in it, which lets a test
        // switch to another file with setTableName() alone.
        table->setDatabaseName(dir.path() + QLatin1Char('/'));
        table->setTableName(QStringLiteral("fish.db"));
        source = new DataSource(&window);
        source->setDataSet(table);
        grid = new DBGrid(&window);
        grid->resize(600, 300);
        window.resize(600, 300);
        if (persistentColumns) {
            for (const char *name : {"Species No", "Common_Name", "Length (cm)", "Notes", "Graphic"})
                grid->columns()->add()->setFieldName(QString::fromLatin1(name));
        }
        grid->setDataSource(source);
    }
    QAbstractItemModel *model() const { return grid->model(); }
    QModelIndex at(int row, int col) const { return grid->model()->index(row, col); }
    // Reads the file by its path rather than through the table, so it shows what was really stored
    // and not what the grid still holds as pending. Each row is one string with its fields joined
    // by a bar and NULL spelled out, such as "3|Tench|NULL".
    QStringList file(const QString &select = QStringLiteral(
                         "SELECT \"Species No\", \"Common_Name\", \"Length (cm)\" FROM fish ORDER BY rowid")) const
    {
        return fixture::rows(path, select);
    }
    /** Opens an editor on the cell, types text into it, and leaves it open. */
    void type(int row, int col, const QString &text)
    {
        // Making the cell current first also leaves the previous one: its open editor is
        // committed, and if the row changes, the old row is written.
        grid->setCurrentIndex(at(row, col));
        grid->edit(at(row, col));
        QWidget *editor = grid->indexWidget(at(row, col));
        // On failure QVERIFY returns from type() only; the failure is recorded and the calling
        // test runs on.
        QVERIFY(editor);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            // With empty text no key is sent and the editor stays cleared, which is how a test
            // empties a cell.
            line->clear();
            QTest::keyClicks(line, text);
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
            // Set in one go, so a line break in the text is content and not a press of Enter.
            memo->setPlainText(text);
        }
    }

    // Members are destroyed from the bottom up: the window takes the table and grid with it before
    // the directory is removed, and the recorder goes last, so it still covers a box raised during
    // teardown.
    BoxRecorder boxes; // no test may hang on a box
    QTemporaryDir dir;
    QString path;
    QWidget window;
    Table *table;
    DataSource *source;
    DBGrid *grid;
};

} // namespace

class tst_DBGrid : public QObject
{
    Q_OBJECT
private slots:
    void init() { DBGrid::setConfirmFunction({}); }
    // The confirm function is static and outlives the grid. A test may install a lambda that
    // refers to its own locals, so it is dropped after each test, including one that failed
    // halfway.
    void cleanup() { DBGrid::setConfirmFunction({}); }

    void columnIndexOutOfBounds_data();
    void columnIndexOutOfBounds();
    void titleDefaultsToDisplayLabelAndSetTitleShowsAtOnce();
    void closedOrFailingTableLeavesTheGridEmpty();
    void gridWithoutColumnsShowsOneColumnPerField();
    void cellsShowTextNumbersMemosAndPictures();
    void widthsVisibilityAndColours();
    void editIsWrittenWhenTheRowIsLeft();
    void invalidNumberIsRefusedWithAMessage();
    void typedTextByFieldType_data();
    void typedTextByFieldType();
    void refusedWriteKeepsTheRowAndItsEdits();
    void nothingIsLostWhenTheWindowCloses();
    void deleteAsksFirst();
    void untouchedNewRowIsDropped();
    void currentRowFollowsTheDataSet();
};

// The fixture has five columns, so 0 to 4 are valid and 5 is the first index outside.
void tst_DBGrid::columnIndexOutOfBounds_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("one past the end") << 5;
    QTest::newRow("negative") << -1;
    QTest::newRow("far") << 1000;
}

void tst_DBGrid::columnIndexOutOfBounds()
{
    QFETCH(int, index);
    GridFixture f;
    QCOMPARE(f.grid->columns()->count(), 5);
    // Stays empty if items() does not throw, so a missing exception fails the comparison below.
    QString error;
    try {
        f.grid->columns()->items(index);
    } catch (const TabulonError &e) {
        error = e.message();
    }
    QCOMPARE(error, QStringLiteral("List index out of bounds (%1)").arg(index));
    // The failed lookup leaves the list usable: the last valid index still gives the last column.
    QCOMPARE(f.grid->columns()->items(4)->fieldName(), QStringLiteral("Graphic"));
}

// A title set on the column wins, even an empty one; next comes the field's display label, and the
// field name is used while the field is unknown. Column 1 goes through "Common_Name", "Name",
// "Fish" and the empty string.
void tst_DBGrid::titleDefaultsToDisplayLabelAndSetTitleShowsAtOnce()
{
    GridFixture f;
    Column *c = f.grid->columns()->items(1);
    // Closed: the field is unknown, the title is the field name.
    QCOMPARE(c->title(), QStringLiteral("Common_Name"));
    f.table->open();
    f.table->fieldByName(QStringLiteral("Common_Name"))->setDisplayLabel(QStringLiteral("Name"));
    QCOMPARE(c->title(), QStringLiteral("Name"));

    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Created after the label change, so it counts only signals that follow it, such as the one
    // setTitle() must cause.
    QSignalSpy headerSpy(f.model(), &QAbstractItemModel::headerDataChanged);
    c->setTitle(QStringLiteral("Fish"));
    QCOMPARE(c->title(), QStringLiteral("Fish"));
    QCOMPARE(f.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Fish"));
    QVERIFY(!headerSpy.isEmpty());
    QCOMPARE(headerSpy.last().at(0).value<Qt::Orientation>(), Qt::Horizontal);
    // The header paints the new title without a reset of the grid.
    const QImage header = f.grid->horizontalHeader()->grab().toImage();
    QVERIFY(!header.isNull());
    // An empty caption set by the host stays empty.
    c->setTitle(QString());
    QCOMPARE(c->title(), QString());
}

void tst_DBGrid::closedOrFailingTableLeavesTheGridEmpty()
{
    GridFixture f;
    // No rows while closed, but the five columns belong to the grid and stay.
    QCOMPARE(f.model()->rowCount(), 0);
    QCOMPARE(f.model()->columnCount(), 5);

    f.table->open();
    QCOMPARE(f.model()->rowCount(), 3);
    QCOMPARE(f.model()->data(f.at(0, 1)).toString(), QStringLiteral("Pike"));

    f.table->close();
    QCOMPARE(f.model()->rowCount(), 0);

    f.table->setTableName(QStringLiteral("absent.db"));
    // A failed open must leave the state Closed with no rows, not a half-open table, and must not
    // touch the columns.
    QVERIFY_THROWS_EXCEPTION(TabulonError, f.table->open());
    QCOMPARE(f.table->state(), DataSet::State::Closed);
    QCOMPARE(f.model()->rowCount(), 0);
    QCOMPARE(f.grid->columns()->count(), 5);
}

// Columns made from the fields live only while the table is open, going from 0 to 5 and back to 0.
// Those added by the host survive a close.
void tst_DBGrid::gridWithoutColumnsShowsOneColumnPerField()
{
    GridFixture f(false);
    QCOMPARE(f.grid->columns()->count(), 0);
    f.table->open();
    QCOMPARE(f.grid->columns()->count(), 5);
    QCOMPARE(f.grid->columns()->items(2)->fieldName(), QStringLiteral("Length (cm)"));
    QCOMPARE(f.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Length (cm)"));
    f.table->close();
    QCOMPARE(f.grid->columns()->count(), 0);
    f.table->open();
    // A column the host adds replaces the ones made from the fields.
    f.grid->columns()->add()->setFieldName(QStringLiteral("Notes"));
    // The count is 1 and not 6, because the first add() discards the five automatic columns.
    QCOMPARE(f.grid->columns()->count(), 1);
    f.table->close();
    QCOMPARE(f.grid->columns()->count(), 1);
}

void tst_DBGrid::cellsShowTextNumbersMemosAndPictures()
{
    GridFixture f;
    f.table->open();
    auto text = [&](int r, int c) { return f.model()->data(f.at(r, c)).toString(); };
    QCOMPARE(text(0, 0), QStringLiteral("1"));
    QCOMPARE(text(0, 2), QStringLiteral("90.5"));
    // A memo shows its text, on one line.
    QCOMPARE(text(0, 3), QStringLiteral("Lurks in weeds. Strikes fast."));
    // The edit role keeps the line break that the display role replaces with a blank; otherwise
    // opening and committing the editor would flatten the memo.
    QCOMPARE(f.model()->data(f.at(0, 3), Qt::EditRole).toString(), QStringLiteral("Lurks in weeds.\nStrikes fast."));
    QCOMPARE(text(2, 3), QString());
    // A picture shows as a thumbnail, never as its bytes.
    const QVariant deco = f.model()->data(f.at(1, 4), Qt::DecorationRole);
    QVERIFY(deco.canConvert<QPixmap>());
    const QPixmap pm = deco.value<QPixmap>();
    QVERIFY(!pm.isNull());
    // A thumbnail must fit the default row height.
    QVERIFY(pm.height() <= f.grid->verticalHeader()->defaultSectionSize());
    // A cell with a decoration has no text, and neither has one without a picture; only
    // undecodable bytes give the marker.
    QCOMPARE(text(1, 4), QString());
    QCOMPARE(text(0, 4), QString()); // no picture
    // Bytes that are no picture show the marker.
    QCOMPARE(text(2, 4), QStringLiteral("(Graphic)"));
    // A PNG file carries the letters PNG in its signature, so finding them would mean raw bytes
    // had leaked into the text.
    for (int r = 0; r < 3; ++r)
        QVERIFY(!text(r, 4).contains(QLatin1String("PNG")));
    // Numbers right, text left.
    QCOMPARE(f.grid->columns()->items(0)->alignment(), taRightJustify);
    QCOMPARE(f.grid->columns()->items(1)->alignment(), taLeftJustify);
    QVERIFY(Qt::Alignment(f.model()->data(f.at(0, 2), Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    // Pictures are not edited as text.
    QVERIFY(!(f.model()->flags(f.at(1, 4)) & Qt::ItemIsEditable));
    QVERIFY(f.model()->flags(f.at(1, 3)) & Qt::ItemIsEditable);
}

void tst_DBGrid::widthsVisibilityAndColours()
{
    GridFixture f;
    f.table->open();
    DBGridColumns *cols = f.grid->columns();
    for (int i = 0; i < cols->count(); ++i) {
        QVERIFY(cols->items(i)->width() >= 20);
        // The width is held by both the column and the view, and the two must agree whichever side
        // changes: setWidth() moves the header section, and resizing the section updates the
        // column.
        QCOMPARE(f.grid->columnWidth(i), cols->items(i)->width());
    }
    // A text column is wider by default than a number column.
    QVERIFY(cols->items(1)->width() > cols->items(0)->width());

    cols->items(1)->setWidth(150);
    QCOMPARE(f.grid->columnWidth(1), 150);
    // Resizing by the user is the column's width from then on.
    f.grid->horizontalHeader()->resizeSection(2, 99);
    QCOMPARE(cols->items(2)->width(), 99);

    // Hiding keeps the column in place, so index 3 means the same column before and after.
    cols->items(3)->setVisible(false);
    QVERIFY(f.grid->isColumnHidden(3));
    cols->items(3)->setVisible(true);
    QVERIFY(!f.grid->isColumnHidden(3));

    f.grid->setColor(QColor(255, 255, 215));
    cols->items(1)->setColor(QColor(255, 255, 234));
    // Column 0 has no colour of its own and falls back to the grid's; column 1 overrides it.
    QCOMPARE(f.model()->data(f.at(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 215));
    QCOMPARE(f.model()->data(f.at(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 234));
}

void tst_DBGrid::editIsWrittenWhenTheRowIsLeft()
{
    GridFixture f;
    f.table->open();
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.grid->setFocus();

    f.type(0, 1, QStringLiteral("Northern Pike"));
    f.type(0, 2, QStringLiteral("101.25")); // moving within the row keeps the edit pending
    // The file still has the old values while the model already shows the new ones.
    QCOMPARE(f.file().at(0), QStringLiteral("1|Pike|90.5"));
    QCOMPARE(f.model()->data(f.at(0, 1)).toString(), QStringLiteral("Northern Pike"));

    f.grid->setCurrentIndex(f.at(1, 2));
    // Compared without waiting, so the write has to be finished when setCurrentIndex() returns.
    // Both edited fields arrive together.
    QCOMPARE(f.file().at(0), QStringLiteral("1|Northern Pike|101.25"));
    QCOMPARE(f.grid->currentIndex().row(), 1);

    // A memo keeps its line breaks.
    f.type(1, 3, QStringLiteral("Two\nlines"));
    f.grid->setCurrentIndex(f.at(2, 3));
    QCOMPARE(f.file(QStringLiteral("SELECT \"Notes\" FROM fish WHERE \"Species No\" = 2")),
             QStringList{QStringLiteral("Two\nlines")});
    // An emptied number is stored as NULL.
    f.type(2, 2, QString());
    f.grid->setCurrentIndex(f.at(0, 2));
    QCOMPARE(f.file().at(2), QStringLiteral("3|Tench|NULL"));
}

void tst_DBGrid::invalidNumberIsRefusedWithAMessage()
{
    GridFixture f;
    BoxRecorder &boxes = f.boxes;
    f.table->open();
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.type(0, 0, QStringLiteral("12x"));
    f.grid->setCurrentIndex(f.at(1, 0));
    // Waits because the message may come only once the event loop runs. The list must match
    // exactly, so a second box for the same mistake would fail too.
    QTRY_COMPARE(boxes.errors, QStringList{QStringLiteral("'12x' is not a valid integer value")});
    QCOMPARE(f.file().at(0), QStringLiteral("1|Pike|90.5"));
}

void tst_DBGrid::typedTextByFieldType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value"); // what is stored; invalid when refused
    QTest::addColumn<QString>("error");

    // Numbers are trimmed before they are parsed, whereas the string row further down keeps its
    // blanks.
    QTest::newRow("integer") << int(ftInteger) << " 42 " << QVariant(42LL) << "";
    QTest::newRow("integer, not a number") << int(ftInteger) << "4x2" << QVariant()
                                           << "'4x2' is not a valid integer value";
    // The limit is 2147483647, so the same digits are refused here and accepted as a large integer
    // in the next row.
    QTest::newRow("integer, beyond 32 bits") << int(ftInteger) << "3000000000" << QVariant()
                                             << "'3000000000' is not a valid integer value";
    QTest::newRow("large integer") << int(ftLargeint) << "3000000000" << QVariant(3000000000LL) << "";
    // A signed 16-bit value ends at 32767.
    QTest::newRow("smallint, too big") << int(ftSmallint) << "40000" << QVariant()
                                       << "'40000' is not a valid integer value";
    QTest::newRow("word, negative") << int(ftWord) << "-1" << QVariant() << "'-1' is not a valid integer value";
    QTest::newRow("float") << int(ftFloat) << "2.5e3" << QVariant(2500.0) << "";
    QTest::newRow("float, text") << int(ftFloat) << "abc" << QVariant()
                                 << "'abc' is not a valid floating point value";
    // An invalid value with no error means NULL; with an error it means refused. The error text is
    // what tells the two apart.
    QTest::newRow("float, emptied is null") << int(ftFloat) << "  " << QVariant() << "";
    QTest::newRow("boolean") << int(ftBoolean) << "True" << QVariant(true) << "";
    // 2024 is a leap year and 2023 is not, so 29 February passes only here. The stored value is
    // ISO text, not a QDate.
    QTest::newRow("date, ISO") << int(ftDate) << "2024-02-29" << QVariant(QStringLiteral("2024-02-29")) << "";
    QTest::newRow("date, no such day") << int(ftDate) << "2023-02-29" << QVariant()
                                       << "'2023-02-29' is not a valid date";
    QTest::newRow("text keeps its blanks") << int(ftString) << " a b " << QVariant(QStringLiteral(" a b ")) << "";
    QTest::newRow("memo keeps its lines") << int(ftMemo) << "a\nb" << QVariant(QStringLiteral("a\nb")) << "";
}

void tst_DBGrid::typedTextByFieldType()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    // parseCellInput() needs neither grid nor table. The value is compared only for accepted
    // input, since a refused one has nothing to store.
    const CellInput in = parseCellInput(TFieldType(type), text);
    QCOMPARE(in.error, error);
    if (error.isEmpty())
        QCOMPARE(in.value, value);
}

void tst_DBGrid::refusedWriteKeepsTheRowAndItsEdits()
{
    GridFixture f;
    // An empty result from exec() means that all the statements went through.
    QCOMPARE(fixture::exec(f.path, {QStringLiteral("CREATE TABLE \"checked\" (\"N\" INTEGER CHECK (\"N\" > 0), \"S\" VARCHAR(9))"),
                                    QStringLiteral("INSERT INTO \"checked\" VALUES (1, 'a')"),
                                    QStringLiteral("INSERT INTO \"checked\" VALUES (2, 'b')")}),
             QString());
    // The file name selects the table inside, so the table "checked" has to sit in a file called
    // checked.db. The copy also contains the fish table, which is not used.
    QVERIFY(QFile::copy(f.path, f.dir.filePath(QStringLiteral("checked.db"))));
    // The fixture's columns name fish fields; once they are cleared, the grid makes its own for N
    // and S on open.
    f.grid->columns()->clear();
    f.table->setTableName(QStringLiteral("checked.db"));
    f.table->open();
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.grid->setFocus();
    const QString file = f.dir.filePath(QStringLiteral("checked.db"));
    const QString select = QStringLiteral("SELECT \"N\", \"S\" FROM \"checked\" ORDER BY rowid");

    // -5 is a valid integer and passes the parser, so the refusal comes from the database when the
    // row is written.
    f.type(0, 0, QStringLiteral("-5"));
    f.grid->setCurrentIndex(f.at(1, 0));
    // The return to the refused row may happen after setCurrentIndex() has ended, hence the wait.
    QTRY_COMPARE(f.grid->currentIndex().row(), 0);
    QCOMPARE(f.boxes.errors.size(), 1);
    QVERIFY2(f.boxes.errors.at(0).contains(QLatin1String("CHECK constraint failed")), qPrintable(f.boxes.errors.at(0)));
    QCOMPARE(fixture::rows(file, select), (QStringList{QStringLiteral("1|a"), QStringLiteral("2|b")}));
    // The rejected value stays in the grid so the user can correct it, while the file is
    // unchanged.
    QCOMPARE(f.model()->data(f.at(0, 0)).toString(), QStringLiteral("-5"));

    // Escape gives the edits up; the row can be left again.
    QTest::keyClick(f.grid, Qt::Key_Escape);
    QCOMPARE(f.model()->data(f.at(0, 0)).toString(), QStringLiteral("1"));
    f.grid->setCurrentIndex(f.at(1, 0));
    // Gives a delayed jump back to row 0 time to happen; without the pause the next check could
    // pass too early.
    QTest::qWait(20);
    QCOMPARE(f.grid->currentIndex().row(), 1);
    QCOMPARE(f.boxes.errors.size(), 1);
}

void tst_DBGrid::nothingIsLostWhenTheWindowCloses()
{
    GridFixture f;
    f.table->open();
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.grid->setFocus();
    f.type(1, 1, QStringLiteral("Ruffe")); // the editor is still open
    f.window.close();
    // Closing has to commit the open editor and then write the row, both before close() returns.
    QCOMPARE(f.file().at(1), QStringLiteral("2|Ruffe|30"));
}

void tst_DBGrid::deleteAsksFirst()
{
    GridFixture f;
    f.table->open();
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.grid->setFocus();
    QStringList asked;
    bool answer = false;
    // Captured by reference, so changing answer later changes the reply without installing the
    // function again.
    DBGrid::setConfirmFunction([&](const QString &q) {
        asked << q;
        return answer;
    });
    f.grid->setCurrentIndex(f.at(1, 1));
    QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(asked, QStringList{QStringLiteral("Delete record?")});
    // A refusal leaves all three records in the file.
    QCOMPARE(f.file().size(), 3);

    answer = true;
    QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(f.file(), (QStringList{QStringLiteral("1|Pike|90.5"), QStringLiteral("3|Tench|40")}));
    QCOMPARE(f.boxes.errors.join(QLatin1Char(10)), QString());
    QCOMPARE(f.model()->rowCount(), 2);
    // Row 1 of three is gone and the last record has moved up into its place, so the current row
    // number stays 1 and the next delete hits Tench.
    QCOMPARE(f.grid->currentIndex().row(), 1);

    // Without the confirm option nothing is asked.
    f.grid->setOptions(f.grid->options() & ~DBGrid::dgConfirmDelete);
    QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(f.file(), QStringList{QStringLiteral("1|Pike|90.5")});
}

void tst_DBGrid::untouchedNewRowIsDropped()
{
    GridFixture f;
    f.table->open();
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.at(2, 1));
    QTest::keyClick(f.grid, Qt::Key_Insert);
    QCOMPARE(f.boxes.errors.join(QLatin1Char(10)), QString());
    // The new row exists only in the grid so far; the file gets nothing until the row is left with
    // data in it.
    QCOMPARE(f.model()->rowCount(), 4);
    f.grid->setCurrentIndex(f.at(0, 1));
    // The row may be dropped a moment after the current cell moves, so the count is polled.
    QTRY_COMPARE(f.model()->rowCount(), 3);
    QCOMPARE(f.file().size(), 3);

    // A new row with data is written when it is left.
    f.grid->setCurrentIndex(f.at(2, 1));
    QTest::keyClick(f.grid, Qt::Key_Insert);
    // The new row is inserted at the current position, so it is row 2 and the former row 2 is now
    // row 3.
    f.type(2, 0, QStringLiteral("9"));
    f.type(2, 1, QStringLiteral("Ide"));
    f.grid->setCurrentIndex(f.at(0, 1));
    QTRY_COMPARE(f.file().size(), 4);
    // The length was never typed and is stored as NULL. The position of the record in the file is
    // left open.
    QVERIFY(f.file().contains(QStringLiteral("9|Ide|NULL")));
}

// The link works both ways: selecting a cell moves the data set, and moving the data set selects
// the row. recNo() counts from 0 here, so the third row is 2.
void tst_DBGrid::currentRowFollowsTheDataSet()
{
    GridFixture f;
    f.table->open();
    f.grid->setCurrentIndex(f.at(2, 1));
    QCOMPARE(f.table->recNo(), 2);
    f.table->first();
    QCOMPARE(f.grid->currentIndex().row(), 0);
}

// The Q_OBJECT class is defined in a .cpp file, so its moc output is included at the end, where
// the class is already known.
TABULON_TEST_MAIN(tst_DBGrid)
#include "tst_dbgrid.moc"
