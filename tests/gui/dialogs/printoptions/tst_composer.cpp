/*
 * Checks how Tprintoptions turns chosen grid columns into report elements: what is placed, where,
 * under which name, mask and expression, and what the user is told when something cannot be
 * printed. Some tests set usedwidth and call addColumnElements() directly, so they see raw
 * positions counted from that x. Others select rows and preview, so they see the table after
 * centring and the bands at their final heights. A test that needs the dialog builds its own
 * ComposerFixture, and the only setting shared by all is the environment variable set before the
 * first test. The expected pixels rest on a band 718 wide and a common set of gaps, so changing
 * one gap in the composer breaks several tests at once.
 */
#include "composerfixture.h"
#include "numbermask.h"
#include "pagepainter.h"
#include "tabulontest.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

using namespace Tabulon;

namespace {

// An element's place in its band, in pixels. The member order matters, because the tests fill it
// by position: Box{6, 1, 300, 28} is left 6, top 1, width 300, height 28. The defaulted comparison
// lets QCOMPARE check all four in one step.
struct Box
{
    int left, top, width, height;
    bool operator==(const Box &) const = default;
};

// Dereferences e at once, so the element must exist. Where it may be missing, test the pointer
// first.
Box boxOf(const ReportElement *e)
{
    return {e->left(), e->top(), e->width(), e->height()};
}

// QCOMPARE finds this overload through the type of its argument and prints the result on a
// mismatch. The returned array comes from QTest::toString(), and the test framework frees it.
char *toString(const Box &b)
{
    return QTest::toString(QStringLiteral("(%1, %2, %3 x %4)").arg(b.left).arg(b.top).arg(b.width).arg(b.height));
}

/** The shapes of a band that carry no name: the table's rules, in creation order. */
std::vector<ReportElement *> unnamedShapes(const Band *band)
{
    // Callers index this list by position, so its order has to stay that of
    // ComposerFixture::elements(). Column rules such as dshape0 have a name and are skipped, which
    // leaves the left rule and the horizontal ones.
    std::vector<ReportElement *> out;
    for (ReportElement *e : ComposerFixture::elements(band))
        if (e->kind() == ElementKind::Shape && e->name().isEmpty())
            out.push_back(e);
    return out;
}

/** Texts of a page whose box starts at left, in drawing order. */
QStringList textsAt(const Page &page, int left)
{
    // The comparison is exact and in page coordinates. An element's own left counts from the
    // printable area, so callers add the left of printableRect() before asking.
    QStringList out;
    for (const PageText &t : page.texts())
        if (t.box.left() == left)
            out << t.text;
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared here, initTestCase() before the others. A
// slot ending in _data is not a test itself: it fills the table for the slot of the same name
// without the suffix, which then runs once per row.
class tst_Composer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void maskTable_data();
    void maskTable();
    void masksByFieldTypeAndTotal_data();
    void masksByFieldTypeAndTotal();
    void fitTest_data();
    void fitTest();
    void tooWideColumnIsLeftOut();
    void rowNumberWidth_data();
    void rowNumberWidth();
    void namesOfTheFourthColumn();
    void centringOneColumn();
    void footerWithoutTotals();
    void deselectedRowsSumStillCounts();
    void titleAndHeaderLines();
    void blankTitleAddsNothing();
    void numberingRowInOrder();
    void twoPreviewsGiveOneLayout();
    void namesStayUnique_data();
    void namesStayUnique();
    void hintOnEmptySelection();
    void pageTextsOfThreePages();
    void leftOutColumnsAreTold();
    void leftOutNotice_data();
    void leftOutNotice();
    void noRoomOnThePage_data();
    void noRoomOnThePage();
    void printWithoutAPrinter();
    void buttonPressedNotCaptionDecides_data();
    void buttonPressedNotCaptionDecides();
};

void tst_Composer::initTestCase()
{
    // A scheduler socket where none listens: this process sees no printer.
    qputenv("CUPS_SERVER", QFile::encodeName(QDir::temp().filePath(QStringLiteral("tabulon-no-scheduler.sock"))));
}

void tst_Composer::maskTable_data()
{
    // The column names and types must match the QFETCH lines of maskTable(), and the values of a
    // row follow the order of these calls.
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("separator");
    QTest::addColumn<QString>("integer");
    QTest::addColumn<QString>("decimal");
    QTest::newRow("0, separator") << 0 << true << ",#0"
                                  << ",#0";
    QTest::newRow("2") << 2 << false << "#0"
                       << "#0.00";
    QTest::newRow("3, separator") << 3 << true << ",#0"
                                  << ",#0.000";
    QTest::newRow("5") << 5 << false << "#0"
                       << "#0.00000";
    // Five is the largest number of decimals that still gives a fraction here. Six, like minus one
    // below, falls back to the whole-number mask, while the separator setting keeps its effect.
    QTest::newRow("6 prints whole numbers") << 6 << true << ",#0"
                                            << ",#0";
    QTest::newRow("negative") << -1 << false << "#0"
                              << "#0";
}

void tst_Composer::maskTable()
{
    QFETCH(int, decimals);
    QFETCH(bool, separator);
    QFETCH(QString, integer);
    QFETCH(QString, decimal);
    // integerMask() takes no decimals, so its result must stay the same whatever the row's number
    // of decimals is.
    QCOMPARE(Tprintoptions::integerMask(separator), integer);
    QCOMPARE(Tprintoptions::decimalMask(decimals, separator), decimal);
}

void tst_Composer::masksByFieldTypeAndTotal_data()
{
    QTest::addColumn<QString>("field");
    // Carried as an int and cast to TotalKind in the test, so the numbers must follow the order of
    // that enumeration.
    QTest::addColumn<int>("total"); // 0 none, 1 sum, 2 average
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("separator");
    QTest::addColumn<QString>("dataMask");
    QTest::addColumn<QString>("totalMask");
    QTest::addColumn<QString>("expression");

    // Without a total an integer column leaves the total mask empty. A float column in the same
    // state still gets one, as the row "float, no total" shows.
    QTest::newRow("integer, no total") << "Qty" << 0 << 3 << true << ",#0"
                                       << ""
                                       << "";
    QTest::newRow("integer, sum") << "Qty" << 1 << 3 << true << ",#0"
                                  << ",#0"
                                  << "sum(Qty)";
    // The average of whole numbers can have a fraction, so only the total cells take the decimals
    // setting: with 3 decimals the data stays at ",#0" and the average prints with ",#0.000".
    QTest::newRow("integer, average") << "Qty" << 2 << 3 << true << ",#0"
                                      << ",#0.000"
                                      << "average(Qty)";
    QTest::newRow("float, no total") << "Weight" << 0 << 2 << false << "#0.00"
                                     << "#0.00"
                                     << "";
    QTest::newRow("float, sum") << "Weight" << 1 << 3 << true << ",#0.000"
                                << ",#0.000"
                                << "sum(Weight)";
    QTest::newRow("currency, average") << "Price" << 2 << 5 << false << "#0.00000"
                                       << "#0.00000"
                                       << "average(Price)";
    QTest::newRow("text") << "Name" << 0 << 3 << true << ""
                          << ""
                          << "";
    QTest::newRow("date") << "Born" << 0 << 3 << true << ""
                          << ""
                          << "";
    // Only the integer, float and currency fields in this table get a mask. A small integer is
    // treated like text, dates and memos: both masks stay empty although decimals and separator
    // are set.
    QTest::newRow("small integer is another type") << "Small" << 0 << 3 << true << ""
                                                   << ""
                                                   << "";
    QTest::newRow("memo") << "Notes" << 0 << 3 << true << ""
                          << ""
                          << "";
}

void tst_Composer::masksByFieldTypeAndTotal()
{
    QFETCH(QString, field);
    QFETCH(int, total);
    QFETCH(int, decimals);
    QFETCH(bool, separator);
    QFETCH(QString, dataMask);
    QFETCH(QString, totalMask);
    QFETCH(QString, expression);

    ComposerFixture f;
    // Fills index 0, so that the column under test has index 1 and its elements carry the suffix
    // 1.
    f.addColumn(QStringLiteral("Name"), QString(), 80);
    f.addColumn(field, QStringLiteral("Col"), 80);
    Tprintoptions *o = f.open();
    o->decimals = decimals;
    o->useseparator = separator;
    // addColumnElements() places a column at the current usedwidth and then moves it on. A test
    // that calls it directly has to set the starting point itself.
    o->usedwidth = 0;
    o->addColumnElements(1, TotalKind(total));

    ReportElement *data = f.element(QStringLiteral("fielddata1"));
    QVERIFY(data);
    QCOMPARE(data->kind(), ElementKind::DBText);
    QCOMPARE(data->dataField(), field);
    QCOMPARE(data->dataSet(), f.table.get());
    QCOMPARE(data->mask(), dataMask);
    // The page footer and the summary hold twin cells with the same mask and expression. Neither
    // resets after printing, so the footer's total runs on from page to page instead of starting
    // again on each.
    for (const QString &name : {QStringLiteral("columnfooter1"), QStringLiteral("columnsummary1")}) {
        ReportElement *cell = f.element(name);
        // A failed check leaves the test function at once, so the lines below never see a null
        // cell.
        QVERIFY2(cell, qPrintable(name));
        QCOMPARE(cell->kind(), ElementKind::Expr);
        QCOMPARE(cell->mask(), totalMask);
        QCOMPARE(cell->expression(), expression);
        QCOMPARE(cell->caption(), QString());
        QVERIFY(!cell->resetAfterPrint());
    }
    // Placing a column also connects the report to the table. fitTest() shows the opposite case,
    // where nothing is placed and the data set stays null.
    QCOMPARE(f.form->QuickRep1->dataSet(), f.table.get());
}

void tst_Composer::fitTest_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("placed");
    // The sum of x and width decides: 600 + 114 = 714 is placed and 600 + 115 = 715 is not, on a
    // band of 718. The remaining pixels are needed for the gap and the rule to the right of the
    // cell.
    QTest::newRow("114 at 600 fits") << 600 << 114 << true;
    QTest::newRow("115 at 600 does not") << 600 << 115 << false;
    QTest::newRow("first column 712") << 0 << 712 << true;
    QTest::newRow("first column 715") << 0 << 715 << false;
}

