// The Print Options dialog's fixed part and the build of its column chooser.

#include "chooserfixture.h"
#include "tabulontest.h"

#include <QFontMetrics>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

using namespace Tabulon;

namespace {

// The members are filled by position, here in boundsOf and in literals such as Box{5, 38, 120,
// 35}, so their order must stay left, top, width, height.
struct Box
{
    int left, top, width, height;
    friend bool operator==(const Box &, const Box &) = default;
};

Box boundsOf(const TControl *c)
{
    return {c->Left(), c->Top(), c->Width(), c->Height()};
}

// QCOMPARE finds this overload through the namespace of Box and prints both sides with it when
// they differ, for example "(5, 38, 120 x 35)". Qt Test frees the text with delete[], which is why
// it comes from qstrdup.
char *toString(const Box &b)
{
    return qstrdup(QStringLiteral("(%1, %2, %3 x %4)").arg(b.left).arg(b.top).arg(b.width).arg(b.height).toUtf8());
}

// The next widget that the Tab key reaches.
QWidget *nextTabStop(QWidget *w)
{
    // The focus chain is a ring, so the walk ends when it comes back to the start; the result is
    // then null. Widgets that refuse Tab or are disabled are passed over.
    for (QWidget *next = w->nextInFocusChain(); next != w; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled())
            return next;
    return nullptr;
}

QString repeated(QChar ch, int n)
{
    return QString(n, ch);
}

} // namespace

Q_DECLARE_METATYPE(Box)

class tst_Chooser : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in this order. A slot whose name ends in _data is not a test
    // itself: it supplies the rows for the slot of the same name without the ending, which runs
    // once for each row.
    void fixedPart();
    void fixedPositions_data();
    void fixedPositions();
    void workedExample();
    void rowWidth_data();
    void rowWidth();
    void captionsAreShownWhole_data();
    void captionsAreShownWhole();
    void allColumnsInvisible();
    void suffixesAndChildOrder();
    void moreThan999VisibleColumns();
    void titleDeduplication_data();
    void titleDeduplication();
    void numericTest_data();
    void numericTest();
    void stateAfterBuild();
    void emptyCollectionFails();
    void unknownFieldStopsTheBuild();
    void exitClosesTheDialog();
};

