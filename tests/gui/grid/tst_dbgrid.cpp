/*
 * Drives a DBGrid as a user would, on database files in a temporary folder, and checks what it
 * shows, what it writes and what it refuses. Two fixtures build the same chain, a Table feeding a
 * DataSource feeding the grid, and leave the table closed for the test to open. Most editing tests
 * open the table, show the window, type into a cell and then move to another row, because leaving
 * the row is what writes it. Results are read back from the grid's model, from the Table, or
 * straight from the file, which tells pending edits from stored ones. A few tests call the
 * parsing, width and drawing helpers directly, without a grid.
 */
#include "dbgrid_p.h"
#include "griddelegate.h"
#include "gridmodel.h"
#include "sqlfixture.h"
#include "tabulontest.h"
#include <tabulon/dbgrid.h>
#include <tabulon/tabulonerror.h>

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Tabulon;

namespace {

/** A window with a grid on fish.db: the grid's own columns, or one per field when bare. */
struct GridFixture
{
    // Leaves the table closed, so a test can look at the grid before any data arrives. With
    // persistentColumns false no column is added, and the grid makes its own from the fields on
    // opening.
    explicit GridFixture(bool persistentColumns = true)
    {
        path = fixture::makeFish(QDir(dir.path()));
        table = new Table(&window);
        table->setObjectName(QStringLiteral("Table1"));
        table->setDatabaseName(dir.path() + QLatin1Char('/'));
        table->setTableName(QStringLiteral("fish.db"));
        source = new DataSource(&window);
        source->setDataSet(table);
        grid = new DBGrid(&window);
        grid->resize(600, 300);
        window.resize(600, 300);
        if (persistentColumns) {
            // The order fixes the column numbers used throughout the tests: 0 is the key, 1 the
            // name, 2 the length, 3 the memo and 4 the picture.
            for (const char *name : {"Species No", "Common_Name", "Length (cm)", "Notes", "Graphic"})
                grid->columns()->add()->setFieldName(QString::fromLatin1(name));
        }
        grid->setDataSource(source);
    }
    QAbstractItemModel *model() const { return grid->model(); }
    QModelIndex at(int row, int col) const { return grid->model()->index(row, col); }
    // Reads the database file itself, past the grid and its Table, so an edit that is still
    // pending does not show here. Each row comes back as one string with its values joined by a
    // bar and a null spelled out, as in "3|Tench|NULL".
    QStringList file(const QString &select = QStringLiteral(
                         "SELECT \"Species No\", \"Common_Name\", \"Length (cm)\" FROM fish ORDER BY rowid")) const
    {
        return fixture::rows(path, select);
    }
    /** Opens an editor on the cell, types text into it, and leaves it open. */
    void type(int row, int col, const QString &text)
    {
        // Making the cell current first means that coming from another row leaves that row, and so
        // writes its pending edits before this editor opens.
        grid->setCurrentIndex(at(row, col));
        grid->edit(at(row, col));
        QWidget *editor = grid->indexWidget(at(row, col));
        QVERIFY(editor);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->clear();
            QTest::keyClicks(line, text);
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
            // The memo text is set whole instead of typed key by key, so a line break in it
            // arrives as part of the text.
            memo->setPlainText(text);
        }
    }

    BoxRecorder boxes; // no test may hang on a box
    // Members are destroyed in reverse order, so the window and the objects it owns go before the
    // folder with the database is removed, and the box recorder outlives them both.
    QTemporaryDir dir;
    QString path;
    QWidget window;
    // These three are created with the window as parent and are not deleted by the fixture.
    Table *table;
    DataSource *source;
    DBGrid *grid;
};

} // namespace

class tst_DBGrid : public QObject
{
    Q_OBJECT
private slots:
    // The confirm function is shared by all grids in the process. It is reset before and after
    // each test, because deleteAsksFirst installs one that refers to its own local variables and
    // must not be called once that test has returned.
    void init() { setGridConfirmFunction({}); }
    void cleanup() { setGridConfirmFunction({}); }

    void columnIndexOutOfBounds_data();
    void columnIndexOutOfBounds();
    void titleDefaultsToDisplayLabelAndSetTitleShowsAtOnce();
    void closedOrFailingTableLeavesTheGridEmpty();
    void gridWithoutColumnsShowsOneColumnPerField();
    void cellsShowTextNumbersMemosAndPictures();
    void widthsVisibilityAndColours();
    void editIsWrittenWhenTheRowIsLeft();
    void invalidNumberIsRefusedWithAMessage();
    void defaultWidthHoldsTheLongestValue_data();
    void defaultWidthHoldsTheLongestValue();
    void numbersAndDatesAreDrawnWholeOrMarked();
    void typedTextByFieldType_data();
    void typedTextByFieldType();
    void refusedWriteKeepsTheRowAndItsEdits();
    void nothingIsLostWhenTheWindowCloses();
    void deleteAsksFirst();
    void untouchedNewRowIsDropped();
    void currentRowFollowsTheDataSet();
    void lastRowOfALargeTableIsReachedAtOnce();
    void valuesOfAnotherTypeShowAsStoredAndTheRowStillEdits();
    void writeThatChangesNothingSaysWhy();
    void fieldWithAnEmptyNameOpensAndEdits();
    void clicksOnTitlesSort();
};