void tst_Composer::fitTest()
{
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(bool, placed);

    ComposerFixture f;
    f.addColumn(QStringLiteral("Qty"), QString(), width);
    Tprintoptions *o = f.open();
    QCOMPARE(f.form->QuickRep1->bandWidth(), 718);
    // Read before the call, because the refused case must leave the height exactly as it was.
    const int footerHeight = f.form->PageFooterBand1->height();
    o->usedwidth = x;
    o->addColumnElements(0, TotalKind::Sum);

    QCOMPARE(f.element(QStringLiteral("fielddata0")) != nullptr, placed);
    if (placed) {
        // The cell starts 6 pixels after x and the next column counts from its right edge. For x =
        // 600 and width 114 usedwidth becomes 720 and the rule stands at 723; for x = 0 and width
        // 712 they are 718 and 721.
        QCOMPARE(o->usedwidth, x + width + 6);
        QCOMPARE(f.element(QStringLiteral("dshape0"))->left(), x + width + 9);
        QCOMPARE(f.form->PageFooterBand1->height(), 74);
        QCOMPARE(f.form->SummaryBand1->height(), 32);
        QCOMPARE(f.form->ColumnHeaderBand1->height(), 32);
    } else {
        // A refused column must leave no trace: usedwidth, the footer height, the data set and all
        // bands stay untouched, so that a later, narrower column can take the place.
        QCOMPARE(o->usedwidth, x);
        QCOMPARE(f.form->PageFooterBand1->height(), footerHeight);
        QCOMPARE(f.form->QuickRep1->dataSet(), nullptr);
        for (Band *band : f.form->QuickRep1->bands())
            QCOMPARE(band->elementCount(), 0);
    }
}

// A column that does not fit is skipped and does not end the table. A takes 0 to 306, B would need
// 306 + 500 = 806 and is refused, and C starts from the same 306, so its cell is at 312 and
// usedwidth ends at 306 + 106 = 412.
void tst_Composer::tooWideColumnIsLeftOut()
{
    ComposerFixture f;
    f.addColumn(QStringLiteral("Name"), QStringLiteral("A"), 300);
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("B"), 500);
    f.addColumn(QStringLiteral("Weight"), QStringLiteral("C"), 100);
    Tprintoptions *o = f.open();
    o->usedwidth = 0;
    for (int i = 0; i < 3; ++i)
        o->addColumnElements(i, TotalKind::None);

    // The parentheses around Box are needed: the preprocessor does not treat braces as grouping,
    // so the commas inside would split the macro's arguments.
    QCOMPARE(boxOf(f.element(QStringLiteral("fielddata0"))), (Box{6, 1, 300, 28}));
    QVERIFY(!f.element(QStringLiteral("fielddata1")));
    // The suffix is the column's index in the grid, not its place on the page: C is the second
    // column placed and still gets 2.
    QCOMPARE(boxOf(f.element(QStringLiteral("fielddata2"))), (Box{312, 1, 100, 28}));
    QCOMPARE(o->usedwidth, 412);
}

