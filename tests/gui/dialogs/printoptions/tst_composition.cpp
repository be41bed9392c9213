// The composer on a plain composition value, against the options dialog: the
// same choices composed by hand on a report set up by the six-band function
// give the dialog's layout, element for element.

#include "composer.h"
#include "composerfixture.h"
#include "memo.h"
#include "reportbands.h"
#include "tabulontest.h"
#include <tabulon/report.h>

#include <QJsonDocument>

using namespace Tabulon;

using namespace Qt::StringLiterals;

// Each data row is printed twice, once through the options dialog and once through a Composition
// filled by hand, and the two layouts are compared as JSON text. Both ways read the same fixture
// grid and table.
class tst_Composition : public QObject
{
    Q_OBJECT
private slots:
    void handMadeCompositionGivesTheDialogsLayout_data();
    void handMadeCompositionGivesTheDialogsLayout();
};

void tst_Composition::handMadeCompositionGivesTheDialogsLayout_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<bool>("numberFirst");
    QTest::addColumn<int>("total");

    // The padded title and the blank header line go unchanged into both ways, so the comparison
    // also covers how blanks are treated.
    QTest::newRow("title, header, sum") << u"  Fish list "_s << QStringList{u"Sales"_s, u""_s, u" Year end"_s} << true
                                        << int(TotalKind::Sum);
    QTest::newRow("no title, average, number last") << QString() << QStringList{} << false << int(TotalKind::Average);
    QTest::newRow("no totals") << u"Plain"_s << QStringList{u"  "_s} << true << int(TotalKind::None);
}

void tst_Composition::handMadeCompositionGivesTheDialogsLayout()
{
    QFETCH(QString, title);
    QFETCH(QStringList, header);
    QFETCH(bool, numberFirst);
    QFETCH(int, total);

    ComposerFixture f(12);
    f.addColumn(u"Name"_s, QString(), 120);
    f.addColumn(u"Qty"_s, u"Quantity"_s, 70);
    f.addColumn(u"Weight"_s, QString(), 90);
    f.addColumn(u"Notes"_s, QString(), 600); // does not fit after the others
    Tprintoptions *o = f.open();
    f.setHeaderLines(header);
    o->decimals = 2;
    o->useseparator = false;
    o->reporttitle->setText(title);

    // Rows: 0 the number, 1 Name, 2 Quantity, 3 Weight, 4 Notes.
    const QList<int> order = numberFirst ? QList<int>{0, 3, 1, 4, 2} : QList<int>{3, 1, 4, 2, 0};
    // The order of these calls is the column order: with the number first it gives number, Weight,
    // Name, Notes, Quantity.
    for (int k : order)
        f.select(k);
    // Boxes are counted by dialog row, with the number as row 0, so 2 is Quantity although its
    // grid index is 1.
    if (total == int(TotalKind::Sum))
        f.sumBox(2)->setChecked(true);
    if (total == int(TotalKind::Average))
        f.avgBox(3)->setChecked(true);
    f.preview();
    const QByteArray dialogLayout = QJsonDocument(f.layout()).toJson();

    // Builds the entry for a grid index, which is one less than the dialog row. Any alignment
    // other than Right becomes Left.
    const auto column = [&f](int index) {
        const Column *c = f.grid->columns()->items(index);
        CompositionColumn cc;
        cc.gridIndex = index;
        cc.fieldName = c->fieldName();
        cc.title = c->title();
        cc.width = c->width();
        cc.alignment = c->alignment() == Alignment::Right ? TextAlignment::Right : TextAlignment::Left;
        cc.fieldType = f.table->fieldByName(cc.fieldName)->dataType();
        return cc;
    };
    CompositionColumn number;
    number.title = u"No."_s;
    number.width = 20; // two digits of 12 records
    QList<CompositionColumn> byRow{number, column(0), column(1), column(2), column(3)};
    // Totals have to be set before the loop below, which appends copies of these entries.
    if (total == int(TotalKind::Sum))
        byRow[2].total = TotalKind::Sum;
    if (total == int(TotalKind::Average))
        byRow[3].total = TotalKind::Average;

    Composition c;
    for (int k : order)
        c.columns.append(byRow.at(k));
    c.decimals = 2;
    c.useseparator = false;
    c.title = title;
    c.headerLines = header;
    // Asked only after the columns are appended, since the totals sit in them.
    c.totalRows = c.anyTotal();
    c.page = f.form->QuickRep1->page();

    Report report;
    report.setObjectName(u"QuickRep1"_s);
    const ReportBands bands = setUpReportBands(report);
    ComposerState state;
    composeReport(c, bands, f.table.get(), state);
    // Notes is chosen before Quantity in both orders, so this also shows that a column too wide
    // for the page does not drop the ones after it.
    QCOMPARE(state.leftOut, QStringList{u"Notes"_s});
    QCOMPARE(state.leftOut, o->leftOutColumns());
    QCOMPARE(QJsonDocument(reportLayoutJson(report)).toJson(), dialogLayout);
}

TABULON_TEST_MAIN(tst_Composition)
#include "tst_composition.moc"