void tst_DBGrid::columnIndexOutOfBounds_data()
{
    QTest::addColumn<int>("index");
    // The fixture has five columns, so 4 is the last valid index and 5 the first one outside.
    QTest::newRow("one past the end") << 5;
    QTest::newRow("negative") << -1;
    QTest::newRow("far") << 1000;
}

void tst_DBGrid::columnIndexOutOfBounds()
{
    QFETCH(int, index);
    GridFixture f;
    QCOMPARE(f.grid->columns()->count(), 5);
    // Stays empty if items() does not throw, and the comparison below then fails, so a missing
    // exception is caught too.
    QString error;
    try {
        f.grid->columns()->items(index);
    } catch (const Error &e) {
        error = e.message();
    }
    QCOMPARE(error, QStringLiteral("List index out of bounds (%1)").arg(index));
    // The failed lookup must leave the list usable, up to its last column.
    QCOMPARE(f.grid->columns()->items(4)->fieldName(), QStringLiteral("Graphic"));
}

void tst_DBGrid::titleDefaultsToDisplayLabelAndSetTitleShowsAtOnce()
{
    GridFixture f;
    Column *c = f.grid->columns()->items(1);
    // Closed: the field is unknown, the title is the field name.
    QCOMPARE(c->title(), QStringLiteral("Common_Name"));
    f.table->open();
    // With the table open the title follows the field's display label, as long as the column has
    // no title of its own.
    f.table->fieldByName(QStringLiteral("Common_Name"))->setDisplayLabel(QStringLiteral("Name"));
    QCOMPARE(c->title(), QStringLiteral("Name"));

    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Set up just before setTitle, so that the signals it holds can only come from the new title
    // and not from opening the table.
    QSignalSpy headerSpy(f.model(), &QAbstractItemModel::headerDataChanged);
    c->setTitle(QStringLiteral("Fish"));
    QCOMPARE(c->title(), QStringLiteral("Fish"));
    QCOMPARE(f.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Fish"));
    QVERIFY(!headerSpy.isEmpty());
    // The first argument of headerDataChanged is the orientation; a vertical one would refresh the
    // row headers instead of the titles.
    QCOMPARE(headerSpy.last().at(0).value<Qt::Orientation>(), Qt::Horizontal);
    // The header paints the new title without a reset of the grid.
    const QImage header = f.grid->horizontalHeader()->grab().toImage();
    QVERIFY(!header.isNull());
    // An empty caption set by the host stays empty.
    c->setTitle(QString());
    // An empty title that was set differs from one that was not set: it must not fall back to the
    // label "Name".
    QCOMPARE(c->title(), QString());
}

void tst_DBGrid::closedOrFailingTableLeavesTheGridEmpty()
{
    GridFixture f;
    QCOMPARE(f.model()->rowCount(), 0);
    // Columns set up by the host exist without data, so a closed table gives five columns and no
    // rows.
    QCOMPARE(f.model()->columnCount(), 5);

    f.table->open();
    QCOMPARE(f.model()->rowCount(), 3);
    QCOMPARE(f.model()->data(f.at(0, 1)).toString(), QStringLiteral("Pike"));

    f.table->close();
    QCOMPARE(f.model()->rowCount(), 0);

    f.table->setTableName(QStringLiteral("absent.db"));
    // The failed open must throw and also leave everything as before it: the table closed, no rows
    // in the grid and the five columns in place.
    QVERIFY_THROWS_EXCEPTION(Error, f.table->open());
    QCOMPARE(f.table->state(), DataSet::State::Closed);
    QCOMPARE(f.model()->rowCount(), 0);
    QCOMPARE(f.grid->columns()->count(), 5);
}

void tst_DBGrid::gridWithoutColumnsShowsOneColumnPerField()
{
    GridFixture f(false);
    QCOMPARE(f.grid->columns()->count(), 0);
    f.table->open();
    // The columns made here belong to the open table: they come with open() and are gone again
    // after close().
    QCOMPARE(f.grid->columns()->count(), 5);
    QCOMPARE(f.grid->columns()->items(2)->fieldName(), QStringLiteral("Length (cm)"));
    QCOMPARE(f.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Length (cm)"));
    f.table->close();
    QCOMPARE(f.grid->columns()->count(), 0);
    f.table->open();
    // A column the host adds replaces the ones made from the fields.
    f.grid->columns()->add()->setFieldName(QStringLiteral("Notes"));
    QCOMPARE(f.grid->columns()->count(), 1);
    f.table->close();
    // Unlike the generated ones, a column added by the host survives closing the table.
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
    // The edit role keeps the line break that the display role turns into a blank, so editing a
    // memo does not flatten it.
    QCOMPARE(f.model()->data(f.at(0, 3), Qt::EditRole).toString(), QStringLiteral("Lurks in weeds.\nStrikes fast."));
    // The third fish has no memo text, and its cell is empty rather than showing a null marker.
    QCOMPARE(text(2, 3), QString());
    // A picture shows as a thumbnail, never as its bytes.
    const QVariant deco = f.model()->data(f.at(1, 4), Qt::DecorationRole);
    // The three rows cover the three cases of a picture field: row 0 has none, row 1 has a real
    // picture and row 2 has bytes that cannot be read as one.
    QVERIFY(deco.canConvert<QPixmap>());
    const QPixmap pm = deco.value<QPixmap>();
    QVERIFY(!pm.isNull());
    // The thumbnail is scaled to fit a row of default height, so a picture does not need taller
    // rows.
    QVERIFY(pm.height() <= f.grid->verticalHeader()->defaultSectionSize());
    // A cell that shows a thumbnail has no text beside it.
    QCOMPARE(text(1, 4), QString());
    QCOMPARE(text(0, 4), QString()); // no picture
    // Bytes that are no picture show the marker.
    QCOMPARE(text(2, 4), QStringLiteral("(Graphic)"));
    for (int r = 0; r < 3; ++r)
        QVERIFY(!text(r, 4).contains(QLatin1String("PNG")));
    // Numbers right, text left.
    QCOMPARE(f.grid->columns()->items(0)->alignment(), Alignment::Right);
    QCOMPARE(f.grid->columns()->items(1)->alignment(), Alignment::Left);
    // The role delivers the alignment as a number, which is turned back into flags to test for the
    // right-hand bit alone, whatever the vertical alignment is.
    QVERIFY(Qt::Alignment(f.model()->data(f.at(0, 2), Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    // Pictures are not edited as text.
    QVERIFY(!(f.model()->flags(f.at(1, 4)) & Qt::ItemIsEditable));
    // A memo is editable although it is shown on one line, because its editor takes several.
    QVERIFY(f.model()->flags(f.at(1, 3)) & Qt::ItemIsEditable);
}

void tst_DBGrid::widthsVisibilityAndColours()
{
    GridFixture f;
    f.table->open();
    DBGridColumns *cols = f.grid->columns();
    for (int i = 0; i < cols->count(); ++i) {
        // No column may come out narrower than 20 pixels, and the view must use the same width as
        // the column object, since the two are kept in step.
        QVERIFY(cols->items(i)->width() >= 20);
        QCOMPARE(f.grid->columnWidth(i), cols->items(i)->width());
    }
    // A text column is wider by default than a number column.
    QVERIFY(cols->items(1)->width() > cols->items(0)->width());

    cols->items(1)->setWidth(150);
    // Column to view here, view to column with the resize below: both directions have to work, or
    // a later layout would bring back the old width.
    QCOMPARE(f.grid->columnWidth(1), 150);
    // Resizing by the user is the column's width from then on.
    f.grid->horizontalHeader()->resizeSection(2, 99);
    QCOMPARE(cols->items(2)->width(), 99);

    cols->items(3)->setVisible(false);
    QVERIFY(f.grid->isColumnHidden(3));
    cols->items(3)->setVisible(true);
    QVERIFY(!f.grid->isColumnHidden(3));

    f.grid->setColor(QColor(255, 255, 215));
    cols->items(1)->setColor(QColor(255, 255, 234));
    // A column without a colour of its own takes the grid's, while column 1 keeps the one it was
    // given.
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
    // Two cells of row 0 are changed by now, but the file still holds the old row; only the model
    // shows the new text.
    QCOMPARE(f.file().at(0), QStringLiteral("1|Pike|90.5"));
    QCOMPARE(f.model()->data(f.at(0, 1)).toString(), QStringLiteral("Northern Pike"));

    // Going to row 1 leaves row 0 and writes both edits together, so "1|Pike|90.5" becomes
    // "1|Northern Pike|101.25".
    f.grid->setCurrentIndex(f.at(1, 2));
    QCOMPARE(f.file().at(0), QStringLiteral("1|Northern Pike|101.25"));
    // After a successful write the move itself must go through, with no return to the row that was
    // left.
    QCOMPARE(f.grid->currentIndex().row(), 1);

    // A memo keeps its line breaks.
    f.type(1, 3, QStringLiteral("Two\nlines"));
    f.grid->setCurrentIndex(f.at(2, 3));
    QCOMPARE(f.file(QStringLiteral("SELECT \"Notes\" FROM fish WHERE \"Species No\" = 2")),
             QStringList{QStringLiteral("Two\nlines")});
    // An emptied number is stored as NULL.
    f.type(2, 2, QString());
    f.grid->setCurrentIndex(f.at(0, 2));
    // Emptying the editor of a number column stores a null, not 0 and not an empty string.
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
    // Polled, because the message may come only after the event loop has run. The text names the
    // input as typed, so the user can see what was refused.
    QTRY_COMPARE(boxes.errors, QStringList{QStringLiteral("'12x' is not a valid integer value")});
    QCOMPARE(f.file().at(0), QStringLiteral("1|Pike|90.5"));
}

void tst_DBGrid::defaultWidthHoldsTheLongestValue_data()
{
    QTest::addColumn<QString>("locale");
    // The locales differ in the order of day, month and year, in their separators and in how they
    // write the time, which changes the longest text a column must hold.
    for (const char *locale : {"C", "en_US", "de_DE", "fr_FR", "ja_JP"})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

void tst_DBGrid::defaultWidthHoldsTheLongestValue()
{
    QFETCH(QString, locale);
    const QLocale l(locale);
    // The locale is not a parameter of defaultColumnWidth, so it is changed for the whole process.
    // The guard below puts the C locale back even when a check fails and returns early, so that
    // later tests do not format numbers in German or Japanese.
    QLocale::setDefault(l);
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    const QFontMetricsF fm(font);
    // The cell draws its text 2 pixels in from either side.
    const auto holds = [&](const Field &field, const QString &text) {
        // Returns an empty string if the text fits, otherwise a message with both widths. A column
        // of 60 pixels has 56 for the text, so a text of 57 is reported.
        const int width = DBGrid::defaultColumnWidth(font, font, &field);
        return fm.horizontalAdvance(text) <= width - 4
                   ? QString()
                   : QStringLiteral("%1 (%2 px) in %3 px").arg(text).arg(fm.horizontalAdvance(text)).arg(width);
    };
    const Field date(QStringLiteral("d"), FieldType::Date, 0), time(QStringLiteral("t"), FieldType::Time, 1),
        stamp(QStringLiteral("s"), FieldType::DateTime, 2);
    // Days 22 to 28 exist in every month, have two digits and cover all seven weekdays. The hour
    // runs with the month from 12 to 23, so the long afternoon forms are tried as well.
    for (int month = 1; month <= 12; ++month)
        for (int day = 22; day <= 28; ++day) {
            const QDateTime v(QDate(2024, month, day), QTime(month + 11, 59, 58));
            for (const QString &why : {holds(date, l.toString(v.date(), QLocale::ShortFormat)),
                                       holds(time, l.toString(v.time(), QLocale::ShortFormat)),
                                       holds(stamp, l.toString(v, QLocale::ShortFormat))})
                QVERIFY2(why.isEmpty(), qPrintable(why));
        }
    Field decimal(QStringLiteral("a"), FieldType::Bcd, 3);
    // Twenty digits with two after the point leave 18 before it, which is the length of the number
    // formatted below.
    decimal.setDeclaredType(QStringLiteral("NUMERIC(20,2)"));
    QLocale grouped = l;
    // The C locale leaves out group separators by default; the default options bring them in, so
    // the text is as wide as the number can get.
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    // The value passes through a double, so its last digits may be rounded. That does no harm, as
    // only the sign, the 18 digits and their separators count for the width; the two decimals are
    // added as text.
    const QString widest = grouped.toString(-123456789012345678.0, 'f', 0) + l.decimalPoint() + QStringLiteral("99");
    QVERIFY2(holds(decimal, widest).isEmpty(), qPrintable(holds(decimal, widest)));
}

void tst_DBGrid::numbersAndDatesAreDrawnWholeOrMarked()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    const QString date = QStringLiteral("28 Dec 2024");
    const qreal width = QFontMetricsF(font).horizontalAdvance(date);
    // Room enough: as designed.
    WholeText w = fitWhole(font, int(width) + 1, date);
    QCOMPARE(w.text, date);
    QCOMPARE(w.font.pixelSize(), 11);
    // A little short: whole, in the largest smaller size that holds it.
    w = fitWhole(font, int(width * 0.85), date);
    QCOMPARE(w.text, date);
    // The size has to come down from 11 pixels but not below 8, which leaves 8, 9 or 10.
    QVERIFY(w.font.pixelSize() < 11 && w.font.pixelSize() >= 8);
    QVERIFY(QFontMetricsF(w.font).horizontalAdvance(date) <= int(width * 0.85));
    QFont larger = w.font;
    // The same text one pixel size larger must be too wide, which proves that the size chosen is
    // the largest that fits and not just one that does.
    larger.setPixelSize(w.font.pixelSize() + 1);
    QVERIFY(QFontMetricsF(larger).horizontalAdvance(date) > int(width * 0.85));
    // Far too short: marks across the cell, never a part of the value.
    w = fitWhole(font, int(width / 3), date);
    QVERIFY(!w.text.isEmpty());
    // Builds a string of as many marks as came back, so a single digit of the date among them
    // would fail. A cut-off number or date could be read as a different value.
    QCOMPARE(w.text, QString(w.text.size(), QLatin1Char('#')));
    // The marks are measured in the original font of 11 pixels, not a reduced one.
    QVERIFY(QFontMetricsF(font).horizontalAdvance(w.text) <= int(width / 3));
    // Which cells follow the rule: numbers and dates of their type, not text or values stored against the type.
    QVERIFY(showsWholeOrNot(FieldType::Bcd, QStringLiteral("-12345678901234567.89")));
    QVERIFY(showsWholeOrNot(FieldType::Date, date));
    QVERIFY(showsWholeOrNot(FieldType::DateTime, QStringLiteral("12/28/24 11:59 PM")));
    // The field type alone does not decide. A text that is no number or date in such a field is
    // treated like ordinary text, where cutting it short cannot be mistaken for another value.
    QVERIFY(!showsWholeOrNot(FieldType::Integer, QStringLiteral("abc")));
    QVERIFY(!showsWholeOrNot(FieldType::Float, QStringLiteral("Inf")));
    QVERIFY(!showsWholeOrNot(FieldType::Date, QStringLiteral("someday")));
    QVERIFY(!showsWholeOrNot(FieldType::String, QStringLiteral("2024")));
}

void tst_DBGrid::typedTextByFieldType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    // A null and a refused input both have an invalid variant here; the error text tells them
    // apart.
    QTest::addColumn<QVariant>("value"); // what is stored; invalid when refused
    QTest::addColumn<QString>("error");

    // Blanks around a number are dropped before it is parsed.
    QTest::newRow("integer") << int(FieldType::Integer) << " 42 " << QVariant(42LL) << "";
    QTest::newRow("integer, not a number")
        << int(FieldType::Integer) << "4x2" << QVariant() << "'4x2' is not a valid integer value";
    // The largest 32-bit integer is 2147483647, so 3000000000 is refused here but accepted by the
    // large integer case below.
    QTest::newRow("integer, beyond 32 bits")
        << int(FieldType::Integer) << "3000000000" << QVariant() << "'3000000000' is not a valid integer value";
    QTest::newRow("large integer") << int(FieldType::LargeInt) << "3000000000" << QVariant(3000000000LL) << "";
    // A signed 16-bit integer ends at 32767.
    QTest::newRow("smallint, too big") << int(FieldType::SmallInt) << "40000" << QVariant()
                                       << "'40000' is not a valid integer value";
    // A word is unsigned, so its range starts at 0.
    QTest::newRow("word, negative") << int(FieldType::Word) << "-1" << QVariant()
                                    << "'-1' is not a valid integer value";
    QTest::newRow("float") << int(FieldType::Float) << "2.5e3" << QVariant(2500.0) << "";
    QTest::newRow("float, text") << int(FieldType::Float) << "abc" << QVariant()
                                 << "'abc' is not a valid floating point value";
    // Blanks alone count as empty for a number: no error, and nothing stored.
    QTest::newRow("float, emptied is null") << int(FieldType::Float) << "  " << QVariant() << "";
    // These are 19 digits, more than a double can hold exactly, so the value has to stay a string
    // all the way.
    QTest::newRow("exact decimal keeps every digit")
        << int(FieldType::Bcd) << "12345678901234567.89" << QVariant(QStringLiteral("12345678901234567.89")) << "";
    // The exponent is written out by moving the point ten places, again without going through a
    // double.
    QTest::newRow("exact decimal in exponent form")
        << int(FieldType::Bcd) << "-1e-10" << QVariant(QStringLiteral("-0.0000000001")) << "";
    QTest::newRow("exact decimal, text") << int(FieldType::Bcd) << "1.2.3" << QVariant()
                                         << "'1.2.3' is not a valid decimal number";
    QTest::newRow("boolean") << int(FieldType::Boolean) << "True" << QVariant(true) << "";
    QTest::newRow("date, ISO") << int(FieldType::Date) << "2024-02-29" << QVariant(QStringLiteral("2024-02-29")) << "";
    // 2023 is no leap year; 2024 above is, so the same day passes there.
    QTest::newRow("date, no such day") << int(FieldType::Date) << "2023-02-29" << QVariant()
                                       << "'2023-02-29' is not a valid date";
    // Text is not trimmed as numbers are, since blanks may be part of the value.
    QTest::newRow("text keeps its blanks")
        << int(FieldType::String) << " a b " << QVariant(QStringLiteral(" a b ")) << "";
    QTest::newRow("memo keeps its lines") << int(FieldType::Memo) << "a\nb" << QVariant(QStringLiteral("a\nb")) << "";
}

void tst_DBGrid::typedTextByFieldType()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    const CellInput in = parseCellInput(FieldType(type), text);
    QCOMPARE(in.error, error);
    // The value is compared only when no error is expected.
    if (error.isEmpty())
        QCOMPARE(in.value, value);
}

void tst_DBGrid::refusedWriteKeepsTheRowAndItsEdits()
{
    GridFixture f;
    // The new table is made inside fish.db, and the whole file is then copied to checked.db, so
    // that the file the grid opens next contains a table of the same name. An empty string from
    // exec means that all statements succeeded.
    QCOMPARE(fixture::exec(f.path, {QStringLiteral(
                                        "CREATE TABLE \"checked\" (\"N\" INTEGER CHECK (\"N\" > 0), \"S\" VARCHAR(9))"),
                                    QStringLiteral("INSERT INTO \"checked\" VALUES (1, 'a')"),
                                    QStringLiteral("INSERT INTO \"checked\" VALUES (2, 'b')")}),
             QString());
    QVERIFY(QFile::copy(f.path, f.dir.filePath(QStringLiteral("checked.db"))));
    // The fish columns name fields that this table lacks. With none left, the grid makes one for
    // each of N and S.
    f.grid->columns()->clear();
    f.table->setTableName(QStringLiteral("checked.db"));
    f.table->open();
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.grid->setFocus();
    const QString file = f.dir.filePath(QStringLiteral("checked.db"));
    const QString select = QStringLiteral("SELECT \"N\", \"S\" FROM \"checked\" ORDER BY rowid");

    // -5 is a valid integer, so it passes the parsing and is refused only by the table's CHECK
    // when the row is written.
    f.type(0, 0, QStringLiteral("-5"));
    f.grid->setCurrentIndex(f.at(1, 0));
    // The grid comes back to the refused row, possibly a little later, so this is polled.
    QTRY_COMPARE(f.grid->currentIndex().row(), 0);
    QCOMPARE(f.boxes.errors.size(), 1);
    QVERIFY2(f.boxes.errors.at(0).contains(QLatin1String("CHECK constraint failed")), qPrintable(f.boxes.errors.at(0)));
    QCOMPARE(fixture::rows(file, select), (QStringList{QStringLiteral("1|a"), QStringLiteral("2|b")}));
    // The typed value is still shown as a pending edit, while the file read above is unchanged.
    QCOMPARE(f.model()->data(f.at(0, 0)).toString(), QStringLiteral("-5"));

    // Escape gives the edits up; the row can be left again.
    QTest::keyClick(f.grid, Qt::Key_Escape);
    QCOMPARE(f.model()->data(f.at(0, 0)).toString(), QStringLiteral("1"));
    f.grid->setCurrentIndex(f.at(1, 0));
    // Gives a late return to row 0 or a second message time to happen, so that the two checks
    // after it mean something.
    QTest::qWait(20);
    QCOMPARE(f.grid->currentIndex().row(), 1);
    // Still the one message from before: leaving the row after Escape writes nothing and so raises
    // no error.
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
    // Closing has to do two things in order: take the text out of the open editor into the row,
    // then write the row.
    f.window.close();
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
    // The function captures answer by reference, so the test can change its mind between two key
    // presses without installing another one.
    setGridConfirmFunction([&](const QString &q) {
        asked << q;
        return answer;
    });
    f.grid->setCurrentIndex(f.at(1, 1));
    QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(asked, QStringList{QStringLiteral("Delete record?")});
    // The answer was no, so the question was asked but all three rows are still in the file.
    QCOMPARE(f.file().size(), 3);

    answer = true;
    QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(f.file(), (QStringList{QStringLiteral("1|Pike|90.5"), QStringLiteral("3|Tench|40")}));
    QCOMPARE(f.boxes.errors.join(QLatin1Char(10)), QString());
    QCOMPARE(f.model()->rowCount(), 2);
    // The current row keeps its number, and the row that moved up into place 1, Tench, is now
    // current.
    QCOMPARE(f.grid->currentIndex().row(), 1);

    // Without the confirm option nothing is asked.
    f.grid->setOptions(f.grid->options() & ~DBGrid::ConfirmDelete);
    // Deletes Tench at once. The count of questions stays at 2, although the confirm function
    // would still answer yes.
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
    // The new row counts in the model as soon as it is inserted, before anything is stored.
    QCOMPARE(f.model()->rowCount(), 4);
    f.grid->setCurrentIndex(f.at(0, 1));
    // The row disappears once it has been left, perhaps not at once, so this is polled. The file
    // must not have gained an empty record either.
    QTRY_COMPARE(f.model()->rowCount(), 3);
    QCOMPARE(f.file().size(), 3);

    // A new row with data is written when it is left.
    f.grid->setCurrentIndex(f.at(2, 1));
    QTest::keyClick(f.grid, Qt::Key_Insert);
    // The new row takes the place of the current one, row 2, so the typing goes there. Moving from
    // column 0 to 1 stays in the row and writes nothing yet.
    f.type(2, 0, QStringLiteral("9"));
    f.type(2, 1, QStringLiteral("Ide"));
    f.grid->setCurrentIndex(f.at(0, 1));
    QTRY_COMPARE(f.file().size(), 4);
    // The length was not typed and is stored as a null. Only the presence of the row is checked,
    // not its position.
    QVERIFY(f.file().contains(QStringLiteral("9|Ide|NULL")));
}

void tst_DBGrid::currentRowFollowsTheDataSet()
{
    GridFixture f;
    f.table->open();
    f.grid->setCurrentIndex(f.at(2, 1));
    // Record numbers start at 0, so the third row is 2. The grid moves the data set here, and
    // first() below moves the grid in turn.
    QCOMPARE(f.table->recNo(), 2);
    f.table->first();
    QCOMPARE(f.grid->currentIndex().row(), 0);
}

namespace {

/** A grid with one column per field on the table "name" of dir/name.db, made by the statements. */
struct TableGrid
{
    // The statements must create a table called name, because the file name is built from it:
    // "big" gives big.db with the table big. A failing statement does not stop the constructor;
    // its message is kept in error, which each test checks before opening the table.
    TableGrid(const QString &name, const QStringList &statements)
    {
        path = dir.filePath(name + QStringLiteral(".db"));
        error = fixture::exec(path, statements);
        table = new Table(&window);
        table->setObjectName(QStringLiteral("Table1"));
        table->setDatabaseName(dir.path());
        table->setTableName(name + QStringLiteral(".db"));
        source = new DataSource(&window);
        source->setDataSet(table);
        grid = new DBGrid(&window);
        grid->resize(600, 300);
        window.resize(600, 300);
        grid->setDataSource(source);
    }
    QString text(int row, int col) const { return grid->model()->data(grid->model()->index(row, col)).toString(); }
    void type(int row, int col, const QString &text)
    {
        const QModelIndex at = grid->model()->index(row, col);
        grid->setCurrentIndex(at);
        grid->edit(at);
        // Takes single-line editors only; a memo cell would fail the check below.
        auto *line = qobject_cast<QLineEdit *>(grid->indexWidget(at));
        QVERIFY(line);
        line->clear();
        QTest::keyClicks(line, text);
    }

    BoxRecorder boxes;
    // Stands before the window for the same reason as in GridFixture: the folder must outlast the
    // objects that use the file in it.
    QTemporaryDir dir;
    QString path;
    QString error;
    QWidget window;
    Table *table;
    DataSource *source;
    DBGrid *grid;
};

} // namespace

void tst_DBGrid::lastRowOfALargeTableIsReachedAtOnce()
{
    // The grid reads the rows it shows, not the table: Ctrl+End and the scroll
    // bar's bottom are the last row, however large the table.
    const int rows = 300000;
    // The recursive query counts from 1 up to the limit and so fills the table with one statement.
    // Row index i holds the number i + 1 and the name "n" followed by it.
    TableGrid g(QStringLiteral("big"),
                {QStringLiteral("CREATE TABLE big (\"No\" INTEGER, \"Name\" VARCHAR(20))"),
                 QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT %1) "
                                "INSERT INTO big SELECT x, 'n' || x FROM c")
                     .arg(rows)});
    QCOMPARE(g.error, QString());
    g.table->open();
    g.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.window));
    g.grid->setFocus();
    g.grid->setCurrentIndex(g.grid->model()->index(0, 0));

    QTest::keyClick(g.grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(g.grid->currentIndex().row(), rows - 1);
    QCOMPARE(g.text(rows - 1, 1), QStringLiteral("n%1").arg(rows));
    // The data set has to follow the jump, not just the view.
    QCOMPARE(g.table->recNo(), rows - 1);

    QTest::keyClick(g.grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(g.grid->currentIndex().row(), 0);
    QScrollBar *bar = g.grid->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTest::qWait(10);
    // Looks for the row two pixels above the lower edge of the viewport. The result is -1 if that
    // point lies below the last row; then the first visible row must be among the last 40, which
    // still proves that the end is in view.
    const int lastShown = g.grid->rowAt(g.grid->viewport()->height() - 2);
    QVERIFY2(lastShown == rows - 1 || (lastShown == -1 && g.grid->rowAt(0) > rows - 40),
             qPrintable(QString::number(lastShown)));
    QCOMPARE(g.text(rows - 1, 0), QString::number(rows));
    // A row in the middle, not scrolled to before, is fetched when asked for: index 150000 gives
    // "n150001".
    QCOMPARE(g.text(rows / 2, 1), QStringLiteral("n%1").arg(rows / 2 + 1));
    // Only what was shown was read.
    QVERIFY2(g.table->model()->cachedRowCount() <= 20000,
             qPrintable(QString::number(g.table->model()->cachedRowCount())));
}

void tst_DBGrid::valuesOfAnotherTypeShowAsStoredAndTheRowStillEdits()
{
    // SQLite keeps what does not fit a column's type as it came: text in an
    // INTEGER column, an infinite FLOAT. The grid shows it as stored.
    TableGrid g(QStringLiteral("odd"),
                {QStringLiteral("CREATE TABLE odd (\"N\" INTEGER, \"F\" FLOAT, \"S\" VARCHAR(9))"),
                 QStringLiteral("INSERT INTO odd VALUES ('abc', 1e400, 'a')"),
                 QStringLiteral("INSERT INTO odd VALUES ('12abc', -1e400, 'b')"),
                 QStringLiteral("INSERT INTO odd VALUES (7, 'x1.5', 'c')")});
    QCOMPARE(g.error, QString());
    g.table->open();
    QCOMPARE(g.text(0, 0), QStringLiteral("abc"));
    // 1e400 is beyond the range of a double and becomes infinity, which must show as a word and
    // not as an empty cell.
    QCOMPARE(g.text(0, 1), QStringLiteral("Inf"));
    QCOMPARE(g.text(1, 0), QStringLiteral("12abc"));
    QCOMPARE(g.text(1, 1), QStringLiteral("-Inf"));
    QCOMPARE(g.text(2, 0), QStringLiteral("7"));
    QCOMPARE(g.text(2, 1), QStringLiteral("x1.5"));
    // The editor would start from the stored text too, not from 0 or an empty field.
    QCOMPARE(g.grid->model()->data(g.grid->model()->index(0, 0), Qt::EditRole).toString(), QStringLiteral("abc"));

    // Another cell of such a row edits; the odd values stay as they are.
    g.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.window));
    g.grid->setFocus();
    g.type(0, 2, QStringLiteral("z"));
    g.grid->setCurrentIndex(g.grid->model()->index(1, 2));
    QTest::qWait(20);
    QCOMPARE(g.boxes.errors.join(QLatin1Char('\n')), QString());
    // typeof shows how each value is stored, which its text alone would not: "abc" must still be
    // text after its row was written, and 7 still an integer.
    QCOMPARE(fixture::rows(g.path, QStringLiteral("SELECT typeof(\"N\"), \"N\", \"S\" FROM odd ORDER BY rowid")),
             (QStringList{QStringLiteral("text|abc|z"), QStringLiteral("text|12abc|b"),
                          QStringLiteral("integer|7|c")}));
}