void tst_Composer::rowNumberWidth_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("width");
    // The width is 10 pixels for each digit of the record count: 28 has two digits and gives 20,
    // 100 has three and gives 30. An empty table counts as one digit, so the column never shrinks
    // to nothing.
    QTest::newRow("28 records") << 28 << 20;
    QTest::newRow("empty table") << 0 << 10;
    QTest::newRow("100 records") << 100 << 30;
}

void tst_Composer::rowNumberWidth()
{
    QFETCH(int, records);
    QFETCH(int, width);

    ComposerFixture f(records);
    f.addColumn(QStringLiteral("Qty"));
    Tprintoptions *o = f.open();
    o->usedwidth = 0;
    // Index -1 stands for the row number, which is no grid column. In element names the minus
    // becomes an underscore, hence fielddata_1, which differs from fielddata1 of the second grid
    // column.
    o->addColumnElements(-1, TotalKind::None);

    ReportElement *cell = f.element(QStringLiteral("fielddata_1"));
    QVERIFY(cell);
    QCOMPARE(cell->kind(), ElementKind::SysData);
    QCOMPARE(cell->sysData(), SysDataKind::DetailNo);
    QCOMPARE(cell->mask(), QString());
    QCOMPARE(boxOf(cell), (Box{6, 1, width, 28}));
    // The row number's headings and cells: 9 points, "No.", one pixel lower than a grid column's.
    QCOMPARE(boxOf(f.element(QStringLiteral("columnheader_1"))), (Box{6, 4, width, 28}));
    QCOMPARE(boxOf(f.element(QStringLiteral("titleheader_1"))), (Box{6, 10, width, 28}));
    for (const QString &name : {QStringLiteral("columnheader_1"), QStringLiteral("titleheader_1"),
                                QStringLiteral("columnfooter_1"), QStringLiteral("columnsummary_1")}) {
        ReportElement *e = f.element(name);
        QVERIFY2(e, qPrintable(name));
        QCOMPARE(e->caption(), QStringLiteral("No."));
        QCOMPARE(e->font().pointSize(), 9);
        QVERIFY(e->font().bold());
        QCOMPARE(e->alignment(), TextAlignment::Center);
    }
    // The row number's total cells show the caption "No." and have no expression, even though they
    // stand in the same bands as the sums.
    QCOMPARE(f.element(QStringLiteral("columnfooter_1"))->expression(), QString());
    QCOMPARE(f.element(QStringLiteral("columnfooter_1"))->top(), 4);
}

void tst_Composer::namesOfTheFourthColumn()
{
    ComposerFixture f;
    for (const char *field : {"Name", "Born", "Weight", "Qty"})
        f.addColumn(QString::fromLatin1(field), QString(), 60);
    // Set in the grid before the dialog opens. Only the data cell follows this alignment; the
    // heading above it stays centred, as the last lines of the test check.
    f.grid->columns()->items(3)->setAlignment(Alignment::Right);
    Tprintoptions *o = f.open();
    // A starting point other than zero shows that each position is counted from usedwidth: the
    // cell is at 100 + 6 = 106 and the rule at 106 + 60 + 3 = 169.
    o->usedwidth = 100;
    o->addColumnElements(3, TotalKind::Sum);

    struct Expected
    {
        const char *prefix;
        Band *band;
        ElementKind kind;
        Box box;
    };
    Tprintform *p = f.form;
    // x = 100, w = 60: cells at 106, rules at 169.
    const Expected expected[] = {
        {"fielddata", p->DetailBand1, ElementKind::DBText, {106, 1, 60, 28}},
        {"dshape", p->DetailBand1, ElementKind::Shape, {169, 0, 1, 32}},
        {"columnheader", p->ColumnHeaderBand1, ElementKind::Label, {106, 2, 60, 28}},
        {"pshape", p->ColumnHeaderBand1, ElementKind::Shape, {169, 2, 1, 32}},
        {"titleheader", p->TitleBand1, ElementKind::Label, {106, 10, 60, 28}},
        {"tshape", p->TitleBand1, ElementKind::Shape, {169, 10, 1, 32}},
        {"columnfooter", p->PageFooterBand1, ElementKind::Expr, {106, 2, 60, 28}},
        {"columnsummary", p->SummaryBand1, ElementKind::Expr, {106, 2, 60, 28}},
        {"fshape", p->PageFooterBand1, ElementKind::Shape, {169, 0, 1, 32}},
        {"sshape", p->SummaryBand1, ElementKind::Shape, {169, 0, 1, 32}},
    };
    for (const Expected &e : expected) {
        // All ten elements of a column share its index as suffix, so prefix plus number is the
        // whole name.
        const QString name = QLatin1String(e.prefix) + QLatin1Char('3');
        ReportElement *element = f.element(name);
        QVERIFY2(element, qPrintable(name));
        QCOMPARE(element->band(), e.band);
        QCOMPARE(element->kind(), e.kind);
        QCOMPARE(boxOf(element), e.box);
        // Rules have no text, so the font and sizing checks apply to the other kinds only. Among
        // those only the data cell is not bold.
        if (e.kind == ElementKind::Shape) {
            QCOMPARE(element->shape(), ShapeKind::VertLine);
        } else {
            QVERIFY(!element->autoSize());
            QVERIFY(!element->autoStretch());
            QCOMPARE(element->font().family(), QStringLiteral("Arial"));
            QCOMPARE(element->font().pointSize(), 12);
            QCOMPARE(element->font().bold(), e.kind != ElementKind::DBText);
        }
    }
    QCOMPARE(f.element(QStringLiteral("fielddata3"))->alignment(), TextAlignment::Right);
    QCOMPARE(f.element(QStringLiteral("columnheader3"))->caption(), QStringLiteral("Qty"));
    QCOMPARE(f.element(QStringLiteral("titleheader3"))->caption(), QStringLiteral("Qty"));
    QCOMPARE(f.element(QStringLiteral("columnheader3"))->alignment(), TextAlignment::Center);
}

