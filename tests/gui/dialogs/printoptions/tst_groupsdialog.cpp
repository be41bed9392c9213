// The Groups dialog of Print Options: the columns offered, the groups chosen in
// order with their options, the filter in words, and what a composition makes
// of them.

#include "composerfixture.h"
#include "groupsdialog.h"
#include "tabulontest.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

using namespace Tabulon;

namespace {

/** The group header bands of the report, outermost first. */
std::vector<Band *> groupHeaders(const Report *report)
{
    // Keeps the order of report->bands(), so front() is the outermost group. The pointers are the
    // report's own bands, not copies.
    std::vector<Band *> out;
    for (Band *b : report->bands())
        if (b->bandType() == BandType::GroupHeader)
            out.push_back(b);
    return out;
}

// Gives the texts in list order, with " [x]" after a ticked one, so that a single comparison
// checks both order and ticks.
QStringList listed(const TGroupsDialog *d)
{
    QStringList out;
    for (int i = 0; i < d->columnList->count(); ++i)
        out << d->columnList->item(i)->text()
                   + (d->columnList->item(i)->checkState() == Qt::Checked ? QStringLiteral(" [x]") : QString());
    return out;
}

// Finds the first item whose text is exactly the title, or returns nullptr. The callers use the
// result at once, so they ask only for titles the dialog offers.
QListWidgetItem *itemTitled(const TGroupsDialog *d, const QString &title)
{
    for (int i = 0; i < d->columnList->count(); ++i)
        if (d->columnList->item(i)->text() == title)
            return d->columnList->item(i);
    return nullptr;
}

} // namespace

// Each test fills a ComposerFixture with columns and opens the print options on it. Where the
// Groups dialog itself is used, the handler is passed to whenModalOf before the button is clicked,
// because the click opens a modal dialog and the handler is what closes it.
class tst_GroupsDialog : public QObject
{
    Q_OBJECT
private slots:
    void buttonStandsWhereTheFormHasRoom();
    void groupsChosenComposeGroupBandsAndSortTheReportsRows_data();
    void groupsChosenComposeGroupBandsAndSortTheReportsRows();
    void cancelKeepsTheChoicesAndTheListShowsThemFirst();
    void filterInWordsIsALineOfTheTitleArea();
};

void tst_GroupsDialog::buttonStandsWhereTheFormHasRoom()
{
    ComposerFixture f;
    f.addColumn(u"Name"_qs);
    Tprintoptions *o = f.open();
    // The button covers x 9 to 74 and y 58 to 90 inside GroupBox1. The loop below tests that area
    // against the visible direct children only, so a hidden control may share it.
    QCOMPARE(o->groups->geometry(), QRect(9, 58, 66, 33));
    QCOMPARE(o->groups->parentWidget(), o->GroupBox1);
    // No control the form places is covered.
    for (QWidget *w : o->GroupBox1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != o->groups && w->isVisible())
            QVERIFY2(!w->geometry().intersects(o->groups->geometry()), qPrintable(w->objectName()));
    // The form keeps this exact size, so the button has to fit in the room already there.
    QCOMPARE(o->size(), QSize(593, 438));
}

void tst_GroupsDialog::groupsChosenComposeGroupBandsAndSortTheReportsRows_data()
{
    QTest::addColumn<QStringList>("ticked"); // in the order the list ends up with
    QTest::addColumn<bool>("newPage");
    QTest::addColumn<bool>("keepWithRows");
    QTest::addColumn<QStringList>("expressions");
    QTest::addColumn<QString>("sort"); // of the records the report reads: field and direction

    // With no groups, only the grid's own sort is left.
    QTest::newRow("no group") << QStringList() << false << true << QStringList() << u"Weight:desc"_qs;
    // Group fields come ahead of the grid's sort, as rows of one group must be read together;
    // Weight then orders the rows inside each group.
    QTest::newRow("one group") << QStringList{u"Small"_qs} << false << true << QStringList{u"[Small]"_qs}
                               << u"Small:asc Weight:desc"_qs;
    QTest::newRow("two levels, moved up")
        << QStringList{u"Born"_qs, u"Small"_qs} << false << true << QStringList{u"[Born]"_qs, u"[Small]"_qs}
        << u"Born:asc Small:asc Weight:desc"_qs;
    // Weight is already sorted downwards in the grid, so the group takes that direction and the
    // field appears once, not as "Weight:asc Weight:desc".
    QTest::newRow("the grid's sorted column groups in its direction")
        << QStringList{u"Weight"_qs} << false << true << QStringList{u"[Weight]"_qs} << u"Weight:desc"_qs;
    QTest::newRow("new page, heading free")
        << QStringList{u"Qty"_qs} << true << false << QStringList{u"[Qty]"_qs} << u"Qty:asc Weight:desc"_qs;
}