void tst_DBGrid::writeThatChangesNothingSaysWhy()
{
    // A row deleted behind the grid's back cannot be written: the user is told,
    // the edit is not silently lost.
    TableGrid g(QStringLiteral("gone"), {QStringLiteral("CREATE TABLE gone (\"N\" INTEGER, \"S\" VARCHAR(9))"),
                                         QStringLiteral("INSERT INTO gone VALUES (1, 'a')"),
                                         QStringLiteral("INSERT INTO gone VALUES (2, 'b')")});
    QCOMPARE(g.error, QString());
    g.table->open();
    g.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.window));
    g.grid->setFocus();
    // The row is read while it still exists, so the grid has it to show and edit after the delete.
    QCOMPARE(g.text(0, 1), QStringLiteral("a"));
    // Goes straight to the file, so neither the Table nor the grid is told that the row is gone.
    QCOMPARE(fixture::exec(g.path, {QStringLiteral("DELETE FROM gone WHERE \"N\" = 1")}), QString());
    g.type(0, 1, QStringLiteral("z"));
    g.grid->setCurrentIndex(g.grid->model()->index(1, 1));
    // The write finds no row to change, which the database does not report as an error; the
    // message has to come from noticing that.
    QTRY_COMPARE(g.boxes.errors.size(), 1);
    QVERIFY2(g.boxes.errors.at(0).contains(QLatin1String("no longer in the table")), qPrintable(g.boxes.errors.at(0)));
}