// Covers the parts that do not depend on the columns. One column is added all the same, because
// the build reports an error on an empty collection, as emptyCollectionFails shows.
void tst_Chooser::fixedPart()
{
    ChooserFixture fx;
    fx.addColumn(QStringLiteral("Name"));
    Tprintoptions *d = fx.open();

    QCOMPARE(d->windowTitle(), QStringLiteral("Print Options"));
    QCOMPARE(d->size(), QSize(593, 438));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QVERIFY(!(d->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(d->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(d->windowFlags() & Qt::WindowSystemMenuHint);
    // QFont::family gives the family that was asked for, so this holds on a machine that lacks the
    // font.
    QCOMPARE(d->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(d->font().pixelSize(), 11);
    QCOMPARE(d->layoutDirection(), Qt::RightToLeft);
    // Child widgets inherit the layout direction, so these two are left-to-right only if it is set
    // somewhere below the dialog.
    QCOMPARE(d->GroupBox1->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(d->ScrollBox1->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(d->palette().color(QPalette::Window), d->palette().color(QPalette::Button));

    // The group box fills the whole 593 x 438 window, so positions inside it are also positions in
    // the dialog.
    QCOMPARE(d->GroupBox1->geometry(), QRect(0, 0, 593, 438));
    QCOMPARE(d->GroupBox1->title(), QString());
    QCOMPARE(d->GroupBox1->palette().color(QPalette::Window), QColor(160, 157, 189));
    // A scroll area paints its background on the viewport, so the colour is read there and not
    // from the box itself.
    QCOMPARE(d->ScrollBox2->viewport()->palette().color(QPalette::Window), QColor(203, 201, 218));
    QCOMPARE(d->ScrollBox1->viewport()->palette().color(QPalette::Window), QColor(222, 221, 232));
    QCOMPARE(d->ScrollBox2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(d->ScrollBox1->verticalScrollBar()->hasTracking());

    QCOMPARE(d->Label1->Caption(), QStringLiteral("Report Title"));
    QCOMPARE(d->Label1->font().family(), QStringLiteral("Times New Roman"));
    QCOMPARE(d->Label1->font().pixelSize(), 16);
    QVERIFY(d->Label1->font().bold());
    QCOMPARE(d->reporttitle->Text(), QString());
    QVERIFY(!d->reporttitle->font().bold());
    QCOMPARE(d->reporttitle->font().pixelSize(), 16);
    QCOMPARE(d->ScrollBox1->font().pixelSize(), 16);
    QVERIFY(d->ScrollBox1->font().bold());

    QCOMPARE(d->RadioGroup1->Items(), QStringList({QStringLiteral("Select All"), QStringLiteral("UnSelect All")}));
    QCOMPARE(d->RadioGroup1->Columns(), 2);
    // Index 1 is "UnSelect All", which agrees with the unchecked boxes that stateAfterBuild finds.
    QCOMPARE(d->RadioGroup1->ItemIndex(), 1);
    QVERIFY(d->RadioGroup1->button(1)->isChecked());
    QCOMPARE(d->RadioGroup1->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(d->RadioGroup1->font().bold());

    // The four buttons share one look; their captions differ and are compared after the loop.
    for (SpeedButton *b : {d->pagesetup, d->Print, d->Preview, d->Exit}) {
        QVERIFY(b->flat());
        QCOMPARE(b->font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(b->font().pixelSize(), 19);
        QVERIFY(!b->font().bold());
        QCOMPARE(b->palette().color(QPalette::ButtonText), QColor(Qt::black));
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        const QIcon icon = b->icon();
        QVERIFY(!icon.isNull());
        // Two states of the picture: the disabled one is not the normal one.
        const QImage normal = icon.pixmap(b->iconSize(), QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(b->iconSize(), QIcon::Disabled).toImage();
        QVERIFY(!normal.isNull());
        QVERIFY(normal != disabled);
        QVERIFY(b->isEnabled());
    }
    QCOMPARE(d->pagesetup->caption(), QStringLiteral("Page SetUp"));
    QCOMPARE(d->Print->caption(), QStringLiteral("Print"));
    QCOMPARE(d->Preview->caption(), QStringLiteral("Preview"));
    QCOMPARE(d->Exit->caption(), QStringLiteral("Exit"));

    QCOMPARE(d->Timer1->interval(), 100);
    QVERIFY(d->Timer1->isActive());

    // Tab order: the radio group, the title, the heading box, the rows box.
    QWidget *radio = d->RadioGroup1->button(1);
    // The walk starts at the checked button, which is the last of the two, so the next stop lies
    // outside the group.
    QCOMPARE(nextTabStop(radio), static_cast<QWidget *>(d->reporttitle));
    QCOMPARE(nextTabStop(d->reporttitle), static_cast<QWidget *>(d->ScrollBox2));
    QCOMPARE(nextTabStop(d->ScrollBox2), static_cast<QWidget *>(d->ScrollBox1));
}

void tst_Chooser::fixedPositions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("Label1") << QStringLiteral("Label1") << QRect(9, 22, 82, 19);
    QTest::newRow("reporttitle") << QStringLiteral("reporttitle") << QRect(95, 19, 491, 27);
    QTest::newRow("RadioGroup1") << QStringLiteral("RadioGroup1") << QRect(79, 49, 330, 44);
    QTest::newRow("pagesetup") << QStringLiteral("pagesetup") << QRect(431, 58, 146, 33);
    QTest::newRow("ScrollBox2") << QStringLiteral("ScrollBox2") << QRect(4, 97, 584, 37);
    // The width of 584 matters beyond this test: the rowWidth cases lie on either side of it, with
    // L + 110 at 580 and at 590.
    QTest::newRow("ScrollBox1") << QStringLiteral("ScrollBox1") << QRect(4, 135, 584, 258);
    QTest::newRow("Print") << QStringLiteral("Print") << QRect(45, 399, 129, 33);
    QTest::newRow("Preview") << QStringLiteral("Preview") << QRect(223, 399, 129, 33);
    QTest::newRow("Exit") << QStringLiteral("Exit") << QRect(413, 399, 129, 33);
}

void tst_Chooser::fixedPositions()
{
    QFETCH(QString, name);
    QFETCH(QRect, bounds);
    // No fixture and no show here: these bounds must already hold after construction, before any
    // column is read.
    Tprintoptions d;
    // Searching the direct children only also checks the parent, since the bounds are relative to
    // GroupBox1.
    auto *w = d.GroupBox1->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(w);
    QCOMPARE(w->geometry(), bounds);
}

// Follows one layout through in numbers. The longest title has 12 characters, so the label width L
// is 10 * 12 = 120, and the rest of a row hangs on it: select box at L + 30 = 150, order edit at L
// + 69 = 189, sum box at L + 124 = 244, average box at L + 172 = 292.
void tst_Chooser::workedExample()
{
    ChooserFixture fx;
    // Longest title 12 characters, on an invisible column; 8 visible columns.
    fx.addColumn(QStringLiteral("Name"), QStringLiteral("Fish"));
    // This column sets the label width yet gets no row, which is why there is a shape8 but no
    // shape9.
    fx.addColumn(QStringLiteral("Name"), QStringLiteral("Twelve chars"), false);
    for (int i = 2; i <= 8; ++i)
        fx.addColumn(QStringLiteral("Qty"), QStringLiteral("Col %1").arg(i));
    Tprintoptions *d = fx.open();

    // Rows are 33 pixels apart. In row k the label's top is 33k + 5, the check boxes' 33k + 8 and
    // the edit's 33k + 9, so row 1 gives 38, 41 and 42. The parentheses around Box{...} are needed
    // because the macro would split its arguments at the commas.
    QCOMPARE(boundsOf(fx.rowLabel(1)), (Box{5, 38, 120, 35}));
    QCOMPARE(boundsOf(fx.selectBox(1)), (Box{150, 41, 23, 23}));
    QCOMPARE(fx.orderEdit(1)->Left(), 189);
    QCOMPARE(fx.orderEdit(1)->Top(), 42);
    // The edit's height is given no number; further down it is only compared between two rows.
    QCOMPARE(fx.orderEdit(1)->Width(), 35);
    QCOMPARE(boundsOf(fx.sumBox(1)), (Box{244, 41, 23, 23}));
    QCOMPARE(boundsOf(fx.avgBox(1)), (Box{292, 41, 23, 23}));
    QCOMPARE(boundsOf(fx.rowControl(QStringLiteral("shape1"))), (Box{0, 68, 559, 1}));
    // A separator's top is 33k + 35, so row 8 has 264 + 35 = 299. The vertical rules below take
    // the same number as their height.
    QCOMPARE(boundsOf(fx.rowControl(QStringLiteral("shape8"))), (Box{0, 299, 559, 1}));
    QVERIFY(!fx.rowControl(QStringLiteral("shape9")));

    // The numbering row.
    QCOMPARE(boundsOf(fx.rowLabel(0)), (Box{5, 5, 120, 35}));
    QCOMPARE(fx.rowLabel(0)->Caption(), QStringLiteral("No."));
    QCOMPARE(boundsOf(fx.selectBox(0)), (Box{150, 8, 23, 23}));
    QCOMPARE(boundsOf(fx.rowControl(QStringLiteral("shape000"))), (Box{0, 35, 559, 1}));
    QVERIFY(!fx.sumBox(0));
    QVERIFY(!fx.avgBox(0));

    // Rules: in the rows box down to B = 299, in the heading box 30 high.
    const QList<QPair<QString, int>> rules = {
        {QStringLiteral("vershapel"), 0},   {QStringLiteral("vershape"), 130},  {QStringLiteral("vershape1"), 180},
        {QStringLiteral("vershape2"), 230}, {QStringLiteral("vershape3"), 270}, {QStringLiteral("verright"), 559},
    };
    // The inner rules stand at L + 10, L + 60, L + 110 and L + 150. Each rule exists twice, and
    // the copy in the heading box has an underscore added to its name, so "vershape" is matched by
    // "vershape_".
    for (const auto &[name, left] : rules) {
        QCOMPARE(boundsOf(d->ScrollBox1->findControl(name)), (Box{left, 1, 3, 299}));
        QCOMPARE(boundsOf(d->ScrollBox2->findControl(name + QLatin1Char('_'))), (Box{left, 1, 3, 30}));
    }

    // Headings at top 7.
    const QList<QPair<QString, int>> headers = {
        {QStringLiteral("header2"), 148},
        {QStringLiteral("header3"), 187},
        {QStringLiteral("header4"), 237},
        {QStringLiteral("header5"), 277},
    };
    // With L = 120 these lefts are L + 28, L + 67, L + 117 and L + 157. The widths depend on the
    // font in use, so they are measured and not written as numbers.
    for (const auto &[name, left] : headers) {
        auto *h = d->ScrollBox2->findControl<TLabel>(name);
        QVERIFY(h);
        QCOMPARE(h->Left(), left);
        QCOMPARE(h->Top(), 7);
        QVERIFY(h->AutoSize());
        QCOMPARE(h->Width(), QFontMetrics(h->font()).horizontalAdvance(h->Caption()));
        QVERIFY(h->alignment() & Qt::AlignHCenter);
    }
    auto *header1 = d->ScrollBox2->findControl<TLabel>(QStringLiteral("header1"));
    // Unlike the other headings, this one has the fixed width L, so it lines up with the row
    // labels under it.
    QCOMPARE(boundsOf(header1), (Box{5, 7, 120, 35}));
    QCOMPARE(header1->Caption(), QStringLiteral("Field Name"));
    QCOMPARE(d->ScrollBox2->findControl<TLabel>(QStringLiteral("header2"))->Caption(), QStringLiteral("Sel"));
    QCOMPARE(d->ScrollBox2->findControl<TLabel>(QStringLiteral("header3"))->Caption(), QStringLiteral("Order"));
    QCOMPARE(d->ScrollBox2->findControl<TLabel>(QStringLiteral("header4"))->Caption(), QStringLiteral("Sum"));
    QCOMPARE(d->ScrollBox2->findControl<TLabel>(QStringLiteral("header5"))->Caption(), QStringLiteral("Avg"));

    // Bars 562 wide; the heading box's bottom bar at 29.
    QCOMPARE(boundsOf(d->ScrollBox2->findControl(QStringLiteral("shapetop"))), (Box{0, 1, 562, 3}));
    QCOMPARE(boundsOf(d->ScrollBox1->findControl(QStringLiteral("shapetop_"))), (Box{0, 1, 562, 3}));
    QCOMPARE(boundsOf(d->ScrollBox2->findControl(QStringLiteral("shape"))), (Box{0, 29, 562, 3}));

    // Every shape is an orange rectangle with a black one-pixel outline.
    auto *shape = d->ScrollBox1->findControl<TShape>(QStringLiteral("shape3"));
    QCOMPARE(shape->brushColor(), QColor(255, 175, 12));
    QCOMPARE(shape->pen().color(), QColor(Qt::black));
    QCOMPARE(shape->pen().width(), 1);

    // The rows' label font is the box's, the order edit's its own.
    QCOMPARE(fx.rowLabel(1)->font().family(), QStringLiteral("Times New Roman"));
    QVERIFY(fx.rowLabel(1)->font().bold());
    QCOMPARE(fx.orderEdit(1)->font().family(), QStringLiteral("MS Sans Serif"));
    QVERIFY(!fx.orderEdit(1)->font().bold());
    QCOMPARE(fx.orderEdit(1)->Height(), fx.orderEdit(2)->Height());
    QCOMPARE(fx.selectBox(1)->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(fx.sumBox(1)->cursor().shape(), Qt::PointingHandCursor);

    // The rows box scrolls over everything built; it starts at the left.
    d->ScrollBox1->updateScrollRange();
    // The last separator has its top at 299 and is 1 high, so the content reaches down to 300.
    QVERIFY(d->ScrollBox1->host()->height() >= 300);
    QCOMPARE(d->ScrollBox1->horzScrollPosition(), 0);
}

// W is the left of the right rule. It stays 559 while L + 110 is less than the box width of 584: M
// 45 gives 560 and M 47 gives 580. M 48 gives 590, which no longer fits, and W becomes 590.
void tst_Chooser::rowWidth_data()
{
    QTest::addColumn<int>("M");
    QTest::addColumn<int>("W");
    QTest::newRow("M 45: the right rule left of vershape2") << 45 << 559;
    QTest::newRow("M 47: the box is wider than L + 110") << 47 << 559;
    QTest::newRow("M 48: L + 110") << 48 << 590;
    QTest::newRow("titles of one or two characters: M is 3") << 2 << 559;
}

void tst_Chooser::rowWidth()
{
    QFETCH(int, M);
    QFETCH(int, W);
    ChooserFixture fx;
    // The first title alone decides M, since the second has a single character.
    fx.addColumn(QStringLiteral("Name"), repeated(QLatin1Char('x'), M));
    fx.addColumn(QStringLiteral("Qty"), QStringLiteral("Q"));
    Tprintoptions *d = fx.open();
    // Ten pixels a character, but at least the heading's width.
    const auto *header1 = d->ScrollBox2->findControl<TLabel>(QStringLiteral("header1"));
    // The heading "Field Name" has to fit as well, and its width depends on the font, so the
    // expected L is computed with the label's own font. For M = 2 the first term is 10 * 3 = 30
    // and the larger of the two counts.
    const int L = std::max(10 * std::max(M, 3), QFontMetrics(header1->font()).horizontalAdvance(u"Field Name"_qs) + 2);

    QCOMPARE(header1->Width(), L);
    QCOMPARE(fx.rowLabel(1)->Width(), L);
    QCOMPARE(fx.selectBox(1)->Left(), L + 30);
    QCOMPARE(fx.rowControl(QStringLiteral("shape2"))->Width(), W);
    QCOMPARE(d->ScrollBox1->findControl(QStringLiteral("verright"))->Left(), W);
    QCOMPARE(d->ScrollBox2->findControl(QStringLiteral("verright_"))->Left(), W);
    // This rule follows L and not W: with M 45 it stands at 560, one pixel right of the right
    // rule.
    QCOMPARE(d->ScrollBox1->findControl(QStringLiteral("vershape2"))->Left(), L + 110);
    // The bar covers the right rule too, which is 3 wide.
    QCOMPARE(d->ScrollBox2->findControl(QStringLiteral("shapetop"))->Width(), W + 3);
    QCOMPARE(d->ScrollBox1->horzScrollPosition(), 0);
}

// Titles for which ten pixels a character may be too little: very short ones, where the heading
// needs more room than the titles, and ones made of wide characters.
void tst_Chooser::captionsAreShownWhole_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("titles of one character") << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("titles of three characters") << QStringList{u"Qty"_qs, u"Sum"_qs};
    QTest::newRow("wide characters") << QStringList{u"WWWWWWWWWWWW"_qs, u"MMMMMMMM"_qs};
    QTest::newRow("wide script") << QStringList{u"\u6570\u91cf\u548c\u4ef7\u683c"_qs, u"x"_qs};
}

void tst_Chooser::captionsAreShownWhole()
{
    // No label of the heading or of a row cuts its caption ("Field Nam").
    QFETCH(QStringList, titles);
    ChooserFixture fx;
    fx.addColumn(QStringLiteral("Name"), titles.at(0));
    fx.addColumn(QStringLiteral("Qty"), titles.at(1));
    Tprintoptions *d = fx.open();
    // Goes through both boxes and skips whatever is not a label, so the numbering row and the
    // headings are checked along with the titles.
    for (TScrollBox *box : {d->ScrollBox1, d->ScrollBox2})
        for (int i = 0; i < box->controlCount(); ++i)
            if (auto *label = box->controls(i)->as<TLabel>()) {
                // Measured with each label's own font, as the needed width depends on it.
                const int needs = QFontMetrics(label->font()).horizontalAdvance(label->Caption());
                // The numbers are turned into strings so that one arg call fills all places at
                // once; a caption holding a percent sign and a digit is then not taken for a
                // place.
                QVERIFY2(label->Width() >= needs,
                         qPrintable(u"%1 \"%2\": %3 of %4 pixels"_qs.arg(label->name(), label->Caption(),
                                                                         QString::number(label->Width()),
                                                                         QString::number(needs))));
            }
    // The select boxes stay right of the labels.
    QVERIFY(fx.selectBox(1)->Left() >= fx.rowLabel(1)->Left() + fx.rowLabel(1)->Width());
}

// Columns exist but none is visible, which is not an error: the numbering row and the rules are
// still built. An empty collection is the other case, in emptyCollectionFails.
void tst_Chooser::allColumnsInvisible()
{
    ChooserFixture fx;
    fx.addColumn(QStringLiteral("Name"), repeated(QLatin1Char('n'), 20), false);
    fx.addColumn(QStringLiteral("Qty"), QStringLiteral("Qty"), false);
    Tprintoptions *d = fx.open();

    QVERIFY(fx.selectBox(0));
    QVERIFY(!fx.selectBox(1));
    // M comes from every title, visible or not.
    QCOMPARE(fx.rowLabel(0)->Width(), 200);
    // With no row below the numbering row, the rules end at its separator, 33 * 0 + 35 = 35. Those
    // in the heading box keep their 30, whatever the number of rows.
    QCOMPARE(d->ScrollBox1->findControl(QStringLiteral("vershape"))->Height(), 35);
    QCOMPARE(d->ScrollBox1->findControl(QStringLiteral("verright"))->Height(), 35);
    QCOMPARE(d->ScrollBox2->findControl(QStringLiteral("verright_"))->Height(), 30);
}

// Pins the names and the order of the controls for 999 rows, the most that the chooser builds.
void tst_Chooser::suffixesAndChildOrder()
{
    ChooserFixture fx;
    for (int k = 1; k <= 999; ++k)
        fx.addColumn(QStringLiteral("Qty"), QStringLiteral("C%1").arg(k));
    Tprintoptions *d = fx.open();

    const QList<QPair<int, QString>> rows = {{9, QStringLiteral("009")},
                                             {10, QStringLiteral("010")},
                                             {99, QStringLiteral("099")},
                                             {100, QStringLiteral("100")},
                                             {999, QStringLiteral("999")}};
    // The rows picked lie where the number of digits changes. Controls of a row carry a
    // three-digit suffix, but separators carry the plain number: row 9 has "label009" and
    // "shape9".
    for (const auto &[k, suffix] : rows) {
        QCOMPARE(Tprintoptions::rowSuffix(k), suffix);
        for (const char *prefix : {"label", "mycheckbox", "edit", "checkbox", "avrgbox"})
            QVERIFY2(fx.rowControl(QLatin1String(prefix) + suffix), prefix);
        auto *separator = fx.rowControl(QStringLiteral("shape") + QString::number(k));
        QVERIFY(separator);
        QCOMPARE(separator->Top(), 33 * k + 35);
        QCOMPARE(fx.rowLabel(k)->Caption(), QStringLiteral("C%1").arg(k));
    }
    QCOMPARE(Tprintoptions::rowSuffix(0), QStringLiteral("000"));
    // The suffix is padded to three digits and never cut, so 1000 keeps its four.
    QCOMPARE(Tprintoptions::rowSuffix(1000), QStringLiteral("1000"));
    QVERIFY(!fx.rowControl(QStringLiteral("shape009")));
    QVERIFY(!fx.rowControl(QStringLiteral("shape1000")));

    // Labels and shapes first, in creation order; then check boxes and edits.
    ControlContainer *box = d->ScrollBox1;
    // The rows are 0 to 999, hence 1000 of them.
    const int rowsLight = 2 * 1000; // label and separator per row
    const int rulesAndBar = 6 + 1;  // rules in the rows box, and "shapetop_"
    // Row 0 has a select box and an edit; each of the other 999 rows has four such controls, so
    // this is 3998. In all there are 2000 + 7 + 3998 = 6005 controls, and the first windowed one
    // is at 2007.
    const int windowed = 2 + 4 * 999;
    QCOMPARE(box->controlCount(), rowsLight + rulesAndBar + windowed);
    QCOMPARE(box->firstWindowedIndex(), rowsLight + rulesAndBar);
    QCOMPARE(box->controls(0)->name(), QStringLiteral("label000"));
    QCOMPARE(box->controls(1)->name(), QStringLiteral("shape000"));
    QCOMPARE(box->controls(2)->name(), QStringLiteral("label001"));
    QCOMPARE(box->controls(3)->name(), QStringLiteral("shape1"));
    // The rules and the bar come after the last row's separator, at indexes 2000 to 2006, so they
    // are created once the rows are done.
    QCOMPARE(box->controls(rowsLight)->name(), QStringLiteral("vershapel"));
    QCOMPARE(box->controls(rowsLight + rulesAndBar - 1)->name(), QStringLiteral("shapetop_"));
    // The index runs on through the loop below, and its last comparison with controlCount shows
    // that nothing is left over.
    int i = box->firstWindowedIndex();
    QCOMPARE(box->controls(i++)->name(), QStringLiteral("mycheckbox000"));
    QCOMPARE(box->controls(i++)->name(), QStringLiteral("edit000"));
    for (int k = 1; k <= 999; ++k) {
        const QString suffix = Tprintoptions::rowSuffix(k);
        for (const char *prefix : {"mycheckbox", "edit", "checkbox", "avrgbox"}) {
            TControl *c = box->controls(i++);
            // A plain comparison with its own message, because the index tells where the order
            // broke. It is i - 1, since i has already moved on.
            if (c->name() != QLatin1String(prefix) + suffix)
                QFAIL(qPrintable(QStringLiteral("index %1 holds %2").arg(i - 1).arg(c->name())));
        }
    }
    QCOMPARE(i, box->controlCount());
}

void tst_Chooser::moreThan999VisibleColumns()
{
    ChooserFixture fx;
    for (int k = 1; k <= 1001; ++k)
        fx.addColumn(QStringLiteral("Qty"), QStringLiteral("C%1").arg(k));
    // Must exist before open, as the message appears while the dialog is being shown.
    BoxRecorder boxes;
    Tprintoptions *d = fx.open();

    QVERIFY(fx.selectBox(999));
    QVERIFY(!d->ScrollBox1->findControl(QStringLiteral("label1000")));
    QVERIFY(!d->ScrollBox1->findControl(QStringLiteral("shape1000")));
    // The rules end with row 999, at 32967 + 35 = 33002; the two columns beyond it add nothing.
    QCOMPARE(d->ScrollBox1->findControl(QStringLiteral("verright"))->Height(), 33 * 999 + 35);
    QCOMPARE(boxes.errors, QStringList());
    // One message for the whole build, not one for each column left out. It gives the full count
    // of visible columns.
    QCOMPARE(boxes.messages,
             QStringList(QStringLiteral("The grid has 1001 visible columns; only the first 999 can be chosen for "
                                        "the report.")));
}

// The last column is the label width that the titles alone ask for, taken after the renaming:
// "Name.." has 6 characters, so 60. Fewer than 3 characters count as 3, so "A." gives 30.
void tst_Chooser::titleDeduplication_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<bool>>("visible");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("labelWidth");

    const QList<bool> all3 = {true, true, true};
    QTest::newRow("three equal titles")
        << QStringList{QStringLiteral("Name"), QStringLiteral("Name"), QStringLiteral("Name")} << all3
        << QStringList{QStringLiteral("Name"), QStringLiteral("Name."), QStringLiteral("Name..")} << 60;
    // The second title differs from "A." and stays. The third equals the second and gets one full
    // stop, which makes it the same as the first, so the expected titles are not all different.
    QTest::newRow("a title ending in a full stop is matched again")
        << QStringList{QStringLiteral("A."), QStringLiteral("A"), QStringLiteral("A")} << all3
        << QStringList{QStringLiteral("A."), QStringLiteral("A"), QStringLiteral("A.")} << 30;
    // The hidden column keeps "Qty" and the visible one is renamed, although the chooser lists
    // just one of them.
    QTest::newRow("an invisible column counts")
        << QStringList{QStringLiteral("Qty"), QStringLiteral("Qty")} << QList<bool>{false, true}
        << QStringList{QStringLiteral("Qty"), QStringLiteral("Qty.")} << 40;
    QTest::newRow("case matters") << QStringList{QStringLiteral("Name"), QStringLiteral("name")}
                                  << QList<bool>{true, true}
                                  << QStringList{QStringLiteral("Name"), QStringLiteral("name")} << 40;
    QTest::newRow("two empty titles") << QStringList{QStringLiteral(""), QStringLiteral("")} << QList<bool>{true, true}
                                      << QStringList{QStringLiteral(""), QStringLiteral(".")} << 30;
}

void tst_Chooser::titleDeduplication()
{
    QFETCH(QStringList, titles);
    QFETCH(QList<bool>, visible);
    QFETCH(QStringList, expected);
    QFETCH(int, labelWidth);

    ChooserFixture fx;
    // The columns all show the same field, so the titles are the only thing that tells them apart.
    for (int i = 0; i < titles.size(); ++i)
        fx.addColumn(QStringLiteral("Name"), titles.at(i), visible.at(i));
    fx.open();

    QStringList inGrid;
    // The build writes the new titles back into the grid's own columns, so they are read from
    // there and not from the dialog.
    for (int i = 0; i < fx.grid->columns()->count(); ++i)
        inGrid << fx.grid->columns()->items(i)->title();
    QCOMPARE(inGrid, expected);
    // The grid shows the new titles too.
    QStringList shown;
    for (int i = 0; i < titles.size(); ++i)
        shown << fx.grid->model()->headerData(i, Qt::Horizontal).toString();
    QCOMPARE(shown, expected);
    QStringList labels;
    QStringList expectedLabels;
    // i goes over all columns and k over the visible ones. With visibility {false, true}, the
    // title at index 1 is the caption of row 1.
    for (int i = 0, k = 0; i < titles.size(); ++i) {
        if (!visible.at(i))
            continue;
        labels << fx.rowLabel(++k)->Caption();
        expectedLabels << expected.at(i);
    }
    QCOMPARE(labels, expectedLabels);
    // Ten pixels a character of the longest title, but never narrower than the heading.
    const auto *header1 = fx.dialog->ScrollBox2->findControl<TLabel>(QStringLiteral("header1"));
    QCOMPARE(fx.rowLabel(0)->Width(),
             std::max(labelWidth, QFontMetrics(header1->font()).horizontalAdvance(u"Field Name"_qs) + 2));
}

// Integer, float and currency fields offer totals. The small integer, the auto-increment and the
// decimal field hold numbers too, but are expected to offer none.
void tst_Chooser::numericTest_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("ftInteger") << QStringLiteral("Qty") << true;
    QTest::newRow("ftFloat") << QStringLiteral("Weight") << true;
    QTest::newRow("ftCurrency") << QStringLiteral("Price") << true;
    QTest::newRow("ftSmallint") << QStringLiteral("Small") << false;
    QTest::newRow("ftAutoInc") << QStringLiteral("Serial") << false;
    QTest::newRow("ftBCD") << QStringLiteral("Amount") << false;
    QTest::newRow("ftString") << QStringLiteral("Name") << false;
}

void tst_Chooser::numericTest()
{
    QFETCH(QString, field);
    QFETCH(bool, numeric);
    ChooserFixture fx;
    fx.addColumn(field);
    fx.open();

    for (TCheckBox *box : {fx.sumBox(1), fx.avgBox(1)}) {
        QVERIFY(box);
        // Visible is the control's own setting, while isVisible also needs the shown parents. The
        // fixture has shown the dialog, so the two must agree.
        QCOMPARE(box->Visible(), numeric);
        QCOMPARE(box->isVisible(), numeric);
        // Even a numeric field's boxes start disabled; the click in unknownFieldStopsTheBuild
        // shows that selecting the row enables them.
        QVERIFY(!box->isEnabled());
        QVERIFY(!box->Checked());
        // Tag 1 marks a box for totals and tag 0 a select box; stateAfterBuild counts them by it.
        QCOMPARE(box->Tag(), 1);
        QCOMPARE(box->text(), QString());
    }
}

void tst_Chooser::stateAfterBuild()
{
    ChooserFixture fx;
    fx.addColumn(QStringLiteral("Name"));
    fx.addColumn(QStringLiteral("Qty"));
    // This column gets no row and no number, so Weight, the fourth column, becomes row 3.
    fx.addColumn(QStringLiteral("Price"), QStringLiteral("Cost"), false);
    fx.addColumn(QStringLiteral("Weight"));
    Tprintoptions *d = fx.open();

    QCOMPARE(d->RadioGroup1->ItemIndex(), 1);
    int selectBoxes = 0;
    int totals = 0;
    for (int i = 0; i < d->ScrollBox1->controlCount(); ++i) {
        TControl *c = d->ScrollBox1->controls(i);
        if (auto *check = c->as<TCheckBox>()) {
            QVERIFY(!check->Checked());
            QVERIFY(check->Tag() == 0 || check->Tag() == 1);
            // Right after the build the select boxes can be clicked, and the boxes for totals
            // cannot.
            QCOMPARE(check->isEnabled(), check->Tag() == 0);
            (check->Tag() == 0 ? selectBoxes : totals)++;
            QVERIFY(check->OnClick);
        } else if (auto *edit = c->as<TEdit>()) {
            QVERIFY(edit->name().startsWith(QLatin1String("edit")));
            QCOMPARE(edit->Text(), QString());
            QVERIFY(!edit->isEnabled());
            QCOMPARE(edit->Tag(), 0);
        } else {
            QCOMPARE(c->Tag(), 0);
        }
    }
    // Select boxes: one for the numbering row and three for the visible columns. Totals: two for
    // each of those three, including the hidden pair of the text field Name.
    QCOMPARE(selectBoxes, 4);
    QCOMPARE(totals, 6);
    // No title was set for this column, so its caption is the field name.
    QCOMPARE(fx.rowLabel(3)->Caption(), QStringLiteral("Weight"));
    // Showing the dialog again builds nothing more.
    const int count = d->ScrollBox1->controlCount();
    d->hide();
    d->show();
    QCOMPARE(d->ScrollBox1->controlCount(), count);
}

void tst_Chooser::emptyCollectionFails()
{
    ChooserFixture fx;
    // Leaves no column at all, so the build already fails on index 0.
    fx.grid->columns()->clear();
    BoxRecorder boxes;
    Tprintoptions *d = fx.open();

    // The error is shown in a box and does not escape from show, so the dialog still opens.
    QCOMPARE(boxes.errors, QStringList(QStringLiteral("List index out of bounds (0)")));
    QVERIFY(d->isVisible());
    // Neither box received a control, so the failure comes before the first one is created.
    QCOMPARE(d->ScrollBox1->controlCount(), 0);
    QCOMPARE(d->ScrollBox2->controlCount(), 0);
}

void tst_Chooser::unknownFieldStopsTheBuild()
{
    ChooserFixture fx;
    fx.addColumn(QStringLiteral("Qty"));
    // The fixture's table has no field of this name. The column itself can be added; the error
    // comes up when the build needs the field.
    fx.addColumn(QStringLiteral("Gone"), QStringLiteral("Missing"));
    fx.addColumn(QStringLiteral("Weight"));
    BoxRecorder boxes;
    Tprintoptions *d = fx.open();

    // The prefix is the object name that the fixture gave the table.
    QCOMPARE(boxes.errors, QStringList(QStringLiteral("Table1: Field 'Gone' not found")));
    QVERIFY(d->isVisible());
    // Row 1 is whole; row 2 ends at its sum box, which offers no total.
    QVERIFY(fx.avgBox(1));
    QVERIFY(fx.rowControl(QStringLiteral("shape1")));
    QCOMPARE(fx.rowLabel(2)->Caption(), QStringLiteral("Missing"));
    QVERIFY(fx.selectBox(2));
    QVERIFY(fx.orderEdit(2));
    QVERIFY(fx.sumBox(2));
    // The box was created before the field was looked up, and it stays hidden because the type is
    // never learned.
    QVERIFY(!fx.sumBox(2)->Visible());
    QVERIFY(!fx.avgBox(2));
    QVERIFY(!fx.rowControl(QStringLiteral("shape2")));
    QVERIFY(!fx.rowLabel(3));
    // No heading row beyond "header1", no rules, no bars.
    QCOMPARE(d->ScrollBox2->controlCount(), 1);
    QVERIFY(!d->ScrollBox1->findControl(QStringLiteral("vershapel")));

    // What was built still follows the selection rules.
    QTest::mouseClick(fx.selectBox(2), Qt::LeftButton);
    QCOMPARE(fx.orderEdit(2)->Text(), QStringLiteral("1"));
    // Enabled although hidden: selecting a row does not look at whether its field has totals.
    QVERIFY(fx.sumBox(2)->isEnabled());
    // Still the one error of the build; the click added none.
    QCOMPARE(boxes.errors.size(), 1);
}

void tst_Chooser::exitClosesTheDialog()
{
    ChooserFixture fx;
    fx.addColumn(QStringLiteral("Name"));
    Tprintoptions *d = fx.open();
    // open has shown the dialog without blocking, so it is hidden before it is shown again as a
    // modal one.
    d->hide();
    // Queued first, because showModal does not return until the dialog closes. The zero timer
    // fires inside its event loop and clicks the button there.
    QTimer::singleShot(0, d, [d] { QTest::mouseClick(d->Exit, Qt::LeftButton); });
    QCOMPARE(d->showModal(), int(QDialog::Rejected));
    QVERIFY(!d->isVisible());
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
TABULON_TEST_MAIN(tst_Chooser)
#include "tst_chooser.moc"