void tst_Composer::centringOneColumn()
{
    ComposerFixture f;
    f.addColumn(QStringLiteral("Name"), QStringLiteral("Name"), 100);
    f.open();
    f.select(1);
    // The preview composes from x = 0 and then shifts the table. It is 100 + 9 = 109 wide, so the
    // offset is (718 - 109) / 2 = 304 in whole pixels. The cell moves from 6 to 310 and its rule
    // from 109 to 413.
    f.preview();
    QCOMPARE(f.previews, 1);

    Tprintform *p = f.form;
    QCOMPARE(f.element(QStringLiteral("fielddata0"))->left(), 310);
    QCOMPARE(f.element(QStringLiteral("dshape0"))->left(), 413);
    const auto detailRules = unnamedShapes(p->DetailBand1);
    // The size is checked before the list is indexed, since a failure here ends the test. The cast
    // gives both sides of the comparison the type int.
    QCOMPARE(int(detailRules.size()), 2);
    QCOMPARE(boxOf(detailRules[0]), (Box{304, 0, 1, 32})); // the left rule, moved
    QCOMPARE(detailRules[0]->shape(), ShapeKind::VertLine);
    // Covers the table from its left rule to its right one inclusive: 304 to 413 is 110 pixels.
    // The thicker rules below start one pixel further left, at 303, and are 111 wide.
    QCOMPARE(boxOf(detailRules[1]), (Box{304, 30, 110, 2})); // rule 1
    QCOMPARE(detailRules[1]->shape(), ShapeKind::HorzLine);

    const auto titleRules = unnamedShapes(p->TitleBand1);
    QCOMPARE(int(titleRules.size()), 3);
    QCOMPARE(boxOf(titleRules[0]), (Box{304, 8, 1, 32}));
    QCOMPARE(boxOf(titleRules[1]), (Box{303, 36, 111, 3})); // rule 4
    QCOMPARE(boxOf(titleRules[2]), (Box{303, 8, 111, 3}));  // rule 6
    const auto headerRules = unnamedShapes(p->ColumnHeaderBand1);
    QCOMPARE(int(headerRules.size()), 3);
    QCOMPARE(boxOf(headerRules[1]), (Box{303, 28, 111, 3})); // rule 5
    QCOMPARE(boxOf(headerRules[2]), (Box{303, 0, 111, 3}));  // rule 9
    QCOMPARE(titleRules[1]->shape(), ShapeKind::Rectangle);

    // Band heights after a composition with a placed column.
    QCOMPARE(p->PageHeaderBand1->height(), 42);
    QCOMPARE(p->TitleBand1->height(), 40);
    QCOMPARE(p->ColumnHeaderBand1->height(), 32);
    QCOMPARE(p->DetailBand1->height(), 32);
    QCOMPARE(p->PageFooterBand1->height(), 42);

    // The page header: continuation title left, page number right, rule at 37.
    ReportElement *number = f.element(QStringLiteral("qrpageheader"));
    QVERIFY(number->alignToBand());
    QCOMPARE(number->alignment(), TextAlignment::Right);
    // The page number keeps to the right edge of the band and does not move with the centred
    // table, unlike the rule below it, which starts at 304.
    QCOMPARE(number->left() + number->width(), 718);
    QVERIFY(number->printHandler());
    const auto pageHeaderRules = unnamedShapes(p->PageHeaderBand1);
    QCOMPARE(int(pageHeaderRules.size()), 1);
    QCOMPARE(boxOf(pageHeaderRules[0]), (Box{304, 37, 110, 2}));
}

void tst_Composer::footerWithoutTotals()
{
    ComposerFixture f;
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), 100);
    f.open();
    f.select(1);
    f.preview();

    Tprintform *p = f.form;
    // With no sum or average ticked the summary stays empty and the footer has no total cells or
    // column rules, only its closing rule and the page label.
    QCOMPARE(p->SummaryBand1->elementCount(), 0);
    QCOMPARE(p->PageFooterBand1->height(), 42);
    const auto footer = ComposerFixture::elements(p->PageFooterBand1);
    QCOMPARE(int(footer.size()), 2);
    QCOMPARE(footer[0]->kind(), ElementKind::Shape);
    QCOMPARE(footer[0]->shape(), ShapeKind::Rectangle);
    QCOMPARE(boxOf(footer[0]), (Box{304, 5, 112, 2})); // span 109 + 3
    QCOMPARE(footer[1]->name(), QStringLiteral("qrpage"));
    QCOMPARE(footer[1]->top(), 7);
    QCOMPARE(footer[1]->left(), 304);
    // The caption as composed. On printed pages the tests look for another text, for instance
    // "F.b.Page [ 2 ]" on page 1, so the two spellings must be kept apart.
    QCOMPARE(footer[1]->caption(), QStringLiteral("F.B. Page(1)"));
    QVERIFY(footer[1]->autoSize());
    QVERIFY(footer[1]->printHandler());
}

void tst_Composer::deselectedRowsSumStillCounts()
{
    ComposerFixture f;
    f.addColumn(QStringLiteral("Name"), QStringLiteral("Name"), 100);
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), 100);
    f.open();
    f.select(2);
    // Row 0 of the dialog is the row number, so row 2 is the grid column with index 1. Deselecting
    // the row disables its sum box but keeps the tick, and the tick is what counts below.
    f.sumBox(2)->setChecked(true);
    f.select(2, false);
    QVERIFY(f.sumBox(2)->Checked());
    QVERIFY(!f.sumBox(2)->isEnabled());
    f.select(1);
    f.preview();

    Tprintform *p = f.form;
    QVERIFY(!f.element(QStringLiteral("fielddata1")));
    // The tick of the deselected row is enough to make room for totals: the footer grows by one
    // row, 42 + 32 = 74, and its rule and label move down by the same 32, from 5 to 37 and from 7
    // to 39.
    QCOMPARE(p->PageFooterBand1->height(), 74);
    QCOMPARE(p->SummaryBand1->height(), 32);
    // The total cell exists for the column that was chosen, but without an expression, because
    // that column has no total of its own.
    QCOMPARE(f.element(QStringLiteral("columnfooter0"))->expression(), QString());
    QCOMPARE(f.element(QStringLiteral("columnsummary0"))->expression(), QString());
    QCOMPARE(f.element(QStringLiteral("qrpage"))->top(), 39);
    // Footer: left rule, cell, column rule, rules 2 and 7, the footer rule at 37, the page label.
    const auto footerRules = unnamedShapes(p->PageFooterBand1);
    QCOMPARE(int(footerRules.size()), 4);
    QCOMPARE(footerRules[3]->top(), 37);
    QCOMPARE(footerRules[3]->height(), 2);
}