void tst_DBGrid::fieldWithAnEmptyNameOpensAndEdits()
{
    TableGrid g(QStringLiteral("blank"), {QStringLiteral("CREATE TABLE blank (\"\" TEXT, \"N\" INTEGER)"),
                                          QStringLiteral("INSERT INTO blank VALUES ('one', 1)"),
                                          QStringLiteral("INSERT INTO blank VALUES ('two', 2)")});
    QCOMPARE(g.error, QString());
    g.table->open();
    QVERIFY(g.table->active());
    // QCOMPARE wants both sides of the same type, hence the size_t.
    QCOMPARE(g.table->fields().size(), size_t(2));
    QCOMPARE(g.table->fields().at(0)->fieldName(), QString());
    QCOMPARE(g.grid->columns()->count(), 2);
    QCOMPARE(g.grid->columns()->items(0)->title(), QString());
    // Reading by position works without a name to look the field up by.
    QCOMPARE(g.text(1, 0), QStringLiteral("two"));

    g.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.window));
    g.grid->setFocus();
    g.type(0, 0, QStringLiteral("uno"));
    g.grid->setCurrentIndex(g.grid->model()->index(1, 1));
    QTest::qWait(20);
    // Any trouble in building the update for such a field would turn up as a message here; joined
    // into one string, its text shows in the failure.
    QCOMPARE(g.boxes.errors.join(QLatin1Char('\n')), QString());
    QCOMPARE(fixture::rows(g.path, QStringLiteral("SELECT \"\", \"N\" FROM blank ORDER BY rowid")),
             (QStringList{QStringLiteral("uno|1"), QStringLiteral("two|2")}));
}