// Makes the choices in the dialog, previews, and then checks the group bands, the sort of the
// table's snapshot and the grid's untouched row view.
void tst_GroupsDialog::groupsChosenComposeGroupBandsAndSortTheReportsRows()
{
    QFETCH(QStringList, ticked);
    QFETCH(bool, newPage);
    QFETCH(bool, keepWithRows);
    QFETCH(QStringList, expressions);
    QFETCH(QString, sort);
    BoxRecorder boxes;
    ComposerFixture f(30);
    for (const char *field : {"Name", "Qty", "Weight", "Price", "Born", "Small", "Notes"})
        f.addColumn(QString::fromLatin1(field));
    // Uses the same field as the visible Price column but has its own title, so it would show up
    // in the offered list if hidden columns were let in.
    f.addColumn(u"Price"_qs, u"Hidden price"_qs)->setVisible(false);
    // Sorts by Weight, descending, with no filter. This is where the "Weight:desc" in the expected
    // sorts comes from.
    f.table->setRowView({{{u"Weight"_qs, true}}, {}});
    Tprintoptions *o = f.open();

    QStringList offered;
    whenModalOf<TGroupsDialog>([&](TGroupsDialog *d) {
        // Taken before anything is ticked, so the expected titles carry no " [x]".
        offered = listed(d);
        // Ticked in reverse, and moved up into the order asked for.
        for (qsizetype i = ticked.size() - 1; i >= 0; --i) {
            QListWidgetItem *item = itemTitled(d, ticked.at(i));
            item->setCheckState(Qt::Checked);
            d->columnList->setCurrentItem(item);
            // The loop ends only because the moved item stays current. For Born, Small: Small is
            // ticked and climbs to row 0, then Born climbs above it, which leaves Born, Small.
            while (d->columnList->currentRow() > 0)
                d->up->click();
        }
        // setChecked also works on a disabled box, so the test asks first and does only what a
        // user could. These options come after the ticks, since newPage is disabled while nothing
        // groups.
        if (d->newPage->isEnabled())
            d->newPage->setChecked(newPage);
        if (d->keepWithRows->isEnabled())
            d->keepWithRows->setChecked(keepWithRows);
        d->ok->click();
    });
    o->groups->click();
    // Long texts and hidden columns make no groups.
    QCOMPARE(offered, (QStringList{u"Name"_qs, u"Qty"_qs, u"Weight"_qs, u"Price"_qs, u"Born"_qs, u"Small"_qs}));
    QCOMPARE(o->groupChoices.columns.size(), ticked.size());

    o->RadioGroup1->setItemIndex(0);
    f.preview();
    QCOMPARE(boxes.all, QStringList());
    QCOMPARE(f.previews, 1);
    QStringList made;
    for (const Band *b : groupHeaders(f.form->QuickRep1)) {
        made << b->groupExpression();
        // Only the outermost header may start a new page, even when there are several levels,
        // while keepWithNext is expected on every header. With no groups the loop does not run and
        // made stays empty.
        QCOMPARE(b->startNewPage(), newPage && b == groupHeaders(f.form->QuickRep1).front());
        QCOMPARE(b->keepWithNext(), keepWithRows);
    }
    QCOMPARE(made, expressions);

    QStringList read;
    for (const SortColumn &s : f.table->snapshot().view.sort)
        read << s.field + (s.descending ? u":desc"_qs : u":asc"_qs);
    QCOMPARE(read.join(u' '), sort);
    // The grid keeps its own order.
    QCOMPARE(f.table->rowView().sort.size(), size_t(1));
    QCOMPARE(f.table->rowView().sort.front().field, u"Weight"_qs);
}