void tst_Composer::titleAndHeaderLines()
{
    ComposerFixture f;
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), 100);
    f.open();
    // The blank middle line is skipped and takes no space, yet the names keep the line numbers:
    // the third line is qrtitle2 and stands at 27, directly after qrtitle0 at 2.
    f.setHeaderLines({QStringLiteral("Sales"), QString(), QStringLiteral("  Year end ")});
    f.options->reporttitle->setText(QStringLiteral("  Fish list "));
    f.select(1);
    f.preview();

    Tprintform *p = f.form;
    // Each line that has text adds 25 pixels to the 40 of a bare title band: two header lines and
    // the title give 40 + 75 = 115. The heading cells and rules move down by the same 75, from 10
    // to 85.
    QCOMPARE(p->TitleBand1->height(), 115);
    struct Expected
    {
        const char *name;
        const char *caption;
        int top;
        bool bold;
        bool underline;
    };
    for (const Expected &e :
         {Expected{"qrtitle0", "Sales", 2, true, false}, Expected{"qrtitle2", "Year end", 27, true, false},
          Expected{"qrtitle", "Fish list", 52, false, true}}) {
        ReportElement *label = f.element(QLatin1String(e.name));
        QVERIFY2(label, e.name);
        QCOMPARE(label->caption(), QLatin1String(e.caption));
        QCOMPARE(label->top(), e.top);
        QCOMPARE(label->font().pointSize(), 14);
        QCOMPARE(label->font().bold(), e.bold);
        QCOMPARE(label->font().underline(), e.underline);
        QCOMPARE(label->alignment(), TextAlignment::Center);
        QVERIFY(label->alignToBand());
        QCOMPARE(label->left(), (718 - label->width()) / 2);
    }
    QVERIFY(!f.element(QStringLiteral("qrtitle1")));
    QCOMPARE(f.element(QStringLiteral("titleheader0"))->top(), 85);
    QCOMPARE(f.element(QStringLiteral("tshape0"))->top(), 85);
    // The continuation line uses the trimmed title, while the report's own title keeps the blanks.
    QCOMPARE(f.element(QStringLiteral("qrpageheader0"))->caption(), QStringLiteral(" Continue - Fish list"));
    // The report keeps the title as typed.
    QCOMPARE(p->QuickRep1->reportTitle(), QStringLiteral("  Fish list "));
}

void tst_Composer::blankTitleAddsNothing()
{
    ComposerFixture f;
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), 100);
    f.open();
    f.setHeaderLines({QStringLiteral(" "), QString()});
    f.options->reporttitle->setText(QStringLiteral("   "));
    f.select(1);
    f.preview();

    // Lines of blanks count as empty, so the band keeps its bare height of 40 and the page
    // header's continuation text is empty as well.
    QCOMPARE(f.form->TitleBand1->height(), 40);
    QVERIFY(!f.element(QStringLiteral("qrtitle")));
    QVERIFY(!f.element(QStringLiteral("qrtitle0")));
    QCOMPARE(f.element(QStringLiteral("qrpageheader0"))->caption(), QString());
}

void tst_Composer::numberingRowInOrder()
{
    ComposerFixture f;
    f.addColumn(QStringLiteral("Name"), QStringLiteral("Name"), 100);
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), 50);
    f.open();
    // The order of selection sets the order of the columns. The row number is chosen second, so
    // its edit field shows 2 and its cell stands between the two grid columns.
    f.select(1);
    f.select(0);
    f.select(2);
    QCOMPARE(f.row<TEdit>(QStringLiteral("edit"), 0)->Text(), QStringLiteral("2"));
    f.preview();

    // Widths 100, 10 (3 records) and 50: the cells follow at 6 pixels' distance, then centring.
    const int off = (718 - (100 + 6 + 10 + 6 + 50 + 9)) / 2;
    // The table is 181 wide, so off is 537 / 2 = 268 and the cells stand at 274, 380 and 396. Each
    // starts 6 pixels after the end of the one before: 6 + 100 + 6 = 112 and 112 + 10 + 6 = 128.
    QCOMPARE(f.element(QStringLiteral("fielddata0"))->left(), off + 6);
    QCOMPARE(f.element(QStringLiteral("fielddata_1"))->left(), off + 112);
    QCOMPARE(f.element(QStringLiteral("fielddata1"))->left(), off + 128);

    // Only the numbering row: one column, the row number.
    f.select(1, false);
    f.select(2, false);
    f.preview();
    QVERIFY(f.element(QStringLiteral("fielddata_1")));
    QVERIFY(!f.element(QStringLiteral("fielddata0")));
    QVERIFY(!f.element(QStringLiteral("fielddata1")));
}

void tst_Composer::twoPreviewsGiveOneLayout()
{
    ComposerFixture f;
    f.addColumn(QStringLiteral("Name"), QStringLiteral("Name"), 120);
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), 60);
    f.addColumn(QStringLiteral("Weight"), QStringLiteral("Weight"), 60);
    f.open();
    f.setHeaderLines({QStringLiteral("Head")});
    f.options->reporttitle->setText(QStringLiteral("Fish"));
    // Item 0 chooses every row, the row number included, so no select() call is needed.
    f.options->RadioGroup1->setItemIndex(0);
    f.avgBox(3)->setChecked(true);
    f.sumBox(2)->setChecked(true);

    // Each preview has to rebuild the bands from their bare state. One header line and a title
    // give 40 + 50 = 90; if the second run built on the first, the height would grow and elements
    // would appear twice.
    f.preview();
    const QJsonObject first = f.layout();
    QCOMPARE(f.form->TitleBand1->height(), 90);
    f.preview();
    QCOMPARE(f.form->TitleBand1->height(), 90);
    // Comparing the serialized layouts covers every element the fixture records, not just those
    // named in this test.
    QCOMPARE(QJsonDocument(f.layout()).toJson(), QJsonDocument(first).toJson());
    QCOMPARE(f.previews, 2);
    QCOMPARE(f.element(QStringLiteral("columnfooter2"))->expression(), QStringLiteral("average(Weight)"));
    QCOMPARE(f.element(QStringLiteral("columnsummary1"))->expression(), QStringLiteral("sum(Qty)"));
}

void tst_Composer::namesStayUnique_data()
{
    // The first name expected is that of the numbering row, which comes first when all rows are
    // chosen.
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("names");
    // The numbering row and a column titled "No." both make a row-number column.
    QTest::newRow("column titled No.") << QStringList{u"No."_qs, u"Qty"_qs}
                                       << QStringList{u"fielddata_1"_qs, u"fielddata_1_2"_qs, u"fielddata1"_qs};
    // Titles that the chooser could not make distinct: every row reaches the column it was built for.
    QTest::newRow("repeated titles") << QStringList{u"A."_qs, u"A"_qs, u"A"_qs}
                                     << QStringList{u"fielddata_1"_qs, u"fielddata0"_qs, u"fielddata1"_qs,
                                                    u"fielddata2"_qs};
}