void tst_DBGrid::clicksOnTitlesSort()
{
    GridFixture f;
    f.table->open();
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QHeaderView *titles = f.grid->horizontalHeader();
    const auto click = [&](int column, Qt::KeyboardModifiers modifiers = {}) {
        // The middle of the title keeps clear of the section's edges, where a press would start
        // resizing the column instead of sorting. The position is relative to the header's
        // viewport, which is also the widget that gets the click.
        const QPoint middle(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
                            titles->height() / 2);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, modifiers, middle);
    };
    // Collects the names in the order the grid shows them, read anew on each call so that every
    // click can be checked.
    const auto names = [&] {
        QStringList out;
        for (int r = 0; r < f.model()->rowCount(); ++r)
            out << f.at(r, 1).data().toString();
        return out;
    };
    QCOMPARE(names(), (QStringList{u"Pike"_qs, u"Perch"_qs, u"Tench"_qs}));
    click(1); // Common_Name, ascending
    QCOMPARE(names(), (QStringList{u"Perch"_qs, u"Pike"_qs, u"Tench"_qs}));
    click(1); // descending
    QCOMPARE(names(), (QStringList{u"Tench"_qs, u"Pike"_qs, u"Perch"_qs}));
    // The third click on the same title ends the cycle: ascending, descending, then no sorting.
    click(1); // key order again
    QCOMPARE(names(), (QStringList{u"Pike"_qs, u"Perch"_qs, u"Tench"_qs}));
    QVERIFY(f.table->rowView().sort.empty());

    click(2); // Length (cm): 30, 40, 90.5
    // A plain click makes its column the only sort key; with Shift the column is added behind the
    // keys already there.
    click(1, Qt::ShiftModifier);
    QCOMPARE(f.table->rowView().sort.size(), size_t(2));
    QCOMPARE(f.table->rowView().sort[1].field, u"Common_Name"_qs);
    // Ordered by length, which has no equal values here, so the name as second key changes
    // nothing. Sorted by name first, Pike would come before Tench.
    QCOMPARE(names(), (QStringList{u"Perch"_qs, u"Tench"_qs, u"Pike"_qs}));
    // The titles, with the direction and rank, paint.
    QImage image(titles->size(), QImage::Format_RGB32);
    titles->render(&image);
    // No message box of any kind came up during the sorting and painting.
    QVERIFY(f.boxes.all.isEmpty());

    // A picture column does not sort.
    click(4);
    // Still the two keys from before: the click on the picture's title neither replaced them, as a
    // plain click on another column would, nor added a third.
    QCOMPARE(f.table->rowView().sort.size(), size_t(2));
}

TABULON_TEST_MAIN(tst_DBGrid)
#include "tst_dbgrid.moc"