// Accepts a choice, reopens the dialog and cancels other changes, then hides a grouped column.
void tst_GroupsDialog::cancelKeepsTheChoicesAndTheListShowsThemFirst()
{
    ComposerFixture f;
    for (const char *field : {"Name", "Qty", "Weight", "Small"})
        f.addColumn(QString::fromLatin1(field));
    Tprintoptions *o = f.open();
    whenModalOf<TGroupsDialog>([](TGroupsDialog *d) {
        QVERIFY(!d->newPage->isEnabled()); // nothing groups yet
        itemTitled(d, u"Small"_qs)->setCheckState(Qt::Checked);
        itemTitled(d, u"Qty"_qs)->setCheckState(Qt::Checked);
        QVERIFY(d->newPage->isEnabled());
        d->newPage->setChecked(true);
        d->ok->click();
    });
    o->groups->click();
    // A copy, so that it can be compared with the dialog's choices after the cancel.
    const GroupChoices chosen = o->groupChoices;
    // These are grid indexes in list order, not in the order of ticking: Small was ticked first,
    // but Qty (1) stands above Small (3).
    QCOMPARE(chosen.columns, (QList<int>{1, 3}));
    QVERIFY(chosen.newPage);

    QStringList shown;
    whenModalOf<TGroupsDialog>([&](TGroupsDialog *d) {
        // Read before the edits below, which the cancel must throw away.
        shown = listed(d);
        itemTitled(d, u"Qty"_qs)->setCheckState(Qt::Unchecked);
        d->filterInWords->setChecked(true);
        d->cancel->click();
    });
    o->groups->click();
    // The chosen columns come first, ticked and in group order, followed by the others in grid
    // order.
    QCOMPARE(shown, (QStringList{u"Qty [x]"_qs, u"Small [x]"_qs, u"Name"_qs, u"Weight"_qs}));
    QCOMPARE(o->groupChoices, chosen);
    QVERIFY(o->groups->toolTip().contains(u"Qty, Small"));

    // A grouped column taken out of the grid leaves the groups.
    f.grid->columns()->items(1)->setVisible(false);
    // A hidden column still counts in the numbering, so Small keeps index 3 when Qty drops out.
    QCOMPARE(o->reportChoices(f.grid->columns()).groups, QList<int>{3});
}

// Sets the choice directly, without the dialog, and reads the header lines of the composition with
// no filter, with a filter, and with the choice switched off.
void tst_GroupsDialog::filterInWordsIsALineOfTheTitleArea()
{
    ComposerFixture f(10);
    f.addColumn(u"Name"_qs);
    f.addColumn(u"Qty"_qs);
    Tprintoptions *o = f.open();
    o->groupChoices.filterInWords = true;
    // Without a filter, no line.
    QCOMPARE(o->composition(f.grid->columns(), f.table.get()).headerLines, QStringList());

    RowView view;
    // Between uses both values, while Contains needs only the first and leaves the second empty.
    view.filter.push_back({u"Qty"_qs, FilterCondition::Op::Between, qlonglong(2), qlonglong(7)});
    view.filter.push_back({u"Name"_qs, FilterCondition::Op::Contains, u"fish"_qs, {}});
    // The view has to be set before composition() is called, since the words are made from the
    // table's current filter.
    f.table->setRowView(view);
    f.setHeaderLines({u"North shop"_qs});
    // The filter line follows the user's own header lines. Conditions keep their order and are
    // joined by "and"; the text value is quoted, the numbers are not.
    QCOMPARE(o->composition(f.grid->columns(), f.table.get()).headerLines,
             (QStringList{u"North shop"_qs, u"Rows where Qty between 2 and 7 and Name contains \"fish\""_qs}));
    // The filter is still set here, so it is the choice alone that removes the line.
    o->groupChoices.filterInWords = false;
    QCOMPARE(o->composition(f.grid->columns(), f.table.get()).headerLines, QStringList{u"North shop"_qs});
}

TABULON_TEST_MAIN(tst_GroupsDialog)
#include "tst_groupsdialog.moc"