void tst_Composer::namesStayUnique()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, names);

    ComposerFixture f;
    const char *fields[] = {"Name", "Qty", "Weight"};
    // The fields differ even where the titles repeat, and names are built from column indexes. A
    // clash arises only when two columns are both taken as the row number, and then the second
    // gets an extra _2.
    for (int i = 0; i < titles.size(); ++i)
        f.addColumn(QString::fromLatin1(fields[i]), titles.at(i), 60);
    f.open();
    f.options->RadioGroup1->setItemIndex(0);
    f.preview();

    QStringList detail;
    for (const ReportElement *e : ComposerFixture::elements(f.form->DetailBand1))
        if (e->kind() != ElementKind::Shape)
            detail << e->name();
    QCOMPARE(detail, names);
    // Every name appears once in the whole report.
    QStringList all;
    for (Band *band : f.form->QuickRep1->bands())
        for (const ReportElement *e : ComposerFixture::elements(band))
            if (!e->name().isEmpty())
                all << e->name();
    // A set drops duplicates, so equal sizes mean that no name occurs twice in any band.
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), all.size());
}

void tst_Composer::hintOnEmptySelection()
{
    ComposerFixture f;
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), 60);
    Tprintoptions *o = f.open();
    const QString hint = QStringLiteral("You must choose one field at least to print!!");

    // Created before the press it observes. It collects until clear() is called, which is why each
    // step empties it before the next press.
    BoxRecorder boxes;
    o->Print->Click();
    // The hint is put on the Preview button even when Print was pressed, and Print's own tooltip
    // stays empty.
    QCOMPARE(o->Preview->toolTip(), hint);
    QCOMPARE(o->Print->toolTip(), QString());
    QCOMPARE(f.form->DetailBand1->elementCount(), 0);
    QCOMPARE(f.previews, 0);
    // The hint shows only under the pointer: the press is answered in a box too.
    QCOMPARE(boxes.messages, QStringList{hint});
    QCOMPARE(boxes.errors, QStringList());
    boxes.clear();
    o->Preview->Click();
    QCOMPARE(boxes.messages, QStringList{hint});
    QCOMPARE(f.previews, 0);
    boxes.clear();

    f.select(1);
    o->Preview->Click();
    // A press with a valid choice removes the hint again, so it does not outlive the situation it
    // describes.
    QCOMPARE(o->Preview->toolTip(), QString());
    QCOMPARE(f.previews, 1);
    QVERIFY(f.element(QStringLiteral("fielddata0")));
    QVERIFY(boxes.all.isEmpty());
}

void tst_Composer::pageTextsOfThreePages()
{
    // About 29 records fit on the first page and 28 on the next: 70 records give three pages.
    ComposerFixture f(70);
    f.addColumn(QStringLiteral("Name"), QStringLiteral("Name"), 120);
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), 60);
    f.open();
    f.options->reporttitle->setText(QStringLiteral("Fish list"));
    f.select(0);
    f.select(1);
    f.select(2);
    f.sumBox(2)->setChecked(true);
    // Must be set before the preview, since the pages are examined after it has finished.
    f.keepPages = true;
    f.preview();
    QCOMPARE(int(f.pages.size()), 3);

    // The record numbers on each page tell which records it holds.
    const int numberLeft = f.element(QStringLiteral("fielddata_1"))->left()
                           + f.form->QuickRep1->page().printableRect().left();
    // The footer and summary cells of a column share its left edge, so this one x finds the
    // quantities, the running sums and the grand sum.
    const int qtyLeft = f.element(QStringLiteral("fielddata1"))->left()
                        + f.form->QuickRep1->page().printableRect().left();
    const NumberMask sum(QStringLiteral(",#0"));
    int lastRecord = 0;
    for (int n = 1; n <= 3; ++n) {
        const Page &page = f.pages[size_t(n - 1)];
        const QStringList texts = page.textStrings();
        // Starts from the last record of the page before. The column also holds the heading "No.",
        // which toInt() rejects, so only real record numbers raise it.
        int last = lastRecord;
        for (const QString &t : textsAt(page, numberLeft)) {
            bool ok = false;
            const int record = t.toInt(&ok);
            if (ok)
                last = std::max(last, record);
        }
        QVERIFY2(last > lastRecord, qPrintable(QStringLiteral("page %1 holds no record").arg(n)));
        lastRecord = last;
        // The fixture's quantities run 1, 2, 3 and so on, so the sum up to record n is n(n + 1) /
        // 2. If page 1 ended with record 29, its footer would have to show 435.
        const QString runningSum = sum.format(double(last) * (last + 1) / 2);

        // The footer announces the following page, so page 1 says 2 and the last page says
        // nothing. The header number works the other way and is missing on page 1.
        QCOMPARE(texts.contains(QStringLiteral("F.b.Page [ %1 ]").arg(n + 1)), n < 3);
        QCOMPARE(texts.contains(QStringLiteral("[ %1 ]").arg(n)), n > 1);
        QCOMPARE(texts.contains(QStringLiteral(" Continue - Fish list")), n > 1);
        // contains() compares whole strings, so the continuation line, which merely ends with the
        // title, does not count as the title.
        QCOMPARE(texts.contains(QStringLiteral("Fish list")), n == 1);
        // The running sum closes every page but the last, which ends with the grand sum.
        QVERIFY2(textsAt(page, qtyLeft).contains(runningSum),
                 qPrintable(QStringLiteral("page %1: %2 not among %3")
                                .arg(n)
                                .arg(runningSum, textsAt(page, qtyLeft).join(QLatin1Char('|')))));
    }
    QCOMPARE(lastRecord, 70);

    // Drawn, page 1 leaves the margins white: the title's underline stands under the title.
    QImage image(f.pages[0].size(), QImage::Format_RGB32);
    {
        // The inner scope ends the painter before pixels are read. The image starts uninitialised,
        // so the white expected in the margin has to come from this paint call.
        QPainter painter(&image);
        PagePainter::paint(painter, f.pages[0], 1.0, QPointF(0, 0), PagePainter::PaintBackground);
    }
    const QRect printable = f.form->QuickRep1->page().printableRect();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < printable.left() - 1; ++x)
            QVERIFY2(qGray(image.pixel(x, y)) > 200, qPrintable(QStringLiteral("ink at %1, %2").arg(x).arg(y)));

    // The rules stand where they were composed, in every band.
    const int x0 = f.form->QuickRep1->page().printableRect().left();
    QSet<int> ruleXs;
    for (const ReportElement *e : ComposerFixture::elements(f.form->DetailBand1))
        if (e->kind() == ElementKind::Shape && e->shape() == ShapeKind::VertLine)
            ruleXs.insert(x0 + e->left());
    // The left rule plus one rule after each of the three columns.
    QCOMPARE(ruleXs.size(), 4);
    for (const Page &page : f.pages) {
        int verticals = 0;
        for (const PageShape &shape : page.shapes()) {
            if (shape.kind == PageShape::Line && shape.line.x1() == shape.line.x2()) {
                QVERIFY2(ruleXs.contains(shape.line.x1()),
                         qPrintable(
                             QStringLiteral("a vertical rule at %1, %2").arg(shape.line.x1()).arg(shape.line.y1())));
                ++verticals;
            }
        }
        QVERIFY(verticals >= 4 * 10); // four rules a row, at least ten rows a page
        // Every rule lies within the table's span, closing rules included.
        const int spanLeft = *std::min_element(ruleXs.begin(), ruleXs.end()) - 1;
        const int spanRight = *std::max_element(ruleXs.begin(), ruleXs.end()) + 3;
        for (const PageShape &shape : page.shapes())
            QVERIFY2(shape.rect.left() >= spanLeft && shape.rect.right() <= spanRight,
                     qPrintable(QStringLiteral("a shape at %1,%2 %3x%4 outside %5..%6")
                                    .arg(shape.rect.left())
                                    .arg(shape.rect.top())
                                    .arg(shape.rect.width())
                                    .arg(shape.rect.height())
                                    .arg(spanLeft)
                                    .arg(spanRight)));
    }
    // The grand sum of all 70 records: 70 * 71 / 2 = 2485, printed with the separator.
    QVERIFY(textsAt(f.pages[2], qtyLeft).contains(QStringLiteral("2,485")));
}

void tst_Composer::leftOutColumnsAreTold()
{
    // 300, 500 and 100 on a band of 718: the middle one does not fit.
    ComposerFixture f;
    f.addColumn(QStringLiteral("Name"), QStringLiteral("A"), 300);
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("B"), 500);
    f.addColumn(QStringLiteral("Weight"), QStringLiteral("C"), 100);
    Tprintoptions *o = f.open();
    // Kept to check later that the rows box gets back its full height once the notice has gone.
    const int rowsHeight = o->ScrollBox1->Height();
    // QTRY_VERIFY repeats the check while events are processed, so a notice that is shown or
    // hidden only after the call has returned is still caught.
    QTRY_VERIFY(o->fitnotice->isHidden());

    // Told while choosing, before any composition: no click asks for it.
    f.select(1);
    f.select(2);
    f.select(3);
    // B would need 306 + 500 = 806 pixels. C is judged from 306 again, the same way the
    // composition places it, so the forecast and the result name the same columns.
    QCOMPARE(o->columnsThatWouldBeLeftOut(), QStringList{QStringLiteral("B")});
    QTRY_VERIFY(o->fitnotice->isVisible());
    QCOMPARE(o->fitnotice->text(), Tprintoptions::leftOutNotice({QStringLiteral("B")}));
    QVERIFY(o->fitnotice->text().contains(QStringLiteral("\"B\"")));
    // The rows box makes room: no row hides under the notice.
    QVERIFY(o->ScrollBox1->Top() + o->ScrollBox1->Height() <= o->fitnotice->y());

    // The composition says the same, and places the others as before.
    f.preview();
    QCOMPARE(o->leftOutColumns(), QStringList{QStringLiteral("B")});
    QCOMPARE(f.previews, 1);
    QVERIFY(f.element(QStringLiteral("fielddata0")));
    QVERIFY(!f.element(QStringLiteral("fielddata1")));
    QCOMPARE(f.element(QStringLiteral("fielddata2"))->left() - f.element(QStringLiteral("fielddata0"))->left(), 306);

    // Landscape has room for all three: the notice goes, the rows box is whole again.
    whenModalOf<Tsetup>([](Tsetup *s) {
        s->po1->setChecked(true);
        s->Ok->click();
    });
    // The handler above has to be in place first: it switches the orientation and confirms the
    // dialog that this call opens.
    o->pagesetupClick(o->pagesetup);
    QTRY_VERIFY(o->fitnotice->isHidden());
    QCOMPARE(o->ScrollBox1->Height(), rowsHeight);
    f.preview();
    QCOMPARE(o->leftOutColumns(), QStringList());
    QVERIFY(f.element(QStringLiteral("fielddata1")));

    // The row number is told by its title too; deselecting a column that does not fit ends the notice.
    f.form->QuickRep1->page().setOrientation(Orientation::Portrait);
    f.form->QuickRep1->page().setLeftMargin(85);
    f.form->QuickRep1->page().setRightMargin(85); // 40 mm: 151 pixels
    f.select(0);
    // On 151 pixels neither 300 nor 500 fits, while C with 100 and the row number with 10 still
    // do. Two titles need the parentheses because of the comma.
    QCOMPARE(o->columnsThatWouldBeLeftOut(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    f.preview();
    QCOMPARE(o->leftOutColumns(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(o->fitnotice->text(), Tprintoptions::leftOutNotice({QStringLiteral("A"), QStringLiteral("B")}));
    f.select(1, false);
    f.select(2, false);
    QTRY_VERIFY(o->fitnotice->isHidden());
}

void tst_Composer::leftOutNotice_data()
{
    QTest::addColumn<QStringList>("titles");
    // Zero means no limit, as the row with three titles shows: all of them are named.
    QTest::addColumn<int>("maxNamed");
    QTest::addColumn<QString>("notice");
    QTest::newRow("none") << QStringList() << 0 << QString();
    QTest::newRow("one") << QStringList{u"Notes"_qs} << 0
                         << u"The column \"Notes\" does not fit the width of the page and is left out. "
                            "Choose landscape or narrower margins to print it."_qs;
    QTest::newRow("three") << QStringList{u"Notes"_qs, u"Graphic"_qs, u"No."_qs} << 0
                           << u"The columns \"Notes\", \"Graphic\" and \"No.\" do not fit the width of the "
                              "page and are left out. Choose landscape or narrower margins to print them."_qs;
    // With a limit of 2 the first two titles are named and the rest is only counted: 4 - 2 gives
    // "2 more".
    QTest::newRow("more than named") << QStringList{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs} << 2
                                     << u"The columns \"A\", \"B\" and 2 more do not fit the width of the "
                                        "page and are left out. Choose landscape or narrower margins to print them."_qs;
    // A title can contain what looks like a placeholder. It must come out unchanged, so it must
    // not be exposed to a later arg() call that would replace the %1 in it.
    QTest::newRow("a title with %1") << QStringList{u"Rate %1"_qs} << 0
                                     << u"The column \"Rate %1\" does not fit the width of the page and is left "
                                        "out. Choose landscape or narrower margins to print it."_qs;
}

void tst_Composer::leftOutNotice()
{
    QFETCH(QStringList, titles);
    QFETCH(int, maxNamed);
    QFETCH(QString, notice);
    QCOMPARE(Tprintoptions::leftOutNotice(titles, maxNamed), notice);
}

void tst_Composer::noRoomOnThePage_data()
{
    QTest::addColumn<QList<double>>("margins"); // left, right, top, bottom
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("message");
    QTest::newRow("margins wider than the page")
        << QList<double>{999, 10, 10, 10} << true << 100
        << u"The margins leave no printable width: the page is 210 mm wide and the left and right margins take "
           "1009 mm. Choose narrower margins."_qs;
    // The page is 297 mm long and 150 + 147 use it up exactly, so a remainder of zero already
    // counts as no printable height.
    QTest::newRow("margins as long as the page")
        << QList<double>{10, 10, 150, 147} << true << 100
        << u"The margins leave no printable height: the page is 297 mm long and the top and bottom margins take "
           "297 mm. Choose narrower margins."_qs;
    // Landscape makes the page 210 mm high, and 210 - 198 leaves 12. The 47.6 mm needed equal 180
    // pixels: page header 42, column header 32, one row 32 and a footer with totals 74.
    QTest::newRow("no room for a row")
        << QList<double>{10, 10, 99, 99} << false << 100
        << u"The margins leave too little printable height: the page has 12 mm between the top and bottom "
           "margins, and one row of the report with its headings and footer needs 47.6 mm. Choose narrower "
           "margins."_qs;
    // The margins leave the usual 190 mm, or 718 pixels, so only the column's 800 pixels are at
    // fault here.
    QTest::newRow("no chosen column fits")
        << QList<double>{10, 10, 10, 10} << true << 800
        << u"None of the chosen columns fits the width of the page (190 mm between the margins). Choose "
           "landscape or narrower margins."_qs;
}

void tst_Composer::noRoomOnThePage()
{
    QFETCH(QList<double>, margins);
    QFETCH(bool, portrait);
    QFETCH(int, width);
    QFETCH(QString, message);

    ComposerFixture f;
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), width);
    Tprintoptions *o = f.open();
    ReportPage &page = f.form->QuickRep1->page();
    page.setOrientation(portrait ? Orientation::Portrait : Orientation::Landscape);
    page.setLeftMargin(margins[0]);
    page.setRightMargin(margins[1]);
    page.setTopMargin(margins[2]);
    page.setBottomMargin(margins[3]);
    f.select(1);
    // The tick matters for the row height case: it brings the footer from 42 to 74 pixels and so
    // enters the 47.6 mm of that message.
    f.sumBox(1)->setChecked(true);

    // Said in an error box; no report is started, the dialog goes on.
    BoxRecorder boxes;
    o->Preview->click();
    QCOMPARE(boxes.errors, QStringList{message});
    QCOMPARE(f.previews, 0);
    // A refused preview must not leave the report in a started state, otherwise the second press
    // below would not begin afresh.
    QCOMPARE(f.form->QuickRep1->printerStatus(), PrinterStatus::None);

    // With the margins the dialog allows, the same choice previews.
    page.setOrientation(Orientation::Portrait);
    for (auto set : {&ReportPage::setLeftMargin, &ReportPage::setRightMargin, &ReportPage::setTopMargin,
                     &ReportPage::setBottomMargin})
        (page.*set)(10);
    // Only the 800 pixel case needs this, because good margins alone do not make that column fit.
    // The width is changed in the grid while the dialog is open, and the next press has to take it
    // up.
    if (width > 700)
        f.grid->columns()->items(0)->setWidth(100);
    boxes.clear();
    o->Preview->click();
    QVERIFY(boxes.all.isEmpty());
    QCOMPARE(f.previews, 1);
}

void tst_Composer::printWithoutAPrinter()
{
    ComposerFixture f;
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), 60);
    Tprintoptions *o = f.open();
    f.select(1);

    BoxRecorder boxes;
    o->Print->click();
    // initTestCase() points the print system at a socket nobody serves, so the message is the same
    // on a machine that has printers.
    QCOMPARE(boxes.errors, QStringList{QStringLiteral("No printer is installed.")});
    QCOMPARE(f.form->QuickRep1->printerStatus(), PrinterStatus::None);
    // After the failure the dialog must stay usable, with both buttons ready for another try.
    QVERIFY(o->Print->isEnabled());
    QVERIFY(o->Preview->isEnabled());
}

void tst_Composer::buttonPressedNotCaptionDecides_data()
{
    QTest::addColumn<bool>("pressPreview");
    QTest::addColumn<QString>("caption");

    QTest::newRow("Preview renamed") << true << QStringLiteral("Vorschau");
    QTest::newRow("Print captioned Preview") << false << QStringLiteral("Preview");
}

void tst_Composer::buttonPressedNotCaptionDecides()
{
    QFETCH(bool, pressPreview);
    QFETCH(QString, caption);

    ComposerFixture f;
    f.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), 60);
    Tprintoptions *o = f.open();
    f.select(1);
    // The caption is changed on the pressed button only. Code that told the two apart by their
    // text would print for "Vorschau" and preview for a Print button labelled "Preview".
    SpeedButton *pressed = pressPreview ? o->Preview : o->Print;
    pressed->setCaption(caption);

    // Without a printer, a print ends in its message and a preview opens.
    BoxRecorder boxes;
    pressed->click();
    // The two outcomes exclude each other: a preview is counted and raises no error, a print
    // raises the error and is not counted.
    QCOMPARE(f.previews, pressPreview ? 1 : 0);
    QCOMPARE(boxes.errors, pressPreview ? QStringList() : QStringList{QStringLiteral("No printer is installed.")});
}

// The moc include after this line is needed because a class with Q_OBJECT is defined in a source
// file: it brings in the generated meta-object code, without which the program would not link.
TABULON_TEST_MAIN(tst_Composer)
#include "tst_composer.moc"
